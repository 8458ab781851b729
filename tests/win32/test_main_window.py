#!/usr/bin/env python3
"""The Windows program under Wine, end to end: the main window and the settings dialog.

One run of build-windows/Tikora软件.exe, read and driven by the probe from inside the prefix:
  - the caption and the client size at design size (11475 x 7650 twips = 765 x 510 pixels);
  - the labels and buttons, read from outside with WM_GETTEXT, at their design rectangles;
  - Space, with Start focused as the window opens, starts the count: the figures change;
  - resizing, minimising, restoring and maximising keep every control in proportion;
  - F11 fills the screen and Esc goes back to the window as it was, normal or maximised;
  - the settings dialog: modal, its controls, Enter and Esc do nothing, OK sets the title; a
    picture chosen through the real file dialog replaces the background; a file that is no
    picture gives a Chinese message and keeps the picture; the text box is empty at every
    showing; cancelling the file dialog clears the background;
  - closing the main window ends the program.
"""

import os
import struct

from wine_support import (DESIGN_CLIENT, IDOK, MAIN_CAPTION, SCREEN_HEIGHT, SCREEN_WIDTH,
                          SETTINGS_CAPTION, SS_ICON, SS_TYPEMASK, SW_MAXIMIZE, SW_MINIMIZE,
                          SW_RESTORE, VK_A, VK_ESCAPE, VK_F11, VK_RETURN, VK_SPACE, Session,
                          check, main, ok, wait_until, windows_path)

# Design rectangles in pixels (twips / 15), by the control's text at start-up.
DESIGN = {
    "倒计时标题": ("static", (0, 56, 617, 97)),
    "10:": ("static", (140, 160, 165, 108)),
    "00:": ("static", (320, 160, 161, 108)),
    "00": ("static", (504, 160, 149, 108)),
    "开始": ("button", (648, 440, 121, 33)),
    "自定义设置": ("button", (648, 472, 121, 41)),
}
# A point of the client area, as fractions, that neither a control nor a figure covers.
BACKGROUND_POINT = (0.30, 0.85)
IDCANCEL = 2


def write_bmp(path, width, height, rgb):
    """A 24-bit BMP of one colour."""
    row = bytes((rgb[2], rgb[1], rgb[0])) * width
    row += b"\0" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def proportional(design, client):
    """The design rectangle scaled to a client size."""
    sx, sy = client[0] / DESIGN_CLIENT[0], client[1] / DESIGN_CLIENT[1]
    x, y, w, h = design
    return (round(x * sx), round(y * sy), round(w * sx), round(h * sy))


def close_enough(rect, expected, tolerance=2):
    return all(abs(a - b) <= tolerance for a, b in zip(rect, expected))


class MainWindow:
    def __init__(self, session, hwnd):
        self.s = session
        self.hwnd = hwnd
        self.controls = {}

    def find_controls(self):
        children = self.s.children(self.hwnd)
        for text, (cls, _) in DESIGN.items():
            found = [c for c in children if c.text == text and c.cls.lower() == cls]
            check(len(found) == 1, f"expected one {cls} reading '{text}' in the main window, "
                                   f"found {found}; children: {children}")
            check(found[0].visible, f"the {cls} '{text}' is not a visible window")
            self.controls[text] = found[0].hwnd

    def rects(self):
        by_hwnd = {c.hwnd: c for c in self.s.children(self.hwnd)}
        return {text: by_hwnd[h].rect for text, h in self.controls.items()}

    def wait_in_proportion(self, client, what):
        last = {}

        def look():
            last.clear()
            last.update(self.rects())
            return all(close_enough(last[t], proportional(DESIGN[t][1], client)) for t in DESIGN)
        if not wait_until(look, 30, interval=0.2):
            wrong = {t: (last[t], proportional(DESIGN[t][1], client)) for t in DESIGN
                     if not close_enough(last[t], proportional(DESIGN[t][1], client))}
            check(False, f"{what}: controls out of proportion at client {client} "
                         f"(seen, expected): {wrong}")

    def background(self, shot):
        window = self.s.window(self.hwnd)
        x = window.origin[0] + int(BACKGROUND_POINT[0] * window.client[0])
        y = window.origin[1] + int(BACKGROUND_POINT[1] * window.client[1])
        return self.s.pixel(shot, x, y)

    def wait_background(self, predicate, what, name):
        seen = [None]

        def look():
            seen[0] = self.background(self.s.screenshot(name))
            return predicate(seen[0])
        check(wait_until(look, 60, interval=0.5), f"{what}: the background reads {seen[0]}")


