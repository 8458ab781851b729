#!/usr/bin/env python3
"""The Windows program on a Windows set to 200 % (192 dpi), under Wine.

A copy of the test prefix whose LogPixels is 192, as Windows' display setting writes it: its
large system files are hard links to the test prefix's, the rest (registry, user folders) are
copies. On a 2560 x 1600 screen the program opens at its design size in inches, twice the
pixels of 96 dpi: the client area, every control in proportion, the fonts, the button pictures
(32 px), in the main window and in the settings dialog.
"""

from test_main_window import MainWindow
from test_scaling import check_scale, design_client, points_to_pixels
from wine_support import MAIN_CAPTION, SETTINGS_CAPTION, Prefix, Session, check, main, ok

DPI = 192
SCREEN = (2560, 1600)


def prefix_at(options, dpi):
    """A copy of the test prefix at another dpi, made afresh."""
    shared = Prefix(options.work)
    check(shared.exists(), f"no Wine prefix in {shared.work}: the test win32.prefix makes it")
    copy = shared.copy(f"{dpi}dpi")
    copy.reg_add(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", str(dpi))
    copy.wineserver("-w", timeout=300)
    return copy


def body(options):
    prefix = prefix_at(options, DPI)
    ok(f"a copy of the test prefix at {DPI} dpi")
    with Session(options, "high_dpi", screen=SCREEN, prefix=prefix) as s:
        app = s.start([s.program], "program")
        hwnd = s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app)
        state = s.wait_window_state(hwnd, lambda w: w.visible, "main window shown")
        check(state.client == design_client(DPI), f"client area {state.client}, expected {design_client(DPI)}")
        window = MainWindow(s, hwnd)
        window.find_controls()
        window.wait_in_proportion(state.client, f"at {DPI} dpi")
        check_scale(s, window, DPI)
        s.screenshot("main-window")
        ok(f"main window at {DPI} dpi: client {state.client[0]} x {state.client[1]}, controls in proportion")

        s.probe.ask("click", window.controls["自定义设置"])
        dialog = s.find_window(SETTINGS_CAPTION, "settings dialog")
        size = s.window(dialog).client
        expected = tuple(int(twips * DPI / 1440 + 0.5) for twips in (11010, 7245))
        check(size == expected, f"settings dialog client {size}, expected {expected}")
        button = s.child_by_text(dialog, "确 定", "button")
        check(button.rect[2:] == (178, 82), f"the OK button is {button.rect[2:]}, expected 178 x 82")
        picture = tuple(int(v) for v in s.probe.ask("inspect", button.hwnd, "image")[0].split())
        check(picture == (32, 32), f"the OK button's picture is {picture}, expected 32 x 32")
        face, height, _ = s.probe.ask("inspect", button.hwnd, "font")[0].split("\t")
        check(-int(height) == points_to_pixels(14.25, DPI), f"the OK button's font is {-int(height)} px ({face})")
        s.screenshot("settings")
        ok(f"settings dialog at {DPI} dpi: client {size[0]} x {size[1]}, OK {button.rect[2]} x {button.rect[3]} "
           f"with a 32 px picture and a {-int(height)} px font")
        s.probe.ask("close", dialog)
        s.wait_gone(dialog, "settings dialog")
        s.probe.ask("close", hwnd)


if __name__ == "__main__":
    main(body)
