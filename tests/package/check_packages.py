#!/usr/bin/env python3
"""The release packages that tools/package.sh leaves in build/packages/, checked as a user gets
them: the .deb by lintian, by its listing and control fields, and by what `dpkg-deb -x` unpacks
into a temporary folder (no install): the executable run with --version, the desktop entry
under desktop-file-validate, the manual page under groff -ww and man --warnings, the icons
against resources/icons; the Windows zip by what it holds and how its texts end their lines.

    check_packages.py [--packages build/packages] [--version 1.00]
"""
import argparse
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
OPTIONS = None

ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
# Path in the package: its mode. Everything else in the package is a directory.
EXPECTED_FILES = {
    "usr/bin/verrimot": "-rwxr-xr-x",
    "usr/share/applications/verrimot.desktop": "-rw-r--r--",
    "usr/share/man/man1/verrimot.1.gz": "-rw-r--r--",
    "usr/share/doc/verrimot/copyright": "-rw-r--r--",
    "usr/share/doc/verrimot/changelog.gz": "-rw-r--r--",
    **{f"usr/share/icons/hicolor/{s}x{s}/apps/verrimot.png": "-rw-r--r--" for s in ICON_SIZES},
}
# What dpkg-shlibdeps must find verrimot linked against (the libraries of FLTK, Xlib, XTest,
# XRandR, ALSA, Wayland's client library, and the C and C++ runtimes), and what the packaging
# names for the libraries verrimot loads when a Wayland path first calls them (sd-bus's and
# PipeWire's).
EXPECTED_DEPENDS = ["libasound2", "libc6", "libpipewire-0.3-0", "libsystemd0", "libx11-6",
                    "libxrandr2", "libxtst6", "libwayland-client0"]
# FLTK's archive and the C++ runtime are linked into verrimot: no dependency on either.
LINKED_IN = ["libfltk1.3", "libstdc++6"]


def run(*command, **kwargs):
    return subprocess.run(
        list(command), stdin=subprocess.DEVNULL, capture_output=True, text=True, check=False,
        timeout=300, **kwargs
    )


def deb_path():
    return Path(OPTIONS.packages) / f"verrimot_{OPTIONS.version}_amd64.deb"


