#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The member-name rule, checked and applied with clang-tidy's readability-identifier-naming.

  member_names.py check BUILD_DIR [--all]   list the data members that break the rule (exit 1)
  member_names.py rename BUILD_DIR          rename them across the tree, then clang-format
  member_names.py regexp [--write]          the described names' regexp for .clang-tidy

The rule (.clang-tidy at the root): private and protected data members are `p` + UpperCamelCase,
except the described names of CONTRIBUTING.md's table. BUILD_DIR is a configured build whose
compile_commands.json lists the sources; its moc files must exist (a build, or --autogen).

`check` reads the product sources (not tests/, bench/); `--all` adds tests and benchmarks.
`rename` reads every source, so a test that reaches a member is renamed with it. It takes
clang-tidy's new names with two house adjustments (a leading `my` word goes: myTray -> pTray;
a trailing `_` goes: state_ -> pState), refuses a new name that already means something else
in the tree, and is idempotent: a second run finds nothing to do."""
import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import runpy
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
CHECK = "readability-identifier-naming"
WARNING = re.compile(r"^(?P<path>/[^:]+):(?P<line>\d+):(?P<col>\d+): warning: "
                     r"invalid case style for (?P<kind>private|protected) member "
                     r"'(?P<name>\w+)' \[" + CHECK + r"\]$")
# Table kinds whose names are data members (or controls held in members).
MEMBER_KINDS = re.compile(r"member|menus|controls|picture|timers|socket|property|variables")
HOUSE = re.compile(r"^p[A-Z][A-Za-z0-9]*$")
REGEXP_KEY = re.compile(r"(readability-identifier-naming\.(?:Private|Protected)MemberIgnoredRegexp\n"
                        r"\s+value: )'[^']*'")


def table_rows():
    # The table's reader is a script of its own (its file name has hyphens): run it as a module.
    names = runpy.run_path(str(ROOT / "scripts" / "check-contributing-names.py"))
    return names["rows"]((ROOT / "CONTRIBUTING.md").read_text()), names["TICKED"]


def described_regexp():
    """The described member names that the house rule would otherwise flag, as one regexp."""
    rows, ticked = table_rows()
    names = []
    for _klass, kind, cell, _where in rows:
        if "object names" in kind or not MEMBER_KINDS.search(kind):
            continue
        for name in ticked.findall(cell):
            if re.fullmatch(r"[A-Za-z_]\w*", name) and not HOUSE.match(name) \
                    and name not in names:
                names.append(name)
    return "^(" + "|".join(names) + ")$"


def regexp_in_sync(write=False):
    path = ROOT / ".clang-tidy"
    text = path.read_text()
    wanted = REGEXP_KEY.sub(lambda m: m.group(1) + "'" + described_regexp() + "'", text)
    if wanted == text:
        return True
    if write:
        path.write_text(wanted)
        return True
    return False


def product_dirs():
    tracked = subprocess.run(["git", "ls-files", "*.h", "*.cpp"], cwd=ROOT, check=True,
                             capture_output=True, text=True).stdout.split()
    return sorted({p.split("/")[0] for p in tracked if "/" in p})


def sources(build, with_tests):
    """The tracked .cpp files that the compilation database compiles, in a stable order."""
    database = json.loads((build / "compile_commands.json").read_text())
    compiled = {os.path.realpath(os.path.join(e["directory"], e["file"])) for e in database}
    tracked = subprocess.run(["git", "ls-files", "*.cpp"], cwd=ROOT, check=True,
                             capture_output=True, text=True).stdout.split()
    chosen = []
    for rel in tracked:
        top = rel.split("/")[0]
        if top in ("tests", "bench") and not with_tests:
            continue
        if str(ROOT / rel) in compiled:
            chosen.append(rel)
    return chosen


def autogen(build):
    """Runs moc for every target without building anything, so sources that include a .moc parse."""
    # Only the targets the build still has: a target removed from the tree leaves its autogen
    # folder behind in an old build, naming sources that are gone.
    ninja = (build / "build.ninja").read_text() if (build / "build.ninja").exists() else ""
    infos = [info for info in sorted(build.rglob("AutogenInfo.json"))
             if str((info.parent.parent.parent / info.parent.name.removesuffix(".dir"))
                    .relative_to(build)) + "/" in ninja]
    config = "RelWithDebInfo"
    cache = build / "CMakeCache.txt"
    if cache.exists():
        found = re.search(r"^CMAKE_BUILD_TYPE:\w+=(\w+)", cache.read_text(), re.M)
        config = found.group(1) if found else config
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
        list(pool.map(lambda info: subprocess.run(
            ["cmake", "-E", "cmake_autogen", str(info), config], check=True,
            stdout=subprocess.DEVNULL), infos))


def run_tidy(build, files, fixes_dir=None, jobs=None):
    header_filter = "^" + re.escape(str(ROOT)) + "/(" + "|".join(product_dirs()) + ")/"

    def one(index_rel):
        index, rel = index_rel
        command = ["nice", "clang-tidy", "-p", str(build), "--quiet", "--extra-arg=-w",
                   "--checks=-*," + CHECK, "--header-filter=" + header_filter]
        if fixes_dir:
            command.append(f"--export-fixes={fixes_dir}/{index:04}.yaml")
        done = subprocess.run(command + [str(ROOT / rel)], cwd=ROOT, capture_output=True,
                              text=True)
        errors = [line for line in done.stdout.splitlines() + done.stderr.splitlines()
                  if ": error: " in line]
        return done.stdout, errors

    warnings, errors = {}, []
    with concurrent.futures.ThreadPoolExecutor(jobs or os.cpu_count() or 2) as pool:
        for out, errs in pool.map(one, enumerate(files)):
            errors.extend(errs)
            for line in out.splitlines():
                found = WARNING.match(line)
                if found:
                    key = (os.path.relpath(found["path"], ROOT), int(found["line"]),
                           int(found["col"]))
                    warnings[key] = found["name"]
    return warnings, errors


def house_name(old, tidy_name):
    """The new name: `p`, then the old name with its first letter raised (lastURL -> pLastURL),
    a leading `my` word and a trailing `_` dropped (myTray -> pTray, state_ -> pState).
    clang-tidy's own spelling (which lowers acronyms) only for names with inner underscores."""
    bare = re.sub(r"_+$", "", old)
    bare = re.sub(r"^(my|m_)(?=[A-Za-z])", "", bare)
    if re.fullmatch(r"[A-Za-z][A-Za-z0-9]*", bare):
        return "p" + bare[0].upper() + bare[1:]
    return tidy_name


