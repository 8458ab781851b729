#!/usr/bin/env python3
"""The Windows program needs only DLLs that come with Windows.

Reads the import tables of the program and of its short-count test build with
x86_64-w64-mingw32-objdump -p and checks that every DLL named there ships with Windows 10
(the MinGW runtime DLLs, libstdc++-6.dll, libgcc_s_seh-1.dll and libwinpthread-1.dll, must
not appear: the program is linked statically), that the file is a 64-bit program for the
Windows GUI subsystem, and that it imports from the DLLs a Win32 window program cannot do
without.
"""

import os
import re
import subprocess

from wine_support import check, main, need_tools, ok

# DLLs of a Windows 10 installation a program of this kind may use.
SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d2d1.dll",
    "dwmapi.dll", "dwrite.dll", "gdi32.dll", "gdiplus.dll", "imm32.dll", "kernel32.dll",
    "msimg32.dll", "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleacc.dll", "oleaut32.dll",
    "powrprof.dll", "propsys.dll", "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "usp10.dll", "uxtheme.dll", "version.dll", "windowscodecs.dll", "winmm.dll", "ws2_32.dll",
}
# The Universal C runtime's API sets come with Windows 10 as well.
API_SET = re.compile(r"api-ms-win-[a-z0-9-]+\.dll")
NEEDED = {"kernel32.dll", "user32.dll"}


def imports(objdump, exe):
    out = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, errors="replace")
    check(out.returncode == 0, f"objdump -p {exe} failed: {out.stderr.strip()}")
    dlls = [m.group(1).lower() for m in re.finditer(r"^\s*DLL Name:\s*(\S+)", out.stdout, re.M)]
    header = out.stdout
    return dlls, header


def body(options):
    need_tools("x86_64-w64-mingw32-objdump")
    objdump = "x86_64-w64-mingw32-objdump"
    programs = [os.path.join(options.windows_build, name)
                for name in ("Tikora软件.exe", "tikora-short-count.exe")]
    for exe in programs:
        name = os.path.basename(exe)
        check(os.path.isfile(exe), f"{exe} was not built")
        dlls, header = imports(objdump, exe)
        check(dlls, f"{name}: objdump found no imported DLL")
        check(re.search(r"file format pei?-x86-64", header) and re.search(r"^Magic\s+020b", header, re.M),
              f"{name} is not a 64-bit Windows program")
        check(re.search(r"^Subsystem\s+0+2\b", header, re.M), f"{name} is not a Windows GUI program")
        foreign = sorted(d for d in set(dlls) if d not in SYSTEM_DLLS and not API_SET.fullmatch(d))
        check(not foreign, f"{name} needs DLLs that do not come with Windows: {', '.join(foreign)}")
        missing = sorted(NEEDED - set(dlls))
        check(not missing, f"{name} does not import {', '.join(missing)}: not a Win32 window program?")
        ok(f"{name} imports only system DLLs: {', '.join(sorted(set(dlls)))}")


if __name__ == "__main__":
    main(body)