def zip_path():
    return Path(OPTIONS.packages) / f"Verrimot-{OPTIONS.version}-windows-x64.zip"


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = deb_path()
        if not cls.deb.is_file():
            raise AssertionError(f"{cls.deb} was not built (bash tools/package.sh)")
        cls.tree = Path(tempfile.mkdtemp(prefix="verrimot-deb-"))
        unpacked = run("dpkg-deb", "-x", str(cls.deb), str(cls.tree))
        if unpacked.returncode != 0:
            raise AssertionError(f"dpkg-deb -x failed: {unpacked.stderr}")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree, ignore_errors=True)

    def test_lintian_reports_no_errors(self):
        result = run("lintian", "--pedantic", "--display-info", str(self.deb))
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
        # Shown in the test log, so that any warning left stays visible.
        print(f"\nlintian --pedantic: {len(tags)} tags", *tags, sep="\n  ", file=sys.stderr)
        errors = [tag for tag in tags if tag.startswith("E: ")]
        self.assertEqual(errors, [])
        # lintian fails on errors of its own too (an unreadable package, a check that broke).
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_contents_are_the_expected_files_owned_by_root(self):
        listing = run("dpkg-deb", "-c", str(self.deb))
        self.assertEqual(listing.returncode, 0, listing.stderr)
        files, directories = {}, set()
        for line in listing.stdout.splitlines():
            mode, owner, _size, _date, _time, name = line.split(None, 5)
            self.assertEqual(owner, "root/root", line)
            name = name.removeprefix("./").rstrip("/")
            if mode.startswith("d"):
                self.assertEqual(mode, "drwxr-xr-x", line)
                directories.add(name)
            else:
                files[name] = mode
        self.assertEqual(files, EXPECTED_FILES)
        # No directory that holds none of the files.
        needed = {str(p) for f in files for p in Path(f).parents if str(p) != "."}
        self.assertEqual(directories - {""}, needed)

    def test_control_fields(self):
        fields = {}
        for name in ("Package", "Version", "Architecture", "Depends", "Recommends", "Section",
                     "Maintainer"):
            fields[name] = run("dpkg-deb", "-f", str(self.deb), name).stdout.strip()
        self.assertEqual(fields["Package"], "verrimot")
        self.assertEqual(fields["Version"], OPTIONS.version)
        self.assertEqual(fields["Architecture"], "amd64")
        depends = {re.sub(r"\s*\(.*\)", "", d.strip()) for d in fields["Depends"].split(",")}
        # Debian 13 renamed the libraries whose interface has a time_t in it (libasound2t64).
        depends |= {d.removesuffix("t64") for d in depends}
        for library in EXPECTED_DEPENDS:
            self.assertIn(library, depends, fields["Depends"])
        for library in LINKED_IN:
            self.assertNotIn(library, depends, fields["Depends"])
        # Versioned, as dpkg-shlibdeps writes them from the symbols used.
        self.assertRegex(fields["Depends"], r"libc6 \(>= [0-9.]+\)")
        # The boxes in Wayland sessions, which sway and labwc do not bring.
        self.assertEqual(fields["Recommends"], "xwayland")
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")

    def test_unpacked_executable_prints_its_version(self):
        binary = self.tree / "usr/bin/verrimot"
        self.assertTrue(os.access(binary, os.X_OK))
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = run(str(binary), "--version", env=env)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, f"Verrimot {OPTIONS.version}\n", ""))
        # Stripped, as a package's executable should be: no symbol table left.
        symbols = run("readelf", "--section-headers", "--wide", str(binary)).stdout
        self.assertNotIn(".symtab", symbols)
        self.assertNotIn(".comment", symbols)

    def test_desktop_entry(self):
        entry = self.tree / "usr/share/applications/verrimot.desktop"
        validated = run("desktop-file-validate", str(entry))
        self.assertEqual((validated.returncode, validated.stdout + validated.stderr), (0, ""))
        lines = entry.read_text(encoding="utf-8").splitlines()
        self.assertEqual(lines[0], "[Desktop Entry]")
        keys = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
        # Exec= the installed executable by its absolute path, which is what KDE Plasma's KWin
        # matches the running program against to grant it the interfaces listed.
        for key, value in {"Type": "Application", "Name": "Verrimot",
                           "Exec": "/usr/bin/verrimot", "Icon": "verrimot", "Terminal": "false",
                           "X-KDE-Wayland-Interfaces": "org_kde_kwin_fake_input"}.items():
            self.assertEqual(keys.get(key), value, key)
        self.assertTrue(keys.get("Comment"))
        self.assertTrue(keys.get("Categories", "").endswith(";"))

    def test_icons_are_the_committed_ones(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                shipped = (self.tree / f"usr/share/icons/hicolor/{size}x{size}/apps/verrimot.png")
                committed = ROOT / "resources/icons" / f"verrimot-{size}.png"
                data = shipped.read_bytes()
                self.assertEqual(data, committed.read_bytes())
                self.assertEqual(struct.unpack(">II", data[16:24]), (size, size))

    def test_manual_page_is_clean_and_says_what_it_must(self):
        page = gzip.decompress((self.tree / "usr/share/man/man1/verrimot.1.gz").read_bytes())
        source = self.tree / "verrimot.1"
        source.write_bytes(page)
        groff = run("groff", "-ww", "-man", "-Tutf8", "-z", str(source))
        self.assertEqual((groff.returncode, groff.stderr), (0, ""))
        man = run("man", "--warnings", "-l", str(source),
                  env={**os.environ, "MANWIDTH": "80", "LC_ALL": "C.UTF-8"})
        self.assertEqual((man.returncode, man.stderr), (0, ""))
        # A word with a hyphen of its own (run-time) may be broken after it at a line's end, as
        # groff 1.23 does where 1.22 did not: the two halves are one word again.
        text = re.sub(r"\s+", " ", re.sub(r"(\w)-\n\s*(\w)", r"\1-\2", man.stdout))
        for needed in ["SYNOPSIS", "--help", "--version", "--allow-on-kde", "STOPPING",
                       "Move the mouse", "EXIT STATUS", "Wayland", "XDG_SESSION_TYPE=wayland",
                       "Xwayland", "mutter", "KWin", "on Xorg", "(X11)", "Sway",
                       "writes no files", "left hand"]:
            self.assertIn(needed, text)
        statuses = re.search(r"EXIT STATUS(.*?)ENVIRONMENT", text).group(1)
        self.assertRegex(statuses, r"0 .*farewell.*--allow-on-kde.* 1 .* 2 .*command-line "
                                   r"argument")
        # Every way the program ends with status 1.
        failures = re.search(r" 1 (.*) 2 ", statuses).group(1)
        for cause in ["X display", "Wayland session it does not work in", "XTest",
                      "GNOME's remote-desktop session", "permission to click in KDE Plasma's session",
                      "KWin's fake input or its script", "run-time error",
                      "could not be written"]:
            self.assertIn(cause, failures)

    def test_copyright_file_carries_the_licence(self):
        copyright_file = (self.tree / "usr/share/doc/verrimot/copyright").read_text("utf-8")
        self.assertTrue(copyright_file.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nCopyright: 2026 the Verrimot developers\n", copyright_file)
        self.assertIn("\nLicense: Expat\n", copyright_file)
        licence = (ROOT / "LICENSE").read_text("utf-8").split("\n\n", 2)[2].strip()
        # The licence's paragraphs, indented by one space, blank lines written " .".
        body = "\n".join(" " + line if line else " ." for line in licence.splitlines())
        self.assertIn(body + "\n", copyright_file)


class WindowsZip(unittest.TestCase):
    def setUp(self):
        self.assertTrue(zip_path().is_file(), f"{zip_path()} was not built")
        self.archive = zipfile.ZipFile(zip_path())
        self.addCleanup(self.archive.close)

    def test_holds_the_three_files_at_its_top(self):
        self.assertEqual(sorted(self.archive.namelist()),
                         ["LICENSE.txt", "README.txt", "Verrimot.exe"])
        self.assertIsNone(self.archive.testzip())

    def test_executable_is_a_64_bit_windows_gui_program(self):
        exe = self.archive.read("Verrimot.exe")
        self.assertEqual(exe[:2], b"MZ")
        (pe,) = struct.unpack("<I", exe[0x3C:0x40])
        self.assertEqual(exe[pe:pe + 4], b"PE\0\0")
        self.assertEqual(struct.unpack("<H", exe[pe + 4:pe + 6])[0], 0x8664, "x86-64")
        optional = pe + 24
        self.assertEqual(struct.unpack("<H", exe[optional:optional + 2])[0], 0x20B, "PE32+")
        self.assertEqual(struct.unpack("<H", exe[optional + 68:optional + 70])[0], 2,
                         "the Windows GUI subsystem: no console window")

    def test_texts_have_crlf_line_ends(self):
        for name in ("README.txt", "LICENSE.txt"):
            with self.subTest(name=name):
                data = self.archive.read(name)
                self.assertTrue(data.endswith(b"\r\n"))
                self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "a bare LF")
                self.assertEqual(data.count(b"\r"), data.count(b"\r\n"), "a bare CR")

    def test_licence_is_the_projects(self):
        licence = self.archive.read("LICENSE.txt").decode("utf-8").replace("\r\n", "\n")
        self.assertEqual(licence, (ROOT / "LICENSE").read_text("utf-8"))

    def test_readme_tells_how_to_use_it(self):
        readme = self.archive.read("README.txt").decode("utf-8").replace("\r\n", "\n")
        self.assertTrue(readme.startswith(f"Verrimot {OPTIONS.version} for Windows\n"), readme)
        # Also what an unsigned program's first start shows (SmartScreen) and what it runs on.
        for needed in ("Verrimot.exe", "5 seconds", "move the mouse", "LICENSE.txt",
                       '"Run anyway"', "Windows 11 on Arm"):
            self.assertIn(needed, readme)
        self.assertNotIn("@", readme, "a placeholder left in")
        self.assertLessEqual(max(len(line) for line in readme.splitlines()), 80)


class Sums(unittest.TestCase):
    def test_sums_name_every_package_with_its_digest(self):
        """SHA256SUMS, in sha256sum's own format, has one line for each package beside it, and
        each line's digest is that file's."""
        folder = Path(OPTIONS.packages)
        sums = (folder / "SHA256SUMS").read_text("utf-8").splitlines()
        packages = sorted(p.name for p in folder.iterdir() if p.name != "SHA256SUMS")
        self.assertEqual(sorted(line.split("  ", 1)[1] for line in sums), packages, sums)
        check = run("sha256sum", "--check", "--strict", "SHA256SUMS", cwd=folder)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--packages", default=str(ROOT / "build/packages"))
    parser.add_argument("--version", default="1.00")
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