def rename(build, jobs, with_tests=True, keep=None):
    files = sources(build, with_tests)
    with tempfile.TemporaryDirectory() as scratch:
        fixes_dir = keep or scratch
        os.makedirs(fixes_dir, exist_ok=True)
        warnings, errors = run_tidy(build, files, fixes_dir, jobs)
        if errors:
            print("\n".join(sorted(set(errors))), file=sys.stderr)
            print("rename-members: some sources did not parse (build BUILD_DIR first)",
                  file=sys.stderr)
            return 2
        import yaml  # python3-yaml
        edits = {}  # path -> {offset: (length, old, new)}
        for fixes in sorted(pathlib.Path(fixes_dir).glob("*.yaml")):
            data = yaml.safe_load(fixes.read_text()) or {}
            for diagnostic in data.get("Diagnostics", []):
                if diagnostic.get("DiagnosticName") != CHECK:
                    continue
                message = diagnostic.get("DiagnosticMessage", {})
                for r in message.get("Replacements", []):
                    path = os.path.realpath(r["FilePath"])
                    if not path.startswith(str(ROOT) + "/"):
                        continue
                    edits.setdefault(path, {})[r["Offset"]] = (r["Length"], r["ReplacementText"])
    # What each old name becomes; one new name per old name and declaring file.
    renames, per_file = {}, {}
    for path, at in edits.items():
        raw = pathlib.Path(path).read_bytes()
        resolved = {}
        for offset, (length, tidy_name) in at.items():
            old = raw[offset:offset + length].decode()
            new = house_name(old, tidy_name)
            renames.setdefault(old, set()).add(new)
            resolved[offset] = (length, old, new)
        per_file[path] = resolved
    # A new name already used in a file that the rename touches (a local, a parameter, another
    # member) could capture or shadow the renamed references: refuse it.
    clashes = set()
    for path, at in per_file.items():
        words = set(re.findall(r"\b\w+\b", pathlib.Path(path).read_text(errors="replace")))
        clashes.update(f"{os.path.relpath(path, ROOT)}: {old} -> {new}"
                       for _length, old, new in at.values() if new in words)
    if clashes:
        print("rename-members: left as they are, as their new name is already used where the "
              "member is (rename them by hand):\n  " + "\n  ".join(sorted(clashes)),
              file=sys.stderr)
        refused = {c.split(": ", 1)[1].split(" -> ")[0] for c in clashes}
        for at in per_file.values():
            for offset in [o for o, (_l, old, _n) in at.items() if old in refused]:
                del at[offset]
        for name in refused:
            renames.pop(name, None)
    changed = []
    for path, at in sorted(per_file.items()):
        raw = pathlib.Path(path).read_bytes()
        for offset in sorted(at, reverse=True):
            length, old, new = at[offset]
            raw = raw[:offset] + new.encode() + raw[offset + length:]
        pathlib.Path(path).write_bytes(raw)
        changed.append(path)
    # References that clang-tidy cannot rewrite (inside a macro's body) stay flagged.
    leftover = dict(warnings)
    if changed:
        subprocess.run(["clang-format", "-i"] + changed, check=True)
    pairs = sorted((old, new) for old, news in renames.items() for new in news)
    for old, new in pairs:
        print(f"{old} -> {new}")
    print(f"rename-members: {len(pairs)} members renamed in {len(changed)} files")
    fixed_names = set(renames)
    unfixed = sorted(f"{p}:{l}:{c}: {n}" for (p, l, c), n in leftover.items()
                     if n not in fixed_names)
    if unfixed:
        print("rename-members: clang-tidy could not rename these (a macro uses them): rename "
              "by hand:\n  " + "\n  ".join(unfixed), file=sys.stderr)
        return 1
    return 0


