#!/usr/bin/env python3
"""The Windows installer under Wine: silent install, the installed program, silent uninstall.

Runs build-windows/Tikora软件安装程序-VERSION.exe with /S in the test prefix and checks: the
program under Program Files, identical to the built one; the Start-menu and desktop shortcuts
named "Tikora软件" pointing at it; the uninstaller and its entry in Apps & Features (the
registry's Uninstall key: name, icon, version, publisher, uninstall commands); the installed
program starts and shows its window. Then the entry's QuietUninstallString removes all of it.
"""

import filecmp
import os
import subprocess

from wine_support import MAIN_CAPTION, Session, check, main, ok, wait_until

PRODUCT = "Tikora软件"
PUBLISHER = "Tikora 团队"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT
INSTALL_DIR = "C:\\Program Files\\" + PRODUCT


def unix_path(prefix, windows):
    """The prefix's file for a C:\\ path."""
    check(windows.lower().startswith("c:\\"), f"not a C: path: {windows}")
    return prefix.drive_c(*windows[3:].split("\\"))


def body(options):
    with Session(options, "installer") as s:
        installer = os.path.join(s.build, f"{PRODUCT}安装程序-{options.project_version}.exe")
        check(os.path.isfile(installer), f"{installer} was not built (make windows-installer)")
        installed = unix_path(s.prefix, INSTALL_DIR + "\\" + PRODUCT + ".exe")
        shortcuts = [unix_path(s.prefix, p) for p in (
            "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\" + PRODUCT + ".lnk",
            "C:\\users\\Public\\Desktop\\" + PRODUCT + ".lnk")]

        run = subprocess.run(["wine", installer, "/S"], env=s.env, capture_output=True, timeout=300)
        check(run.returncode == 0, f"the silent install ended with code {run.returncode}")
        check(wait_until(lambda: os.path.isfile(installed), 60), f"no {installed} after the install")
        check(filecmp.cmp(installed, os.path.join(s.build, PRODUCT + ".exe"), shallow=False),
              "the installed program differs from the built one")
        ok(f"silent install: {INSTALL_DIR}\\{PRODUCT}.exe")

        for link in shortcuts:
            check(os.path.isfile(link), f"no shortcut {link}")
            with open(link, "rb") as f:
                data = f.read()
            target = (INSTALL_DIR + "\\" + PRODUCT + ".exe")
            check(target.encode("utf-16-le") in data or target.encode("gbk") in data,
                  f"the shortcut {link} does not point at {target}")
        ok("shortcuts 'Tikora软件' in the Start menu and on the desktop")

        def value(name):
            answer = s.probe.ask("reg", UNINSTALL_KEY, name)
            return answer[0] if answer else ""
        expected = {
            "DisplayName": f"sz {PRODUCT}",
            "DisplayIcon": f"sz {INSTALL_DIR}\\{PRODUCT}.exe,0",
            "DisplayVersion": f"sz {options.project_version}",
            "Publisher": f"sz {PUBLISHER}",
            "UninstallString": f'sz "{INSTALL_DIR}\\uninstall.exe"',
            "QuietUninstallString": f'sz "{INSTALL_DIR}\\uninstall.exe" /S',
        }
        seen = {name: value(name) for name in expected}
        wrong = {n: (seen[n], expected[n]) for n in expected if seen[n] != expected[n]}
        check(not wrong, f"Apps & Features entry (seen, expected): {wrong}")
        check(os.path.isfile(unix_path(s.prefix, INSTALL_DIR + "\\uninstall.exe")), "no uninstaller")
        ok("uninstaller listed in Apps & Features with name, icon, version " + options.project_version
           + " and publisher")

        app = s.start([INSTALL_DIR + "\\" + PRODUCT + ".exe"], "installed")
        hwnd = s.find_window(MAIN_CAPTION, "installed program's window", timeout=120, process=app)
        s.screenshot("installed")
        s.probe.ask("close", hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the installed program did not end")
        ok("the installed program starts and shows its window")

        # The uninstaller copies itself away and runs from there: the command returns at once.
        quiet = seen["QuietUninstallString"][3:]
        command = quiet.split('"')[1]
        run = subprocess.run(["wine", command, "/S"], env=s.env, capture_output=True, timeout=300)
        check(run.returncode == 0, f"the silent uninstall ended with code {run.returncode}")
        gone = wait_until(lambda: not os.path.exists(installed)
                          and not any(os.path.exists(link) for link in shortcuts)
                          and s.probe.ask("reg", UNINSTALL_KEY) == ["missing"], 120, interval=0.5)
        check(gone, "after the silent uninstall: program "
              + ("still there" if os.path.exists(installed) else "gone")
              + f", shortcuts {[os.path.exists(link) for link in shortcuts]}, "
              + f"registry key {s.probe.ask('reg', UNINSTALL_KEY)}")
        check(wait_until(lambda: not os.path.exists(unix_path(s.prefix, INSTALL_DIR)), 60),
              f"{INSTALL_DIR} is left behind")
        ok("silent uninstall removes the program, the shortcuts, the folder and the entry")


if __name__ == "__main__":
    main(body)
