"""Running the Windows program under Wine on a private Xvfb, for the Windows tests.

The Wine prefixes live in the test build folder (--work) and are made once per test run by
make_prefix.py, a 64-bit one for the 64-bit program and a 32-bit one (as on 32-bit Windows)
for the 32-bit program: a zh_CN.UTF-8 locale built with localedef into a private folder
(LOCPATH), so that Wine runs with the Chinese code page, and the Chinese faces of a Chinese
Windows PC without Office. Everything Wine writes stays in --work: HOME and the XDG folders
point into it, and Wine's menu builder, which would put .desktop files and icons into the
home folder, is off. Each test starts its own Xvfb (no window manager: Wine draws the frames
itself) and the probe (tikora-probe.exe) that reads and drives windows from inside the
same prefix.

Standard library only. Nothing waits a fixed time: every wait polls for a state with a
generous limit.
"""

import argparse
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from harness import CheckFailed, check, ok, start_xvfb, wait_until  # noqa: E402
from harness import die_with_parent as _die_with_parent  # noqa: E402

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800

MAIN_CAPTION = "Tikora软件1.0版"
SETTINGS_CAPTION = "自定义设置"
MESSAGE_BOX_CAPTION = "Tikora1.0版"

# The client area at design size: 11475 x 7650 twips at 15 twips per pixel.
DESIGN_CLIENT = (765, 510)

SW_MAXIMIZE, SW_MINIMIZE, SW_RESTORE = 3, 6, 9
VK_RETURN, VK_ESCAPE, VK_SPACE, VK_A, VK_F11 = 0x0D, 0x1B, 0x20, 0x41, 0x7A
IDOK = 1
SS_TYPEMASK, SS_ICON = 0x1F, 0x03


def arguments(extra=None):
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows-build", required=True, help="the 64-bit Windows build folder")
    parser.add_argument("--windows-build-32", default=None,
                        help="the 32-bit Windows build folder (by default beside the 64-bit one, -i686)")
    parser.add_argument("--arch", choices=("win64", "win32"), default="win64",
                        help="the program and prefix a Session runs: 64-bit or 32-bit Windows")
    parser.add_argument("--work", required=True, help="folder of the Wine prefix and locale")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--project-version", required=True)
    parser.add_argument("--shots", default=None, help="folder for screenshots")
    if extra:
        extra(parser)
    options = parser.parse_args()
    if options.windows_build_32 is None:
        options.windows_build_32 = os.path.abspath(options.windows_build).rstrip("/") + "-i686"
    return options


def build_folder(options, arch=None):
    """The build folder of the program a Windows of `arch` (by default --arch) runs."""
    return options.windows_build_32 if (arch or options.arch) == "win32" else options.windows_build


def main(body, extra_arguments=None):
    """Runs body(options) and turns its outcome into the test's exit status."""
    options = arguments(extra_arguments)
    try:
        body(options)
    except CheckFailed as failure:
        print(f"FAIL: {failure}", file=sys.stderr, flush=True)
        sys.exit(1)
    except Exception:  # noqa: BLE001 - anything else is a failure of the test too
        traceback.print_exc()
        sys.exit(1)
    print("all checks passed", flush=True)
    sys.exit(0)


def need_tools(*tools):
    missing = [t for t in tools if not shutil.which(t)]
    check(not missing, "not found on PATH: " + ", ".join(missing)
          + " (scripts/install-deps.sh installs them)")


