"""The main window's menu of the Windows program as the Wine tests read and drive it.

The menus are read from inside the program by the probe's hook (request "menu system" or
"menu popup"): Wine keeps a menu in the process that made it, so no other process can read it.
Keys and clicks are real input (SendInput), as the user gives them.
"""

import time

from wine_support import MESSAGE_BOX_CAPTION, CheckFailed, check, wait_until

# Beside wine_support's keys (Return, Esc, Space, F11), the menu's.
VK_SHIFT, VK_CONTROL, VK_MENU = 0x10, 0x11, 0x12
VK_F1, VK_F10, VK_APPS = 0x70, 0x79, 0x5D
WM_COMMAND = 0x0111
WS_EX_TOPMOST = 0x8
BS_DEFPUSHBUTTON, BS_TYPEMASK = 0x1, 0xF
IDYES, IDNO = 6, 7

PAUSED_CAPTION = "Tikora软件1.0版（已暂停）"

# The menu as its description has it: (level, text, shortcut); None for a separator.
ITEMS = [
    (0, "暂停", "Ctrl+P"), (0, "重新开始", "Ctrl+R"), (0, "倒计时时长", ""),
    (1, "1 分钟", "Ctrl+1"), (1, "3 分钟", "Ctrl+2"), (1, "5 分钟", "Ctrl+3"), (1, "10 分钟", "Ctrl+4"),
    (1, "15 分钟", "Ctrl+5"), (1, "20 分钟", "Ctrl+6"), (1, "30 分钟", "Ctrl+7"), (1, "45 分钟", "Ctrl+8"),
    (1, "60 分钟", "Ctrl+9"), (1, None, ""), (1, "自定义…", "Ctrl+0"),
    (0, None, ""), (0, "窗口置顶", "Ctrl+T"), (0, "全屏", "F11"), (0, None, ""),
    (0, "记住标题和背景", "Ctrl+M"), (0, None, ""), (0, "关于", "F1"),
]
# Command ids, as WM_COMMAND and WM_SYSCOMMAND carry them.
IDS = {"暂停": 0x1000, "重新开始": 0x1010}


class MenuItem:
    def __init__(self, line):
        f = line.split("\t")
        self.level = int(f[0])
        self.id = int(f[1])
        self.flags = set(f[2].split(",")) - {""}
        self.text = f[3]
        self.shortcut = f[4]
        self.rect = tuple(int(v) for v in f[5].split(",")) if f[5] != "-" else None

    @property
    def separator(self):
        return "separator" in self.flags

    def shape(self):
        return (self.level, None if self.separator else self.text, self.shortcut)

    def __repr__(self):
        return f"{'  ' * self.level}{self.text or '----'} {self.shortcut} {sorted(self.flags)}"


def read_menu(s, hwnd, which):
    return [MenuItem(line) for line in s.probe.ask("inspect", hwnd, "menu", which)]


def ours(items):
    """The program's items: in the system menu they follow the system's own and a separator."""
    first = next((i for i, item in enumerate(items) if item.level == 0 and item.id == IDS["暂停"]), None)
    check(first is not None, f"the menu has no item 暂停: {items}")
    return items[first:]


def open_popup(s, hwnd, timeout=30):
    """The items of the pop-up menu the program has open, waited for."""
    found = [None]

    def look():
        try:
            found[0] = read_menu(s, hwnd, "popup")
        except CheckFailed:
            return False
        return bool(found[0])
    check(wait_until(look, timeout, interval=0.2), f"no menu opened within {timeout} s")
    return found[0]


def wait_popup_closed(s, hwnd, timeout=30):
    def closed():
        try:
            read_menu(s, hwnd, "popup")
        except CheckFailed:
            return True
        return False
    check(wait_until(closed, timeout, interval=0.2), f"the menu was still open after {timeout} s")


def popup_window(s):
    """The rectangle on the screen of the one pop-up menu open."""
    found = [w[0] for w in s.top_windows() if w[1] == "#32768"]
    check(len(found) == 1, f"expected one open menu window, found {found}")
    return s.window(found[0]).rect


def item(items, text):
    found = [i for i in items if i.text == text]
    check(len(found) == 1, f"expected one item {text!r}, found {found}")
    return found[0]


def checked(items):
    return sorted(i.text for i in items if "checked" in i.flags)


def click_item(s, items, text):
    """A click on an item of an open menu, as real mouse input."""
    target = item(items, text)
    check(target.rect is not None, f"the item {text!r} is not shown: {items}")
    x, y, w, h = target.rect
    s.probe.ask("mouse", x + w // 2, y + h // 2)


def keys(s, hwnd, *vks):
    """A chord (Ctrl+P: VK_CONTROL, ord('P')) pressed with HWND's window in front."""
    s.probe.ask("keys", hwnd, *vks)


def ctrl(s, hwnd, key):
    keys(s, hwnd, VK_CONTROL, ord(key))


def topmost(s, hwnd):
    return bool(int(s.probe.ask("exstyle", hwnd)[0], 16) & WS_EX_TOPMOST)


def wait_topmost(s, hwnd, on, what, timeout=30):
    check(wait_until(lambda: topmost(s, hwnd) == on, timeout, interval=0.1),
          f"{what}: WS_EX_TOPMOST is {'off' if on else 'on'} after {timeout} s")


class Box:
    """A message box of the program: its window, texts and buttons."""

    def __init__(self, s, hwnd):
        self.hwnd = hwnd
        children = s.children(hwnd)
        self.text = " ".join(c.text for c in children if c.cls.lower() == "static" and c.text)
        self.buttons = [c for c in children if c.cls.lower() == "button"]

    def button(self, control_id):
        found = [b for b in self.buttons if b.id == control_id]
        check(found, f"the box has no button {control_id}: {self.buttons}")
        return found[0]

    def default(self):
        return [b for b in self.buttons if (b.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON]


def boxes(s, caption=MESSAGE_BOX_CAPTION):
    return [w[0] for w in s.top_windows() if w[2] == caption]


def wait_box(s, what, caption=MESSAGE_BOX_CAPTION, known=(), timeout=30):
    found = wait_until(lambda: [b for b in boxes(s, caption) if b not in known], timeout, interval=0.1)
    check(found, f"{what}: no box titled {caption!r} within {timeout} s")
    check(len(found) == 1, f"{what}: {len(found)} boxes open")
    return Box(s, found[0])


def no_box_for(s, seconds, what):
    """No message box of the program appears for `seconds` (polled)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        check(not boxes(s), f"{what}: a box appeared")
        time.sleep(0.1)


def still_for(s, hwnds, seconds, what):
    """The texts of `hwnds` do not change for `seconds` (polled); the texts."""
    first = [s.text(h) for h in hwnds]
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        now = [s.text(h) for h in hwnds]
        check(now == first, f"{what}: {first} changed to {now}")
        time.sleep(0.05)
    return first
