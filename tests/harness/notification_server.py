"""The desktop's notifications on a bed's session bus: what is sent to
org.freedesktop.Notifications, and, where nothing on the bus serves it, a stand-in server.

The stand-in stands for GNOME Shell's, Plasma's or a notification daemon's server (mako, dunst,
swaync), of which the beds run none: it owns the name, says it reads markup in bodies, as all of
those do, and answers each notification as they would. What was sent is seen by a monitor of
the bus (as dbus-monitor is), whoever serves it: a desktop shell that a bed runs serves it
itself. With mute, the stand-in takes the name over and never answers, as a server that hangs.

NotificationServer(processes, env, work) starts this file, as a program, with the bed's
environment and returns once it watches the bus and the name is served; received() is every
notification sent since.

    notification_server.py LOG [--mute]
"""

import itertools
import json
import os
import subprocess
import sys

import desktop
from desktop import Failure

NAME = "org.freedesktop.Notifications"
INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""
FIELDS = ("app_name", "replaces_id", "app_icon", "summary", "body", "actions", "hints",
          "expire_timeout")
# RequestName's flags and answers.
ALLOW_REPLACEMENT, REPLACE_EXISTING, DO_NOT_QUEUE = 1, 2, 4
PRIMARY_OWNER, EXISTS = 1, 3

_logs = itertools.count(1)
# The application name of the test's own notifications, which received() leaves out.
MARKER = "verrimot-test-marker"


class NotificationServer:
    """The notifications sent on the session bus of env (and the stand-in server, where none
    serves them), logged to a file in work."""

    def __init__(self, processes, env, work, mute=False):
        self.env = env
        self.log_path = os.path.join(work, f"notifications-{next(_logs)}.log")
        self.process = processes.start(
            [sys.executable, os.path.abspath(__file__), self.log_path, *(["--mute"] * mute)],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = self.process.stdout.readline().strip()
        if not line.startswith("ready"):
            raise Failure(f"the notifications' watch did not start: {line!r} "
                          f"(exit code {self.process.poll()})")
        print(f"notifications: {line}")

    def _logged(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path) as log:
            return [json.loads(line) for line in log if line.endswith("\n")]

    def received(self):
        """Each notification sent so far: a dict of Notify's arguments. A notification of the
        test's own, sent first, is seen by the monitor after all of them (the bus passes its
        copies on in the order it took the calls); once it is written down, so are they."""
        marker = f"{MARKER} {next(_logs)}"
        # Answered by the stand-in or a shell; a mute server holds it, which changes nothing.
        subprocess.run(["gdbus", "call", "--session", "--dest", NAME, "--object-path",
                        "/org/freedesktop/Notifications", "--method", f"{NAME}.Notify",
                        "--timeout", "1", marker, "0", "", "", "", "[]", "{}", "0"],
                       env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=desktop.TOOL_TIMEOUT)
        desktop.wait_until("the notifications' monitor to see the test's own",
                           lambda: any(n["app_name"] == marker for n in self._logged()), 5)
        return [n for n in self._logged() if not n["app_name"].startswith(MARKER)]

    def expect_none(self, what):
        received = self.received()
        desktop.expect(not received, f"{what}: a notification was sent, though a box could "
                       f"show what the program said: {received}")


def serve(log_path, mute):
    from gi.repository import Gio, GLib

    def connect():
        return Gio.DBusConnection.new_for_address_sync(
            os.environ["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(bus, member, args):
        return bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus" if member != "BecomeMonitor"
                             else "org.freedesktop.DBus.Monitoring", member, args, None,
                             Gio.DBusCallFlags.NONE, 5000, None).unpack()

    # The monitor's copies come on GDBus's own thread: each is written down there, at once.
    # Only the calls to the name: GNOME Shell's server passes each on to the shell itself.
    def on_message(connection, message, incoming):
        if (incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL
                and message.get_member() == "Notify" and message.get_destination() == NAME):
            with open(log_path, "a") as log:
                log.write(json.dumps(dict(zip(FIELDS, message.get_body().unpack()))) + "\n")
        if incoming and message.get_message_type() == Gio.DBusMessageType.METHOD_CALL:
            return None  # a copy to look at: a monitor answers nothing
        return message  # the answer to BecomeMonitor among them

    monitor = connect()
    monitor.add_filter(on_message)
    call(monitor, "BecomeMonitor", GLib.Variant(
        "(asu)", ([f"type='method_call',interface='{NAME}',member='Notify'"], 0)))

    sent = [0]
    held = []

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if mute:
            held.append(invocation)  # never answered
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "body-markup"],)))
        elif method == "Notify":
            sent[0] += 1
            invocation.return_value(GLib.Variant("(u)", (sent[0],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "verrimot tests", "1",
                                                            "1.2")))
        else:
            invocation.return_value(None)

    bus = connect()
    bus.register_object("/org/freedesktop/Notifications", Gio.DBusNodeInfo.new_for_xml(
        INTERFACE).interfaces[0], on_call)
    # A stand-in lets a mute one take the name over; a desktop shell's server lets neither.
    flags = DO_NOT_QUEUE | (REPLACE_EXISTING if mute else ALLOW_REPLACEMENT)
    answer = call(bus, "RequestName", GLib.Variant("(su)", (NAME, flags)))[0]
    if answer == EXISTS and not mute:
        owner = call(bus, "GetNameOwner", GLib.Variant("(s)", (NAME,)))[0]
        print(f"ready: {NAME} is served by {owner}", flush=True)
    elif answer == PRIMARY_OWNER:
        print(f"ready: {NAME} served by the stand-in{' (mute)' * mute}", flush=True)
    else:
        print(f"could not own {NAME}: RequestName answered {answer}", flush=True)
        sys.exit(1)
    loop = GLib.MainLoop()
    bus.connect("closed", lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    serve(sys.argv[1], "--mute" in sys.argv[2:])
