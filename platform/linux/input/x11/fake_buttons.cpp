// XTest's fake button events on an XCB connection of their own (see fake_buttons.h).
#include "platform/linux/input/x11/fake_buttons.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <sys/uio.h>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xproto.h>

#include <X11/X.h>
#include <X11/Xmd.h>
#include <X11/extensions/xtestconst.h>
#include <X11/extensions/xtestproto.h>

namespace lnx::input::x11 {
namespace {

// XCB's key for the extension's data on a connection: its opcode, asked once.
xcb_extension_t xtest{XTestExtensionName, 0};

// What XCB hands over is the caller's to free.
struct XcbFree {
    void operator()(void* allocated) const {
        std::free(allocated); // NOLINT(*-no-malloc,*-owning-memory): XCB's allocation
    }
};
template <class T>
using XcbOwned = std::unique_ptr<T, XcbFree>;

// What the server sent that nobody asked for is dropped where XCB holds it, without reading.
void dropQueued(xcb_connection_t* connection) {
    while (XcbOwned<xcb_generic_event_t>(xcb_poll_for_queued_event(connection))) {
    }
}

} // namespace

void FakeButtons::Disconnect::operator()(xcb_connection_t* connection) const {
    xcb_disconnect(connection);
}

std::unique_ptr<FakeButtons> FakeButtons::open(const char* displayName) {
    // Even a failed connection is XCB's to free.
    Connection connection(xcb_connect(displayName, nullptr));
    if (xcb_connection_has_error(connection.get()) != 0) {
        return nullptr;
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection.get(), &xtest);
    if (extension == nullptr || extension->present == 0) {
        return nullptr;
    }
    return std::make_unique<FakeButtons>(std::move(connection));
}

FakeButtons::FakeButtons(Connection connection)
    : connection_(std::move(connection)) {}

FakeButtons::~FakeButtons() {
    // A round trip: whatever was sent has been handled when the answer comes.
    xcb_connection_t* connection = connection_.get();
    const XcbOwned<xcb_get_input_focus_reply_t> answer(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void FakeButtons::press(unsigned int button) {
    fake(true, button);
}

void FakeButtons::release(unsigned int button) {
    fake(false, button);
    xcb_flush(connection_.get());
    dropQueued(connection_.get());
}

void FakeButtons::fake(bool press, unsigned int button) {
    xXTestFakeInputReq request{};
    request.type = press ? ButtonPress : ButtonRelease;
    request.detail = static_cast<CARD8>(button);
    // XCB fills in the opcodes and the length; the two parts before the request are its own.
    std::array<iovec, 3> parts{};
    parts[2] = {&request, sz_xXTestFakeInputReq};
    static const xcb_protocol_request_t fakeInput{1, &xtest, X_XTestFakeInput, 1};
    xcb_send_request(connection_.get(), 0, &parts[2], &fakeInput);
}

} // namespace lnx::input::x11
