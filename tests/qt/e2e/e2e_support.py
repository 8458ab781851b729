"""Driving the real program on a private X server, for the end-to-end tests.

Each test starts its own Xvfb, with no window manager (windows are neither decorated nor
placed) unless the test starts openbox, starts the program on it, drives it with xdotool and
looks at it through screenshots taken with ImageMagick's import. A Wayland session instead runs
a headless Weston and reads what the program asks of it from libwayland's protocol log.
Everything started here is killed when the test ends, however it ends: processes get SIGKILL if
the test process dies, and are killed by group on exit.

Standard library only.
"""

import argparse
import ctypes
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from harness import CheckFailed, check, ok, start_xvfb, wait_until  # noqa: E402
from harness import die_with_parent as _die_with_parent  # noqa: E402

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800

MAIN_CAPTION = "Tikora软件1.0版"
SETTINGS_CAPTION = "自定义设置"
MESSAGE_BOX_CAPTION = "Tikora1.0版"

# CTest reads this exit code as "skipped".
SKIP = 77

RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "src", "resources")

TOOLS = ("Xvfb", "xdotool", "xwininfo", "xprop", "xev", "stdbuf", "import", "convert", "compare")


def exact_name(name):
    """An xdotool search pattern matching exactly this window name."""
    return "^" + re.escape(name) + "$"


class Skipped(Exception):
    """A tool the test needs beyond the usual ones is missing."""


def desktop_entry():
    """The application id and the [Desktop Entry] keys of the one desktop file."""
    paths = glob.glob(os.path.join(RESOURCES, "*.desktop"))
    check(len(paths) == 1, f"expected one desktop entry in {RESOURCES}, found {paths}")
    keys = {}
    with open(paths[0], encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.strip().partition("=")
            if sep:
                keys.setdefault(key, value)
    return os.path.basename(paths[0])[:-len(".desktop")], keys


def read_log(path):
    """What a program has written to its log so far; nothing if it has not made one yet."""
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except OSError:
        return ""


class Picture:
    """An RGB picture read from a PPM, as ImageMagick's convert writes it."""

    def __init__(self, width, height, data):
        self.width = width
        self.height = height
        self.data = data

    @classmethod
    def load(cls, path):
        ppm = subprocess.run(["convert", path, "-depth", "8", "-type", "TrueColor", "ppm:-"],
                             check=True, capture_output=True).stdout
        fields = []
        pos = 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos) + 1
                continue
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        pos += 1  # the single whitespace before the samples
        check(fields[0] == b"P6" and fields[3] == b"255", f"unexpected PPM header from convert: {fields}")
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, ppm[pos:pos + width * height * 3])

    def pixel(self, x, y):
        check(0 <= x < self.width and 0 <= y < self.height,
              f"pixel ({x},{y}) is outside the {self.width}x{self.height} picture")
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])


def is_red(rgb):
    r, g, b = rgb
    return r >= 170 and g <= 90 and b <= 90


def is_blueish(rgb):
    r, g, b = rgb
    return b >= r + 25 and b >= g


def is_button_grey(rgb):
    # The light, neutral face of a push button.
    return min(rgb) >= 210 and max(rgb) - min(rgb) <= 12


def is_focus_frame(rgb):
    # The palette's highlight (Fusion's blue) that frames a focused button inside its edge.
    return all(abs(c - h) <= 24 for c, h in zip(rgb, (48, 140, 198)))


def is_white(rgb):
    return min(rgb) >= 245


def red_box(picture, x, y, width, height):
    """Bounding box (left, top, right, bottom) of the red pixels in a region, or None."""
    xs, ys = [], []
    for row in range(y, y + height):
        for column in range(x, x + width):
            if is_red(picture.pixel(column, row)):
                xs.append(column)
                ys.append(row)
    if not xs:
        return None
    return min(xs), min(ys), max(xs), max(ys)


