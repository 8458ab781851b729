#!/usr/bin/env python3
"""The time-up sequence of the Windows program under Wine.

Runs the test build that counts only its last three seconds (tikora-short-count.exe, the same
program otherwise) and checks: Start runs the count to its end; the figures read the zeros
"00 :" "00 :" "00"; the message box titled "Tikora1.0版" says "团购时间到！！！" with the
information icon and one OK button; once it is dismissed the figures stay at zero (both timers
stopped) and the window goes on working.

Then the time-up comes while the settings dialog is open: the box is owned by the dialog and
blocks both windows, so that clicks (real mouse input) on the dialog's OK and on Start do
nothing until it is dismissed, and there is never a second box; afterwards the dialog works on.
"""

import os
import time

from menu_support import boxes
from wine_support import (IDOK, MAIN_CAPTION, MESSAGE_BOX_CAPTION, SETTINGS_CAPTION, SS_ICON,
                          SS_TYPEMASK, Session, check, main, ok, wait_until)

ZEROS = {"10:": "00 :", "00:": "00 :", "00": "00"}
# How long the figures are watched after the box for a change that must not come: longer than
# several hundredths ticks and one second tick.
STILL_SECONDS = 2.5


def centre(s, window, control):
    """The screen point at the middle of a control of window."""
    origin = s.window(window).origin
    x, y, w, h = control.rect
    return origin[0] + x + w // 2, origin[1] + y + h // 2


def time_up_over_dialog(s, program):
    app = s.start([program], "program-dialog")
    hwnd = s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app)
    start = s.child_by_text(hwnd, "开始", "button")
    title = s.child_by_text(hwnd, "倒计时标题", "static").hwnd
    s.probe.ask("click", start.hwnd)
    s.probe.ask("click", s.child_by_text(hwnd, "自定义设置", "button").hwnd)
    dialog = s.find_window(SETTINGS_CAPTION, "settings dialog")
    check(not boxes(s), "the count ran out before the settings dialog opened")
    # Top left, clear of the main window's Start button.
    s.probe.ask("move", dialog, 0, 0)
    s.wait_window_state(dialog, lambda w: w.rect[:2] == (0, 0), "dialog moved to the top left")
    edit = [c for c in s.children(dialog) if c.cls.lower() == "edit"][0]
    s.probe.ask("settext", edit.hwnd, "新标题")

    box = s.find_window(MESSAGE_BOX_CAPTION, "time-up message box", timeout=120)
    owner = s.probe.ask("owner", box)[0]
    check(owner == dialog, f"the time-up box is owned by {owner}, not by the open settings dialog {dialog}")
    for what, window in (("main window", hwnd), ("settings dialog", dialog)):
        s.wait_window_state(window, lambda w: not w.enabled, f"{what} disabled under the time-up box")
    # Out of the way of the dialog's OK.
    s.probe.ask("move", box, 900, 60)
    s.wait_window_state(box, lambda w: w.rect[:2] == (900, 60), "time-up box moved aside")
    s.screenshot("box-over-dialog")
    ok("time-up with the settings dialog open: one box, owned by the dialog, both windows disabled")

    # Clicks on the dialog's OK and on Start, then on the box's OK: input is handled in order, so
    # once the box has gone the first two clicks have been handled too.
    s.probe.ask("mouse", *centre(s, dialog, s.child_by_text(dialog, "确 定", "button")))
    s.probe.ask("mouse", *centre(s, hwnd, start))
    check(boxes(s) == [box], f"a click under the box opened another one: {boxes(s)}")
    box_ok = [c for c in s.children(box) if c.cls.lower() == "button" and c.id == IDOK][0]
    s.probe.ask("mouse", *centre(s, box, box_ok))
    s.wait_gone(box, "time-up message box")
    check(dialog in {w[0] for w in s.top_windows()}, "the dialog's OK closed the dialog while the box was open")
    check(s.text(title) == "倒计时标题", f"the title became '{s.text(title)}' while the box was open")
    check(s.text(edit.hwnd) == "新标题", "the dialog lost its typed title")
    state = s.wait_window_state(dialog, lambda w: w.enabled, "dialog usable again after the box")
    check(not s.window(hwnd).enabled, "the main window is enabled under the open dialog")
    # Start was not pressed: no tick comes to show the box again.
    deadline = time.monotonic() + STILL_SECONDS
    while time.monotonic() < deadline:
        check(not boxes(s), "a second time-up box appeared: Start was pressed under the box")
    ok(f"OK and Start did nothing under the box, and no second box came ({STILL_SECONDS} s watched)")

    s.probe.ask("mouse", *centre(s, dialog, s.child_by_text(dialog, "确 定", "button")))
    s.wait_gone(dialog, "settings dialog after OK")
    s.wait_text(title, lambda t: t == "新标题", "title after the dialog's OK")
    s.wait_window_state(hwnd, lambda w: w.enabled, "main window enabled after the dialog")
    check(state.visible, "the dialog was hidden")
    ok("after the box the dialog's OK sets the title and closes it")
    s.probe.ask("close", hwnd)
    check(wait_until(lambda: app.poll() is not None, 60), "the program did not end when its window closed")


def body(options):
    with Session(options, "time_up") as s:
        program = os.path.join(s.build, "tikora-short-count.exe")
        check(os.path.isfile(program), f"{program} was not built")
        app = s.start([program], "program")
        hwnd = s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app)
        labels = {text: s.child_by_text(hwnd, text, "static").hwnd for text in ZEROS}
        start = s.child_by_text(hwnd, "开始", "button").hwnd
        known = {w[0] for w in s.top_windows()}

        s.probe.ask("click", start)
        box = s.find_window(MESSAGE_BOX_CAPTION, "time-up message box", timeout=120)
        check(box not in known, "a window titled Tikora1.0版 was open before Start")
        children = s.children(box)
        texts = [c.text for c in children if c.cls.lower() == "static" and c.text]
        check(texts == ["团购时间到！！！"], f"the message box says {texts}")
        check(any((c.style & SS_TYPEMASK) == SS_ICON for c in children if c.cls.lower() == "static"),
              "the message box shows no icon")
        buttons = [c for c in children if c.cls.lower() == "button"]
        check(len(buttons) == 1 and buttons[0].id == IDOK, f"expected one OK button, found {buttons}")
        figures = {text: s.text(h) for text, h in labels.items()}
        check(figures == ZEROS, f"with the box shown the figures read {figures}, expected {ZEROS}")
        s.screenshot("box")
        ok("time-up: figures at zero, then '团购时间到！！！' titled 'Tikora1.0版' with one OK button")

        s.probe.ask("click", buttons[0].hwnd)
        s.wait_gone(box, "time-up message box")
        s.wait_window_state(hwnd, lambda w: w.enabled and w.visible, "main window usable after the box")
        # Nothing to wait for here: the figures must not change, so they are watched for a while.
        deadline = time.monotonic() + STILL_SECONDS
        while time.monotonic() < deadline:
            figures = {text: s.text(h) for text, h in labels.items()}
            check(figures == ZEROS, f"after the box the figures changed to {figures}: a timer still runs")
        check(not boxes(s), "a second time-up box appeared")
        ok(f"after OK the figures stay at zero ({STILL_SECONDS} s watched)")

        s.probe.ask("close", hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the program did not end when its window closed")

        time_up_over_dialog(s, program)


if __name__ == "__main__":
    main(body)
