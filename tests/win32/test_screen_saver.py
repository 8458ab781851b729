#!/usr/bin/env python3
"""The screen saver is refused while the Windows program counts, under Wine.

Windows sends WM_SYSCOMMAND with SC_SCREENSAVE to the active window before it starts the screen
saver; a window that answers it itself refuses it, and only one that passes it on to
DefWindowProc lets it start. Wine starts no screen saver, but its DefWindowProc traces every
system command it handles (channel "win"), so the program's log shows whether the request got
there: before Start it does, while the count runs it does not.
"""

import re

from wine_support import MAIN_CAPTION, Session, check, main, ok, wait_until

SC_SCREENSAVE = 0xF140


def handled(s, hwnd):
    """How often DefWindowProc handled SC_SCREENSAVE for hwnd, by the program's log."""
    with open(s.log_path("program"), encoding="utf-8", errors="replace") as f:
        log = f.read()
    return len(re.findall(rf"handle_sys_command hwnd 0x0*{hwnd} WM_SYSCOMMAND f140\b", log))


def body(options):
    with Session(options, "screen_saver") as s:
        app = s.start([s.program], "program", wine_debug="-all,+win")
        hwnd = s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app)
        s.wait_window_state(hwnd, lambda w: w.visible, "main window shown")

        s.probe.ask("syscommand", hwnd, SC_SCREENSAVE)
        check(wait_until(lambda: handled(s, hwnd) == 1, 30),
              "before Start the screen saver request did not reach DefWindowProc "
              f"(see {s.log_path('program')})")
        ok("before Start the screen saver may start: SC_SCREENSAVE goes on to DefWindowProc")

        s.probe.ask("click", s.child_by_text(hwnd, "开始", "button").hwnd)
        seconds = s.child_by_text(hwnd, "00:", "static").hwnd
        s.wait_text(seconds, lambda t: t == "59:", "seconds after Start")
        # Sent, so answered by the time the probe returns.
        answer = s.probe.ask("syscommand", hwnd, SC_SCREENSAVE)
        check(answer == ["0"], f"SC_SCREENSAVE while counting answered {answer}")
        check(handled(s, hwnd) == 1, "while counting the screen saver request went on to DefWindowProc")
        ok("while counting SC_SCREENSAVE is refused by the window itself")

        s.probe.ask("close", hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the program did not end when its window closed")


if __name__ == "__main__":
    main(body)
