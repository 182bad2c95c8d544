#!/usr/bin/env python3
"""verrimot's command line, on the real executable. DISPLAY names an X server that does not
exist and no Wayland sign is in the environment: an answer that came after trying the display
would be the "needs an X11 display" error with exit status 1, and an argument left unread would
do the same, so each case proves the command line is handled first.

    PYTHONPATH=tests/harness /usr/bin/python3 command_line_test.py --verrimot PATH --source DIR
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
from odd_paths import GRANTABLE, REFUSED, copy_at

USAGE = "Usage: verrimot [--help | --version | --allow-on-kde]\n"
VERRIMOT = None
SOURCE = None


def run(*arguments, stdout=subprocess.PIPE, program=None, cwd=None, preexec_fn=None,
        **environment):
    """Runs the program (or the copy at program); an environment variable given as None is
    unset."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XAUTHORITY", "XDG_DATA_HOME")}
    env["DISPLAY"] = ":65000"  # nothing listens there
    env.update(environment)
    env = {k: v for k, v in env.items() if v is not None}
    return subprocess.run(
        [program or VERRIMOT, *arguments],
        stdin=subprocess.DEVNULL,
        stdout=stdout,
        stderr=subprocess.PIPE,
        env=env,
        cwd=cwd,
        preexec_fn=preexec_fn,
        text=True,
        errors="surrogateescape",
        timeout=20,
        check=False,
    )


