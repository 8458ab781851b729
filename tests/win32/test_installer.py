#!/usr/bin/env python3
"""The Windows installer under Wine, as users meet it.

Runs build-windows/Tikora软件安装程序-VERSION.exe (a 32-bit program) and checks:
  - 64-bit Windows, silent: the 64-bit program under Program Files, identical to the one the
    build put into the installer; the Start-menu and desktop shortcuts named "Tikora软件"
    pointing at it; the uninstaller and its entry in Apps & Features (the 64-bit registry's
    Uninstall key: name, icon, version, publisher, uninstall commands); the program starts;
  - a silent upgrade over an older copy while its clock is counting: the clock is closed, the
    program replaced, the entry shows the new version, the shortcuts are still there;
  - an upgrade through the wizard while the clock runs: a Chinese question first, then the
    clock is closed and replaced, and the Finish page's "run" starts the new clock (through the
    desktop's shell, as the user: the installer itself runs elevated on Windows);
  - an uninstall that cannot close a clock stops and leaves the program and its entry, so that
    it can be uninstalled later; a silent uninstall while the clock runs closes it, and the
    program, shortcuts, folder and entry are all gone;
  - Windows older than 7 SP1 (Vista, as Wine pretends for the installer) is refused and
    nothing is installed;
  - 32-bit Windows (the 32-bit prefix), silent: the 32-bit program, which starts, and the
    silent uninstall;
  - nothing of all this reaches the real home folder (Wine's menu builder is off).
"""

import argparse
import filecmp
import os
import shutil
import subprocess
import tempfile
import time

from wine_support import IDOK, MAIN_CAPTION, Session, check, main, ok, wait_until

PRODUCT = "Tikora软件"
PUBLISHER = "Tikora 团队"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT
INSTALL_DIR = "C:\\Program Files\\" + PRODUCT
PROGRAM = INSTALL_DIR + "\\" + PRODUCT + ".exe"
SHORTCUTS = ("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\" + PRODUCT + ".lnk",
             "C:\\users\\Public\\Desktop\\" + PRODUCT + ".lnk")
WIZARD_CAPTION_START = PRODUCT + " "
IDNEXT = 1  # NSIS's Next, Install and Finish button
IDCANCEL = 2


def unix_path(prefix, windows):
    """The prefix's file for a C:\\ path."""
    check(windows.lower().startswith("c:\\"), f"not a C: path: {windows}")
    return prefix.drive_c(*windows[3:].split("\\"))


class Installed:
    """What an installation leaves in one prefix, read from outside."""

    def __init__(self, s):
        self.s = s
        self.program = unix_path(s.prefix, PROGRAM)
        self.folder = unix_path(s.prefix, INSTALL_DIR)
        self.shortcuts = [unix_path(s.prefix, p) for p in SHORTCUTS]

    def value(self, name):
        answer = self.s.probe.ask("reg", UNINSTALL_KEY, name)
        return answer[0] if answer else ""

    def check_installed(self, shipped, version, what):
        check(wait_until(lambda: os.path.isfile(self.program), 60), f"{what}: no {self.program}")
        check(filecmp.cmp(self.program, shipped, shallow=False),
              f"{what}: the installed program differs from {shipped}")
        for link in self.shortcuts:
            check(os.path.isfile(link), f"{what}: no shortcut {link}")
            with open(link, "rb") as f:
                data = f.read()
            check(PROGRAM.encode("utf-16-le") in data or PROGRAM.encode("gbk") in data,
                  f"{what}: the shortcut {link} does not point at {PROGRAM}")
        expected = {
            "DisplayName": f"sz {PRODUCT}",
            "DisplayIcon": f"sz {PROGRAM},0",
            "DisplayVersion": f"sz {version}",
            "Publisher": f"sz {PUBLISHER}",
            "InstallLocation": f"sz {INSTALL_DIR}",
            "UninstallString": f'sz "{INSTALL_DIR}\\uninstall.exe"',
            "QuietUninstallString": f'sz "{INSTALL_DIR}\\uninstall.exe" /S',
        }
        seen = {name: self.value(name) for name in expected}
        wrong = {n: (seen[n], expected[n]) for n in expected if seen[n] != expected[n]}
        check(not wrong, f"{what}: Apps & Features entry (seen, expected): {wrong}")
        check(os.path.isfile(unix_path(self.s.prefix, INSTALL_DIR + "\\uninstall.exe")), f"{what}: no uninstaller")

    def check_gone(self, what):
        gone = wait_until(lambda: not os.path.exists(self.folder)
                          and not any(os.path.exists(link) for link in self.shortcuts)
                          and self.s.probe.ask("reg", UNINSTALL_KEY) == ["missing"], 120, interval=0.5)
        left = [p for p in [self.folder, *self.shortcuts] if os.path.exists(p)]
        check(gone, f"{what}: left behind {left}, registry key {self.s.probe.ask('reg', UNINSTALL_KEY)}")

    def uninstall_silently(self):
        quiet = self.value("QuietUninstallString")[3:]
        # The uninstaller copies itself away and runs from there: the command returns at once.
        run = subprocess.run(["wine", quiet.split('"')[1], "/S"], env=self.s.env, capture_output=True, timeout=300)
        check(run.returncode == 0, f"the silent uninstall ended with code {run.returncode}")


