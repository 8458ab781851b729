#!/usr/bin/env python3
"""The fall-backs for Windows 7 SP1 to 10 1709, under Wine, with the test build that pretends.

tikora-pretend-old.exe is the program as it runs where the per-window and per-monitor dpi
functions are missing and high-resolution timers are refused; it also makes its plain timers
come due on a 15.625 ms system tick unless it has raised the system timer's resolution, as
Windows does. It counts only its last six seconds and writes what it does to standard error.
Checked:
  - the window opens at the system dpi from the screen's device context, at its design size,
    with its labels and buttons, and at twice the pixels on a Windows set to 200 % (a copy of
    the test prefix at 192 dpi);
  - the system timer is raised when Start is pressed and put back at time-up, not before, and
    while it is raised no due time is put off by more than its 1 ms tick, so the hundredths can
    step 100 times a second; the steps counted are printed as a figure, as load on the machine
    lowers them. The same build with the raising turned off shows the fault it avoids: at most
    64 steps a second on the 15.625 ms tick (load can only lower that count);
  - with no waitable timer to be had, a Chinese message says so and the program ends instead
    of showing a clock that never moves.
"""

import os
import re

from test_high_dpi import SCREEN as HIGH_DPI_SCREEN
from test_high_dpi import prefix_at
from test_scaling import design_client
from wine_support import DESIGN_CLIENT, MAIN_CAPTION, MESSAGE_BOX_CAPTION, IDOK, Session, check, main, ok, wait_until

RAISED = "system timer raised to 1 ms"
LOWERED = "system timer back to its default"
PUT_OFF = re.compile(r"due times put off by at most (\d+) us while raised")
# Seconds the hundredths are watched for, one window at a time.
WINDOWS = 3
WINDOW_MS = 1000
# What the 15.625 ms tick allows in a second (64), with a little room for the edges of the
# windows; other work on the machine can only take steps away, never add them.
COARSE_AT_MOST = 66
FINE_TICK_US = 1000


def log_lines(process):
    with open(process.log, encoding="utf-8", errors="replace") as f:
        return [line.strip() for line in f if line.strip()]


def steps_per_second(s, label):
    rates = []
    for _ in range(WINDOWS):
        changes, ms = s.probe.ask("steps", label, WINDOW_MS, timeout=60)[0].split("\t")
        rates.append(int(changes) * 1000.0 / float(ms))
    return rates


def start_counting(s, program, name, env=None):
    app = s.start([program], name, env=env)
    hwnd = s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app)
    labels = {text: s.child_by_text(hwnd, text, "static").hwnd for text in ("10:", "00:", "00")}
    start = s.child_by_text(hwnd, "开始", "button").hwnd
    return app, hwnd, labels, start


