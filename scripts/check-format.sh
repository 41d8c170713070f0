#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a C++ source file is not formatted as .clang-format says (installs clang-format
# from Debian when it is missing; sudo when not root). `make format` fixes what it reports.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get install -y -q --no-install-recommends clang-format ||
        { $SUDO apt-get update -q && $SUDO apt-get install -y -q --no-install-recommends clang-format; }
fi
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
echo "check-format: every source file is formatted"
