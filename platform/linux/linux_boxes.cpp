// The modal message boxes, as FLTK windows the program lays out and places itself.
//
// Window managers place a new window each by its own policy: openbox puts it in the top-left
// corner, far from where the user looks at a full-screen video. So the box is centred on the
// monitor the program works on (the primary one, as Windows centres its boxes there), and asks
// the window manager to keep it above other windows and to give it the keyboard focus, so that
// the user's Return dismisses it.
//
// Where the input path says the compositor would keep a new window below a full-screen one
// whatever it asks (sway), the box is an override-redirect window instead, which such a
// compositor shows above everything: with no window manager's frame, it draws its own border and
// title, and takes the keyboard focus itself.
//
// Like a Windows message box, the box runs a loop of its own while it is open, which keeps
// dispatching events and timer ticks.
//
// It opens on the monitor that shows the output the program works on (boxMonitor(),
// linux_screen.h), at the desktop's scale there (desktopScale()), the size other programs'
// dialogs have there, and made to fit that monitor (box_layout.h).
//
// Implemented:
//  [X] messageBox: information, warning, question and error icons, one OK button; Return,
//      Escape and the window's close button dismiss it; at the desktop's scale, wholly on its
//      monitor down to 320 x 200; a box without a window manager's frame goes to another
//      monitor when its own goes.
// Not implemented:
//  [ ] other buttons or answers: the program only ever asks for OK.
#include "platform/linux/box_layout.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/linux_screen.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xatom.h>

namespace {

// The box's own title bar at 100 %, where it has no window manager's frame. It takes the place
// above the box that the layout keeps for a frame's title, which is taller.
constexpr int titleHeight = 26;

struct IconLook {
    const char* symbol;
    Fl_Color colour;
};

IconLook iconLook(std::int32_t style) {
    constexpr std::int32_t iconMask = 0xF0;
    switch (style & iconMask) {
    case platform::MessageBoxCritical:
        return {"!", fl_rgb_color(0xC0, 0x1C, 0x28)};
    case 0x30: // warning
        return {"!", fl_rgb_color(0xE5, 0xA5, 0x0A)};
    case 0x20: // question
        return {"?", fl_rgb_color(0x35, 0x84, 0xE4)};
    default:
        return {"i", fl_rgb_color(0x35, 0x84, 0xE4)};
    }
}

// FLTK reads '@' in a label as the start of a symbol; the program's texts mean the character.
std::string labelText(std::string_view text) {
    std::string label;
    for (const char c : text) {
        label += c;
        if (c == '@') {
            label += '@';
        }
    }
    return label;
}

void hideWindowOf(Fl_Widget* widget, void*) {
    Fl_Window* window = widget->as_window() != nullptr ? widget->as_window() : widget->window();
    window->hide();
}

// An EWMH request to the window manager about a mapped window; without a window manager
// nobody listens and nothing happens.
void askWindowManager(Display* display, Window window, const char* request, long a, long b,
                      long c) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, request, False);
    event.xclient.format = 32;
    // The data words: the request's arguments, then 1 for a request made by an application.
    const std::array<long, 5> words{a, b, c, 1, 0};
    static_assert(sizeof words == sizeof event.xclient.data);
    std::memcpy(&event.xclient.data, words.data(), sizeof words);
    XSendEvent(display, XDefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// FLTK names only the windows a window manager manages; the override-redirect box gets the
// same title and class, which tools, and the tests, find it by.
void nameAndFocus(Fl_Window& box, const std::string& title) {
    Display* display = fl_display;
    const Window window = fl_xid(&box);
    if (display == nullptr || window == 0) {
        return;
    }
    XStoreName(display, window, title.c_str());
    XChangeProperty(
        display, window, XInternAtom(display, "_NET_WM_NAME", False),
        XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(title.data()), // NOLINT(*-reinterpret-cast)
        static_cast<int>(title.size()));
    std::string name = box.xclass() != nullptr ? box.xclass() : "verrimot";
    std::string kind = name;
    XClassHint hint{name.data(), kind.data()};
    XSetClassHint(display, window, &hint);
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XFlush(display);
}

bool aboveFullScreenOnItsOwn() {
    return lnx::backend().hasInput() && lnx::backend().input().boxesAboveFullScreen();
}

void makeWayForBox() {
    if (lnx::backend().hasInput()) {
        lnx::backend().input().beforeBoxShows();
    }
}

struct PropertyOf {
    Window window;
    Atom atom;
};

Bool isPropertyChangeOf(Display*, XEvent* event, XPointer wanted) {
    const auto& of = *reinterpret_cast<const PropertyOf*>(wanted); // NOLINT(*-reinterpret-cast)
    return event->type == PropertyNotify && event->xproperty.window == of.window &&
                   event->xproperty.atom == of.atom
               ? True
               : False;
}

// The server's time now, learnt as ICCCM has a client learn it: a change of a property of its
// own window, whose PropertyNotify carries the time the server made it. XIfEvent takes only that
// event from the queue and leaves every other one to FLTK.
Time serverTimeNow(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return CurrentTime;
    }
    if ((attributes.your_event_mask & PropertyChangeMask) == 0) {
        XSelectInput(display, window, attributes.your_event_mask | PropertyChangeMask);
    }
    PropertyOf wanted{window, XInternAtom(display, "VERRIMOT_TIME", False)};
    XChangeProperty(display, window, wanted.atom, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
    XEvent event{};
    XIfEvent(display, &event, isPropertyChangeOf,
             reinterpret_cast<XPointer>(&wanted)); // NOLINT(*-reinterpret-cast)
    return event.xproperty.time;
}

// The activation asks for the focus as of now. The box opens because of what the user just did
// (started the program, moved the mouse), which brought the program no event of its own, and a
// window manager gives the focus with the time the request names: xfwm4 takes a request without
// one to mean the time of the last event it saw itself. Just after it starts, that time can be
// older than the focus it has just given its own window, and the server ignores a focus change
// older than the last one, so the box would open without the focus.
void keepAboveAndFocus(const Fl_Window& box) {
    Display* display = fl_display;
    const Window window = fl_xid(&box);
    if (display == nullptr || window == 0) {
        return;
    }
    constexpr long add = 1;
    askWindowManager(display, window, "_NET_WM_STATE", add,
                     static_cast<long>(XInternAtom(display, "_NET_WM_STATE_ABOVE", False)), 0);
    askWindowManager(display, window, "_NET_ACTIVE_WINDOW", 1,
                     static_cast<long>(serverTimeNow(display, window)), 0);
    XFlush(display);
}

// A box that no window manager places, whose monitor has gone (the output unplugged or turned
// off), would stay where that monitor was, beyond the screen and out of the user's reach: it
// goes to the middle of the monitor the boxes open on now.
void followMonitor(Fl_Window& box, lnx::MonitorArea& shownOn, std::uint64_t& layoutSeen) {
    lnx::PrimaryMonitor& monitors = lnx::backend().primaryMonitor();
    const lnx::MonitorArea& primary = monitors.area(); // current as of the events just handled
    if (monitors.changes() == layoutSeen) {
        return;
    }
    layoutSeen = monitors.changes();
    if (shownOn == primary || monitors.named(monitors.nameOf(shownOn))) {
        return;
    }
    shownOn = lnx::boxMonitor();
    box.position(shownOn.x + std::max(0, (shownOn.width - box.w()) / 2),
                 shownOn.y + std::max(0, (shownOn.height - box.h()) / 2));
}

} // namespace

