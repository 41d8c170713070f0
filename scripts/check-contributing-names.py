#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks CONTRIBUTING.md's table of described names against the tree: every name in a row's
"Names" column must appear, as a whole word, in one of the files that the row's last column
names (or, for a header, in the sources beside it that share its stem). A row whose last column
names no file (a handler that is not written) is skipped. Exits 1 and lists each miss."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TICKED = re.compile(r"`([^`]+)`")
PATHLIKE = re.compile(r"^[\w./-]+\.(h|cpp)$")
# Words of the table's prose that are ticked but are not names ("item, underscore, `Action`").
NOT_NAMES = {"Action"}


def rows(text):
    in_table = False
    for line in text.splitlines():
        if line.startswith("| Class | Kind | Names |"):
            in_table = True
            continue
        if in_table:
            if not line.startswith("|"):
                return
            if set(line) <= set("|- "):
                continue
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) == 4:
                yield cells


def files_for(where):
    found = []
    for tick in TICKED.findall(where):
        if not PATHLIKE.match(tick):
            continue
        path = ROOT / tick
        if not path.exists():
            return None, tick
        found.append(path)
        if path.suffix == ".h":
            # wndMain.h's methods live in wndMain*.cpp beside it.
            found.extend(sorted(path.parent.glob(path.stem + "*.cpp")))
    return found, None


def main():
    misses = []
    for klass, kind, names, where in rows((ROOT / "CONTRIBUTING.md").read_text()):
        paths, missing = files_for(where)
        if missing:
            misses.append(f"{klass} ({kind}): the file {missing} does not exist")
            continue
        if not paths:
            continue
        text = "\n".join(p.read_text(errors="replace") for p in paths)
        for name in TICKED.findall(names):
            if name in NOT_NAMES or not re.fullmatch(r"[A-Za-z_]\w*", name):
                continue
            if not re.search(r"\b" + re.escape(name) + r"\b", text):
                shown = ", ".join(str(p.relative_to(ROOT)) for p in paths)
                misses.append(f"{klass} ({kind}): `{name}` is not in {shown}")
    for miss in misses:
        print("CONTRIBUTING.md:", miss)
    if misses:
        return 1
    print("check-names: every described name in CONTRIBUTING.md is where its table says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
