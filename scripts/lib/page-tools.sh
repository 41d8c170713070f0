#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the web page's formatter and linter into web/page/node_modules, exactly as
# web/page/package-lock.json pins them; does nothing when they are there already.
set -euo pipefail
page="$(dirname "$0")/../../web/page"
if [ ! -x "$page/node_modules/.bin/prettier" ] || [ ! -x "$page/node_modules/.bin/eslint" ] ||
   [ "$page/package-lock.json" -nt "$page/node_modules/.package-lock.json" ]; then
    echo "Installing the page's tools (npm ci in web/page)"
    npm ci --prefix "$page" --no-audit --no-fund --loglevel=error
fi
