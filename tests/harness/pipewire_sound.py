"""A test session's sound as Debian's GNOME and KDE desktops have it: ALSA's default device is
PipeWire's (pipewire-alsa, which those desktops install), PipeWire and WirePlumber run in the
session, and PipeWire plays to an output: here a null sink (support.null-audio-sink), which
PipeWire's dummy driver clocks as a sound card's clock would, so a cue drains as it does on a
desktop with a sound card. Without an output (session.start(output=False)) PipeWire takes a
cue and never plays it, as on a machine without sound hardware or with its outputs disabled.

What the output played is recorded from its monitor (pw-record) into a WAVE file, and
expect_played compares it with the cues. PipeWire runs its graph at the cues' own rate here
(44,100 Hz, where a desktop's default is 48,000 Hz): at another rate it would resample them, and
their samples could be compared only approximately. At their rate PipeWire converts the cues'
16-bit samples to floating point and back and applies the stream's volume of 1.0, which leaves
every sample as it was; so the check is exact: each cue's samples, whole and in order, at a
frame boundary of the recording, and silence everywhere else. The graph's cycles are longer
than a desktop's too (QUANTUM), for a machine without real-time priorities.
"""

import os
import signal
import struct
import subprocess
import time

import desktop
from desktop import Failure, expect

RATE = 44100  # the cues' rate, at which the session's graph runs
# Frames of each of the graph's cycles: 186 ms. A desktop's PipeWire runs its cycles and its
# clients' at real-time priority, which nothing gives them here; on a busy machine a client
# that came too late for a cycle of 1024 frames lost the cycle's samples (a cue 1024 or 2048
# frames short, seen on two cores), and a longer cycle leaves every client more time.
QUANTUM = 8192
FRAME = 4  # 16-bit stereo, the cues' format and the recording's
OUTPUT = "verrimot-test-output"
# Where pipewire-alsa makes PipeWire ALSA's default device, for every program on the machine.
ALSA_DEFAULT = "/etc/alsa/conf.d/99-pipewire-default.conf"


def expect_alsa_default_is_pipewire():
    expect(os.path.exists(ALSA_DEFAULT),
           f"ALSA's default device is not PipeWire here ({ALSA_DEFAULT} is missing): install "
           "pipewire-alsa, as Debian's GNOME and KDE desktops do (tools/setup.sh)")


class PipeWireSound:
    """PipeWire and WirePlumber in a session whose environment is env (XDG_RUNTIME_DIR and
    XDG_CONFIG_HOME its own), each logging to NAME.log in work. .pipewire and .wireplumber are
    their processes while they run; .recordings the WAVE files of the outputs' monitors."""

    def __init__(self, processes, work, env):
        self.processes, self.work, self.env = processes, work, env
        self.pipewire = self.wireplumber = self.recorder = None
        self.recordings = []
        folder = os.path.join(env["XDG_CONFIG_HOME"], "pipewire", "pipewire.conf.d")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "verrimot-test.conf"), "w") as conf:
            conf.write(f"context.properties = {{ default.clock.rate = {RATE} "
                       f"default.clock.quantum = {QUANTUM} default.clock.min-quantum = {QUANTUM} "
                       f"default.clock.max-quantum = {QUANTUM} }}\n")

    def _log(self, name):
        return open(os.path.join(self.work, f"{name}.log"), "a")

    def start(self, output=True):
        """PipeWire, then WirePlumber once PipeWire listens, and with output an output whose
        monitor is recorded from then on."""
        expect_alsa_default_is_pipewire()
        with self._log("pipewire") as log:
            self.pipewire = self.processes.start(["pipewire"], env=self.env, stdout=log,
                                                 stderr=subprocess.STDOUT)
        # WirePlumber 0.5 connects once and ends when PipeWire's socket is not there yet.
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "pipewire-0")

        def listens():
            if self.pipewire.poll() is not None:
                raise Failure(f"PipeWire ended at start (exit code {self.pipewire.returncode})")
            return desktop.unix_socket_listens(socket)

        desktop.wait_until(f"PipeWire to listen on {socket}", listens, 20, 0.05)
        with self._log("wireplumber") as log:
            self.wireplumber = self.processes.start(["wireplumber"], env=self.env, stdout=log,
                                                    stderr=subprocess.STDOUT)
        if output:
            self._add_output()

    def _tool(self, *argv):
        try:
            done = subprocess.run(list(argv), env=self.env, stdin=subprocess.DEVNULL,
                                  capture_output=True, text=True, timeout=desktop.TOOL_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"{argv[0]} did not return within {desktop.TOOL_TIMEOUT:g} s") from None
        return done

    def _add_output(self):
        """The null sink, made the default one by WirePlumber, and a recording of its monitor
        that has started."""
        made = self._tool("pw-cli", "create-node", "adapter",
                          f"{{ factory.name=support.null-audio-sink node.name={OUTPUT} "
                          "media.class=Audio/Sink object.linger=true audio.position=[FL FR] }")
        expect(made.returncode == 0, f"the output could not be made: {made.stderr.strip()}")
        desktop.wait_until(
            "WirePlumber to make the test output the default one",
            lambda: OUTPUT in self._tool("pw-metadata", "-n", "default", "0",
                                         "default.audio.sink").stdout, 20, 0.1)
        path = os.path.join(self.work, f"output-{len(self.recordings) + 1}.wav")
        with self._log("pw-record") as log:
            self.recorder = self.processes.start(
                ["pw-record", "--target", OUTPUT, "-P", "{ stream.capture.sink=true }",
                 "--rate", str(RATE), "--channels", "2", "--format", "s16", path],
                env=self.env, stdout=log, stderr=subprocess.STDOUT)
        self.recordings.append(path)

        def recording():
            if self.recorder.poll() is not None:
                raise Failure(f"pw-record ended (exit code {self.recorder.returncode})")
            return os.path.exists(path) and len(_samples(path)) > 0

        # The output runs once something is linked to it: the recording, silent until a cue.
        desktop.wait_until("the recording of the output's monitor to start", recording, 20, 0.05)

    def stop(self):
        """Ends PipeWire and WirePlumber (and the recording), as a restarting PipeWire goes."""
        for process in (self.recorder, self.wireplumber, self.pipewire):
            if process is not None:
                self.processes.stop(process)
        self.pipewire = self.wireplumber = self.recorder = None
        # A PipeWire that was killed leaves its socket's file behind, which no one listens on.
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "pipewire-0")
        desktop.wait_until("PipeWire's socket to go",
                           lambda: not desktop.unix_socket_listens(socket), 5)

    def kill(self):
        """PipeWire dies at once (SIGKILL), as a crashing sound server does; WirePlumber and the
        recording lose it with it."""
        os.kill(self.pipewire.pid, signal.SIGKILL)
        self.pipewire.wait(5)

    def played(self):
        """The samples every output has played so far, recording after recording."""
        return b"".join(_samples(path) for path in self.recordings)

    def expect_played(self, cues, timeout=5.0):
        """cues, a list of (name, samples), played whole and in this order, and nothing else:
        each one's samples exactly, at a frame of the recording, with silence between and
        around them. A cue the program has just played may reach the recording a few tenths of
        a second later: it is waited for."""
        found = None
        deadline = time.monotonic() + timeout
        while True:
            played = self.played()
            found = _locate(played, [samples for _, samples in cues])
            if found is not None and _silent_outside(played, found):
                break
            if time.monotonic() >= deadline:
                sounding = ", ".join(f"{name} {_sounding(samples)}" for name, samples in cues)
                expect(False, f"the output did not play {[n for n, _ in cues]} whole and in "
                       f"order, and nothing else: it played {_describe(played)}; the cues' own "
                       f"sound lasts {sounding or 'nothing'}")
        where = ", ".join(f"{name} at {start / FRAME / RATE:.3f} s ({len(samples) // FRAME} "
                          "frames)" for (name, samples), (start, _) in zip(cues, found))
        print(f"the output played {where or 'nothing'}: every sample as the cue holds it, "
              f"silence in the rest of its {len(played) / FRAME / RATE:.1f} s")


