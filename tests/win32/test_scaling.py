#!/usr/bin/env python3
"""The Windows program when the scaling changes, under Wine.

Wine sends no WM_DPICHANGED of its own, so the probe sends it as Windows does when the user
changes the scaling or moves the window to a monitor of another scaling: with the new dpi and
a suggested window rectangle written into the program's memory. Checked, on a 1920 x 1200
screen:
  - at 96 dpi the button pictures are 16 px and the fonts at their design sizes; what the main
    window paints through WM_PRINTCLIENT (which a themed button asks for behind its rounded
    corners) is its picture, also inside a button's corner;
  - at 150 % the window takes the suggested size, the controls stay in proportion, the fonts
    and the pictures (24 px) grow with it;
  - full screen, a change to 200 % keeps the window covering exactly its monitor (the suggested
    rectangle is twice the monitor's size), with fonts and pictures (32 px) at 200 %; a move
    leaves it covering the monitor; Esc gives back a framed window of the size it had before
    full screen, in inches, about the same centre;
  - back at 100 % the window is at its design size again.
"""

from test_main_window import MainWindow, close_enough
from wine_support import DESIGN_CLIENT, MAIN_CAPTION, VK_ESCAPE, VK_F11, Session, check, main, ok

SCREEN = (1920, 1200)
WS_CAPTION = 0x00C00000


def points_to_pixels(points, dpi):
    return int(points * dpi / 72 + 0.5)


def design_client(dpi):
    return tuple(int(twips * dpi / 1440 + 0.5) for twips in (11475, 7650))


def check_scale(s, window, dpi):
    """Fonts and the button picture of the main window at dpi."""
    expected = {"开始": points_to_pixels(15, dpi), "10:": points_to_pixels(100, dpi)}
    for text, pixels in expected.items():
        face, height, _ = s.probe.ask("inspect", window.controls[text], "font")[0].split("\t")
        check(int(height) == -pixels, f"at {dpi} dpi '{text}' has a {-int(height)} px font ({face}), "
                                      f"expected {pixels} px")
    size = tuple(int(v) for v in s.probe.ask("inspect", window.controls["自定义设置"], "image")[0].split())
    side = 16 * dpi // 96
    check(size == (side, side), f"at {dpi} dpi the settings button's picture is {size}, expected {side} x {side}")
    ok(f"{dpi} dpi: button text {expected['开始']} px, figures {expected['10:']} px, picture {side} px")


def rgb(text):
    return tuple(int(v) for v in text.split())


def near(a, b, tolerance):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def suggest(s, hwnd, dpi, client):
    """WM_DPICHANGED with a window rectangle for `client` at the window's place, frame as now."""
    now = s.window(hwnd)
    frame = (now.rect[2] - now.client[0], now.rect[3] - now.client[1])
    s.probe.ask("dpichanged", hwnd, dpi, now.rect[0], now.rect[1], client[0] + frame[0], client[1] + frame[1])


def body(options):
    with Session(options, "scaling", screen=SCREEN) as s:
        app = s.start([s.program], "program")
        hwnd = s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app)
        window = MainWindow(s, hwnd)
        state = s.wait_window_state(hwnd, lambda w: w.visible, "main window shown")
        check(state.client == DESIGN_CLIENT, f"client area {state.client}, expected {DESIGN_CLIENT}")
        window.find_controls()
        check_scale(s, window, 96)

        # Behind a button's corner the window paints its picture, as it shows beside the button.
        button = {c.hwnd: c for c in s.children(hwnd)}[window.controls["自定义设置"]].rect
        shot = s.screenshot("design")
        beside = (button[0] - 3, button[1] + 2)
        printed_beside = rgb(s.probe.ask("inspect", hwnd, "print", *beside)[0])
        shown = s.pixel(shot, state.origin[0] + beside[0], state.origin[1] + beside[1])
        check(near(printed_beside, shown, 8), f"WM_PRINTCLIENT paints {printed_beside} where the window shows {shown}")
        corner = rgb(s.probe.ask("inspect", hwnd, "print", button[0] + 1, button[1] + 1)[0])
        check(corner != (255, 0, 255) and near(corner, printed_beside, 48),
              f"behind the button's corner WM_PRINTCLIENT paints {corner}, beside it {printed_beside}")
        ok(f"WM_PRINTCLIENT paints the picture, behind a button's corner too ({corner})")

        # 150 %, as a window is told when the scaling changes or it moves to such a monitor.
        suggest(s, hwnd, 144, design_client(144))
        at150 = s.wait_window_state(hwnd, lambda w: w.client == design_client(144), "suggested size at 150 %")
        window.wait_in_proportion(at150.client, "at 150 %")
        check_scale(s, window, 144)
        s.screenshot("150")

        # Full screen, then 200 %: Windows suggests twice the window, more than the monitor.
        s.probe.ask("type", hwnd, VK_F11)
        monitor = (0, 0) + SCREEN
        s.wait_window_state(hwnd, lambda w: w.rect == monitor and w.client == SCREEN, "full screen")
        s.probe.ask("dpichanged", hwnd, 192, 0, 0, SCREEN[0] * 2, SCREEN[1] * 2)
        full = s.window(hwnd)
        check(full.rect == monitor and full.client == SCREEN,
              f"full screen after the change to 200 %: window {full.rect}, client {full.client}; "
              f"expected exactly the monitor {monitor}")
        window.wait_in_proportion(SCREEN, "full screen at 200 %")
        check_scale(s, window, 192)
        s.screenshot("full-screen-200")
        s.probe.ask("place", hwnd, 300, 200, 800, 600)
        moved = s.window(hwnd)
        check(moved.rect == monitor, f"moved while full screen, the window went to {moved.rect}")
        ok("full screen at 200 %: the window covers exactly its monitor, moved or not")

        s.probe.ask("type", hwnd, VK_ESCAPE)
        back = s.wait_window_state(hwnd, lambda w: w.style & WS_CAPTION and w.rect != monitor, "back from full screen")
        width, height = (round(v * 192 / 144) for v in at150.rect[2:])
        check(close_enough(back.rect[2:], (width, height)),
              f"after Esc the window is {back.rect[2:]}, expected {width} x {height}: the size it had before "
              f"full screen, at 200 %")
        # About the same centre, moved no further than to keep it on the screen.
        place = tuple(min(max(round(start + length / 2 - new / 2), 0), screen - new)
                      for start, length, new, screen in zip(at150.rect[:2], at150.rect[2:], (width, height), SCREEN))
        check(close_enough(back.rect[:2], place),
              f"after Esc the window is at {back.rect[:2]}, expected about {place}: centred where it was "
              f"({at150.rect}), inside the screen")
        window.wait_in_proportion(back.client, "after Esc at 200 %")
        ok(f"Esc: a framed window again, {back.rect[2]} x {back.rect[3]} (was {at150.rect[2]} x {at150.rect[3]} "
           f"at 150 %), about the same centre, on the screen")

        suggest(s, hwnd, 96, DESIGN_CLIENT)
        s.wait_window_state(hwnd, lambda w: w.client == DESIGN_CLIENT, "design size at 100 %")
        window.wait_in_proportion(DESIGN_CLIENT, "at 100 % again")
        check_scale(s, window, 96)
        s.probe.ask("close", hwnd)


if __name__ == "__main__":
    main(body)
