"""A real player for the Wayland suites: Debian's firefox-esr, native on Wayland
(MOZ_ENABLE_WAYLAND=1), in kiosk mode on firefox_player.html, which plays a video full screen,
hides the pointer over it after 3 s without motion and asks "still watching?" every few seconds,
with the prompt's button on the program's click point.

The video is made for the run with ffmpeg (a test pattern, VP8 in WebM). The page and the video
come from a small HTTP server of the harness on 127.0.0.1, to which the page posts what happens
(see the page), in its order and with its time on the page's clock, which the harness puts on
CLOCK_MONOTONIC by the event that took the least time to arrive (a post takes a millisecond or
two when nothing else runs, and tens of milliseconds on a busy machine). FirefoxPlayer offers what wayland_session.Player does (buttons, clicks,
wait_for_clicks), and the page's prompts and the pointer's hiding besides.
"""

import http.server
import json
import os
import shutil
import subprocess
import threading
import time

import desktop
from desktop import Failure
from wayland_session import ButtonLog

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = os.path.join(HERE, "firefox_player.html")
# Preferences of a first start that would put something in front of the page, or talk to the
# network.
PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.aboutwelcome.enabled": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.sessionstore.resume_from_crash": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "media.autoplay.default": 0,
    "privacy.reduceTimerPrecision": False,  # the page's clock to the microsecond
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
}


def make_video(path):
    """Ten seconds of ffmpeg's moving test pattern, 30 frames a second; the page loops it."""
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                    "testsrc2=size=640x360:rate=30", "-t", "10", "-c:v", "libvpx", "-b:v", "400k",
                    "-pix_fmt", "yuv420p", "-y", path], check=True, stdin=subprocess.DEVNULL,
                   timeout=120)


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


class FirefoxPlayer(ButtonLog):
    """Firefox full screen on the page, on the bed's primary monitor (where the pointer is when
    it starts); with prompts=False the video plays on without asking."""

    def __init__(self, processes, bed, work, prompts=True, timeout=60):
        self.work = os.path.join(work, "firefox")
        os.makedirs(self.work)
        self.events = []
        self._lock = threading.Lock()
        site = os.path.join(self.work, "site")
        os.makedirs(site)
        shutil.copy(PAGE, os.path.join(site, "index.html"))
        make_video(os.path.join(site, "video.webm"))
        self._server = self._serve(site)
        profile = os.path.join(self.work, "profile")
        os.makedirs(profile)
        with open(os.path.join(profile, "user.js"), "w") as f:
            for name, value in PREFERENCES.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        env = dict(bed.env, MOZ_ENABLE_WAYLAND="1", MOZ_CRASHREPORTER_DISABLE="1")
        env.pop("DISPLAY", None)  # native on Wayland, not through Xwayland
        url = f"http://127.0.0.1:{self._server.server_address[1]}/index.html"
        url += "" if prompts else "?prompts=0"
        self.log_path = os.path.join(self.work, "firefox.log")
        # Firefox has been seen, rarely and only on a busy machine, to end at once with nothing
        # said, before it opened the page; that is the instrument's trouble, not the program's,
        # so such a start is tried once more.
        for attempt in (1, 2):
            with open(self.log_path, "w") as log:
                self.process = processes.start(
                    ["firefox-esr", "--no-remote", "--profile", profile, "--kiosk", url],
                    env=env, stdout=log, stderr=subprocess.STDOUT)
            try:
                self.width, self.height = desktop.wait_until(
                    "Firefox to play the video full screen", self._size, timeout)
                return
            except Failure as failure:
                if attempt == 2 or self.process.poll() is None or self._events():
                    raise
                print(f"{failure}; Firefox is started again")

    def _serve(self, site):
        player = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=site, **kwargs)

            def do_POST(self):  # noqa: N802 (http.server's name)
                arrived = time.monotonic()
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                with player._lock:
                    player.events.append((arrived, json.loads(body)))
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        server = _Server(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return server

    def close(self):
        self._server.shutdown()

    def _events(self, since=float("-inf"), kinds=None):
        """(CLOCK_MONOTONIC time, event) of the events, in the page's order, up to the first that
        has not arrived yet."""
        with self._lock:
            arrived = sorted(self.events, key=lambda event: event[1]["sequence"])
        if not arrived:
            return []
        offset = min(t - e["time"] / 1000 for t, e in arrived)
        ordered = []
        for sequence, (_, event) in enumerate(arrived):
            if event["sequence"] != sequence:
                break
            ordered.append((event["time"] / 1000 + offset, event))
        return [(t, e) for t, e in ordered
                if t >= since and (kinds is None or e["kind"] in kinds)]

    def _size(self):
        if self.process.poll() is not None:
            raise Failure(f"Firefox ended with exit code {self.process.returncode}: "
                          + open(self.log_path).read()[-2000:])
        sizes = self._events(kinds=("size",))
        return (sizes[-1][1]["width"], sizes[-1][1]["height"]) if sizes else None

    def buttons(self, since=float("-inf")):
        """(time, kind, button, (x, y)) of each press and release at or after since; buttons
        numbered as X and GTK number them (1 the primary)."""
        return [(t, e["kind"], e["button"] + 1, (round(e["x"]), round(e["y"])))
                for t, e in self._events(since, ("press", "release"))]

    def prompts(self, since=float("-inf")):
        """(shown, dismissed or None) of each prompt shown at or after since."""
        out = []
        for t, e in self._events(since, ("prompt", "dismissed")):
            if e["kind"] == "prompt":
                out.append([t, None])
            elif out and out[-1][1] is None:
                out[-1][1] = t
        return [tuple(p) for p in out]

    def hidden_at(self, moment):
        """Whether the page had hidden the pointer at moment."""
        changes = self._events(kinds=("hidden", "shown"))
        state = False
        for t, e in changes:
            if t > moment:
                break
            state = e["kind"] == "hidden"
        return state
