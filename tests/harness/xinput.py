"""What the X server saw: the log of xi_listener (xi_listener.cpp), which records
every button and key press and release reaching the server, whoever sends them (XTest clicks
included), with the CLOCK_MONOTONIC time it arrived and the pointer's root position. Its
buttons are physical ones, before the pointer mapping. The test player (tests/linux/suites/x11/
test_player.cpp) logs in the same format what its window receives, after the mapping."""

import desktop


class Event:
    """One line of the listener: time, kind, button or key code, pointer position."""

    def __init__(self, line):
        fields = line.split()
        self.time = float(fields[0])
        self.kind = fields[1]
        self.code = int(fields[2])
        self.position = (int(fields[3]), int(fields[4]))

    def __repr__(self):
        return f"{self.time:.3f} {self.kind} {self.code} at {self.position}"


class Listener:
    """xi_listener (or the test player: argv, a path or a list) in the session of env (an
    Xvfb's env()), logging into a file."""

    def __init__(self, processes, argv, env, log_path, what="the XInput listener"):
        self.log_path = log_path
        argv = [argv] if isinstance(argv, str) else list(argv)
        with open(log_path, "w") as log:
            self.process = processes.start(argv, env=env, stdout=log)
        desktop.wait_until(f"{what} to be ready", lambda: self._lines()[:1] == ["ready"], 10)

    def _lines(self):
        with open(self.log_path) as log:
            # A line still being written has no newline yet; the next read gets it whole.
            return [line.rstrip("\n") for line in log if line.endswith("\n")]

    def events(self, kind=None, since=float("-inf"), code=None):
        """The events of kind (and button or key code), at or after since, oldest first."""
        found = [Event(line) for line in self._lines()[1:]]
        return [e for e in found
                if (kind is None or e.kind == kind) and (code is None or e.code == code)
                and e.time >= since]

    def wait_for(self, what, count, kind, since, timeout, code=None, interval=0.02):
        """The first count events of kind at or after since, once there are that many."""

        def enough():
            found = self.events(kind, since, code)
            return found[:count] if len(found) >= count else None

        return desktop.wait_until(what, enough, timeout, interval)
