#!/usr/bin/env python3
"""Every resource path the code names (":/...", "qrc:/...", url(:/...) in sources, forms and
style sheets) is a file of some .qrc of the tree, so that no picture the program asks for is
missing at run time. Paths put together at run time (with %1, + or a trailing /) are skipped.

No two .qrc files hold different files under one resource path: the program links them all, and
which of the two a path then gives depends on the order the libraries register their resources."""
import os
import re
import sys
import xml.etree.ElementTree as ET

ROOT = os.environ.get("OMD_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
SKIP_DIRS = {".git", "tests", "bench", "tools"}
SOURCE_EXT = (".cpp", ".h", ".ui", ".qss", ".css")
PATH_RE = re.compile(r'"(?:qrc)?:(/[^"\s]*)"|url\((?:qrc)?:(/[^)\s]*)\)')


def walk(root):
    for base, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith("build")]
        for name in files:
            yield os.path.join(base, name)


def qrc_files(root):
    """Resource path -> the files (relative to root) that .qrc files hold under it."""
    files = {}
    for path in walk(root):
        if not path.endswith((".qrc", ".qrc.in")):
            continue
        try:
            with open(path, encoding="utf-8") as text:
                # a configured file: its @placeholders@ are filled by CMake
                body = re.sub(r"@[A-Za-z_]+@", "", text.read())
            tree = ET.ElementTree(ET.fromstring(body))
        except ET.ParseError as error:
            sys.exit(f"{path}: unreadable resource file: {error}")
        for res in tree.getroot().iter("qresource"):
            prefix = (res.get("prefix") or "/").rstrip("/")
            for f in res.iter("file"):
                name = f.get("alias") or (f.text or "").strip()
                source = os.path.normpath(os.path.join(os.path.dirname(path), (f.text or "").strip()))
                files.setdefault(prefix + "/" + name.lstrip("/"), []).append(os.path.relpath(source, root))
    return files


def contents(root, path):
    try:
        with open(os.path.join(root, path), "rb") as data:
            return data.read()
    except OSError:
        return None


# Held twice with different pictures; the pages that show it are laid out for the one they get.
KNOWN_TWICE = {"/VQClient/Resources/mainlogin_errorshow_flag.png"}


def held_twice(root, files):
    for name, sources in sorted(files.items()):
        if name in KNOWN_TWICE or len(sources) < 2:
            continue
        if len({contents(root, s) for s in sources}) > 1:
            yield name, sources


def named_paths(root):
    for path in walk(root):
        if not path.endswith(SOURCE_EXT):
            continue
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                for match in PATH_RE.finditer(line):
                    name = match.group(1) or match.group(2)
                    if "%" in name or name.endswith("/") or name in ("/",):
                        continue
                    # a path continued with + at run time, or a folder prefix
                    rest = line[match.end():].lstrip()
                    if rest.startswith("+"):
                        continue
                    yield os.path.relpath(path, root), number, name


# Qt's own Chinese catalogue joins the translations' resource file when the machine has it
# (qttranslations5-l10n); the code falls back to no catalogue without it.
OPTIONAL = {"/QM/Resources/qm/qt_zh_CN.qm"}
# Texts of the same look that name no resource: glibc's TZ value for the system's time zone.
NOT_RESOURCES = {"/etc/localtime"}


def main():
    root = os.path.abspath(ROOT)
    files = qrc_files(root)
    known = set(files)
    if not known:
        sys.exit("no resource files found under " + root)
    missing = [(f, n, name) for f, n, name in named_paths(root)
               if name not in known and name not in OPTIONAL and name not in NOT_RESOURCES]
    for f, n, name in missing:
        print(f"{f}:{n}: names the resource :{name}, which no .qrc file holds")
    twice = list(held_twice(root, files))
    for name, sources in twice:
        print(f"the resource :{name} is held by several .qrc files with different contents: {', '.join(sources)}")
    if missing or twice:
        sys.exit(1)
    print(f"{len(known)} resources; every named one exists")


if __name__ == "__main__":
    main()
