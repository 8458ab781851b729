#!/usr/bin/env python3
"""Makes the Wine prefixes the Windows tests share, afresh for every test run.

Two prefixes: a 64-bit one, as 64-bit Windows (the 64-bit program and the installer, a 32-bit
program), and a 32-bit one, as 32-bit Windows (the 32-bit program). Both are made alike.
A zh_CN.UTF-8 locale is built with localedef into a private folder (LOCPATH points Wine at
it), so that Wine takes Chinese (PRC) as the user's locale and code page 936 for the program's
texts; `wineboot --init` makes the prefix and `wineserver -w` waits until it is written.
C:\windows\Fonts gets the Chinese faces of a Chinese Windows 10 PC without Office, as far as the
program's fonts go: 宋体 (SimSun) and 楷体 (KaiTi), made from Debian's free Song and Kai faces
under those names; 隶书, its look-alike 华文隶书 and the old name 楷体_GB2312 are missing, as on
such a PC. Wine sees the Linux fonts too, through fontconfig. The tests run without a window
manager, so Wine is told to manage its windows itself: it then draws their frames and title
bars, and maximising and minimising change the real X windows.
"""

import os
import shutil
import subprocess
import tempfile
import time

from wine_support import Prefix, check, main, need_tools, ok, windows_path

# File in C:\windows\Fonts, the free face it is made from, its English and Chinese names.
WINDOWS_FACES = (
    ("simsun.ttf", "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf", "SimSun", "宋体"),
    ("simkai.ttf", "/usr/share/fonts/truetype/arphic-gkai00mp/gkai00mp.ttf", "KaiTi", "楷体"),
)

SETTINGS = r"""Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Control Panel\International]
"Locale"="00000804"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"""


def run(step, command, env, timeout):
    started = time.monotonic()
    result = subprocess.run(command, env=env, capture_output=True, timeout=timeout)
    check(result.returncode == 0, f"{step} failed ({result.returncode}): "
                                  + result.stderr.decode("utf-8", "replace")[-2000:])
    return time.monotonic() - started


def install_face(source, target, english, chinese):
    """Copies a TrueType font under a Windows face's names: English, and Chinese (PRC)."""
    try:
        from fontTools.ttLib import TTFont
    except ImportError:
        check(False, "fontTools is missing (Debian package python3-fonttools)")
    check(os.path.isfile(source), f"{source} is missing (scripts/install-deps.sh installs it)")
    font = TTFont(source)
    names = font["name"]
    names.names = []
    for language, family in ((0x409, english), (0x804, chinese)):
        names.setName(family, 1, 3, 1, language)
        names.setName("Regular", 2, 3, 1, language)
        names.setName(family, 4, 3, 1, language)
    names.setName(english, 6, 3, 1, 0x409)
    font.save(target)


def body(options):
    need_tools("localedef", "wine", "wineboot", "wineserver")
    check(os.path.isfile("/usr/lib/wine/wine"), "32-bit Wine is not installed (Debian package wine32:i386)")
    prefixes = [Prefix(options.work, arch) for arch in Prefix.ARCHES]
    for prefix in prefixes:
        if os.path.isdir(prefix.path):
            # A wineserver of an earlier run may still hold the old prefix.
            prefix.wineserver("-k")
            prefix.wineserver("-w")
    for folder in [p.path for p in prefixes] + [prefixes[0].locale, prefixes[0].home]:
        shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(prefixes[0].locale)
    prefixes[0].make_home()

    seconds = run("localedef", ["localedef", "-i", "zh_CN", "-f", "UTF-8",
                                os.path.join(prefixes[0].locale, "zh_CN.UTF-8")], dict(os.environ), 300)
    ok(f"zh_CN.UTF-8 locale built in {seconds:.1f} s")

    for prefix in prefixes:
        make(prefix)


def make(prefix):
    env = prefix.environment()
    seconds = run("wineboot --init", ["wineboot", "--init"], env, 600)
    seconds += run("wineserver -w", ["wineserver", "-w"], env, 600)
    check(os.path.isdir(prefix.drive_c("windows", "system32")), "wineboot made no C:\\windows\\system32")
    if prefix.arch == "win64":
        # The installer is a 32-bit program, as on 64-bit Windows.
        check(os.path.isdir(prefix.drive_c("windows", "syswow64")),
              "the 64-bit prefix has no 32-bit Windows (syswow64): is wine32:i386 installed?")
    ok(f"{prefix.arch} Wine prefix made in {seconds:.1f} s: {prefix.path}")

    with tempfile.TemporaryDirectory(prefix="tikora-wine-") as folder:
        reg = os.path.join(folder, "settings.reg")
        with open(reg, "w", encoding="utf-16", newline="\r\n") as f:
            f.write(SETTINGS)
        seconds = run("regedit", ["wine", "regedit", "/S", windows_path(reg)], env, 300)
        seconds += run("wineserver -w", ["wineserver", "-w"], env, 300)
    with open(os.path.join(prefix.path, "user.reg"), encoding="utf-8", errors="replace") as f:
        check('"Locale"="00000804"' in f.read(), "the settings did not reach the prefix's registry")
    ok(f"Chinese (PRC) set as the user's locale in {seconds:.1f} s")

    started = time.monotonic()
    for file, source, english, chinese in WINDOWS_FACES:
        install_face(source, prefix.drive_c("windows", "Fonts", file), english, chinese)
    ok(f"faces {', '.join(f'{c} ({e})' for _, _, e, c in WINDOWS_FACES)} installed in "
       f"{time.monotonic() - started:.1f} s")


if __name__ == "__main__":
    main(body)
