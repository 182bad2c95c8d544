#!/usr/bin/env python3
"""verrimot's command line, on the real executable. DISPLAY names an X server that does not
exist and no Wayland sign is in the environment: an answer that came after trying the display
would be the "needs an X11 display" error with exit status 1, and an argument left unread would
do the same, so each case proves the command line is handled first.

    command_line_test.py --verrimot <verrimot>
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import unittest

USAGE = "Usage: verrimot [--help | --version | --allow-on-kde]\n"
VERRIMOT = None
SOURCE = None


def run(*arguments, stdout=subprocess.PIPE, **environment):
    env = {k: v for k, v in os.environ.items()
           if k not in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XAUTHORITY", "XDG_DATA_HOME")}
    env["DISPLAY"] = ":65000"  # nothing listens there
    env.update(environment)
    return subprocess.run(
        [VERRIMOT, *arguments],
        stdin=subprocess.DEVNULL,
        stdout=stdout,
        stderr=subprocess.PIPE,
        env=env,
        text=True,
        timeout=20,
        check=False,
    )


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
