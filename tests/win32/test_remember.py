#!/usr/bin/env python3
"""记住标题和背景 of the Windows program under Wine, across starts in the test prefix, whose
%APPDATA% is C:\\users\\USER\\AppData\\Roaming (here a folder of the prefix the test reads and
writes directly):
  - off, as designed: a new length, always on top, a title and a picture leave no
    %APPDATA%\\Tikora behind;
  - on (Ctrl+M): the title, the picture's path, the length and always on top are saved at
    once and as they change, and come back at the next start; off again deletes the file and
    its folder, and the next start is as designed;
  - a damaged file, one of a newer version and one with values out of range: one Chinese
    message naming the file, the design's values for what cannot be used, remembering on, the
    file left byte for byte until a setting changes;
  - a remembered picture that is gone: the built-in picture and a message naming the file,
    the path kept; one that is there shows;
  - saving that fails: a message while the count goes on; turning remembering on when it
    cannot save leaves it off.
"""

import glob
import os
import shutil

from menu_support import checked, ctrl, ours, read_menu, topmost, wait_box, wait_topmost
from test_main_window import BACKGROUND_POINT, choose_in_file_dialog, write_bmp
from wine_support import (IDOK, MAIN_CAPTION, SETTINGS_CAPTION, Session, check, main, ok,
                          wait_until, windows_path)

TITLE = "第二场 秒杀"
SECOND_TITLE = "今晚 8 点 开抢"
RED = (200, 30, 40)
DAMAGED = b"[Tikora]\r\nversion=1\r\ntitle=\"no closing quote\r\nlength=5\r\n"
NEWER = "[Tikora]\nversion=2\ntitle=来自新版本\nlength=5\n"
OUT_OF_RANGE = "[Tikora]\nversion=1\ntitle=范围之外\nlength=150\ntopmost=true\n"


def read_ini(path):
    """The [Tikora] values as the program writes them: words and numbers bare, other values
    quoted with backslash escapes."""
    values = {}
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if "=" not in line or line.startswith("["):
                continue
            key, value = line.split("=", 1)
            if value.startswith('"'):
                value = value[1:-1].replace('\\"', '"').replace("\\\\", "\\")
            values[key] = value
    return values


class Run:
    """One start of the program."""

    def __init__(self, s, label, messages=0):
        self.s = s
        self.app = s.start([s.program], label)
        self.hwnd = s.find_window(MAIN_CAPTION, f"main window ({label})", timeout=120, process=self.app)
        # By place, whatever they read: the title line above the minutes, seconds and hundredths.
        # The screen readers' live region over the figures reads nothing until it has said something.
        labels = sorted((c.rect[1], c.rect[0], c.hwnd) for c in s.children(self.hwnd)
                        if c.cls.lower() == "static" and c.text)
        self.title, self.fen, self.miao = (label[2] for label in labels[:3])
        self.start = next(c.hwnd for c in s.children(self.hwnd) if c.cls.lower() == "button" and c.text == "开始")

    def checked(self):
        return checked(ours(read_menu(self.s, self.hwnd, "system")))

    def pixel(self):
        client = self.s.window(self.hwnd).client
        x, y = int(BACKGROUND_POINT[0] * client[0]), int(BACKGROUND_POINT[1] * client[1])
        return tuple(int(v) for v in self.s.probe.ask("inspect", self.hwnd, "print", x, y)[0].split())

    def wait_title(self, text):
        self.s.wait_text(self.title, lambda t: t == text, "the title line")

    def set_title(self, text):
        self.s.probe.ask("click", self.s.child_by_text(self.hwnd, "自定义设置", "button").hwnd)
        dialog = self.s.find_window(SETTINGS_CAPTION, "settings dialog")
        edit = next(c for c in self.s.children(dialog) if c.cls.lower() == "edit")
        self.s.probe.ask("settext", edit.hwnd, text)
        self.s.probe.ask("click", self.s.child_by_text(dialog, "确 定", "button").hwnd)
        self.s.wait_gone(dialog, "settings dialog after OK")
        self.wait_title(text)

    def choose_picture(self, path):
        self.s.probe.ask("click", self.s.child_by_text(self.hwnd, "自定义设置", "button").hwnd)
        dialog = self.s.find_window(SETTINGS_CAPTION, "settings dialog")
        choose_in_file_dialog(self.s, dialog, path)
        self.s.probe.ask("close", dialog)
        self.s.wait_gone(dialog, "settings dialog after its close box")

    def message(self, what):
        """The one message at start: its text, once dismissed."""
        box = wait_box(self.s, what)
        self.s.probe.ask("click", box.button(IDOK).hwnd)
        self.s.wait_gone(box.hwnd, f"{what}: the message")
        return box.text

    def close(self):
        self.s.probe.ask("close", self.hwnd)
        check(wait_until(lambda: self.app.poll() is not None, 60), "the program did not end when its window closed")


