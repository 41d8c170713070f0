#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source file is not formatted as .clang-format says (installs clang-format
# from Debian when it is missing; sudo when not root), or when the web page's scripts and style
# sheet are not formatted as web/page/.prettierrc.json says or break its lint rules (tools pinned
# by web/page/package-lock.json, installed once and then run offline), or when CONTRIBUTING.md's
# table of described names no longer matches the tree, or when a private or protected data
# member breaks the member rule of .clang-tidy (read from the build in $BUILD, default build,
# configured and its moc files made when missing). `make format` fixes what can be fixed by
# formatting; scripts/rename-members.sh fixes member names.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get install -y -q --no-install-recommends clang-format ||
        { $SUDO apt-get update -q && $SUDO apt-get install -y -q --no-install-recommends clang-format; }
fi
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
scripts/lib/page-tools.sh
(cd web/page && npx --offline --no-install prettier --check --log-level warn . &&
    npx --offline --no-install eslint .)
# CONTRIBUTING.md's table of described names says where each lives, and every member follows
# the naming rule: clang-tidy reads the sources as the build compiles them.
BUILD_DIR="${BUILD:-build}"
autogen=()
if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
    cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    autogen=(--autogen)
fi
scripts/check-names.sh "$BUILD_DIR" "${autogen[@]}"
echo "check-format: every source file is formatted"
