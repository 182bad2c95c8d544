"""Folders for copies of the program whose names hold characters the desktop entry format
reserves, as the command-line test and the KDE suite try them with verrimot --allow-on-kde.

In double quotes, KWin (which splits Exec= with Qt's QProcess::splitCommand) and the format
read each of GRANTABLE as itself. REFUSED no Exec= can carry so that both do: the format
escapes (or doubles) those characters and KWin reads the escape as part of the path, or they
are no text a desktop entry can hold; each maps to what the refusal says.
"""

import os
import shutil

GRANTABLE = ["My Apps", " lead and trail ", "it's", "#1;a&b|c", "<a>~*?(b)[c]{d}=e!",
             "ümlaut 日本"]
REFUSED = {'a"b': "holds one of", "a`b": "holds one of", "$HOME": "holds one of",
           "a\\b": "holds one of", "100%": "holds one of", "a\nb": "control character",
           b"latin-1 \xe9": "is not UTF-8 text"}


def copy_at(folder, name, program):
    """A copy of program in a new folder named name (bytes for a name that is not UTF-8) under
    folder; returns the copy's canonical path, as the program tells its own, as text."""
    parent = os.path.join(os.fsencode(folder), os.fsencode(name))
    os.makedirs(parent)
    copy = os.path.join(parent, b"verrimot")
    shutil.copy2(program, copy)
    return os.fsdecode(os.path.realpath(copy))