def roaming(s):
    found = [p for p in glob.glob(s.prefix.drive_c("users", "*", "AppData", "Roaming"))
             if os.path.basename(os.path.dirname(os.path.dirname(p))) != "Public"]
    check(len(found) == 1, f"expected one user's AppData\\Roaming in the prefix, found {found}")
    return found[0]


def body(options):
    with Session(options, "remember") as s:
        folder = os.path.join(roaming(s), "Tikora")
        ini = os.path.join(folder, "tikora.ini")
        # As the program names it: on drive C: of the prefix.
        where = "C:\\" + os.path.relpath(ini, s.prefix.drive_c()).replace("/", "\\")
        picture = s.prefix.drive_c("tikora-remembered.bmp")
        write_bmp(picture, 64, 48, RED)

        def clean():
            if os.path.isdir(folder) and not os.path.islink(folder):
                shutil.rmtree(folder)
            elif os.path.lexists(folder):
                os.remove(folder)
        clean()
        try:
            steps(s, folder, ini, where, picture)
        finally:
            # The prefix is shared: the next test starts with nothing remembered.
            clean()
            os.remove(picture)


def steps(s, folder, ini, where, picture):
    # Off: nothing is written, whatever changes.
    run = Run(s, "first start")
    ctrl(s, run.hwnd, "3")
    ctrl(s, run.hwnd, "T")
    wait_topmost(s, run.hwnd, True, "Ctrl+T")
    run.set_title(TITLE)
    run.choose_picture(picture)
    check(not os.path.lexists(folder), f"with remembering off the program made {folder}")
    check(run.checked() == sorted(["5 分钟", "窗口置顶"]), f"checked: {run.checked()}")
    ok("remembering off: a length, always on top, a title and a picture leave no %APPDATA%\\Tikora")

    # On: saved at once, and as things change.
    ctrl(s, run.hwnd, "M")
    check(wait_until(lambda: os.path.isfile(ini), 15), f"turning remembering on did not write {ini}")
    expected = {"version": "1", "title": TITLE, "picture": windows_path(picture), "length": "5", "topmost": "true"}
    check(read_ini(ini) == expected, f"the file holds {read_ini(ini)}, expected {expected}")
    check("记住标题和背景" in run.checked(), "记住标题和背景 is not checked once on")
    run.set_title(SECOND_TITLE)
    expected["title"] = SECOND_TITLE
    check(wait_until(lambda: read_ini(ini) == expected, 15), f"after a new title the file holds {read_ini(ini)}")
    check(sorted(os.listdir(folder)) == ["tikora.ini"], f"the folder holds {os.listdir(folder)}")
    ok(f"Ctrl+M: {where} holds {read_ini(ini)}, a new title saved at once")
    run.close()

    # The next start: all of it back, nothing told.
    run = Run(s, "second start")
    run.wait_title(SECOND_TITLE)
    s.wait_text(run.fen, lambda t: t == "5:", "the minutes figure")
    check(topmost(s, run.hwnd), "the window is not above others at the second start")
    check(run.checked() == sorted(["5 分钟", "窗口置顶", "记住标题和背景"]), f"checked: {run.checked()}")
    check(run.pixel() == RED, f"the background reads {run.pixel()}, not the remembered picture's {RED}")
    check(not [w for w in s.top_windows() if w[1] == "#32770"], "a message came at a good start")
    s.screenshot("restored")
    ok(f"second start: title {SECOND_TITLE!r}, the picture, 5:, above others; checked: {run.checked()}")

    # Off again: the file and its folder go.
    ctrl(s, run.hwnd, "M")
    check(wait_until(lambda: not os.path.lexists(folder), 15), f"{folder} is still there after turning remembering off")
    check("记住标题和背景" not in run.checked(), "记住标题和背景 is still checked")
    run.close()
    run = Run(s, "third start")
    run.wait_title("倒计时标题")
    s.wait_text(run.fen, lambda t: t == "10:", "the minutes figure")
    check(not topmost(s, run.hwnd), "the window is above others at the third start")
    check(run.checked() == ["10 分钟"], f"checked: {run.checked()}")
    check(not os.path.lexists(folder), f"the third start made {folder}")
    run.close()
    ok("off again: the file and its folder are gone, and the next start is as designed")

    unusable(s, folder, ini, where)
    pictures(s, folder, ini, where)
    failures(s, folder, ini, where)


