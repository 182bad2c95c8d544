// The RECORD context that reports pointer motions, and the connection it reports on.
#include "platform/linux/input/x11/motion_record.h"

#include <array>
#include <utility>

#include <X11/extensions/record.h>

namespace lnx::input::x11 {
namespace {

// A display of our own, closed unless it is handed on.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using OwnDisplay = std::unique_ptr<Display, DisplayCloser>;

struct RangeFree {
    void operator()(XRecordRange* range) const { XFree(range); }
};

void recorded(XPointer self, XRecordInterceptData* data) {
    // Only device events are recorded, and only MotionNotify among them; the start and the end
    // of the data come through here too and say nothing about the pointer.
    if (data->category == XRecordFromServer) {
        *reinterpret_cast<bool*>(self) = true; // NOLINT(*-reinterpret-cast): Xlib's closure
    }
    XRecordFreeData(data);
}

} // namespace

std::unique_ptr<MotionRecord> MotionRecord::open(Display* display) {
    int major = 0;
    int minor = 0;
    if (XRecordQueryVersion(display, &major, &minor) == 0) {
        return nullptr;
    }
    // RECORD sends its data on the connection that enabled the context and answers nothing
    // else there, so that one is a connection of our own; the context is made on the
    // backend's, and goes with it.
    OwnDisplay data(XOpenDisplay(DisplayString(display)));
    if (!data) {
        return nullptr;
    }
    const std::unique_ptr<XRecordRange, RangeFree> motions(XRecordAllocRange());
    if (!motions) {
        return nullptr;
    }
    motions->device_events.first = MotionNotify;
    motions->device_events.last = MotionNotify;
    std::array<XRecordRange*, 1> ranges{motions.get()};
    XRecordClientSpec clients = XRecordAllClients;
    const XRecordContext context = XRecordCreateContext(display, 0, &clients, 1, ranges.data(),
                                                        static_cast<int>(ranges.size()));
    // The context must exist at the server before the other connection names it.
    if (context == 0 || XSync(display, False) == 0) {
        return nullptr;
    }
    auto record = std::make_unique<MotionRecord>(display, data.release(), context);
    if (XRecordEnableContextAsync(record->data_, context, recorded,
                                  reinterpret_cast<XPointer>(&record->moved_)) == 0) { // NOLINT
        return nullptr;
    }
    XFlush(record->data_);
    // Xlib ends the process itself when a connection to the server is lost.
    record->watch_ =
        std::make_unique<DescriptorWatch>(ConnectionNumber(record->data_), [self = record.get()] {
            self->takeIn();
            return true;
        });
    return record;
}

MotionRecord::MotionRecord(Display* control, Display* data, XRecordContext context)
    : control_(control)
    , data_(data)
    , context_(context) {}

MotionRecord::~MotionRecord() {
    watch_.reset();
    // While the context records, the server answers nothing else on the data connection, and
    // XCloseDisplay waits for an answer there: the recording is ended first, from the other
    // connection, and the data connection's last replies taken in.
    XRecordDisableContext(control_, context_);
    XRecordFreeContext(control_, context_);
    XSync(control_, False);
    XCloseDisplay(data_);
}

bool MotionRecord::movedSinceAsked() {
    return std::exchange(moved_, false);
}

void MotionRecord::takeIn() {
    // Reads what the socket holds without blocking, and hands each whole reply to recorded().
    // Only this class reads the connection, and each time it handles every whole reply read
    // in: what is left is a reply half read, whose rest is on its way, and makes the socket
    // readable again.
    XRecordProcessReplies(data_);
}

} // namespace lnx::input::x11
