#!/usr/bin/env python3
"""Two whole rounds in one run of the Windows test build that counts only the last three
seconds of each count (tikora-short-count.exe): count, time-up, 重新开始 (Ctrl+R, without a
question after time-up), count, time-up. The second round behaves exactly as the first: the
same starting figures, the same seconds one by one, the same zeros and the same message. Then
a third round with a pause in it: the part of the second under way when it was paused is
kept, so the next second comes that much after 继续, not a whole second later.
"""

import os
import time

from menu_support import PAUSED_CAPTION, ctrl, no_box_for, wait_box
from wine_support import IDOK, MAIN_CAPTION, Clock, Session, check, main, ok, wait_until

READY = ["10:", "00:", "00"]
SECONDS = ["3:", "2:", "1:", "00 :"]
ZEROS = ["00 :", "00 :", "00"]
# Into the second when the pause comes, and how long it lasts.
PAUSED_INTO_MS = 400
PAUSE_MS = 1500


def round_of(s, clock, number):
    """Start, the seconds, the time-up message: what they showed, and when (as the probe's clock
    has it, for the record)."""
    check(clock.figures() == READY, f"round {number}: before Start the figures read {clock.figures()}")
    # The probe clicks Start and times each new text of the seconds figure from the click.
    seen = [line.split("\t") for line in s.probe.ask("ticks", clock.miao, clock.start, len(SECONDS), timeout=60)]
    texts = [text for _, text in seen]
    times = [float(ms) for ms, _ in seen]
    box = wait_box(s, f"round {number}: time-up")
    figures = clock.figures()
    s.screenshot(f"round{number}-time-up")
    message = box.text
    s.probe.ask("click", box.button(IDOK).hwnd)
    s.wait_gone(box.hwnd, f"round {number}: the time-up message")
    return texts, figures, message, times


def body(options):
    with Session(options, "rounds") as s:
        program = os.path.join(s.build, "tikora-short-count.exe")
        check(os.path.isfile(program), f"{program} was not built")
        app = s.start([program], "program")
        clock = Clock(s, s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app))

        first = round_of(s, clock, 1)
        check(first[0] == SECONDS, f"round 1: the seconds read {first[0]}")
        check(first[1] == ZEROS and first[2] == "团购时间到！！！",
              f"round 1 ended with {first[1]} and {first[2]!r}")
        ok(f"round 1: {first[0]} at {[round(t) for t in first[3]]} ms, then {first[1]} and {first[2]!r}")

        ctrl(s, clock.hwnd, "R")
        check(wait_until(lambda: clock.figures() == READY, 15, interval=0.05),
              f"after 重新开始 the figures read {clock.figures()}")
        no_box_for(s, 1.0, "重新开始 after time-up")
        ok("重新开始 after time-up: no question, the starting figures again")

        second = round_of(s, clock, 2)
        check(second[:3] == first[:3], f"round 2 showed {second[:3]}, round 1 {first[:3]}")
        ok(f"round 2 as round 1: {second[0]} at {[round(t) for t in second[3]]} ms, the same zeros and message")

        # A third round, paused into its first second. The times are taken when the title bar
        # shows the pause and its end, which the program changes as it pauses and goes on.
        ctrl(s, clock.hwnd, "R")
        check(wait_until(lambda: clock.figures() == READY, 15, interval=0.05), "no starting figures for round 3")
        s.probe.ask("click", clock.start)
        check(wait_until(lambda: s.text(clock.miao) == "3:", 15, interval=0.002), "round 3 did not start")
        ticked = time.monotonic()
        time.sleep(PAUSED_INTO_MS / 1000)
        ctrl(s, clock.hwnd, "P")
        check(wait_until(lambda: s.window(clock.hwnd).caption == PAUSED_CAPTION, 10, interval=0.002),
              "round 3 did not pause")
        paused_into = (time.monotonic() - ticked) * 1000
        check(s.text(clock.miao) == "3:", f"the pause took hold {paused_into:.0f} ms into the second, after its end")
        time.sleep(PAUSE_MS / 1000)
        check(s.text(clock.miao) == "3:", "the seconds moved while paused")
        ctrl(s, clock.hwnd, "P")
        check(wait_until(lambda: s.window(clock.hwnd).caption == MAIN_CAPTION, 10, interval=0.002),
              "round 3 did not go on")
        resumed = time.monotonic()
        check(wait_until(lambda: s.text(clock.miao) == "2:", 10, interval=0.002), "round 3 stood still")
        next_in = (time.monotonic() - resumed) * 1000
        # What was left of the second is 1000 - paused_into ms; a whole second would be 1000.
        check(next_in < 1000 - paused_into / 2,
              f"after 继续 the next second came {next_in:.0f} ms later, with {1000 - paused_into:.0f} ms of it "
              "left at the pause")
        box = wait_box(s, "round 3: time-up", timeout=30)
        s.probe.ask("click", box.button(IDOK).hwnd)
        s.wait_gone(box.hwnd, "round 3: the time-up message")
        check(clock.figures() == ZEROS, f"round 3 ended with {clock.figures()}")
        ok(f"round 3, paused {paused_into:.0f} ms into a second for {PAUSE_MS} ms: after 继续 the next second "
           f"came {next_in:.0f} ms later, not a whole second; time-up as before")

        s.probe.ask("close", clock.hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the program did not end when its window closed")


if __name__ == "__main__":
    main(body)