def unusable(s, folder, ini, where):
    for name, content, told, title, length in (
            ("damaged", DAMAGED, "已损坏", "倒计时标题", "10:"),
            ("newer", NEWER.encode(), "较新版本", "倒计时标题", "10:"),
            ("out of range", OUT_OF_RANGE.encode(), "倒计时时长的值无法使用", "范围之外", "10:")):
        os.makedirs(folder, exist_ok=True)
        with open(ini, "wb") as f:
            f.write(content)
        run = Run(s, f"start with a {name} file")
        text = run.message(f"{name} file")
        check(told in text and where in text, f"{name}: the message reads {text!r}")
        run.wait_title(title)
        s.wait_text(run.fen, lambda t: t == length, f"{name}: the minutes figure")
        check("记住标题和背景" in run.checked(), f"{name}: remembering is not on")
        check(not [w for w in s.top_windows() if w[1] == "#32770"], f"{name}: told twice")
        run.close()
        with open(ini, "rb") as f:
            check(f.read() == content, f"{name}: the file was changed without a change by the user")
        ok(f"{name} file: told once ({text[:30]!r}...), the design's values where needed, the file as it was")

    # A change by the user writes a good file over it.
    with open(ini, "wb") as f:
        f.write(DAMAGED)
    run = Run(s, "damaged file, then a change")
    run.message("damaged file, again")
    ctrl(s, run.hwnd, "6")
    check(wait_until(lambda: read_ini(ini).get("length") == "20", 15), f"after Ctrl+6 the file holds {read_ini(ini)}")
    check(read_ini(ini) == {"version": "1", "length": "20", "topmost": "false"}, f"the file holds {read_ini(ini)}")
    run.close()
    ok("a damaged file is replaced by a good one at the first change the user makes")


def pictures(s, folder, ini, where):
    gone = "C:\\没有这个文件夹\\背景.jpg"
    with open(ini, "w", encoding="utf-8") as f:
        f.write(f"[Tikora]\nversion=1\ntitle=有图\npicture={gone}\n")
    fresh = Run(s, "remembered picture gone")
    text = fresh.message("remembered picture gone")
    check(gone in text and "内置的背景图片" in text, f"the message reads {text!r}")
    fresh.wait_title("有图")
    background = fresh.pixel()
    check(background != (255, 255, 255), "the background is empty rather than the built-in picture")
    fresh.close()
    check(read_ini(ini).get("picture") == gone, f"the remembered path became {read_ini(ini).get('picture')!r}")
    ok(f"a remembered picture that is gone: the built-in picture ({background}), a message naming {gone}, "
       "the path kept")


def failures(s, folder, ini, where):
    # Saving fails while remembering is on: a file stands where the folder was.
    with open(ini, "w", encoding="utf-8") as f:
        f.write("[Tikora]\nversion=1\nlength=10\n")
    run = Run(s, "saving fails")
    s.probe.ask("click", run.start)
    s.wait_text(run.fen, lambda t: t == "9:", "the count under way")
    shutil.rmtree(folder)
    with open(folder, "w") as f:
        f.write("in the way")
    ctrl(s, run.hwnd, "T")
    wait_topmost(s, run.hwnd, True, "Ctrl+T with saving failing")
    box = wait_box(s, "saving fails")
    check("无法保存设置" in box.text and "倒计时不受影响" in box.text and where in box.text
          and "已有一个同名的文件" in box.text, f"the message reads {box.text!r}")
    s.screenshot("saving-fails")
    first = s.text(run.miao)
    check(wait_until(lambda: s.text(run.miao) != first, 10, interval=0.05), "the count stopped with the message open")
    s.probe.ask("click", box.button(IDOK).hwnd)
    s.wait_gone(box.hwnd, "the message")
    ok(f"saving fails: told ({box.text[:20]!r}...), always on top applied, the count goes on")

    # Turning remembering off deletes nothing there is; turning it on cannot save: it stays off.
    ctrl(s, run.hwnd, "M")
    check(wait_until(lambda: "记住标题和背景" not in run.checked(), 15), "remembering did not go off")
    ctrl(s, run.hwnd, "M")
    box = wait_box(s, "turning remembering on fails")
    check("没有打开" in box.text and "已有一个同名的文件" in box.text, f"the message reads {box.text!r}")
    s.screenshot("cannot-turn-on")
    s.probe.ask("click", box.button(IDOK).hwnd)
    s.wait_gone(box.hwnd, "the message")
    check("记住标题和背景" not in run.checked(), "remembering is on although nothing could be saved")
    run.close()
    os.remove(folder)
    ok("turning remembering on when it cannot save: told, and it stays off")


if __name__ == "__main__":
    main(body)
