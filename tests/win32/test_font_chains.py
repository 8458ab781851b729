#!/usr/bin/env python3
"""The font fall-back chains of the Windows program under Wine.

The test prefix has the Chinese faces of a Chinese Windows 10 PC without Office: 宋体 and 楷体,
but not 隶书, its look-alike 华文隶书 or the old name 楷体_GB2312; Microsoft Sans Serif, Arial
and Tahoma are missing too, and Wine sees the Linux fonts. Each control's font is read back from
inside the program (GetTextFaceW through the probe's hook): every face is the first installed
one of its chain, not whatever GDI would have put in the place of a missing face, and its size is
the designed one at 96 dpi.
"""

from wine_support import MAIN_CAPTION, SETTINGS_CAPTION, Session, check, main, ok

# Control text -> (face the windows name, face its chain picks here, lfHeight at 96 dpi).
MAIN_WINDOW = {
    "倒计时标题": ("隶书", "楷体", -32),
    "开始": ("楷体_GB2312", "楷体", -20),
    "自定义设置": ("楷体_GB2312", "楷体", -20),
    "10:": ("Microsoft Sans Serif", "Liberation Sans", -133),
    "00:": ("Microsoft Sans Serif", "Liberation Sans", -133),
    "00": ("Microsoft Sans Serif", "Liberation Sans", -133),
}
SETTINGS = {
    "确 定": ("宋体", "宋体", -19),
    "自定义图片": ("宋体", "宋体", -16),
    "输入软件上方标题—>": ("宋体", "宋体", -16),
    "": ("宋体", "宋体", -19),  # the title box
}
FW_BOLD = 700


def font_of(s, hwnd):
    face, height, weight = s.probe.ask("inspect", hwnd, "font")[0].split("\t")
    return face, int(height), int(weight)


def check_fonts(s, window, expected, where):
    children = s.children(window)
    for text, (named, picked, height) in expected.items():
        found = [c for c in children if c.text == text and c.cls.lower() in ("static", "button", "edit")]
        check(found, f"no control '{text}' in the {where}: {children}")
        seen = font_of(s, found[0].hwnd)
        check(seen == (picked, height, FW_BOLD),
              f"'{text}' in the {where} (designed in {named}) has the font {seen}, "
              f"expected {(picked, height, FW_BOLD)}")
        ok(f"{where}: '{text}' designed in {named}, drawn in {picked} ({-height} px, bold)")


def body(options):
    with Session(options, "font_chains") as s:
        app = s.start([s.program], "program")
        hwnd = s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app)
        s.wait_window_state(hwnd, lambda w: w.visible, "main window shown")
        check_fonts(s, hwnd, MAIN_WINDOW, "main window")

        s.probe.ask("click", s.child_by_text(hwnd, "自定义设置", "button").hwnd)
        dialog = s.find_window(SETTINGS_CAPTION, "settings dialog")
        check_fonts(s, dialog, SETTINGS, "settings dialog")
        s.screenshot("settings")
        frame = [c for c in s.children(dialog) if c.cls.lower() == "button" and c.text == SETTINGS_CAPTION]
        check(frame and font_of(s, frame[0].hwnd)[0] == "宋体", "the group box is not drawn in 宋体")

        # OK sets the title at 50 points in the face chosen for it.
        edit = [c for c in s.children(dialog) if c.cls.lower() == "edit"][0]
        s.probe.ask("settext", edit.hwnd, "大促")
        s.probe.ask("click", s.child_by_text(dialog, "确 定", "button").hwnd)
        s.wait_gone(dialog, "settings dialog")
        title = s.child_by_text(hwnd, "大促", "static")
        check(font_of(s, title.hwnd) == ("楷体", -67, FW_BOLD),
              f"the title after OK has the font {font_of(s, title.hwnd)}, expected 楷体 at 67 px")
        ok("the title set by OK keeps the face chosen for 隶书, at 50 points (67 px)")
        s.screenshot("main-window")

        s.probe.ask("close", hwnd)


if __name__ == "__main__":
    main(body)