def unread_pipe():
    """The writing end of a pipe whose reader has gone, as in verrimot --help | true once true
    has ended."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


def files_under(folder):
    return sorted(os.path.join(d, f) for d, _, files in os.walk(folder) for f in files)



class CommandLine(unittest.TestCase):
    def test_version(self):
        result = run("--version")
        self.assertEqual(
            (result.returncode, result.stdout, result.stderr), (0, "Verrimot 1.00\n", "")
        )

    def test_help(self):
        result = run("--help")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertTrue(result.stdout.startswith(USAGE), result.stdout)
        for option in ("--help", "--version", "--allow-on-kde", "verrimot(1)"):
            self.assertIn(option, result.stdout)

    def test_help_names_the_sessions_it_works_in_as_the_documents_do(self):
        """The list of sessions comes from the table the program chooses its input path by; the
        README, the man page and the package's description must give the same list."""
        result = run("--help")
        text = " ".join(result.stdout.split())
        found = re.search(r"It works in (.+?); it refuses any other Wayland session\.", text)
        self.assertIsNotNone(found, result.stdout)
        sessions = found.group(1)
        self.assertIn("X11 sessions", sessions)
        self.assertIn("GNOME's Wayland session", sessions)
        for document in ("README.md", "packaging/linux/verrimot.1",
                         "packaging/linux/description"):
            with self.subTest(document=document):
                with open(os.path.join(SOURCE, document), encoding="utf-8") as f:
                    words = f.read()
                # The man page's escapes for an apostrophe and its font changes, and the
                # typographic apostrophe the package's description has (CPack would write an
                # ASCII one as an XML entity).
                words = re.sub(r"\\f[BIRP]", "", words.replace("\\(aq", "'").replace("’", "'"))
                self.assertTrue(sessions in " ".join(words.split()),
                                f"{document} does not say it works in {sessions}")

    def test_anything_else_is_a_usage_error(self):
        cases = [
            (["--bogus"], "--bogus"),
            (["-v"], "-v"),
            (["-h"], "-h"),
            ([""], ""),
            (["version"], "version"),
            (["--version=1"], "--version=1"),
            (["--version", "extra"], "extra"),
            (["--help", "--version"], "--version"),
            (["--allow-on-kde", "--help"], "--help"),
            (["--allow-on-kde=yes"], "--allow-on-kde=yes"),
            (["--", "--version"], "--"),
        ]
        for arguments, named in cases:
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(
                    result.stderr, f"verrimot: unexpected argument '{named}'\n{USAGE}"
                )

    def test_allow_on_kde_writes_the_permission_for_this_very_program(self):
        """One desktop entry in the user's applications folder, naming the executable by its
        canonical path for KWin's fake input, and saying where it went; again, the same file."""
        with tempfile.TemporaryDirectory() as data:
            for _ in range(2):
                result = run("--allow-on-kde", XDG_DATA_HOME=data)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                written = os.listdir(os.path.join(data, "applications"))
                self.assertEqual(len(written), 1, written)
                entry = os.path.join(data, "applications", written[0])
                self.assertIn(entry, result.stdout)
            with open(entry, encoding="utf-8") as f:
                lines = f.read().splitlines()
            keys = dict(line.split("=", 1) for line in lines[1:])
            self.assertEqual(lines[0], "[Desktop Entry]")
            self.assertEqual(keys["Exec"], f'"{os.path.realpath(VERRIMOT)}"')
            self.assertEqual(keys["X-KDE-Wayland-Interfaces"], "org_kde_kwin_fake_input")
            self.assertEqual(keys["NoDisplay"], "true")
            validated = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                       text=True, check=False)
            self.assertEqual((validated.returncode, validated.stdout + validated.stderr),
                             (0, ""))

    def test_allow_on_kde_names_an_odd_path_so_that_it_reads_back_as_itself(self):
        """For a copy at each of the paths KWin and the format read alike, the entry is valid
        and GLib, which reads desktop entries by the format's rules, reads its Exec= back as
        the copy's path (KWin's reading is the KDE suite's). For the others: no entry, exit 1,
        and why."""
        with tempfile.TemporaryDirectory() as work:
            for name in GRANTABLE:
                with self.subTest(path=name):
                    copy = copy_at(work, name, VERRIMOT)
                    data = os.path.join(work, "data-" + str(GRANTABLE.index(name)))
                    result = run("--allow-on-kde", program=copy, XDG_DATA_HOME=data)
                    self.assertEqual((result.returncode, result.stderr), (0, ""))
                    written = files_under(data)
                    self.assertEqual(len(written), 1, written)
                    validated = subprocess.run(["desktop-file-validate", written[0]],
                                               capture_output=True, text=True, check=False)
                    self.assertEqual((validated.returncode, validated.stdout), (0, ""))
                    info = Gio.DesktopAppInfo.new_from_filename(written[0])
                    self.assertIsNotNone(info, "GLib does not read the entry")
                    _, argv = GLib.shell_parse_argv(info.get_commandline())
                    self.assertEqual(argv, [copy])
            for number, (name, why) in enumerate(REFUSED.items()):
                with self.subTest(path=name):
                    copy = copy_at(work, name, VERRIMOT)
                    data = os.path.join(work, f"refused-{number}")
                    result = run("--allow-on-kde", program=copy, XDG_DATA_HOME=data)
                    self.assertEqual((result.returncode, result.stdout), (1, ""))
                    self.assertIn(why, result.stderr)
                    self.assertIn("Nothing was written.", result.stderr)
                    self.assertFalse(os.path.exists(data), files_under(data))

    def test_allow_on_kde_without_an_absolute_home_writes_nothing(self):
        """An XDG_DATA_HOME that is not absolute is ignored; with no absolute HOME either there
        is no applications folder to write to: exit 1 and why, and nothing written, neither at
        the filesystem's root nor under the working folder."""
        cases = [
            {"HOME": None, "XDG_DATA_HOME": None},
            {"HOME": "", "XDG_DATA_HOME": None},
            {"HOME": "", "XDG_DATA_HOME": ""},
            {"HOME": "home", "XDG_DATA_HOME": None},
            {"HOME": "home", "XDG_DATA_HOME": "data"},
        ]
        target = os.path.realpath(VERRIMOT)
        root_entries = "/.local/share/applications"
        with tempfile.TemporaryDirectory() as cwd:
            for environment in cases:
                with self.subTest(**environment):
                    result = run("--allow-on-kde", cwd=cwd, **environment)
                    self.assertEqual((result.returncode, result.stdout), (1, ""))
                    self.assertEqual(result.stderr,
                                     "verrimot: cannot tell where your applications menu is: "
                                     "neither XDG_DATA_HOME nor HOME is an absolute path. "
                                     "Nothing was written.\n")
                    self.assertEqual(os.listdir(cwd), [])
                    for entry in files_under(root_entries):
                        with open(entry, encoding="utf-8", errors="replace") as f:
                            self.assertNotIn(target, f.read(), entry)
            # With an absolute HOME, a relative XDG_DATA_HOME is ignored for HOME's own folder.
            home = os.path.join(cwd, "home")
            result = run("--allow-on-kde", cwd=cwd, HOME=home, XDG_DATA_HOME="data")
            self.assertEqual((result.returncode, result.stderr), (0, ""))
            written = files_under(cwd)
            self.assertEqual(len(written), 1, written)
            self.assertTrue(written[0].startswith(os.path.join(home, ".local/share/"
                                                               "applications/")), written)

    def test_allow_on_kde_says_what_happened_when_stdout_takes_nothing(self):
        """Standard output closed, full or a pipe nobody reads: the entry is written, which is
        the command's work, so the status is 0; that the confirmation was lost, and where the
        entry is, standard error says."""
        cases = [
            ("closed", {"preexec_fn": lambda: os.close(1), "stdout": None}),
            ("full", {"stdout": "/dev/full"}),
            ("a pipe nobody reads", {"stdout": "unread"}),
        ]
        for name, how in cases:
            with self.subTest(stdout=name), tempfile.TemporaryDirectory() as data:
                stdout = how.get("stdout")
                if stdout == "/dev/full":
                    stdout = open("/dev/full", "w", encoding="ascii")
                elif stdout == "unread":
                    stdout = unread_pipe()
                try:
                    result = run("--allow-on-kde", stdout=stdout,
                                 preexec_fn=how.get("preexec_fn"), XDG_DATA_HOME=data)
                finally:
                    if hasattr(stdout, "close"):
                        stdout.close()
                    elif isinstance(stdout, int):
                        os.close(stdout)
                written = files_under(data)
                self.assertEqual(len(written), 1, written)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stderr.startswith(
                    f"verrimot: the permission is written ({written[0]} names "
                    f"{os.path.realpath(VERRIMOT)}), but standard output would not take this "
                    "confirmation: "), result.stderr)

    def test_help_into_a_pipe_nobody_reads_ends_by_sigpipe(self):
        """As for most programs in a pipeline (verrimot --help | true): SIGPIPE, no message."""
        pipe = unread_pipe()
        try:
            result = run("--help", stdout=pipe)
        finally:
            os.close(pipe)
        self.assertEqual((result.returncode, result.stderr), (-signal.SIGPIPE, ""))

    def test_allow_on_kde_that_cannot_write_is_a_failure(self):
        with tempfile.TemporaryDirectory() as data:
            blocked = os.path.join(data, "applications")
            with open(blocked, "w", encoding="ascii"):
                pass  # a file where the folder should be
            result = run("--allow-on-kde", XDG_DATA_HOME=data)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot write", result.stderr)

    def test_an_answer_that_cannot_be_written_is_a_failure(self):
        with open("/dev/full", "w", encoding="ascii") as full:
            result = run("--version", stdout=full)
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot write to standard output", result.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--verrimot", required=True)
    parser.add_argument("--source", required=True, help="the source tree, for its documents")
    options, rest = parser.parse_known_args()
    VERRIMOT, SOURCE = options.verrimot, options.source
    unittest.main(argv=[sys.argv[0], *rest])