def install_silently(s, installer, what):
    run = subprocess.run(["wine", installer, "/S"], env=s.env, capture_output=True, timeout=300)
    check(run.returncode == 0, f"{what}: the silent install ended with code {run.returncode}")


def start_clock(s, what, count=False):
    """The installed clock, started and found; counting when asked."""
    app = s.start([PROGRAM], what.replace(" ", "-"))
    hwnd = s.find_window(MAIN_CAPTION, f"{what}'s window", timeout=120, process=app)
    if count:
        seconds = s.child_by_text(hwnd, "00:", "static").hwnd
        s.probe.ask("click", s.child_by_text(hwnd, "开始", "button").hwnd)
        s.wait_text(seconds, lambda t: t != "00:", f"{what} counting")
    return app, hwnd


def press(s, window, control_id, what):
    buttons = [c for c in s.children(window) if c.id == control_id and c.cls.lower() == "button"]
    check(buttons and buttons[0].enabled, f"no usable {what} button: {s.children(window)}")
    s.probe.ask("click", buttons[0].hwnd)


def wizard_page(s, wizard, text, what, timeout=120):
    """Waits until one of the wizard's texts reads `text` (a page is shown)."""
    found = wait_until(lambda: any(text in c.text for c in s.children(wizard) if c.visible), timeout, interval=0.3)
    check(found, f"the wizard did not reach {what}: {[c.text for c in s.children(wizard) if c.visible and c.text]}")


def upgrade_with_wizard(s, installer, installed, shipped, version):
    clock, clock_window = start_clock(s, "clock before the wizard", count=True)
    known = {w[0] for w in s.top_windows()}
    wizard_process = s.start([installer], "wizard")
    wizard, _, caption = s.wait_new_window(known, "installer's wizard", timeout=120)
    check(caption.startswith(WIZARD_CAPTION_START), f"the wizard is titled '{caption}'")
    press(s, wizard, IDNEXT, "下一步")  # welcome page
    wizard_page(s, wizard, INSTALL_DIR, "the folder page, with the installed folder")
    known = {w[0] for w in s.top_windows()}
    press(s, wizard, IDNEXT, "安装")
    question, _, _ = s.wait_new_window(known, "question about the running clock", timeout=120)
    texts = [c.text for c in s.children(question) if c.cls.lower() == "static" and c.text]
    check(any("正在运行" in t for t in texts), f"the question says {texts}")
    check(clock.poll() is None, "the clock was closed before the user answered")
    s.screenshot("installer-question")
    press(s, question, IDOK, "确定")
    check(wait_until(lambda: clock.poll() is not None, 60), "the clock was not closed after 确定")
    wizard_page(s, wizard, "运行", "the Finish page with its run box")
    installed.check_installed(shipped, version, "after the upgrade through the wizard")
    s.screenshot("installer-finish")
    ok(f"wizard upgrade while counting: '{texts[0]}'; 确定 closes the clock and the program is replaced")

    known = {w[0] for w in s.top_windows()}
    press(s, wizard, IDNEXT, "完成")
    check(wait_until(lambda: wizard_process.poll() is not None, 60), "the wizard did not end after 完成")
    new_clock = wait_until(lambda: [w for w in s.top_windows() if w[2] == MAIN_CAPTION and w[0] not in known],
                           120, interval=0.3)
    check(new_clock, "the Finish page's run box did not start the clock")
    ok("the Finish page starts the new clock through the desktop's shell")
    return new_clock[0][0]


def refuse_old_windows(s, installer):
    """The same installer, told by Wine that this is Windows Vista."""
    with tempfile.TemporaryDirectory(prefix="tikora-old-", dir=s.prefix.work) as folder:
        old = os.path.join(folder, "old-windows-setup.exe")
        shutil.copy(installer, old)
        run = subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\old-windows-setup.exe",
                              "/v", "Version", "/d", "vista", "/f"], env=s.env, capture_output=True, timeout=120)
        check(run.returncode == 0, "could not tell Wine to pretend Windows Vista")
        run = subprocess.run(["wine", old, "/S"], env=s.env, capture_output=True, timeout=300)
        check(run.returncode == 2, f"on Windows Vista the silent install ended with code {run.returncode}, expected 2")
        known = {w[0] for w in s.top_windows()}
        wizard = s.start([old], "old-windows")
        box, _, _ = s.wait_new_window(known, "message about the old Windows", timeout=120)
        texts = [c.text for c in s.children(box) if c.cls.lower() == "static" and c.text]
        check(any("Windows 7 SP1" in t for t in texts), f"on Windows Vista the installer says {texts}")
        press(s, box, IDOK, "确定")
        check(wait_until(lambda: wizard.poll() is not None, 60), "the installer went on after the message")
    installed = Installed(s)
    check(not os.path.exists(installed.folder) and s.probe.ask("reg", UNINSTALL_KEY) == ["missing"],
          "on Windows Vista something was installed")
    ok(f"Windows Vista is refused: '{texts[0]}'; silently with code 2; nothing is installed")