def check(build, with_tests, jobs):
    failed = False
    if not regexp_in_sync():
        print(".clang-tidy: the described names' IgnoredRegexp differs from CONTRIBUTING.md's "
              "table; run scripts/lib/member_names.py regexp --write")
        failed = True
    warnings, errors = run_tidy(build, sources(build, with_tests), jobs=jobs)
    if errors:
        print("\n".join(sorted(set(errors))))
        print("check-names: some sources did not parse (build BUILD_DIR first)")
        failed = True
    for (path, line, col), name in sorted(warnings.items()):
        print(f"{path}:{line}:{col}: data member '{name}' is not p + UpperCamelCase "
              "(CONTRIBUTING.md, Names)")
    if warnings:
        print(f"check-names: {len(warnings)} members break the naming rule; "
              "scripts/rename-members.sh BUILD_DIR renames them")
        failed = True
    if not failed:
        print("check-names: every private and protected data member follows the naming rule")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("action", choices=["check", "rename", "regexp"])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--all", action="store_true", help="check tests and benchmarks too")
    parser.add_argument("--write", action="store_true", help="regexp: rewrite .clang-tidy")
    parser.add_argument("--autogen", action="store_true", help="run moc first")
    parser.add_argument("--product-only", action="store_true",
                        help="rename: read only the product sources (faster; tests reach no "
                        "private member, so only the tests' own classes are left as they are)")
    parser.add_argument("--keep-fixes", metavar="DIR", help="rename: keep clang-tidy's fixes")
    parser.add_argument("-j", "--jobs", type=int, default=None)
    args = parser.parse_args()
    if args.action == "regexp":
        if args.write:
            regexp_in_sync(write=True)
        print(described_regexp())
        return 0
    build = pathlib.Path(args.build).resolve()
    if not (build / "compile_commands.json").exists():
        print(f"{build}/compile_commands.json is missing: configure the build first",
              file=sys.stderr)
        return 2
    if args.autogen:
        autogen(build)
    if args.action == "check":
        return check(build, args.all, args.jobs)
    return rename(build, args.jobs, with_tests=not args.product_only, keep=args.keep_fixes)


if __name__ == "__main__":
    sys.exit(main())
