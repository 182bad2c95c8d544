#!/usr/bin/env python3
"""Checks the resources inside a built Verrimot.exe.

The cues must be the committed files byte for byte (type WAVE, names ACT and DEAC, US English),
the icon group a 16 x 16 24-bit icon, the version block Verrimot 1.00, and the manifest the one
that declares per-monitor DPI awareness and asks for the version 6 common controls.
Reads the executable with wrestool (Debian package icoutils).

usage: check_exe_resources.py Verrimot.exe [--resources DIR]
"""

import argparse
import pathlib
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

US_ENGLISH = 1033
RT_ICON_GROUP = 14
RT_VERSION = 16
RT_MANIFEST = 24


class CheckFailed(Exception):
    pass


def wrestool(*args):
    try:
        done = subprocess.run(["wrestool", *args], capture_output=True, timeout=60, check=False)
    except FileNotFoundError:
        raise CheckFailed("wrestool not found (Debian package icoutils)") from None
    if done.returncode != 0:
        raise CheckFailed(f"wrestool {' '.join(args)}: {done.stderr.decode(errors='replace')}")
    return done.stdout


def extract(exe, type_, name, language=None, raw=True):
    args = ["-x", f"--type={type_}", f"--name={name}"]
    if raw:
        args.append("--raw")
    if language is not None:
        args.append(f"--language={language}")
    data = wrestool(*args, str(exe))
    if not data:
        where = f" in language {language}" if language is not None else ""
        raise CheckFailed(f"no resource of type {type_} named {name}{where}")
    return data


def check_cues(exe, resources):
    for name, file in (("ACT", "act.wav"), ("DEAC", "deac.wav")):
        data = extract(exe, "WAVE", name, language=US_ENGLISH)
        committed = (resources / file).read_bytes()
        if data != committed:
            raise CheckFailed(f"WAVE {name}: {len(data)} bytes differ from {file} "
                              f"({len(committed)} bytes)")


def check_icon(exe):
    listing = wrestool("-l", f"--type={RT_ICON_GROUP}", str(exe)).decode()
    groups = re.findall(r"--name=(\S+)", listing)
    if groups != ["1"]:
        raise CheckFailed(f"icon groups {groups}, expected exactly one with id 1")
    # Without --raw wrestool rebuilds an .ico file from the group and the icons it names.
    ico = extract(exe, RT_ICON_GROUP, 1, raw=False)
    reserved, kind, count = struct.unpack_from("<HHH", ico, 0)
    if (reserved, kind) != (0, 1) or count < 1:
        raise CheckFailed(f"icon group 1 is not an icon directory ({reserved}, {kind}, {count})")
    for index in range(count):
        width, height, _, _, _, bits, _, offset = struct.unpack_from("<BBBBHHII", ico,
                                                                     6 + 16 * index)
        if (width, height, bits) != (16, 16, 24):
            continue
        _, bitmap_width, bitmap_height, _, bitmap_bits = struct.unpack_from("<IiiHH", ico, offset)
        if (bitmap_width, bitmap_height, bitmap_bits) == (16, 32, 24):
            return
        raise CheckFailed(f"the 16x16 entry's bitmap is {bitmap_width}x{bitmap_height}, "
                          f"{bitmap_bits} bits")
    raise CheckFailed("icon group 1 has no 16x16 24-bit icon")


def parse_version_node(data, offset):
    """One node of a VS_VERSIONINFO tree: (key, value bytes, is text, children)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    position = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if is_text else value_length
    value = data[position:min(position + value_size, end)]
    position = (position + value_size + 3) & ~3
    children = []
    while position < end:
        child = parse_version_node(data, position)
        children.append(child)
        child_length = struct.unpack_from("<H", data, position)[0]
        if child_length == 0:
            break
        position = (position + child_length + 3) & ~3
    return key, value, is_text, children


def text_of(value):
    return value.decode("utf-16-le").split("\0")[0]


def check_version(exe):
    data = extract(exe, RT_VERSION, 1)
    key, fixed, _, children = parse_version_node(data, 0)
    if key != "VS_VERSION_INFO" or len(fixed) < 52:
        raise CheckFailed(f"version resource starts with {key!r}, {len(fixed)} value bytes")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != 0xFEEF04BD:
        raise CheckFailed(f"VS_FIXEDFILEINFO signature {signature:#x}")
    if (file_ms, file_ls, product_ms, product_ls) != (0x10000, 0, 0x10000, 0):
        raise CheckFailed("FILEVERSION and PRODUCTVERSION are not 1,0,0,0")

    blocks = {child[0]: child for child in children}
    tables = {table[0].upper(): table for table in blocks.get("StringFileInfo", ("", b"", 0, []))[3]}
    if "040904B0" not in tables:
        raise CheckFailed(f"no string table 040904B0 (found {sorted(tables)})")
    strings = {entry[0]: text_of(entry[1]) for entry in tables["040904B0"][3]}
    wanted = {"ProductName": "Verrimot", "FileVersion": "1.00", "ProductVersion": "1.00"}
    for name, text in wanted.items():
        if strings.get(name) != text:
            raise CheckFailed(f"version string {name} is {strings.get(name)!r}, expected {text!r}")

    translations = [entry[1] for entry in blocks.get("VarFileInfo", ("", b"", 0, []))[3]
                    if entry[0] == "Translation"]
    if not translations or struct.unpack_from("<HH", translations[0]) != (0x409, 1200):
        raise CheckFailed("VarFileInfo Translation is not 0x409, 1200")


def check_manifest(exe):
    manifest = ElementTree.fromstring(extract(exe, RT_MANIFEST, 1))
    awareness = [element.text or "" for element in manifest.iter(
        "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness")]
    if not awareness or awareness[0].split(",")[0].strip() != "PerMonitorV2":
        raise CheckFailed(f"dpiAwareness is {awareness}, expected PerMonitorV2 first")
    controls = [identity for identity in manifest.iter(
        "{urn:schemas-microsoft-com:asm.v1}assemblyIdentity")
        if identity.get("name") == "Microsoft.Windows.Common-Controls"]
    if not controls or controls[0].get("version") != "6.0.0.0":
        raise CheckFailed("no dependency on Microsoft.Windows.Common-Controls 6.0.0.0")


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("exe", type=pathlib.Path)
    parser.add_argument("--resources", type=pathlib.Path, default=here.parent.parent / "resources",
                        help="the committed assets (default: resources/ of this source tree)")
    args = parser.parse_args()
    if not args.exe.is_file():
        print(f"FAIL: {args.exe} is not a file")
        return 1

    checks = [
        ("cues ACT and DEAC", lambda: check_cues(args.exe, args.resources)),
        ("icon", lambda: check_icon(args.exe)),
        ("version block", lambda: check_version(args.exe)),
        ("manifest", lambda: check_manifest(args.exe)),
    ]
    failed = 0
    for title, check in checks:
        try:
            check()
            print(f"ok: {title}")
        except (CheckFailed, struct.error, ElementTree.ParseError, UnicodeDecodeError) as error:
            print(f"FAIL: {title}: {error}")
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
