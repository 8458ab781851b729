#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks what it holds and declares.
set -euo pipefail
build_dir=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
command -v dpkg-deb >/dev/null || { echo "dpkg-deb missing (Debian package dpkg)"; exit 1; }

cpack --config "$build_dir/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; else echo "ok: $1"; fi; }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
check "program in /usr/bin" 'grep -qx "./usr/bin/Tikora软件" <<<"$contents"'
check "desktop entry" 'grep -qx "./usr/share/applications/tikora.desktop" <<<"$contents"'
for size in 16 32 48 64 128 256; do
  check "icon ${size}x${size}" 'grep -qx "./usr/share/icons/hicolor/${size}x${size}/apps/tikora.png" <<<"$contents"'
done
check "version" '[ "$(dpkg-deb -f "$deb" Version)" = "1.0.0.31" ]'
depends=$(dpkg-deb -f "$deb" Depends)
for pkg in libqt6widgets6 libqt6gui6 libqt6core6 libqt6dbus6 qt6-translations-l10n \
           fonts-arphic-gkai00mp fonts-arphic-gbsn00lp fonts-liberation2; do
  check "depends on $pkg" 'grep -q "\b$pkg\b" <<<"$depends"'
done
# Every library the program links must come from a declared package.
extract="$out/root"
dpkg-deb -x "$deb" "$extract"
for lib in $(readelf -d "$extract/usr/bin/Tikora软件" | awk -F'[][]' '/NEEDED/{print $2}'); do
  case $lib in libm.so.*|libc.so.*|libgcc_s.so.*|libasan.so.*|libubsan.so.*) continue ;; esac
  # awk reads to the end: leaving early would fail ldconfig with a broken pipe.
  path=$(ldconfig -p | awk -v l="$lib" '$1==l && !found {print $NF; found=1}')
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | cut -d: -f1 | sort -u | tr "\n" " " | cut -d" " -f1)
  check "$lib comes from a declared package ($owner)" '[ -n "$owner" ] && grep -q "\b$owner\b" <<<"$depends"'
done
exit $fail
