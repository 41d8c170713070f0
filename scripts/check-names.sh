#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: scripts/check-names.sh [BUILD_DIR] [--all]
# Fails when a private or protected data member of the product sources is not p + UpperCamelCase
# (the described names of CONTRIBUTING.md excepted; .clang-tidy holds the rule), or when a name
# of CONTRIBUTING.md's table is not where the table says. BUILD_DIR (default build) must have
# been built, or at least configured and moc'ed. `--all` checks tests and benchmarks too.
# Installs clang-tidy from Debian when it is missing (sudo when not root).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
shift || true
if ! command -v clang-tidy >/dev/null; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get install -y -q --no-install-recommends clang-tidy ||
        { $SUDO apt-get update -q && $SUDO apt-get install -y -q --no-install-recommends clang-tidy; }
fi
status=0
scripts/check-contributing-names.py || status=1
python3 scripts/lib/member_names.py check "$BUILD" "$@" || status=1
exit $status
