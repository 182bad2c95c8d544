"""What every headless Wayland bed (gnome_bed.py, kde_bed.py, wlr_bed.py) sets up around its
compositor, as a login session has it ready before the desktop starts: a private runtime folder
(XDG_RUNTIME_DIR, mode 0700) and HOME under the test's folder, an environment cleaned of the
developer's own session, a session bus of its own, PipeWire with WirePlumber and a sound
output (pipewire_sound.py), and the X11 sockets folder. A bed derives from SessionBed and keeps
only its compositor and its quirks.
"""

import os

import desktop
from pipewire_sound import PipeWireSound

from gi.repository import Gio

X11_SOCKETS = "/tmp/.X11-unix"


class SessionBed:
    """The session around a bed's compositor. After _prepare(): .processes, .work (absolute),
    .runtime, .home, and .env, a client's environment holding them and the XDG base folders
    under HOME. _start_bus() puts the bus's address into .env and keeps its dbus-daemon as
    .bus_process; start_pipewire() keeps .pipewire and .wireplumber. Every daemon logs to
    NAME.log in the test's folder."""

    def _prepare(self, processes, work, runtime_owner=None):
        """The folders and the environment; runtime_owner (a pwd entry): the user the
        compositor runs as, who owns the runtime folder."""
        self.processes, self.work = processes, os.path.abspath(work)
        self.runtime = os.path.join(self.work, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        os.chmod(self.runtime, 0o700)
        if runtime_owner is not None:
            os.chown(self.runtime, runtime_owner.pw_uid, runtime_owner.pw_gid)
        self.home = os.path.join(self.work, "home")
        env = desktop.clean_environment()
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   NO_AT_BRIDGE="1")
        for folder in (self.home, env["XDG_CONFIG_HOME"], env["XDG_DATA_HOME"],
                       env["XDG_CACHE_HOME"]):
            os.makedirs(folder, exist_ok=True)
        self.env = env
        self._logs = []
        self.pipewire = self.wireplumber = self.sound = None

    def bus_connection(self):
        """A connection of its own to the session's bus (Gio), authenticated as a client of it:
        mutter and KWin tie what a caller opens to the caller's connection."""
        return Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def _log(self, name):
        log = open(os.path.join(self.work, f"{name}.log"), "w")
        self._logs.append(log)
        return log

    def _start_bus(self):
        bus = desktop.SessionBus(self.processes, self.env, f"unix:path={self.runtime}/bus",
                                 log=self._log("dbus"))
        self.bus_process = bus.process
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.address

    def start_pipewire(self, output=True):
        """PipeWire and WirePlumber (again, after stop_pipewire), with an output whose monitor
        is recorded (pipewire_sound.py) unless output is False."""
        if self.sound is None:
            self.sound = PipeWireSound(self.processes, self.work, self.env)
        self.sound.start(output)
        self.pipewire, self.wireplumber = self.sound.pipewire, self.sound.wireplumber

    def stop_pipewire(self):
        """Ends PipeWire and WirePlumber, as a crashing or restarting PipeWire would go."""
        if self.sound is not None:
            self.sound.stop()
        self.pipewire = self.wireplumber = None

    @staticmethod
    def _make_x11_sockets_folder():
        """What systemd-tmpfiles makes at boot on every desktop (tmpfiles.d/x11.conf), where a
        compositor's Xwayland puts its socket."""
        if not os.path.isdir(X11_SOCKETS):
            os.makedirs(X11_SOCKETS, exist_ok=True)
            os.chmod(X11_SOCKETS, 0o1777)
