#!/usr/bin/env bash
# Builds the Debian package from the build tree and checks what it holds and declares, then
# lets lintian judge it: no error and no warning.
#
#   package.sh BUILD_DIR APP_ID VERSION SOURCE_DIR
set -euo pipefail
build_dir=$1 app_id=$2 version=$3 source_dir=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 missing (Debian package $2)"; exit 1; }; }
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need file file
need lintian lintian
need appstreamcli appstream

cpack --config "$build_dir/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
fail=0
check() { if ! eval "$2"; then echo "FAIL: $1"; fail=1; else echo "ok: $1"; fi; }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
has() { grep -qx "./usr/$1" <<<"$contents"; }
check "command /usr/bin/tikora" 'has bin/tikora'
check "nothing else in /usr/bin" '[ "$(grep -c "^./usr/bin/." <<<"$contents")" = 1 ]'
check "desktop entry" 'has share/applications/$app_id.desktop'
check "AppStream metainfo" 'has share/metainfo/$app_id.metainfo.xml'
for size in 16x16 32x32 48x48 64x64 128x128 256x256; do
  check "icon $size" 'has share/icons/hicolor/$size/apps/$app_id.png'
done
check "scalable icon" 'has share/icons/hicolor/scalable/apps/$app_id.svg'
check "manual page" 'has share/man/man1/tikora.1.gz'
check "copyright" 'has share/doc/tikora/copyright'
check "changelog" 'has share/doc/tikora/changelog.gz'

check "version" '[ "$(dpkg-deb -f "$deb" Version)" = "$version" ]'
check "maintainer has a real address" '! dpkg-deb -f "$deb" Maintainer | grep -q "@localhost"'
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Whether a relationship field names a package ("NAME"), or names it with a lowest version
# ("NAME (>= ").
names() {
  tr ',' '\n' <<<"$1" | sed 's/^ *//' |
    awk -v p="$2" '$0 == p || index($0, p " ") == 1 || (p ~ /\(>= $/ && index($0, p) == 1) { f = 1 } END { exit !f }'
}
# Found by dpkg-shlibdeps, so with the lowest version the program needs.
for pkg in libqt6widgets6 libqt6gui6 libqt6core6 libqt6dbus6 libcanberra0 libc6 libstdc++6; do
  check "depends on $pkg with a version" 'names "$depends" "$pkg (>= "'
done
# Loaded at run time, so named by hand.
for pkg in qt6-translations-l10n fonts-arphic-gkai00mp fonts-arphic-gbsn00lp fonts-liberation2; do
  check "depends on $pkg" 'names "$depends" "$pkg"'
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for pkg in fonts-noto-color-emoji qt6-wayland sound-theme-freedesktop; do
  check "recommends $pkg" 'names "$recommends" "$pkg"'
done

extract="$out/root"
dpkg-deb -x "$deb" "$extract"
program="$extract/usr/bin/tikora"
# Every library the program links must come from a declared package.
for lib in $(readelf -d "$program" | awk -F'[][]' '/NEEDED/{print $2}'); do
  case $lib in libm.so.*|libc.so.*|libgcc_s.so.*) continue ;; esac
  # awk reads to the end: leaving early would fail ldconfig with a broken pipe.
  path=$(ldconfig -p | awk -v l="$lib" '$1==l && !found {print $NF; found=1}')
  owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | cut -d: -f1 | sort -u | tr "\n" " " | cut -d" " -f1)
  check "$lib comes from a declared package ($owner)" '[ -n "$owner" ] && grep -q "\b$owner\b" <<<"$depends"'
done
check "no RPATH or RUNPATH" '! readelf -d "$program" | grep -Eq "RPATH|RUNPATH"'
check "stripped" '! readelf -S "$program" | grep -Eq "\.symtab|\.debug_"'
check "the desktop entry starts the packaged command" \
  'exec=$(sed -n "s/^Exec=\([^ ]*\).*/\1/p" "$extract/usr/share/applications/$app_id.desktop");
   [ -n "$exec" ] && [ -f "$extract/usr/bin/$exec" ] && [ -x "$extract/usr/bin/$exec" ]'
check "answers --version without a display" \
  '[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)" = "Tikora软件 $version" ]'

# gzip -n -9: no file name or time stamp in the header (flags and time zero), best
# compression (extra flags 2).
for gz in share/doc/tikora/changelog.gz share/man/man1/tikora.1.gz; do
  check "$gz compressed with gzip -n -9" \
    '[ "$(od -An -tx1 -j3 -N6 "$extract/usr/$gz" | tr -d " \n")" = "000000000002" ]'
done
copyright="$extract/usr/share/doc/tikora/copyright"
check "copyright is machine-readable" \
  'head -n1 "$copyright" | grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"'
check "copyright carries the licence of LICENSE" \
  'grep -q "^License: Expat$" "$copyright" && grep -q "^ $(grep -m1 "^THE SOFTWARE IS PROVIDED" "$source_dir/LICENSE")$" "$copyright"'

# The installed tree as software centres read it: metainfo, its desktop entry and icon.
check "appstreamcli validate-tree" 'appstreamcli validate-tree --no-net --no-color "$extract" >"$out/appstream.log" 2>&1 || { cat "$out/appstream.log"; false; }'

# lintian's default profile; E: errors, W: warnings. Overrides, each with its reason, are
# in the package.
lintian --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 || true
cat "$out/lintian.log"
check "lintian finds no error or warning" '! grep -Eq "^[EW]: " "$out/lintian.log"'
exit $fail