def is_green(rgb):
    r, g, b = rgb
    return g >= 150 and r <= 90 and b <= 90


def is_white(rgb):
    return min(rgb) >= 240


def open_settings(s, window):
    known = {w[0] for w in s.top_windows()}
    s.probe.ask("click", window.controls["自定义设置"])
    dialog = s.find_window(SETTINGS_CAPTION, "settings dialog")
    check(dialog not in known, "the settings dialog was open before the button was pressed")
    state = s.wait_window_state(window.hwnd, lambda w: not w.enabled, "main window disabled under the dialog")
    check(state.visible, "the main window went away under the dialog")
    return dialog


def choose_in_file_dialog(s, dialog, path):
    """Presses 自定义图片 and types path into the real file dialog; None cancels it."""
    known = {w[0] for w in s.top_windows()}
    s.probe.ask("click", s.child_by_text(dialog, "自定义图片", "button").hwnd)
    chooser, cls, caption = s.wait_new_window(known, "file dialog")
    check(cls == "#32770", f"the file dialog is a '{cls}' window named '{caption}', not a common dialog")
    children = s.children(chooser)
    if path is None:
        cancel = [c for c in children if c.id == IDCANCEL and c.cls.lower() == "button"]
        check(cancel, f"no Cancel button in the file dialog: {children}")
        s.probe.ask("click", cancel[0].hwnd)
    else:
        edits = [c for c in children if c.cls.lower() == "edit" and c.visible]
        check(edits, f"no file name box in the file dialog: {children}")
        s.probe.ask("settext", edits[-1].hwnd, windows_path(path))
        buttons = [c for c in children if c.id == IDOK and c.cls.lower() == "button"]
        check(buttons, f"no OK button in the file dialog: {children}")
        s.probe.ask("click", buttons[0].hwnd)
    s.wait_gone(chooser, "file dialog")