def _samples(path):
    """The samples of a WAVE file that pw-record may still be writing: its data chunk as far
    as the file goes."""
    with open(path, "rb") as f:
        image = f.read()
    offset = 12
    while offset + 8 <= len(image):
        chunk, size = struct.unpack_from("<4sI", image, offset)
        if chunk == b"data":
            data = image[offset + 8:]
            return data[:len(data) - len(data) % FRAME]
        offset += 8 + size + (size & 1)
    return b""


def holds(played, samples):
    """Whether the samples are all in played, at a frame boundary."""
    return _locate(played, [samples]) is not None


def _locate(played, cues):
    """[(start, end)] of each cue's samples in played, in order and at frame boundaries, or
    None when one is not there."""
    found, position = [], 0
    for samples in cues:
        start = played.find(samples, position)
        while start >= 0 and start % FRAME:
            start = played.find(samples, start + 1)
        if start < 0:
            return None
        position = start + len(samples)
        found.append((start, position))
    return found


def _silent_outside(played, found):
    edges = [0, *(edge for span in found for edge in span), len(played)]
    return all(not played[a:b].strip(b"\0") for a, b in zip(edges[0::2], edges[1::2]))


def _sounding(samples):
    """How many frames lie from the first sample of samples that is not silence to the last."""
    stretches = _stretches(samples)
    return f"{stretches[-1][1] - stretches[0][0] + 1} frames" if stretches else "no frame"


def _describe(played):
    """The stretches of sound in played, for a failure."""
    stretches = _stretches(played)
    total = f"{len(played) // FRAME} frames recorded"
    if not stretches:
        return f"silence ({total})"
    return "sound from " + ", ".join(f"{a / RATE:.3f} s to {b / RATE:.3f} s ({b - a + 1} frames)"
                                     for a, b in stretches) + f" ({total})"


def _stretches(played):
    """[(first, last)] frames of each stretch of sound in played (16-bit samples), stretches
    less than a tenth of a second apart taken as one."""
    values = struct.unpack(f"<{len(played) // 2}h", played)
    stretches, start, last = [], None, None
    for index, value in enumerate(values):
        if value:
            frame = index // 2
            if start is None or frame - last > RATE // 10:
                if start is not None:
                    stretches.append((start, last))
                start = frame
            last = frame
    if start is not None:
        stretches.append((start, last))
    return stretches