namespace platform {

int messageBox(std::string_view text, std::int32_t style, std::string_view title) {
    const std::string label = labelText(text);
    lnx::MonitorArea monitor = lnx::boxMonitor();
    const lnx::BoxLayout layout = lnx::layoutBox(
        [&label](int fontSize, int widthLimit) {
            fl_font(FL_HELVETICA, fontSize);
            int width = widthLimit;
            int height = 0;
            fl_measure(label.c_str(), width, height, 0);
            return lnx::TextSize{width, height};
        },
        lnx::desktopScale(monitor), {monitor.x, monitor.y, monitor.width, monitor.height});
    const lnx::BoxMetrics& m = layout.metrics;

    const bool ownFrame = aboveFullScreenOnItsOwn();
    const int top = ownFrame ? static_cast<int>(std::lround(titleHeight * layout.scale)) : 0;
    const int width = layout.window.width;
    const int height = top + layout.window.height;
    Fl_Window box(width, height);
    box.copy_label(std::string(title).c_str());
    Fl_Box titleBar(0, 0, width, top);
    if (ownFrame) {
        box.set_override();
        box.box(FL_BORDER_BOX);
        titleBar.box(FL_BORDER_FRAME);
        titleBar.copy_label(std::string(title).c_str());
        titleBar.labelfont(FL_HELVETICA_BOLD);
        titleBar.labelsize(m.fontSize);
    } else {
        titleBar.hide();
    }

    const IconLook look = iconLook(style);
    Fl_Box icon(m.margin, top + m.margin, m.iconSize, m.iconSize, look.symbol);
    icon.box(FL_OVAL_BOX);
    icon.color(look.colour);
    icon.labelcolor(FL_WHITE);
    icon.labelfont(FL_HELVETICA_BOLD);
    icon.labelsize(m.iconFontSize);

    // FLTK draws a left-aligned label 3 pixels in from each side of its box.
    constexpr int labelInset = 3;
    Fl_Box message(layout.text.x - labelInset, top + layout.text.y,
                   layout.text.width + 2 * labelInset, layout.text.height);
    message.copy_label(label.c_str());
    message.labelsize(m.fontSize);
    message.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);

    Fl_Return_Button ok(layout.button.x, top + layout.button.y, layout.button.width,
                        layout.button.height, "OK");
    ok.labelsize(m.fontSize);
    ok.callback(hideWindowOf);
    box.end();
    box.callback(hideWindowOf); // the window's close button and Escape
    box.set_modal();
    box.size_range(width, height, width, height);
    // The own title bar goes where a window manager's title would, above the laid-out box.
    box.position(layout.window.x, std::max(monitor.y, layout.window.y - top));
    makeWayForBox();
    box.show();
    if (ownFrame) {
        nameAndFocus(box, std::string(title));
    } else {
        keepAboveAndFocus(box);
    }
    std::uint64_t layoutSeen = lnx::backend().primaryMonitor().changes();
    while (box.shown()) {
        Fl::wait();
        if (ownFrame) {
            followMonitor(box, monitor, layoutSeen);
        }
    }
    constexpr int answerOk = 1;
    return answerOk;
}

} // namespace platform
