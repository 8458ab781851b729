#!/usr/bin/env python3
"""The time-up sequence of the Windows program under Wine.

Runs the test build that counts only its last three seconds (tikora-short-count.exe, the same
program otherwise) and checks: Start runs the count to its end; the figures read the zeros
"00 :" "00 :" "00"; the message box titled "Tikora1.0版" says "团购时间到！！！" with the
information icon and one OK button; once it is dismissed the figures stay at zero (both timers
stopped) and the window goes on working.
"""

import os
import time

from wine_support import (IDOK, MAIN_CAPTION, MESSAGE_BOX_CAPTION, SS_ICON, SS_TYPEMASK, Session,
                          check, main, ok, wait_until)

ZEROS = {"10:": "00 :", "00:": "00 :", "00": "00"}
# How long the figures are watched after the box for a change that must not come: longer than
# several hundredths ticks and one second tick.
STILL_SECONDS = 2.5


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
        check(not [w for w in s.top_windows() if w[2] == MESSAGE_BOX_CAPTION], "a second time-up box appeared")
        ok(f"after OK the figures stay at zero ({STILL_SECONDS} s watched)")

        s.probe.ask("close", hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the program did not end when its window closed")


if __name__ == "__main__":
    main(body)
