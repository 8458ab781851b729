#!/usr/bin/env python3
"""Makes the Wine prefix the Windows tests share, afresh for every test run.

A zh_CN.UTF-8 locale is built with localedef into a private folder (LOCPATH points Wine at
it), so that Wine takes Chinese (PRC) as the user's locale and code page 936 for the program's
texts; `wineboot --init` makes the prefix and `wineserver -w` waits until it is written. The
program's Chinese faces (宋体, 隶书, 楷体_GB2312) are mapped to the CJK font from
fonts-wqy-microhei, which Wine finds through fontconfig. The tests run without a window
manager, so Wine is told to manage its windows itself: it then draws their frames and title
bars, and maximising and minimising change the real X windows.
"""

import os
import shutil
import subprocess
import tempfile
import time

from wine_support import Prefix, check, main, need_tools, ok, windows_path

CJK_FONT = "WenQuanYi Micro Hei"
CHINESE_FACES = ("宋体", "隶书", "楷体_GB2312", "SimSun", "NSimSun", "KaiTi", "SimHei",
                 "Microsoft YaHei")

SETTINGS = r"""Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
{replacements}

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
{replacements}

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


def body(options):
    need_tools("localedef", "wine", "wineboot", "wineserver", "fc-list")
    prefix = Prefix(options.work)
    fonts = subprocess.run(["fc-list", ":", "family"], capture_output=True, text=True).stdout
    check(CJK_FONT in fonts, f"the font '{CJK_FONT}' is not installed (Debian package fonts-wqy-microhei)")

    if os.path.isdir(prefix.path):
        # A wineserver of an earlier run may still hold the old prefix.
        prefix.wineserver("-k")
        prefix.wineserver("-w")
    for folder in (prefix.path, prefix.locale):
        shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(prefix.locale)

    seconds = run("localedef", ["localedef", "-i", "zh_CN", "-f", "UTF-8",
                                os.path.join(prefix.locale, "zh_CN.UTF-8")], dict(os.environ), 300)
    ok(f"zh_CN.UTF-8 locale built in {seconds:.1f} s")

    env = prefix.environment()
    seconds = run("wineboot --init", ["wineboot", "--init"], env, 600)
    seconds += run("wineserver -w", ["wineserver", "-w"], env, 600)
    check(os.path.isdir(prefix.drive_c("windows", "system32")), "wineboot made no C:\\windows\\system32")
    ok(f"Wine prefix made in {seconds:.1f} s")

    replacements = "\n".join(f'"{face}"="{CJK_FONT}"' for face in CHINESE_FACES)
    with tempfile.TemporaryDirectory(prefix="tikora-wine-") as folder:
        reg = os.path.join(folder, "settings.reg")
        with open(reg, "w", encoding="utf-16", newline="\r\n") as f:
            f.write(SETTINGS.format(replacements=replacements))
        seconds = run("regedit", ["wine", "regedit", "/S", windows_path(reg)], env, 300)
        seconds += run("wineserver -w", ["wineserver", "-w"], env, 300)
    with open(os.path.join(prefix.path, "user.reg"), encoding="utf-8", errors="replace") as f:
        check("WenQuanYi" in f.read(), "the font replacements did not reach the prefix's registry")
    ok(f"Chinese faces mapped to {CJK_FONT} in {seconds:.1f} s")


if __name__ == "__main__":
    main(body)