def red_mask_difference(first, second, region):
    """Share of the red pixels of a region that are red in one picture but not in the other."""
    x, y, width, height = region
    masks = []
    for picture in (first, second):
        masks.append({(column, row) for row in range(y, y + height) for column in range(x, x + width)
                      if is_red(picture.pixel(column, row))})
    union = masks[0] | masks[1]
    return len(masks[0] ^ masks[1]) / len(union) if union else 0.0


def share(picture, points, predicate):
    """Fraction of the points whose colour satisfies predicate."""
    points = list(points)
    return sum(1 for p in points if predicate(picture.pixel(*p))) / len(points)


def sample_rect(left, top, width, height, fractions_x, fractions_y):
    """Points inside a rectangle at the given fractions of its width and height."""
    return [(int(left + fx * width), int(top + fy * height)) for fx in fractions_x for fy in fractions_y]


def write_checkerboard(path, colours, width=800, height=600, square=100, quality=92):
    """A checkerboard picture of two colours, written with ImageMagick in the format path names."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes(colours[((x // square) + (y // square)) % 2])
        rows.append(bytes(row))
    ppm = path + ".ppm"
    with open(ppm, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(b"".join(rows))
    subprocess.run(["convert", ppm, "-quality", str(quality), path], check=True, capture_output=True)
    os.remove(ppm)


def compare_ae(first, second, difference):
    """Number of differing pixels between two pictures of the same size (ImageMagick AE)."""
    run = subprocess.run(["compare", "-metric", "AE", first, second, difference],
                         capture_output=True, text=True)
    check(run.returncode in (0, 1), f"compare failed on {first} and {second}: {run.stderr.strip()}")
    text = run.stderr.strip().split()[0]
    return int(float(text))


# --- the main window's layout ---------------------------------------------------------

MAIN_WIDTH, MAIN_HEIGHT = 765, 510

# Window-relative rectangles at the designed size.
START = (648, 440, 121, 33)
SETTINGS = (648, 472, 121, 41)
CLOCK_LABELS = (140, 160, 513, 108)  # minutes to hundredths, as tall as the labels


def scaled(rect, width, height):
    left, top, w, h = rect
    return (left * width / MAIN_WIDTH, top * height / MAIN_HEIGHT,
            w * width / MAIN_WIDTH, h * height / MAIN_HEIGHT)


# Points of a button away from its caption and edges: the left end and the right part.
BUTTON_X = (0.04, 0.1, 0.92)
START_Y = (0.2, 0.8)
SETTINGS_Y = (0.12, 0.88)


def button_points(rect, fy, window_width):
    # The buttons overhang the window's right edge: keep the points inside it.
    return [(x, y) for x, y in sample_rect(*rect, BUTTON_X, fy) if x < window_width]


def buttons_at(picture, width, height):
    """Share of the sampled points of both buttons, scaled to width x height, that are button grey
    (or, at a focused button's edge, its focus frame)."""
    points = (button_points(scaled(START, width, height), START_Y, width)
              + button_points(scaled(SETTINGS, width, height), SETTINGS_Y, width))
    points = [(x, y) for x, y in points if y < height]
    return share(picture, points, lambda rgb: is_button_grey(rgb) or is_focus_frame(rgb))


def shot_when(session, wid, label, predicate, timeout=15):
    """Window screenshots until predicate(picture) holds; returns (path, picture, held)."""
    result = [None, None]

    def look():
        result[0], result[1] = session.window_shot(wid, label)
        return predicate(result[1])
    held = wait_until(look, timeout, interval=0.5)
    return result[0], result[1], bool(held)


# --- the X server and the program --------------------------------------------------------


def keysym_for(character):
    """The X keysym that stands for a character (X11 keysymdef: Latin-1 as is, the rest as
    0x1000000 plus the code point)."""
    code = ord(character)
    if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF:
        return code
    return 0x1000000 + code


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33
_STRUCTURE_NOTIFY_MASK = 1 << 17


def _xlib():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
    return x11


class _Connection:
    """A connection of the test's own to the X server, through libX11."""

    def __init__(self, display):
        self.x11 = _xlib()
        self.handle = self.x11.XOpenDisplay(display.encode())
        check(self.handle, f"cannot open display {display}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.x11.XCloseDisplay(self.handle)
        return False


def ping(display, wid, token, timeout):
    """Sends the program a _NET_WM_PING for window wid and waits for its answer at the root
    window. The program answers while it reads its X events, so by then it has read every
    event the server had for it before. Returns whether the answer came within timeout."""
    with _Connection(display) as connection:
        x11, handle = connection.x11, connection.handle
        root = x11.XDefaultRootWindow(handle)
        protocols = x11.XInternAtom(handle, b"WM_PROTOCOLS", 0)
        net_wm_ping = x11.XInternAtom(handle, b"_NET_WM_PING", 0)
        x11.XSelectInput(handle, root, _STRUCTURE_NOTIFY_MASK)
        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = wid
        event.client.message_type = protocols
        event.client.format = 32
        event.client.data[0] = net_wm_ping
        event.client.data[1] = token
        event.client.data[2] = wid
        x11.XSendEvent(handle, wid, 0, 0, ctypes.byref(event))
        x11.XSync(handle, 0)

        def answered():
            while x11.XPending(handle):
                got = _Event()
                x11.XNextEvent(handle, ctypes.byref(got))
                if (got.type == _CLIENT_MESSAGE and got.client.message_type == protocols
                        and got.client.data[0] == net_wm_ping and got.client.data[1] == token):
                    return True
            return False
        return bool(wait_until(answered, timeout, interval=0.02))


_NET_WM_STATE_REMOVE = 0
_NET_WM_STATE_ADD = 1
_SUBSTRUCTURE_REDIRECT_MASK = 1 << 20
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


def request_states(display, wid, add, states):
    """Asks the window manager to add or remove up to two _NET_WM_STATE_* states of window wid,
    as a pager or a title bar's button does (xdotool has no command for it)."""
    check(1 <= len(states) <= 2, "a _NET_WM_STATE request names one or two states")
    with _Connection(display) as connection:
        x11, handle = connection.x11, connection.handle
        event = _Event()
        event.client.type = _CLIENT_MESSAGE
        event.client.window = wid
        event.client.message_type = x11.XInternAtom(handle, b"_NET_WM_STATE", 0)
        event.client.format = 32
        event.client.data[0] = _NET_WM_STATE_ADD if add else _NET_WM_STATE_REMOVE
        for i, state in enumerate(states):
            event.client.data[1 + i] = x11.XInternAtom(handle, ("_NET_WM_STATE_" + state).encode(), 0)
        event.client.data[3] = 2  # from a pager: the user's own wish
        x11.XSendEvent(handle, x11.XDefaultRootWindow(handle), 0,
                       _SUBSTRUCTURE_REDIRECT_MASK | _SUBSTRUCTURE_NOTIFY_MASK, ctypes.byref(event))
        x11.XSync(handle, 0)


def bind_keys(display, text):
    """Gives every character of text that the X server's keyboard map lacks a key of its own,
    on a keycode that has no symbol yet. The keys stay bound as long as the server runs."""
    with _Connection(display) as connection:
        x11, handle = connection.x11, connection.handle
        first, last = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(handle, ctypes.byref(first), ctypes.byref(last))
        count = last.value - first.value + 1
        per_key = ctypes.c_int()
        table = x11.XGetKeyboardMapping(handle, first.value, count, ctypes.byref(per_key))
        check(table, "cannot read the X server's keyboard map")
        width = per_key.value
        keys = [[table[k * width + i] for i in range(width)] for k in range(count)]
        x11.XFree(table)

        present = {symbol for key in keys for symbol in key}
        missing = sorted({keysym_for(c) for c in text} - present)
        spare = [first.value + k for k, key in enumerate(keys) if not any(key)]
        check(len(missing) <= len(spare), f"the keyboard map has {len(spare)} spare keys, "
                                          f"{len(missing)} are needed to type {text!r}")
        for symbol, keycode in zip(missing, spare):
            # The same symbol at every level and group: no modifier changes what the key types.
            symbols = (ctypes.c_ulong * width)(*([symbol] * width))
            x11.XChangeKeyboardMapping(handle, keycode, width, symbols, 1)
        x11.XSync(handle, 0)


class Session:
    """A private Xvfb with the program running on it."""

    # What the session needs on PATH, and the packages they come from.
    TOOLS = TOOLS
    PACKAGES = "xvfb, xdotool, x11-utils, imagemagick"

    def __init__(self, program, shots_dir, prefix, scale=None):
        self.program = program
        # The program's QT_SCALE_FACTOR; the user's own is never passed on.
        self.scale = scale
        # A screen of as many logical pixels at any scale: the windows fit on it alike.
        factor = float(scale) if scale else 1.0
        self.screen_size = (round(SCREEN_WIDTH * factor), round(SCREEN_HEIGHT * factor))
        self.shots_dir = shots_dir
        self.prefix = prefix
        self.shot_count = 0
        # The display server: Xvfb here, a compositor in a subclass. Killed last.
        self.server = None
        self.app = None
        self.display = None
        self.tmp = tempfile.mkdtemp(prefix=f"tikora-e2e-{prefix}-")
        self.app_log = os.path.join(self.tmp, "program.log")
        self.final_output = None
        self.helpers = []
        self.pings = 0
        os.makedirs(shots_dir, exist_ok=True)
        for name in os.listdir(shots_dir):
            if name.startswith(prefix + "-"):
                os.remove(os.path.join(shots_dir, name))

    # Processes

    def __enter__(self):
        self.start_server()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def start_server(self):
        self.server, self.display = start_xvfb(*self.screen_size)
        ok(f"Xvfb {self.screen_size[0]}x{self.screen_size[1]} running on display {self.display}")

    def start_window_manager(self, timeout=30):
        """Starts openbox on the display, with its stock settings rather than the user's, and
        waits until it manages windows: it takes the window manager's selection and events of
        the root window before it sets _NET_SUPPORTING_WM_CHECK, and the work area last."""
        if shutil.which("openbox") is None:
            raise Skipped("missing tool: openbox (package openbox)")
        env = self.environment()
        env["HOME"] = self.tmp
        env["XDG_CONFIG_HOME"] = os.path.join(self.tmp, "wm-config")
        env["XDG_CACHE_HOME"] = os.path.join(self.tmp, "wm-cache")
        log_path = os.path.join(self.tmp, "openbox.log")
        log = open(log_path, "wb")
        process = subprocess.Popen(["openbox", "--sm-disable"], env=env, cwd=self.tmp, stdout=log,
                                   stderr=subprocess.STDOUT, preexec_fn=_die_with_parent, start_new_session=True)
        log.close()
        self.helpers.append(process)

        def managing():
            if process.poll() is not None:
                with open(log_path, "rb") as f:
                    output = f.read().decode("utf-8", "replace")
                raise CheckFailed(f"openbox exited at start-up with code {process.returncode}:\n{output}")
            out = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA", check_rc=False)
            check_window = re.search(r"_NET_SUPPORTING_WM_CHECK\(WINDOW\): window id # (0x[0-9a-f]+)", out)
            if not check_window or "_NET_WORKAREA(CARDINAL) =" not in out:
                return None
            return self.window_name(int(check_window.group(1), 16))
        name = wait_until(managing, timeout)
        check(name, f"openbox did not start managing windows within {timeout} s")
        ok(f"window manager {name} running")

    def environment(self):
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                     "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI",
                     "QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
                     "QT_IM_MODULE", "XMODIFIERS"):
            env.pop(name, None)
        env["DISPLAY"] = self.display
        # The tools print window names in UTF-8.
        env["LC_ALL"] = "C.UTF-8"
        return env

    def start_program(self, session_bus=False, extra_env=None, wrapper=()):
        """Starts the program; with session_bus it keeps the (private) session bus this test
        runs on, where otherwise it gets none. A wrapper command (faketime, say) runs it."""
        env = self.environment()
        env["LANG"] = "C.UTF-8"
        env.pop("LC_ALL", None)
        env["QT_QPA_PLATFORM"] = "xcb"
        # Keep the user's own settings and session bus out of it: the file dialog remembers
        # its state, and the clock asks the session bus to hold off the screen saver.
        for sub in ("config", "cache", "data", "runtime"):
            os.makedirs(os.path.join(self.tmp, sub), mode=0o700, exist_ok=True)
        env["HOME"] = self.tmp
        env["XDG_CONFIG_HOME"] = os.path.join(self.tmp, "config")
        env["XDG_CACHE_HOME"] = os.path.join(self.tmp, "cache")
        env["XDG_DATA_HOME"] = os.path.join(self.tmp, "data")
        env["XDG_RUNTIME_DIR"] = os.path.join(self.tmp, "runtime")
        if not session_bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.tmp, "no-bus")
        if self.scale:
            env["QT_SCALE_FACTOR"] = self.scale
        env.update(extra_env or {})
        log = open(self.app_log, "wb")
        self.app = subprocess.Popen([*wrapper, self.program], env=env, cwd=self.tmp, stdout=log, stderr=subprocess.STDOUT,
                                    preexec_fn=_die_with_parent, start_new_session=True)
        log.close()

    def program_output(self):
        if self.final_output is not None:
            return self.final_output
        return read_log(self.app_log)

    def assert_running(self):
        if self.app is not None and self.app.poll() is not None:
            raise CheckFailed(f"the program exited unexpectedly with code {self.app.returncode}; its output:\n"
                              + self.program_output())

    def close(self):
        for process in (*self.helpers, self.app, self.server):
            if process is None or process.poll() is not None:
                continue
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                continue
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait(timeout=5)
        self.final_output = self.program_output()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # X tools

    def run(self, *args, check_rc=True, timeout=30):
        result = subprocess.run(list(args), env=self.environment(), capture_output=True, text=True,
                                timeout=timeout)
        if check_rc and result.returncode != 0:
            raise CheckFailed(f"{' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
        return result.stdout

    def window_name(self, wid, prop="_NET_WM_NAME"):
        """The window's name as xprop shows it, or None when the property is not set."""
        out = self.run("xprop", "-id", str(wid), prop).strip()
        if "not found" in out or "=" not in out:
            return None
        value = out.split("=", 1)[1].strip()
        check(value.startswith('"') and value.endswith('"'), f"unexpected xprop output: {out}")
        return value[1:-1]

    def transient_for(self, wid):
        out = self.run("xprop", "-id", str(wid), "WM_TRANSIENT_FOR")
        if "#" not in out:
            return None
        return int(out.split("#", 1)[1].strip(), 16)

    def wait_new_window(self, known, what, timeout=30):
        """A program window not in known that appears within timeout."""
        def look():
            self.assert_running()
            return [w for w in self.program_windows() if w not in known]
        found = wait_until(look, timeout)
        check(found, f"{what} did not appear within {timeout} s")
        check(len(found) == 1, f"expected one new window for the {what}, found {found}")
        return found[0]

    def atoms(self, wid, prop):
        """The atoms of an ATOM list property of window wid (None for the root), as a set."""
        where = ("-root",) if wid is None else ("-id", str(wid))
        out = self.run("xprop", *where, prop).strip()
        if "=" not in out:
            return set()
        return {name.strip() for name in out.split("=", 1)[1].split(",") if name.strip()}

    def cardinals(self, wid, prop):
        """The numbers of a CARDINAL property of window wid (None for the root); [] when unset."""
        where = ("-root",) if wid is None else ("-id", str(wid))
        out = self.run("xprop", *where, prop).strip()
        if "=" not in out:
            return []
        return [int(v) for v in out.split("=", 1)[1].split(",")]

    def request_states(self, wid, add, *states):
        request_states(self.display, wid, add, states)

    def xdotool(self, *args):
        return self.run("xdotool", *args)

    def visible_windows(self, name_regex):
        out = self.run("xdotool", "search", "--onlyvisible", "--name", name_regex, check_rc=False)
        return [int(w) for w in out.split()]

    def program_windows(self):
        """The program's visible top-level windows."""
        out = self.run("xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid), check_rc=False)
        return [int(w) for w in out.split()]

    def find_window(self, name_regex, what, timeout=30):
        def look():
            self.assert_running()
            found = self.visible_windows(name_regex)
            return found
        found = wait_until(look, timeout)
        check(found, f"{what} did not appear within {timeout} s (no visible window named /{name_regex}/)")
        check(len(found) == 1, f"expected one {what}, found windows {found}")
        return found[0]

    def wait_gone(self, wid, timeout=10):
        return wait_until(lambda: wid not in self.program_windows(), timeout)

    def geometry(self, wid):
        out = self.run("xwininfo", "-id", str(wid))
        values = {}
        for line in out.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height", "Map State"):
                if line.startswith(key + ":"):
                    values[key] = line.split(":", 1)[1].strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def wait_geometry(self, wid, predicate, timeout=15):
        """Polls the window's geometry until predicate(x, y, w, h) holds; returns the last seen."""
        last = [None]

        def look():
            self.assert_running()
            last[0] = self.geometry(wid)
            return predicate(*last[0])
        wait_until(look, timeout)
        return last[0]

    def sync(self, wid, timeout=30):
        """Returns once the program has handled all input sent to it before, and the X server
        has what it asked for in return. Qt answers a ping as soon as it reads it and hands the
        input it read with it to the widgets just after, so it takes a second ping: its answer
        leaves after those were handled."""
        for _ in range(2):
            self.assert_running()
            self.pings += 1
            check(ping(self.display, wid, self.pings, timeout),
                  f"the program did not answer a _NET_WM_PING to window {wid:#x} within {timeout} s")

    def wait_wm_states(self, wid, what, watched, place, *states, detail=None, timeout=30):
        """Waits until the window's _NET_WM_STATE, of the watched atoms, holds exactly one of
        the sets `states` and place(geometry) holds (place None: anywhere); checks it still does
        once the program has handled all it was sent: nothing moves it on afterwards. Returns
        the geometry. detail(geometry) adds to what a failure tells of the window."""
        last = [None, None]

        def look():
            self.assert_running()
            last[0] = self.atoms(wid, "_NET_WM_STATE") & watched
            last[1] = self.geometry(wid)
            return last[0] in states and (place is None or place(last[1]))

        def seen():
            return f"{sorted(last[0]) or 'none'} at {last[1]}" + (f" ({detail(last[1])})" if detail else "")
        wanted = f"{what}: expected states {' or '.join(str(sorted(s) or 'none') for s in states)}"
        check(wait_until(look, timeout), f"{wanted} within {timeout} s; the window has {seen()}")
        self.sync(wid)
        check(look(), f"{wanted}, but after a while the window has {seen()}")
        return last[1]

    def focus(self, wid):
        self.xdotool("windowfocus", "--sync", str(wid))

    def wait_focus(self, wid, what, timeout=15):
        """Waits until window wid has the keyboard focus, as a new dialog takes it."""
        def look():
            out = self.run("xdotool", "getwindowfocus", check_rc=False).strip()
            return out.isdigit() and int(out) == wid
        check(wait_until(look, timeout), f"the {what} did not get the keyboard focus within {timeout} s")

    def key(self, *keys):
        self.xdotool("key", "--delay", "40", *keys)

    def type_text(self, text, delay_ms=40):
        # Characters the keyboard map lacks get keys of their own first, for good: xdotool
        # would bind each one to a spare key just for its key press and unbind it at once, and
        # a program that reads the changed map late (busy, say, finding a font for the first
        # Chinese character) then sees a key with no symbol and the character is lost.
        bind_keys(self.display, text)
        self.xdotool("type", "--delay", str(delay_ms), text)

    def click(self, wid, x, y, button=1):
        """A click at (x, y) inside window wid: left, or 3 for right."""
        # One xdotool run moves and clicks, in order. No --sync: it waits long when the pointer
        # is already there.
        self.xdotool("mousemove", "--window", str(wid), str(x), str(y), "click", str(button))

    # Screenshots

    def screenshot(self, label):
        """The whole screen, kept in the screenshot folder; returns its path."""
        self.shot_count += 1
        path = os.path.join(self.shots_dir, f"{self.prefix}-{self.shot_count:02d}-{label}.png")
        self.run("import", "-silent", "-window", "root", path)
        return path

    def crop(self, source, label, x, y, width, height):
        path = os.path.join(self.shots_dir, f"{self.prefix}-{self.shot_count:02d}-{label}.png")
        subprocess.run(["convert", source, "-crop", f"{width}x{height}+{x}+{y}", "+repage", path],
                       check=True, capture_output=True)
        return path

    def window_shot(self, wid, label):
        """A screenshot cropped to the window as it shows on screen; returns (path, picture)."""
        x, y, w, h = self.geometry(wid)
        screen = self.screenshot("screen-" + label)
        path = self.crop(screen, label, x, y, w, h)
        return path, Picture.load(path)


class RootWatcher:
    """Records the client messages sent to the root window, where a window manager would get
    them, with xev: a program asks for full screen with such a message."""

    def __init__(self, session):
        self.session = session
        self.path = os.path.join(session.tmp, "xev.log")
        self.marks = 0
        log = open(self.path, "wb")
        self.process = subprocess.Popen(
            ["stdbuf", "-oL", "xev", "-root", "-event", "structure", "-event", "property"],
            env=session.environment(), stdout=log, stderr=subprocess.STDOUT,
            preexec_fn=_die_with_parent, start_new_session=True)
        log.close()
        session.helpers.append(self.process)
        self.mark()

    def events(self):
        with open(self.path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        return [" ".join(block.split()) for block in text.split("\n\n") if block.strip()]

    @staticmethod
    def _atom(number):
        return f"_TIKORA_E2E_MARK_{number}"

    def _mark_index(self, events, number):
        name = f"({self._atom(number)})"
        for i, e in enumerate(events):
            if e.startswith("PropertyNotify") and name in e:
                return i
        return None

    def mark(self, timeout=15):
        """Sets a property of its own on the root window and waits until xev reports it: all the
        X server got before is in the log then. Returns the mark's number."""
        self.marks += 1
        number = self.marks

        def seen():
            # Set again until seen: xev may not have selected the events yet.
            self.session.run("xprop", "-root", "-f", self._atom(number), "8s", "-set", self._atom(number), "1")
            return wait_until(lambda: self._mark_index(self.events(), number) is not None, 1.0)
        check(wait_until(seen, timeout, interval=0), f"xev did not report the marker property within {timeout} s")
        return number

    def state_requests(self, wid, after_mark, before_mark):
        """The _NET_WM_STATE requests for window wid between two marks."""
        events = self.events()
        first = self._mark_index(events, after_mark)
        last = self._mark_index(events, before_mark)
        check(first is not None and last is not None, "a marker is missing from the xev log")
        return sum(1 for e in events[first + 1:last]
                   if e.startswith("ClientMessage") and "(_NET_WM_STATE)" in e and f"window {wid:#x}," in e)


class WaylandSession(Session):
    """A private headless Weston with the program running on it as a Wayland client. The
    program logs its Wayland requests and events (WAYLAND_DEBUG) along with its own output.
    Weston draws with its software renderer, so screenshots show what the program drew."""

    TOOLS = ("weston", "weston-screenshooter", "convert")
    PACKAGES = "weston, imagemagick"
    SOCKET = "tikora-e2e"

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        # The compositor's socket lives here; the program gets it as its XDG_RUNTIME_DIR.
        self.runtime_dir = os.path.join(self.tmp, "runtime")
        os.makedirs(self.runtime_dir, mode=0o700)
        self.server_log = os.path.join(self.tmp, "weston.log")

    def start_server(self):
        # The screenshooter protocol is offered to clients only with --debug.
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime_dir)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DISPLAY", None)
        log = open(self.server_log, "wb")
        self.server = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={self.SOCKET}", "--no-config", "--debug",
             "--use-pixman", f"--width={self.screen_size[0]}", f"--height={self.screen_size[1]}"],
            env=env, cwd=self.tmp, stdout=log, stderr=subprocess.STDOUT,
            preexec_fn=_die_with_parent, start_new_session=True)
        log.close()

        def listening():
            check(self.server.poll() is None,
                  f"weston exited at start-up with code {self.server.returncode}:\n{self.server_output()}")
            return os.path.exists(os.path.join(self.runtime_dir, self.SOCKET))
        check(wait_until(listening, 30), f"weston did not listen within 30 s:\n{self.server_output()}")
        ok(f"weston {self.screen_size[0]}x{self.screen_size[1]} (headless) listening on {self.SOCKET}")

    def server_output(self):
        return read_log(self.server_log)

    def environment(self):
        env = super().environment()
        # No X server to fall back to.
        env.pop("DISPLAY", None)
        env["WAYLAND_DISPLAY"] = self.SOCKET
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        return env

    def start_program(self, session_bus=False, extra_env=None):
        env = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DEBUG": "client"}
        env.update(extra_env or {})
        super().start_program(session_bus, env)

    def terminate_program(self, timeout=60):
        """Sends the program SIGTERM, as a session ending does, and returns its exit status
        (negative: the signal that ended it), or None if it is still running after timeout."""
        self.app.send_signal(signal.SIGTERM)
        try:
            return self.app.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def screenshot(self, label):
        """The whole output as Weston composed it, kept in the screenshot folder; returns its path."""
        self.shot_count += 1
        path = os.path.join(self.shots_dir, f"{self.prefix}-{self.shot_count:02d}-{label}.png")
        # The screenshooter writes a file named after the time into its working folder.
        folder = tempfile.mkdtemp(dir=self.tmp)
        result = subprocess.run(["weston-screenshooter"], env=self.environment(), cwd=folder,
                                capture_output=True, text=True, timeout=60)
        written = glob.glob(os.path.join(folder, "*.png"))
        check(result.returncode == 0 and len(written) == 1,
              f"weston-screenshooter failed ({result.returncode}, wrote {written}): {result.stderr.strip()}")
        shutil.move(written[0], path)
        shutil.rmtree(folder, ignore_errors=True)
        return path