def body(options):
    real_home = os.path.expanduser("~")
    started = time.time()
    build = os.path.abspath(options.windows_build)
    installer = os.path.join(build, f"{PRODUCT}安装程序-{options.project_version}.exe")
    check(os.path.isfile(installer), f"{installer} was not built (make windows-installer)")
    shipped = {arch: os.path.join(build, "installer", arch, PRODUCT + ".exe") for arch in ("x64", "x86")}
    version = options.project_version
    ok(f"installer {os.path.basename(installer)}: {os.path.getsize(installer) / 1024:.0f} KiB")

    with Session(options, "installer") as s:
        installed = Installed(s)
        refuse_old_windows(s, installer)

        install_silently(s, installer, "64-bit Windows")
        installed.check_installed(shipped["x64"], version, "silent install on 64-bit Windows")
        app, hwnd = start_clock(s, "installed clock")
        s.screenshot("installed")
        s.probe.ask("close", hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the installed program did not end")
        ok(f"silent install on 64-bit Windows: {PROGRAM} (the 64-bit program), shortcuts, Apps & Features "
           f"entry {version}; the program starts")

        # An older copy, counting: a program file that differs and an older version number.
        shutil.copy(os.path.join(build, PRODUCT + ".exe"), installed.program)
        s.prefix.reg_add(UNINSTALL_KEY, "DisplayVersion", "REG_SZ", "1.0.0.30")
        clock, _ = start_clock(s, "older clock", count=True)
        install_silently(s, installer, "silent upgrade")
        check(wait_until(lambda: clock.poll() is not None, 60), "the silent upgrade left the old clock running")
        installed.check_installed(shipped["x64"], version, "silent upgrade while counting")
        ok(f"silent upgrade while counting: the clock is closed, the program replaced, version {version}, "
           "shortcuts kept")

        shutil.copy(os.path.join(build, PRODUCT + ".exe"), installed.program)
        s.prefix.reg_add(UNINSTALL_KEY, "DisplayVersion", "REG_SZ", "1.0.0.30")
        running = upgrade_with_wizard(s, installer, installed, shipped["x64"], version)

        # A clock that does not answer and is not ended: the uninstall stops with everything in place.
        hung = s.probe.ask("hung", "TikoraForm1")[0]
        quiet = installed.value("QuietUninstallString")[3:].split('"')[1]
        # Run in place ("_?=", unquoted and last), so that its exit code is the uninstall's.
        code = s.probe.ask("run", f'"{quiet}" /S _?={INSTALL_DIR}', timeout=300)[0]
        check(code == "2", f"the stopped silent uninstall ended with code {code}, expected 2")
        installed.check_installed(shipped["x64"], version, "after an uninstall stopped by a hung clock")
        s.probe.ask("destroy", hung)
        ok("a clock that cannot be closed stops the uninstall (code 2): program, shortcuts and entry stay")

        # That uninstall closed the clock the Finish page started: another one runs.
        check(running not in {w[0] for w in s.top_windows()}, "the uninstall left the answering clock open")
        _, running = start_clock(s, "clock before the uninstall", count=True)
        installed.uninstall_silently()
        s.wait_gone(running, "clock during the silent uninstall", timeout=120)
        installed.check_gone("silent uninstall while the clock runs")
        ok("silent uninstall while the clock runs: clock closed; program, shortcuts, folder and entry gone")

    on_32bit = argparse.Namespace(**{**vars(options), "arch": "win32"})
    with Session(on_32bit, "installer-32bit") as s:
        installed = Installed(s)
        install_silently(s, installer, "32-bit Windows")
        installed.check_installed(shipped["x86"], version, "silent install on 32-bit Windows")
        app, hwnd = start_clock(s, "installed 32-bit clock")
        s.probe.ask("close", hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the installed 32-bit program did not end")
        installed.uninstall_silently()
        installed.check_gone("silent uninstall on 32-bit Windows")
        ok("32-bit Windows: the 32-bit program installed, started and uninstalled")

    # Wine's menu builder would have written entries for the shortcuts into a home folder.
    written = []
    for home in (real_home, s.prefix.home):
        for folder in (".local/share/applications/wine", ".local/share/icons", ".config/menus"):
            for root, _, files in os.walk(os.path.join(home, folder)):
                written += [os.path.join(root, f) for f in files
                            if os.path.getmtime(os.path.join(root, f)) >= started]
    check(not written, f"Wine's menu builder wrote into a home folder: {written[:5]}")
    ok("no menu entries or icons written into the real home or the tests' own")


if __name__ == "__main__":
    main(body)