def body(options):
    with Session(options, "old_windows") as s:
        program = os.path.join(s.build, "tikora-pretend-old.exe")
        check(os.path.isfile(program), f"{program} was not built")

        app, hwnd, labels, start = start_counting(s, program, "program")
        state = s.wait_window_state(hwnd, lambda w: w.visible, "main window shown")
        check(state.client == DESIGN_CLIENT, f"client area {state.client}, expected {DESIGN_CLIENT} at 96 dpi")
        before = log_lines(app)
        check(any(re.fullmatch(r"dpi 96 from the screen's device context", line) for line in before),
              f"the window did not take its dpi from the device context: {before}")
        check("waitable timers: plain" in before, f"expected plain waitable timers: {before}")
        check(RAISED not in before, f"the system timer was raised before Start: {before}")
        s.screenshot("start")
        ok(f"without the newer dpi functions: system dpi 96 from the device context, client {state.client}")

        s.probe.ask("click", start)
        s.wait_text(labels["00"], lambda t: t != "00", "hundredths after Start")
        rates = steps_per_second(s, labels["00"])
        counting = log_lines(app)
        check(RAISED in counting and LOWERED not in counting,
              f"the system timer is not raised while counting: {counting}")
        s.screenshot("counting")
        ok(f"hundredths steps per second, {WINDOWS} windows of {WINDOW_MS} ms: "
           + ", ".join(f"{r:.1f}" for r in rates) + " (system timer raised while counting)")

        # The count is over once the figures read zero and the box is up: the timers have stopped.
        box = s.find_window(MESSAGE_BOX_CAPTION, "time-up message box", timeout=120)
        check(wait_until(lambda: LOWERED in log_lines(app), 30),
              f"the system timer was not put back when the count ended: {log_lines(app)}")
        put_off = [int(m.group(1)) for m in map(PUT_OFF.fullmatch, log_lines(app)) if m]
        check(len(put_off) == 1 and put_off[0] <= FINE_TICK_US,
              f"while raised, due times were put off by up to {put_off} us, more than the 1 ms tick")
        ok(f"while the system timer was raised, no due time was put off by more than {put_off[0]} us")
        buttons = [c for c in s.children(box) if c.cls.lower() == "button" and c.id == IDOK]
        s.probe.ask("click", buttons[0].hwnd)
        s.wait_gone(box, "time-up message box")
        lines = log_lines(app)
        check(lines.count(RAISED) == 1 and lines.count(LOWERED) == 1,
              f"expected one raise and one return to the default: {lines}")
        s.probe.ask("close", hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the program did not end when its window closed")
        ok("the system timer is raised at Start and put back when the count ends, at time-up")

        # The fault the raising avoids, shown by the same build with it turned off.
        app, hwnd, labels, start = start_counting(s, program, "coarse", {"TIKORA_TEST_COARSE_TIMER": "1"})
        s.probe.ask("click", start)
        s.wait_text(labels["00"], lambda t: t != "00", "hundredths after Start")
        coarse = steps_per_second(s, labels["00"])
        check(max(coarse) <= COARSE_AT_MOST,
              f"on the 15.625 ms tick the hundredths stepped {', '.join(f'{r:.0f}' for r in coarse)} times a second")
        s.probe.ask("close", hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the program did not end when its window closed")
        ok("the same build on the 15.625 ms tick steps " + ", ".join(f"{r:.1f}" for r in coarse)
           + " times a second")

        # No timer to be had: said in Chinese, and no frozen clock.
        known = {w[0] for w in s.top_windows()}
        app = s.start([program], "no-timers", env={"TIKORA_TEST_NO_TIMERS": "1"})
        box, _, caption = s.wait_new_window(known, "message about the timers")
        texts = [c.text for c in s.children(box) if c.cls.lower() == "static" and c.text]
        check(caption == MESSAGE_BOX_CAPTION and any(t.startswith("无法创建计时器") for t in texts),
              f"the box '{caption}' says {texts}")
        check(not s.probe.ask("find", MAIN_CAPTION), "the main window opened without its timers")
        s.screenshot("no-timers")
        buttons = [c for c in s.children(box) if c.cls.lower() == "button" and c.id == IDOK]
        s.probe.ask("click", buttons[0].hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the program did not end after the message")
        check(app.returncode != 0, "the program ended with success although it could not run")
        ok(f"no waitable timer: '{texts[0]}', and the program ends (code {app.returncode})")

    high_dpi = prefix_at(options, 192)
    with Session(options, "old_windows_192dpi", screen=HIGH_DPI_SCREEN, prefix=high_dpi) as s:
        app = s.start([os.path.join(s.build, "tikora-pretend-old.exe")], "program")
        hwnd = s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app)
        state = s.wait_window_state(hwnd, lambda w: w.visible, "main window shown")
        check(state.client == design_client(192), f"client area {state.client} at 192 dpi, expected {design_client(192)}")
        lines = log_lines(app)
        check("dpi 192 from the screen's device context" in lines, f"the dpi did not come from the device context: {lines}")
        s.screenshot("main-window")
        s.probe.ask("close", hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the program did not end when its window closed")
        ok(f"at 200 %: system dpi 192 from the device context, client {state.client}")


if __name__ == "__main__":
    main(body)
