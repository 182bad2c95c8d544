"""Another program's view of a screen cast, as a screen recorder or a video call's screen sharing
watches it: GStreamer's PipeWire source on the cast's node, its frames thrown away.

    python3 cast_viewer.py NODE

Prints "streaming" once the first frame came, then "frames N" each second with the count so far,
each line starting with CLOCK_MONOTONIC seconds. Needs GStreamer's PipeWire plugin
(gstreamer1.0-pipewire) and its GObject bindings (gir1.2-gstreamer-1.0), which GNOME Shell's own
screen recorder needs too.
"""

import sys
import time

import gi

gi.require_version("Gst", "1.0")
from gi.repository import GLib, Gst  # noqa: E402


def log(*fields):
    print(f"{time.clock_gettime(time.CLOCK_MONOTONIC):.6f}", *fields, flush=True)


def main():
    Gst.init(None)
    pipeline = Gst.parse_launch(
        f"pipewiresrc path={int(sys.argv[1])} ! video/x-raw,max-framerate=10/1 ! "
        "fakesink name=sink signal-handoffs=true sync=false")
    frames = [0]

    def handoff(*_):
        frames[0] += 1
        if frames[0] == 1:
            log("streaming")

    pipeline.get_by_name("sink").connect("handoff", handoff)
    loop = GLib.MainLoop()

    def on_message(_, message):
        if message.type in (Gst.MessageType.ERROR, Gst.MessageType.EOS):
            log("ended", message.type.value_nicks[0])
            loop.quit()

    bus = pipeline.get_bus()
    bus.add_signal_watch()
    bus.connect("message", on_message)
    GLib.timeout_add_seconds(1, lambda: log("frames", frames[0]) or True)
    pipeline.set_state(Gst.State.PLAYING)
    loop.run()
    pipeline.set_state(Gst.State.NULL)
    sys.exit(1)


if __name__ == "__main__":
    main()