def windows_path(path):
    """The Wine path of a Linux file (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Prefix:
    """The paths and environment of one of the test run's Wine prefixes."""

    ARCHES = ("win64", "win32")

    def __init__(self, work, arch="win64"):
        self.work = os.path.abspath(work)
        self.arch = arch
        self.path = os.path.join(self.work, "prefix" if arch == "win64" else "prefix32")
        self.locale = os.path.join(self.work, "locale")
        self.home = os.path.join(self.work, "home")

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def environment(self, display=None):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "LC_ALL", "LANGUAGE", "WINELOADER",
                     "WINESERVER", "WINEDLLPATH", "XDG_DESKTOP_DIR", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"):
            env.pop(name, None)
        env.update({
            "WINEPREFIX": self.path,
            "WINEARCH": self.arch,
            "WINEDEBUG": "-all",
            # No Mono or Gecko: nothing here needs them, and asking for them would show a prompt.
            # No menu builder: it writes .desktop files and icons into the home folder.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
            "LOCPATH": self.locale,
            "LANG": "zh_CN.UTF-8",
        })
        # A home of its own: Wine links the prefix's desktop and documents folders to it.
        env.update({"HOME": self.home, **{name: os.path.join(self.home, folder) for name, folder in self.XDG}})
        if display:
            env["DISPLAY"] = display
        return env

    XDG = (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"), ("XDG_CACHE_HOME", ".cache"),
           ("XDG_STATE_HOME", ".local/state"))

    def make_home(self):
        for _, folder in self.XDG:
            os.makedirs(os.path.join(self.home, folder), exist_ok=True)

    def exists(self):
        return os.path.isfile(os.path.join(self.path, "system.reg")) and os.path.isdir(
            os.path.join(self.locale, "zh_CN.UTF-8"))

    def wineserver(self, *args, timeout=120):
        return subprocess.run(["wineserver", *args], env=self.environment(), timeout=timeout,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def copy(self, name):
        """A copy of this prefix beside it, made afresh, named after it with "-name": its large
        system files are hard links to this one's, the rest (registry, user folders) copies."""
        copy = Prefix(self.work, self.arch)
        copy.path = f"{self.path}-{name}"
        if os.path.isdir(copy.path):
            copy.wineserver("-k")
            shutil.rmtree(copy.path)
        windows = self.drive_c("windows")
        shutil.copytree(self.path, copy.path, symlinks=True,
                        ignore=lambda folder, names: ["windows"] if os.path.abspath(folder) == os.path.dirname(windows)
                        else [])
        subprocess.run(["cp", "-al", windows, copy.drive_c("windows")], check=True)
        return copy

    def reg_add(self, key, name, kind, data):
        """Sets a registry value with Wine's reg.exe, in the 64-bit view in a 64-bit prefix (where
        `wine reg` is the 32-bit one); name None for the key's default value."""
        view = ["/reg:64"] if self.arch == "win64" else []
        command = ["wine", "reg", "add", key, *(["/ve"] if name is None else ["/v", name]), "/t", kind, "/d", data,
                   "/f", *view]
        result = subprocess.run(command, env=self.environment(), capture_output=True, timeout=300)
        check(result.returncode == 0, f"reg add {key} failed ({result.returncode})")


class Probe:
    """tikora-probe.exe running in the prefix, answering one command at a time."""

    def __init__(self, exe, env, wrapper=()):
        self.process = subprocess.Popen([*wrapper, "wine", exe], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        preexec_fn=_die_with_parent, start_new_session=True)
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.process.stdout:
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\r\n"))
        self.lines.put(None)

    def ask(self, *words, timeout=60):
        """The answer lines of one command; a failed command raises CheckFailed."""
        command = " ".join(str(w) for w in words)
        check(self.process.poll() is None, f"the probe has exited ({self.process.returncode})")
        self.process.stdin.write((command + "\n").encode("utf-8"))
        self.process.stdin.flush()
        answer = []
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                raise CheckFailed(f"the probe gave no answer to '{command}' within {timeout} s")
            check(line is not None, f"the probe exited while answering '{command}'")
            if line == ".":
                break
            answer.append(line)
        if answer and answer[-1].startswith("! "):
            raise CheckFailed(f"probe '{command}': {answer[-1][2:]}")
        return answer

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write(b"quit\n")
                self.process.stdin.flush()
                self.process.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                pass


class Control:
    """A child window as the probe lists it."""

    def __init__(self, line):
        f = line.split("\t")
        self.hwnd, self.parent = f[0], f[1]
        self.id = int(f[2])
        self.visible, self.enabled = f[3] == "1", f[4] == "1"
        self.rect = tuple(int(v) for v in f[5:9])
        self.style = int(f[9], 16)
        self.cls = f[10]
        self.text = f[11] if len(f) > 11 else ""

    def __repr__(self):
        return f"{self.cls} {self.text!r} {self.rect}"


class Window:
    """A window's state as the probe describes it."""

    def __init__(self, line):
        f = line.split("\t")
        self.visible, self.enabled, self.zoomed, self.iconic, self.foreground = (v == "1" for v in f[:5])
        self.rect = tuple(int(v) for v in f[5:9])
        self.client = (int(f[9]), int(f[10]))
        self.origin = (int(f[11]), int(f[12]))
        self.style = int(f[13], 16)
        self.caption = f[14] if len(f) > 14 else ""


class Clock:
    """The main window and the controls of it that the tests read and click, found by the texts
    they start with."""

    def __init__(self, s, hwnd):
        self.s = s
        self.hwnd = hwnd
        self.fen = s.child_by_text(hwnd, "10:", "static").hwnd
        self.miao = s.child_by_text(hwnd, "00:", "static").hwnd
        self.hm = s.child_by_text(hwnd, "00", "static").hwnd
        self.start = s.child_by_text(hwnd, "开始", "button").hwnd

    def figures(self):
        return [self.s.text(h) for h in (self.fen, self.miao, self.hm)]


class Session:
    """A private Xvfb of `screen` size with the probe running in the run's prefix, or in `prefix`.
    A wrapper command (faketime, say) runs the probe, and with it the prefix's wineserver, and
    every program started."""

    def __init__(self, options, name, screen=(SCREEN_WIDTH, SCREEN_HEIGHT), prefix=None, wrapper=()):
        self.options = options
        self.wrapper = tuple(wrapper)
        self.name = name
        self.screen = screen
        self.prefix = prefix or Prefix(options.work, options.arch)
        self.build = os.path.abspath(build_folder(options))
        self.shots = options.shots
        self.xvfb = None
        self.display = None
        self.processes = []
        self.probe = None
        self.logs = os.path.join(self.prefix.work, "logs")
        os.makedirs(self.logs, exist_ok=True)
        if self.shots:
            os.makedirs(self.shots, exist_ok=True)

    def __enter__(self):
        need_tools("wine", "wineserver", "Xvfb", "import")
        check(self.prefix.exists(), f"no Wine prefix {self.prefix.path}: the test win32.prefix makes it")
        self.program = os.path.join(self.build, "Tikora软件.exe")
        # A wineserver left from an earlier test that was killed would hold the old display.
        self.prefix.wineserver("-k")
        self.prefix.wineserver("-w")
        self.start_xvfb()
        self.env = self.prefix.environment(self.display)
        self.probe = Probe(os.path.join(self.build, "tests", "tikora-probe.exe"), self.env, self.wrapper)
        self.probe.ask("top", timeout=120)
        ok(f"Wine running on Xvfb {self.display}, {self.screen[0]}x{self.screen[1]}")
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start_xvfb(self):
        self.xvfb, self.display = start_xvfb(*self.screen)

    def log_path(self, log_name):
        return os.path.join(self.logs, f"{self.name}-{log_name}.log")

    def start(self, command, log_name, wine_debug=None, env=None):
        """Starts a Windows program: wine COMMAND..., with env added to the session's environment,
        and its output (and Wine's traces of the WINEDEBUG channels in wine_debug) in its log,
        the file process.log."""
        log = open(self.log_path(log_name), "wb")
        env = {**self.env, **(env or {}), **({"WINEDEBUG": wine_debug} if wine_debug else {})}
        process = subprocess.Popen([*self.wrapper, "wine", *command], env=env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, preexec_fn=_die_with_parent,
                                   start_new_session=True)
        log.close()
        process.log = self.log_path(log_name)
        self.processes.append(process)
        return process

    def close(self):
        if self.probe:
            self.probe.close()
        # Ends every Windows process of this prefix, then the X server.
        try:
            self.prefix.wineserver("-k", timeout=60)
        except subprocess.TimeoutExpired:
            pass
        for process in (*self.processes, self.xvfb):
            if process is None or process.poll() is not None:
                continue
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass

    # --- windows -------------------------------------------------------------------------

    def top_windows(self):
        """(hwnd, class, caption) of the visible top-level windows."""
        found = []
        for line in self.probe.ask("top"):
            hwnd, visible, cls, caption = (line.split("\t") + [""] * 4)[:4]
            if visible == "1":
                found.append((hwnd, cls, caption))
        return found

    def find_window(self, caption, what, timeout=60, process=None):
        def look():
            if process is not None and process.poll() is not None:
                raise CheckFailed(f"the program exited with code {process.returncode} before the {what} appeared")
            return self.probe.ask("find", caption)
        found = wait_until(look, timeout, interval=0.2)
        check(found, f"the {what} did not appear within {timeout} s (no visible window '{caption}')")
        check(len(found) == 1, f"expected one {what}, found {found}")
        return found[0]

    def wait_new_window(self, known, what, timeout=60):
        """A visible top-level window not among known (hwnds), appearing within timeout."""
        def look():
            return [w for w in self.top_windows() if w[0] not in known and w[1] != "Shell_TrayWnd"]
        found = wait_until(look, timeout, interval=0.2)
        check(found, f"the {what} did not appear within {timeout} s")
        check(len(found) == 1, f"expected one new window for the {what}, found {found}")
        return found[0]

    def wait_gone(self, hwnd, what, timeout=60):
        gone = wait_until(lambda: hwnd not in {w[0] for w in self.top_windows()}, timeout, interval=0.2)
        check(gone, f"the {what} was still open after {timeout} s")

    def window(self, hwnd):
        return Window(self.probe.ask("window", hwnd)[0])

    def children(self, hwnd):
        return [Control(line) for line in self.probe.ask("children", hwnd)]

    def text(self, hwnd):
        answer = self.probe.ask("text", hwnd)
        return answer[0] if answer else ""

    def child_by_text(self, hwnd, text, cls=None, what=None):
        found = [c for c in self.children(hwnd) if c.text == text and (cls is None or c.cls.lower() == cls.lower())]
        check(found, f"no {what or 'control'} with the text '{text}' in window {hwnd}; "
                     f"its children: {self.children(hwnd)}")
        check(len(found) == 1, f"{len(found)} controls with the text '{text}': {found}")
        return found[0]

    def wait_text(self, hwnd, predicate, what, timeout=30):
        last = [None]

        def look():
            last[0] = self.text(hwnd)
            return predicate(last[0])
        check(wait_until(look, timeout, interval=0.05), f"{what}: still '{last[0]}' after {timeout} s")
        return last[0]

    def wait_window_state(self, hwnd, predicate, what, timeout=30):
        last = [None]

        def look():
            last[0] = self.window(hwnd)
            return predicate(last[0])
        check(wait_until(look, timeout, interval=0.1),
              f"{what}: not reached within {timeout} s (client {last[0].client}, zoomed {last[0].zoomed}, "
              f"iconic {last[0].iconic})")
        return last[0]

    # --- screenshots ---------------------------------------------------------------------

    def screenshot(self, name):
        """The whole screen as a PNG in the screenshot folder (or a temporary one); its path."""
        folder = self.shots or self.logs
        path = os.path.join(folder, f"{self.name}-{name}.png")
        subprocess.run(["import", "-display", self.display, "-window", "root", path], check=True,
                       capture_output=True, timeout=60)
        return path

    def pixel(self, path, x, y):
        out = subprocess.run(["convert", path, "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                             check=True, capture_output=True, text=True).stdout
        # "0,0: (r,g,b)  #RRGGBB  srgb(...)"
        match = re.search(r"#([0-9A-Fa-f]{6})", out)
        check(match is not None, f"cannot read a pixel from {path}: {out}")
        return tuple(int(match.group(1)[i:i + 2], 16) for i in (0, 2, 4))
