// The primary button's presses and releases, as XTest's fake input sent on a connection of their
// own, which selects no events and is never read from.
//
// On the program's X connection (FLTK's) every flush makes Xlib read the socket afterwards, for
// events that came while it wrote, and so would a connection of Xlib's own: a tick's click then
// cost a write and two reads that find nothing. XCB's own connection writes without reading
// afterwards; what it reads while it writes (it does when the server has sent something: a
// MappingNotify, which every client gets, or an error) stays in its queue, which is emptied
// without a system call, and nothing of it concerns the program.
//
// A press waits in the connection's buffer for its release, and both go out in one write, in
// that order: the server handles them one after the other, at the same pointer position.
#pragma once

#include <memory>

struct xcb_connection_t;

namespace lnx::input::x11 {

class FakeButtons {
public:
    // The connection to the display named so, or nullptr when it cannot be had or its server
    // has no XTest.
    static std::unique_ptr<FakeButtons> open(const char* displayName);

    struct Disconnect {
        void operator()(xcb_connection_t* connection) const;
    };
    using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

    explicit FakeButtons(Connection connection);
    // Sends what is still buffered and waits until the server has it.
    ~FakeButtons();
    FakeButtons(const FakeButtons&) = delete;
    FakeButtons& operator=(const FakeButtons&) = delete;
    FakeButtons(FakeButtons&&) = delete;
    FakeButtons& operator=(FakeButtons&&) = delete;

    // Queues a press; it goes out with the release that follows it.
    void press(unsigned int button);
    // Queues the release and sends it, with the press before it, in one write.
    void release(unsigned int button);

private:
    void fake(bool press, unsigned int button);

    Connection connection_;
};

} // namespace lnx::input::x11