def main(test, description, session_type=Session):
    """Runs test(session) with the usual command line; exits 0, 1, or SKIP."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--program", required=True)
    parser.add_argument("--shots", required=True, help="folder for the screenshots")
    parser.add_argument("--prefix", required=True, help="prefix of this test's screenshot files")
    parser.add_argument("--scale", help="QT_SCALE_FACTOR for the program, as on a high-density screen")
    args = parser.parse_args()

    missing = [tool for tool in session_type.TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"SKIP: missing tools: {', '.join(missing)} (packages {session_type.PACKAGES})")
        return SKIP
    if not os.access(args.program, os.X_OK):
        print(f"FAIL: program {args.program} not found or not executable")
        return 1

    # A timeout's SIGTERM still cleans up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    session = session_type(os.path.abspath(args.program), os.path.abspath(args.shots), args.prefix, args.scale)
    try:
        with session:
            test(session)
    except Skipped as reason:
        print(f"SKIP: {reason}", flush=True)
        return SKIP
    except CheckFailed as failure:
        print(f"FAIL: {failure}", flush=True)
        output = session.program_output()
        if output.strip():
            print("--- program output ---\n" + output)
        print(f"screenshots: {session.shots_dir}/{args.prefix}-*.png")
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    print(f"PASS ({session.shot_count} screenshots in {session.shots_dir}/{args.prefix}-*.png)")
    return 0


def run(test, description, session_type=Session):
    sys.exit(main(test, description, session_type))
