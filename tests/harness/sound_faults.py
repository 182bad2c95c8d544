"""The sound devices that misbehave, as a table the desktop suites run whole sessions with: the
program's cues must hold nothing up, whatever the device does (the notice, the pauses, the
clicks, the farewell, its dismissal and the end on time).

- "no-output": PipeWire with no output, ALSA's default device as on Debian's GNOME and KDE
  desktops: PipeWire takes a cue and never plays it, as on a machine without sound hardware,
  with its outputs disabled or a headset gone. A blocking write waits there for ever.
- "pipewire-dies": PipeWire killed while the activation cue plays, as a crashing sound server
  goes; it is not started again.
- "never-drains", "blocks-in-open", "fails-every-write": devices PipeWire cannot be made to play
  as, so a test instrument of our own stands for them (faulty_sound_device.c, an ALSA external
  I/O plugin made the program's default device by its HOME's .asoundrc): one that takes every
  sample at once and never says that any has played, nor returns from its drain or its close
  (a device whose clock stopped); one whose open never returns (a sound server that accepted
  the connection and never answers); one that opens and fails every write (a device unplugged
  after it was opened). Its log tells that the program met the fault.

In each, PipeWire and WirePlumber run in the session as on a desktop.
"""

import os

import desktop
import pipewire_sound
from desktop import expect

FAULTS = ("no-output", "never-drains", "blocks-in-open", "fails-every-write", "pipewire-dies")
INSTRUMENT = ("never-drains", "blocks-in-open", "fails-every-write")
# What the instrument's log must say by the end of a session in which both cues were played.
INSTRUMENT_LOG = {
    "never-drains": ["open", "write", "open", "write"],
    "blocks-in-open": ["open", "open"],
}


class SoundFault:
    """fault set up for a run of the program: its HOME (home) and its session's PipeWire
    (sound, a pipewire_sound.PipeWireSound, not yet started); library is the instrument."""

    def __init__(self, fault, sound, home, library, work):
        self.fault, self.sound = fault, sound
        self.log = os.path.join(work, f"{fault}-device.log")
        rc = os.path.join(home, ".asoundrc")
        if fault in INSTRUMENT:
            os.makedirs(home, exist_ok=True)
            with open(rc, "w") as f:
                f.write(f'pcm_type.verrimot_faulty {{ lib "{library}" }}\n'
                        f'pcm.!default {{ type verrimot_faulty mode "{fault}" '
                        f'log "{self.log}" }}\n')
        elif os.path.exists(rc):
            os.remove(rc)

    def start(self):
        """The session's sound for a new run (PipeWire again, after the last run's died)."""
        if os.path.exists(self.log):
            os.remove(self.log)
        if self.sound.pipewire is not None:
            self.sound.stop()
        self.sound.start(output=self.fault != "no-output")

    def while_cue_plays(self, cue):
        """Called as the activation cue starts (the pointer seen on the click point); cue is its
        samples."""
        if self.fault == "pipewire-dies":
            # Killed as soon as the cue is heard, which is a cycle or two of PipeWire's after
            # it started: the program still plays the rest of it.
            desktop.wait_until("the activation cue to reach the output",
                               lambda: self.sound.played().strip(b"\0"), 5, 0.01)
            self.sound.kill()
            expect(not pipewire_sound.holds(self.sound.played(), cue),
                   "the activation cue had played whole when PipeWire was killed")
            print("PipeWire killed while the activation cue played")

    def expect_met(self):
        """The program met the fault: the instrument's log shows both cues tried on it."""
        if self.fault not in INSTRUMENT:
            return
        with open(self.log) as f:
            lines = [line.strip() for line in f]
        print(f"the faulty device's log: {lines}")
        if self.fault == "fails-every-write":
            # Each cue: its open, then a few failed writes before the cue is given up.
            expect(lines.count("open") == 2 and "write failed" in lines
                   and lines[0] == "open" and set(lines) == {"open", "write failed"},
                   f"the faulty device's log is {lines}, expected two openings with failed "
                   "writes only")
        else:
            want = INSTRUMENT_LOG[self.fault]
            expect([line.split()[0] for line in lines] == want,
                   f"the faulty device's log is {lines}, expected {want}")
