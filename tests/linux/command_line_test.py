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
import unittest

USAGE = "Usage: verrimot [--help | --version]\n"
VERRIMOT = None
SOURCE = None


def run(*arguments, stdout=subprocess.PIPE):
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XAUTHORITY")}
    env["DISPLAY"] = ":65000"  # nothing listens there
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
        for option in ("--help", "--version", "verrimot(1)"):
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
                # The man page's escapes for an apostrophe and its font changes.
                words = re.sub(r"\\f[BIRP]", "", words.replace("\\(aq", "'"))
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
