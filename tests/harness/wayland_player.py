"""A native Wayland "player" for the GNOME suite: a full-screen GTK 3 window (GDK_BACKEND=wayland)
that logs every button press and release it receives, as a video page in a browser would
receive the clicks.

    GDK_BACKEND=wayland python3 wayland_player.py [--motion] [--hide-pointer] [--animate]
                                                  [--monitor-at=X,Y] [--windowed]

Prints one line per event, each starting with CLOCK_MONOTONIC seconds: "size W H" when the
full-screen window gets its size, and "press B X Y" or "release B X Y" for each button event,
with the button and the position in the window (its logical pixels, to a hundredth, as the
compositor gives them), which is the monitor's own since the window covers the monitor; with
--motion also "motion X Y" for each move of the pointer over it. --monitor-at makes it full
screen on the monitor at that point of the desktop's logical layout, not where the compositor
would put it; --windowed leaves it a window as the compositor places it (a tiling one fills the
monitor), not full screen.
With --hide-pointer it hides the pointer over the video as streaming players do: a second after
the pointer last moved over it (a blank cursor: "pointer hidden"), shown again by the next move
("pointer shown"). With --animate the window paints a new picture 30 times a second, as a
playing video does (the compositor repaints the monitor, and a screen cast of it sends frames).
"""

import sys
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
if "--animate" in sys.argv[1:]:
    # The draw handler gets a cairo context only through PyGObject's cairo support
    # (python3-gi-cairo); without it every frame's draw fails and the window never repaints.
    gi.require_foreign("cairo")
from gi.repository import Gdk, GLib, Gtk


def log(*fields):
    print(f"{time.clock_gettime(time.CLOCK_MONOTONIC):.6f}", *fields, flush=True)


HIDE_AFTER_MS = 1000


def hide_pointer_when_still(window):
    window.add_events(Gdk.EventMask.POINTER_MOTION_MASK)
    state = {"timer": None, "hidden": False}
    blank = Gdk.Cursor.new_for_display(Gdk.Display.get_default(), Gdk.CursorType.BLANK_CURSOR)

    def hide():
        state["timer"] = None
        if window.get_window() is not None:
            window.get_window().set_cursor(blank)
            state["hidden"] = True
            log("pointer", "hidden")
        return False

    def on_motion(_widget, _event):
        if state["hidden"]:
            window.get_window().set_cursor(None)
            state["hidden"] = False
            log("pointer", "shown")
        if state["timer"] is not None:
            GLib.source_remove(state["timer"])
        state["timer"] = GLib.timeout_add(HIDE_AFTER_MS, hide)
        return False

    window.connect("motion-notify-event", on_motion)
    window.connect("map-event", lambda *_: on_motion(None, None))


def main():
    if Gdk.Display.get_default() is None or "Wayland" not in type(Gdk.Display.get_default()).__name__:
        print("not a Wayland display", file=sys.stderr)
        return 1
    window = Gtk.Window(title="Player")
    motion = "--motion" in sys.argv[1:]
    windowed = "--windowed" in sys.argv[1:]
    window.add_events(Gdk.EventMask.BUTTON_PRESS_MASK | Gdk.EventMask.BUTTON_RELEASE_MASK
                      | (Gdk.EventMask.POINTER_MOTION_MASK if motion else 0))
    kinds = {Gdk.EventType.BUTTON_PRESS: "press", Gdk.EventType.BUTTON_RELEASE: "release"}

    def on_button(_widget, event):
        if event.type in kinds:
            log(kinds[event.type], event.button, f"{event.x:.2f}", f"{event.y:.2f}")
        return True

    def on_configure(_widget, event):
        # The window's size as it changes: the full screen one comes after the first map.
        state = window.get_window().get_state() if window.get_window() is not None else 0
        if state & Gdk.WindowState.FULLSCREEN or windowed:
            log("size", event.width, event.height)
        return False

    def on_motion(_widget, event):
        log("motion", f"{event.x:.2f}", f"{event.y:.2f}")
        return True

    if motion:
        window.connect("motion-notify-event", on_motion)
    window.connect("button-press-event", on_button)
    window.connect("button-release-event", on_button)
    window.connect("configure-event", on_configure)
    # Whether the compositor has made it the active window, which a box opening over it must
    # take from it.
    window.connect("focus-in-event", lambda *_: log("focus", "in") and False)
    window.connect("focus-out-event", lambda *_: log("focus", "out") and False)
    if "--animate" in sys.argv[1:]:
        started = time.monotonic()

        def on_draw(_widget, cairo):
            shade = (time.monotonic() - started) % 1.0
            cairo.set_source_rgb(shade, 0.2, 1.0 - shade)
            cairo.paint()
            return True

        def next_frame():
            window.queue_draw()
            return True

        window.set_app_paintable(True)
        window.connect("draw", on_draw)
        GLib.timeout_add(33, next_frame)
    window.connect("destroy", Gtk.main_quit)
    if "--hide-pointer" in sys.argv[1:]:
        hide_pointer_when_still(window)
    at = next((arg.split("=", 1)[1] for arg in sys.argv[1:] if arg.startswith("--monitor-at=")),
              None)
    if at is not None and not windowed:
        x, y = (int(n) for n in at.split(","))
        display = Gdk.Display.get_default()
        monitor = display.get_monitor_at_point(x, y)
        index = next(i for i in range(display.get_n_monitors())
                     if display.get_monitor(i) == monitor)
        window.fullscreen_on_monitor(window.get_screen(), index)
    elif not windowed:
        window.fullscreen()
    window.show_all()
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
