"""The person at a Wayland desktop whose pointer a helper program of the bed's moves and clicks
(kde_user.cpp: KWin's fake input; wlr_user.cpp: wlroots' virtual pointers): pointer input of its
own, independent of the program, as a mouse's would be.

The helpers speak one protocol over their standard input and output. First "ready N", then
"output I NAME W H" for each of the N outputs they move on (W x H in the units of that output's
moves); then one command a line: "move I X Y" (a point of output I), "press", "release", "quit",
and what a helper adds of its own (wlr_user: "outputs", "where I", "sandbox PATH"), each
answered "<CLOCK_MONOTONIC seconds> ok [...]" once the compositor has it, or "failed <why>".
"""

import subprocess
import time

from desktop import Failure


class ScriptedUser:
    """The user over a helper's pipe. .outputs maps each output's name to its size, .index to
    its number in the helper's commands; move, glide and click are on the output video() names
    (by default the first the helper told)."""

    def __init__(self, process, video=None):
        self.process = process
        self._video = video
        self.outputs, self.index = {}, {}
        self._read_outputs()

    @classmethod
    def start(cls, argv, env, processes=None, video=None):
        """Starts the helper argv with env, in a session of its own (under processes, which
        then end it, where given)."""
        options = dict(env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, text=True)
        process = (processes.start(argv, **options) if processes else
                   subprocess.Popen(argv, bufsize=1, start_new_session=True, **options))
        return cls(process, video)

    def _read_outputs(self):
        first = self.process.stdout.readline().split()
        if first[:1] != ["ready"]:
            self.close()
            raise Failure(f"the scripted user could not start: {' '.join(first)}")
        self.outputs, self.index = {}, {}
        for _ in range(int(first[1])):
            _, index, name, width, height = self.process.stdout.readline().split()
            self.outputs[name] = (int(width), int(height))
            self.index[name] = int(index)

    @property
    def video(self):
        return self._video() if self._video else next(iter(self.outputs))

    @property
    def size(self):
        return self.outputs[self.video]

    def refresh(self):
        """Asks for the outputs again (after a change of the layout)."""
        self.process.stdin.write("outputs\n")
        self._read_outputs()

    def _ask(self, command, more=False):
        """Sends command; the answer's words: the time, "ok", and words more where the command
        gives them."""
        self.process.stdin.write(command + "\n")
        answer = self.process.stdout.readline().split()
        if answer[1:2] != ["ok"] or (len(answer) > 2) != more:
            raise Failure(f"the scripted user's {command!r} failed: {' '.join(answer)}")
        return answer

    def _send(self, command):
        """Sends command; returns when the compositor has it (the CLOCK_MONOTONIC time)."""
        return float(self._ask(command)[0])

    def move_on(self, output, x, y):
        return self._send(f"move {self.index[output]} {round(x)} {round(y)}")

    def move(self, x, y):
        return self.move_on(self.video, x, y)

    def glide(self, x, y):
        """Moves onto (x, y) as a hand does, in a few small steps from nearby."""
        for offset in (6, 3, 1, 0):
            self.move(max(0, x - offset), max(0, y - offset))
            time.sleep(0.01)

    def click(self, x, y):
        """Glides to (x, y), then presses and releases; returns when the release was sent."""
        self.glide(x, y)
        time.sleep(0.05)
        self._send("press")
        return self._send("release")

    def where(self, output):
        """Where the compositor says the pointer is on output, or None (wlr_user)."""
        answer = self._ask(f"where {self.index[output]}", more=True)
        return (int(answer[3]), int(answer[4])) if answer[2] == "at" else None

    def sandbox(self, path):
        self._send(f"sandbox {path}")

    def close(self):
        """Ends the helper (its quit: the end of its input)."""
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
