#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: scripts/rename-members.sh [BUILD_DIR] [--product-only]
# Renames every private and protected data member that breaks the naming rule (.clang-tidy) to
# p + UpperCamelCase across the tree, tests and benchmarks included, then clang-formats the files
# it changed. BUILD_DIR (default build) must be configured; moc is run first. Deterministic and
# idempotent: a second run changes nothing. Rebuild and run the tests afterwards.
# Needs clang-tidy, clang-format and python3-yaml (Debian).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
shift || true
exec python3 scripts/lib/member_names.py rename "$BUILD" --autogen "$@"
