#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages (ventaro-service, the station without a display, and ventaro, the
# window) from a build folder and checks them as Debian users would: lintian must report no error
# and no warning, every ELF file must be stripped, and the copyright files, the changelogs and the
# service's unit must be where Debian and systemd look for them. Prints each package's size, its
# installed size and how long each step took.
#
#     scripts/check-package.sh [BUILD_DIR]
#
# Not part of `make test`: packaging the whole program takes a while (see docs/performance.md).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
command -v lintian >/dev/null || { echo "check-package: lintian is missing (apt-get install lintian)" >&2; exit 1; }

start=$SECONDS
cmake --build "$build" -j "$(nproc)" >/dev/null
built=$SECONDS
rm -f "$build"/ventaro_*.deb "$build"/ventaro-service_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
packed=$SECONDS
service_deb=$(ls "$build"/ventaro-service_*.deb)
window_deb=$(ls "$build"/ventaro_*.deb)

status=0
contents=$(dpkg-deb -c "$service_deb")
for path in ./usr/share/doc/ventaro-service/copyright ./usr/share/doc/ventaro-service/changelog.gz \
            ./usr/lib/systemd/user/ventaro.service ./usr/bin/ventaro-service \
            ./usr/share/man/man1/ventaro-service.1.gz \
            ./usr/share/doc/ventaro-service/examples/ventaro-system.service; do
    grep -q " $path\$" <<<"$contents" || { echo "check-package: FAIL $path is missing"; status=1; }
done
contents=$(dpkg-deb -c "$window_deb")
for path in ./usr/share/doc/ventaro/copyright ./usr/share/doc/ventaro/changelog.gz \
            ./usr/lib/ventaro/ventaro ./usr/lib/ventaro/ventaro-board-sim \
            ./usr/share/man/man1/ventaro.1.gz; do
    grep -q " $path\$" <<<"$contents" || { echo "check-package: FAIL $path is missing"; status=1; }
done
dpkg-deb -f "$service_deb" Depends | grep -qE 'libqt6(gui|widgets)' &&
    { echo "check-package: FAIL ventaro-service depends on Qt's GUI libraries"; status=1; }

# Every ELF file in the packages, stripped.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$service_deb" "$unpacked"
dpkg-deb -x "$window_deb" "$unpacked"
while IFS= read -r -d '' file; do
    if head -c 4 "$file" | grep -q $'\x7fELF'; then
        if readelf -S "$file" | grep -qE '\.(symtab|debug_info) '; then
            echo "check-package: FAIL ${file#"$unpacked"} is not stripped"
            status=1
        fi
    fi
done < <(find "$unpacked" -type f -print0)
grep -q "ExecStart=/usr/bin/ventaro-service$" "$unpacked/usr/lib/systemd/user/ventaro.service" ||
    { echo "check-package: FAIL the user unit does not start /usr/bin/ventaro-service"; status=1; }

lintian_out=$(lintian --tag-display-limit 0 "$service_deb" "$window_deb" 2>&1 | grep -v '^running with root' || true)
linted=$SECONDS
errors=$(grep -c '^E: ' <<<"$lintian_out" || true)
warnings=$(grep -c '^W: ' <<<"$lintian_out" || true)
[[ -n $lintian_out ]] && echo "$lintian_out"
((errors == 0)) || { echo "check-package: FAIL lintian reports $errors error(s)"; status=1; }
((warnings == 0)) || { echo "check-package: FAIL lintian reports $warnings warning(s)"; status=1; }

for deb in "$service_deb" "$window_deb"; do
    size_kb=$(( $(stat -c %s "$deb") / 1024 ))
    installed_kb=$(dpkg-deb -f "$deb" Installed-Size)
    echo "check-package: $(basename "$deb"): ${size_kb} KiB, installs ${installed_kb} KiB"
done
echo "check-package: lintian ${errors} error(s), ${warnings} warning(s)"
echo "check-package: build $((built - start)) s, cpack $((packed - built)) s, lintian $((linted - packed)) s"
((status == 0)) && echo "check-package: PASS"
exit "$status"
