#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build, the tests, the benchmarks and `make run` need, and the
# web page's formatter and linter (npm, pinned by web/page/package-lock.json) that
# `make format-check` runs offline. Skips apt entirely when everything is already there; uses
# sudo when not root. (systemd brings systemd-analyze, with which the tests verify the service's
# unit files; lintian checks the Debian package in the tests; pdftotext, from poppler-utils,
# reads the user guide's PDF back page by page; node and npm install and run the APRS parser
# that reads the CWOP packets in the uploads' tests, pinned by its lockfile; python3-scipy fits
# the survey's Weibull distribution independently in its tests.)
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev
          libgl-dev libbenchmark-dev xvfb xauth fonts-dejavu-core dbus-daemon libsqlite3-dev
          mosquitto mosquitto-clients libmosquitto-dev openssl systemd lintian ccache
          qt6-websockets-dev libqrencode-dev libcurl4-openssl-dev
          chromium chromium-driver python3-selenium python3-aiosmtpd poppler-utils nodejs
          python3-jinja2 python3-scipy)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm comes with some builds of nodejs (NodeSource's) and separately with Debian's: ask for
# Debian's only when there is no npm at all, so the two never meet.
command -v npm >/dev/null 2>&1 || missing+=(npm)
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; then
        $SUDO apt-get update -q
        $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
fi
"$(dirname "$0")/lib/page-tools.sh"
