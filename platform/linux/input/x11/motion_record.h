// Whether anything may have moved the pointer since it was last asked for, from the X server's
// own account of every pointer motion: a RECORD context on a connection of its own, recording
// the device events of type MotionNotify of every client.
//
// Why RECORD and not XInput 2's raw motion on the root window: a raw event comes only from a
// device (a mouse, a touchpad, XTest's fake motion). A warp comes without one: XWarpPointer
// (xdotool mousemove, Wine's SetCursorPos, window managers that bring the pointer to a window)
// and XIWarpPointer (GTK's gdk_device_warp) move the pointer with no raw event at all, measured
// on Xorg 21.1. The server still passes every move, warps included, through its device event
// processing, which RECORD copies: physical motion, XTest's, and both warps, each seen there.
//
// So a read of the pointer asks the server only after a motion came; while nothing moves, the
// reads cost no round trip, nor any system call. The connection's descriptor is watched from
// the program's loops, so the server's copies are taken in as they come and never pile up in
// its buffers.
#pragma once

#include "platform/linux/fltk_descriptor_watch.h"

#include <memory>

#include <X11/Xlib.h>

namespace lnx::input::x11 {

class MotionRecord {
public:
    // The watch for the server display is on, or nullptr when it cannot be had (no RECORD
    // extension, or no second connection): then every read asks the server.
    static std::unique_ptr<MotionRecord> open(Display* display);

    // control is the backend's connection, on which the context was made; data the
    // connection of our own it records on.
    MotionRecord(Display* control, Display* data, unsigned long context);
    ~MotionRecord();
    MotionRecord(const MotionRecord&) = delete;
    MotionRecord& operator=(const MotionRecord&) = delete;
    MotionRecord(MotionRecord&&) = delete;
    MotionRecord& operator=(MotionRecord&&) = delete;

    // Whether a motion came since the last call; the next call starts counting afresh. What the
    // server sent before the loop's last wake has been taken in by then: the loop handles the
    // record's descriptor before the timers', which the program starts later.
    bool movedSinceAsked();

private:
    void takeIn();

    Display* control_;      // the backend's, which outlives this object
    Display* data_;         // where the server sends what it records
    unsigned long context_; // an XRecordContext
    std::unique_ptr<DescriptorWatch> watch_;
    bool moved_ = true; // nothing is known before the first read
};

} // namespace lnx::input::x11
