#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the clock need.
# Only what is missing is installed; safe to run again.
set -euo pipefail

packages=(
  # build and package (dpkg-shlibdeps from dpkg-dev finds the package's dependencies; CPack
  # needs file to tell programs from data)
  g++ cmake ninja-build make qt6-base-dev qt6-base-dev-tools libgl-dev pkg-config dpkg-dev file
  # JPEG pictures decoded with libjpeg directly
  libjpeg62-turbo-dev
  # the time-up sound, from the desktop's sound theme
  libcanberra-dev sound-theme-freedesktop
  # tests of the shared core, which has no Qt
  libgtest-dev
  # checks of the C++ formatting, the AppStream metainfo and the Debian package
  clang-format appstream lintian
  # Chinese texts of Qt's own dialogs
  qt6-translations-l10n
  # font substitutes for the Windows faces the windows were designed with
  fonts-arphic-gkai00mp fonts-arphic-gbsn00lp fonts-liberation2
  # colour emoji in a title
  fonts-noto-color-emoji
  # end-to-end tests and benchmarks in a real X server
  xvfb xauth xdotool imagemagick procps x11-utils
  # the end-to-end tests bind keys and ping the program through Xlib directly
  libx11-6
  # a window manager, for full screen and maximised windows as on a desktop
  openbox
  # the program on Wayland: Qt's Wayland platform plugin, and a headless compositor for its
  # end-to-end test
  qt6-wayland weston
  # a private session bus for the screen-saver test
  dbus-daemon
  # what a screen reader sees, read through AT-SPI by an end-to-end test; what one says, with
  # Orca speaking through a speech-dispatcher that writes to a file and the clock sped up
  at-spi2-core python3-pyatspi orca speech-dispatcher faketime
  # checks of the icon, the Windows version record and the desktop entry
  icoutils binutils-mingw-w64-x86-64 cpp desktop-file-utils python3
  # the Windows program, 64- and 32-bit: cross-compilers and installer maker
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64-i686 nsis
  # its tests under Wine: 64-bit Wine and 32-bit Wine (the 32-bit program, the installer, which
  # is a 32-bit program, and a 32-bit prefix) with their own fonts (title bars, dialogs), a
  # Chinese locale made with localedef, and a CJK font for the program's Chinese faces
  wine wine64 wine32:i386 fonts-wine locales fonts-wqy-microhei fontconfig
  # the clock sped up under Wine for the screen reader test, in the 32-bit program too
  libfaketime:i386
  # the Windows faces of the Wine prefix, renamed copies of the free ones
  python3-fonttools
)

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive

# wine32 is an i386 package: the architecture is added once, and the package lists read again.
if [ "$(dpkg --print-architecture)" != i386 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