def body(options):
    pictures = os.path.join(options.work, "pictures")
    os.makedirs(pictures, exist_ok=True)
    green = os.path.join(pictures, "绿色背景.bmp")
    write_bmp(green, 400, 300, (0, 200, 0))
    broken = os.path.join(pictures, "坏图片.jpg")
    with open(broken, "wb") as f:
        f.write("这不是图片".encode("utf-8") * 50)

    with Session(options, "main_window") as s:
        app = s.start([s.program], "program")
        hwnd = s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app)
        window = MainWindow(s, hwnd)
        state = s.wait_window_state(hwnd, lambda w: w.visible, "main window shown")
        check(state.client == DESIGN_CLIENT, f"client area {state.client}, expected {DESIGN_CLIENT}")
        ok(f"main window '{MAIN_CAPTION}' open, client {state.client[0]} x {state.client[1]}")

        window.find_controls()
        window.wait_in_proportion(DESIGN_CLIENT, "at design size")
        ok("labels and buttons read from outside, at their design places: " + ", ".join(DESIGN))
        s.screenshot("start")

        # Start has the focus as the window opens: Space presses it.
        s.probe.ask("type", hwnd, VK_SPACE)
        seconds = window.controls["00:"]
        minutes = window.controls["10:"]
        hundredths = window.controls["00"]
        s.wait_text(seconds, lambda t: t == "59:", "seconds after Space", timeout=30)
        s.wait_text(minutes, lambda t: t == "9:", "minutes after Space", timeout=30)
        s.wait_text(hundredths, lambda t: t != "00", "hundredths after Space", timeout=30)
        s.wait_text(seconds, lambda t: t not in ("00:", "59:"), "seconds a second later", timeout=30)
        ok("Space on Start: the figures count down")
        s.screenshot("counting")

        # Resizing keeps every control in proportion.
        s.probe.ask("clientsize", hwnd, 1020, 680)
        s.wait_window_state(hwnd, lambda w: w.client == (1020, 680), "client 1020 x 680")
        window.wait_in_proportion((1020, 680), "resized to 1020 x 680")
        s.probe.ask("show", hwnd, SW_MINIMIZE)
        s.wait_window_state(hwnd, lambda w: w.iconic, "minimised")
        s.probe.ask("show", hwnd, SW_RESTORE)
        s.wait_window_state(hwnd, lambda w: not w.iconic and w.client == (1020, 680), "restored")
        window.wait_in_proportion((1020, 680), "restored after minimising")
        s.probe.ask("show", hwnd, SW_MAXIMIZE)
        maximised = s.wait_window_state(hwnd, lambda w: w.zoomed and w.client[0] > 1020, "maximised")
        window.wait_in_proportion(maximised.client, "maximised")
        s.screenshot("maximised")
        s.probe.ask("show", hwnd, SW_RESTORE)
        s.wait_window_state(hwnd, lambda w: not w.zoomed and w.client == (1020, 680), "restored from maximised")
        s.probe.ask("clientsize", hwnd, *DESIGN_CLIENT)
        s.wait_window_state(hwnd, lambda w: w.client == DESIGN_CLIENT, "back at design size")
        window.wait_in_proportion(DESIGN_CLIENT, "back at design size")
        ok(f"controls in proportion at 1020 x 680, after minimise and restore, maximised "
           f"({maximised.client[0]} x {maximised.client[1]}) and back")

        # F11 fills the screen; Esc goes back to exactly the window before, maximised or not.
        before = s.window(hwnd)
        s.probe.ask("type", hwnd, VK_F11)
        full = s.wait_window_state(hwnd, lambda w: w.client == (SCREEN_WIDTH, SCREEN_HEIGHT), "full screen")
        window.wait_in_proportion(full.client, "full screen")
        s.screenshot("full-screen")
        s.probe.ask("type", hwnd, VK_ESCAPE)
        s.wait_window_state(hwnd, lambda w: w.rect == before.rect and w.client == before.client,
                            "back from full screen")
        s.probe.ask("show", hwnd, SW_MAXIMIZE)
        # The zoomed flag comes before the new size: wait for both, as the first time.
        maximised = s.wait_window_state(hwnd, lambda w: w.zoomed and w.client == maximised.client, "maximised")
        s.probe.ask("type", hwnd, VK_F11)
        s.wait_window_state(hwnd, lambda w: w.client == (SCREEN_WIDTH, SCREEN_HEIGHT), "full screen from maximised")
        s.probe.ask("type", hwnd, VK_ESCAPE)
        s.wait_window_state(hwnd, lambda w: w.zoomed and w.client == maximised.client, "maximised again after Esc")
        s.probe.ask("show", hwnd, SW_RESTORE)
        s.wait_window_state(hwnd, lambda w: w.rect == before.rect and not w.zoomed, "restored")
        window.wait_in_proportion(DESIGN_CLIENT, "back at design size")
        ok("F11 fills the screen and Esc goes back to the window as it was, normal or maximised")

        # The dialog sets the title; the count goes on behind it.
        dialog = open_settings(s, window)
        children = s.children(dialog)
        edits = [c for c in children if c.cls.lower() == "edit"]
        check(len(edits) == 1 and edits[0].text == "", f"expected one empty text box, found {edits}")
        for text in ("确 定", "自定义图片"):
            s.child_by_text(dialog, text, "button")
        s.child_by_text(dialog, "输入软件上方标题—>", "static")
        before = s.text(seconds)
        s.wait_text(seconds, lambda t: t != before, "seconds while the dialog is open", timeout=30)
        s.screenshot("settings")
        # Enter and Esc do nothing: keys arrive in order, so once a letter typed after them shows
        # in the text box, both have been handled.
        for key in (VK_RETURN, VK_ESCAPE, VK_A):
            s.probe.ask("type", dialog, key)
        s.wait_text(edits[0].hwnd, lambda t: t.lower() == "a", "the letter typed after Enter and Esc")
        check(dialog in {w[0] for w in s.top_windows()}, "Enter or Esc closed the settings dialog")
        check(s.text(window.controls["倒计时标题"]) == "倒计时标题", "Enter or Esc changed the title")
        ok("Enter and Esc in the text box leave the dialog open and the title as it was")
        title = "开业大促  今晚八点"
        s.probe.ask("settext", edits[0].hwnd, title)
        s.probe.ask("click", s.child_by_text(dialog, "确 定", "button").hwnd)
        s.wait_gone(dialog, "settings dialog after OK")
        s.wait_text(window.controls["倒计时标题"], lambda t: t == title, "title after OK")
        s.wait_window_state(hwnd, lambda w: w.enabled, "main window enabled again")
        ok(f"the dialog's OK sets the title to '{title}'; the figures kept counting meanwhile")

        # A picture through the real file dialog, then a file that is no picture.
        dialog = open_settings(s, window)
        edits = [c for c in s.children(dialog) if c.cls.lower() == "edit"]
        check(edits and edits[0].text == "", f"the text box is not empty at the second showing: {edits}")
        # Out of the way, so that the screenshots show the main window's background.
        s.probe.ask("move", dialog, SCREEN_WIDTH - 120, SCREEN_HEIGHT - 80)
        s.wait_window_state(dialog, lambda w: w.rect[0] == SCREEN_WIDTH - 120, "dialog moved aside")
        choose_in_file_dialog(s, dialog, green)
        window.wait_background(is_green, "after choosing a green picture", "picture")
        ok("a picture chosen in the file dialog replaces the background at once")

        known = {w[0] for w in s.top_windows()}
        choose_in_file_dialog(s, dialog, broken)
        box, cls, caption = s.wait_new_window(known, "message about the bad picture")
        box_children = s.children(box)
        texts = [c.text for c in box_children if c.cls.lower() == "static" and c.text]
        check(any(t.startswith("无法载入图片") and "坏图片.jpg" in t for t in texts),
              f"the message box '{caption}' says {texts}, expected 无法载入图片 and the file name")
        check(any((c.style & SS_TYPEMASK) == SS_ICON for c in box_children if c.cls.lower() == "static"),
              "the message box shows no icon")
        s.screenshot("bad-picture")
        ok_button = [c for c in box_children if c.cls.lower() == "button" and c.id == IDOK]
        check(ok_button, f"no OK button in the message box: {box_children}")
        s.probe.ask("click", ok_button[0].hwnd)
        s.wait_gone(box, "message box")
        window.wait_background(is_green, "after the bad picture", "picture-kept")
        ok(f"a file that is no picture: '{texts[0]}', and the picture is kept")

        # The close box leaves the title as it was.
        s.probe.ask("close", dialog)
        s.wait_gone(dialog, "settings dialog after its close box")
        check(s.text(window.controls["倒计时标题"]) == title, "closing the dialog changed the title")

        # Cancelling the file dialog clears the background, as the original does.
        dialog = open_settings(s, window)
        s.probe.ask("move", dialog, SCREEN_WIDTH - 120, SCREEN_HEIGHT - 80)
        s.wait_window_state(dialog, lambda w: w.rect[0] == SCREEN_WIDTH - 120, "dialog moved aside")
        choose_in_file_dialog(s, dialog, None)
        window.wait_background(is_white, "after cancelling the file dialog", "cancelled")
        s.probe.ask("close", dialog)
        s.wait_gone(dialog, "settings dialog")
        ok("cancelling the file dialog clears the background; the close box keeps the title")

        s.probe.ask("close", hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the program did not end when its window closed")
        ok("closing the main window ends the program")


if __name__ == "__main__":
    main(body)
