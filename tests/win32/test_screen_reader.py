#!/usr/bin/env python3
"""What a screen reader gets from the Windows program, read under Wine as Narrator and NVDA read
it on Windows.

Wine's Active Accessibility keeps no annotations (its IAccPropServices answers E_NOTIMPL to
every one) and names few window classes, so the program runs in a copy of the test prefix whose
annotation service (CLSID_AccPropServices) is the probe's stand-in, tikora-probe-annotations.dll:
it keeps what the program annotates, and the probe's hook reads it back inside the program -
a name or a live setting as set, the buttons' description as the program's own server answers
at the moment of reading. The live-region events are Wine's own NotifyWinEvent: the probe
listens out of context, as a screen reader does, and reads each event's object name through
Active Accessibility as the event comes.

--count whole (the 64-bit program) runs the whole ten minutes ten times faster under faketime,
the probe and the wineserver too, so that timers and the program's clock agree; --count short
(the 32-bit program, which faketime cannot speed up next to the 64-bit wineserver: the 32- and
64-bit libfaketime share their start time through a semaphore neither can read of the other)
runs the test build that counts its last three seconds. Checked:
  - the main window is named by its caption, the settings dialog's title box by its prompt
    without "—>", and a new title from the dialog is said;
  - the description and help text of 开始 and 自定义设置 give the state and time left when read:
    "未开始，共 10 分钟" before Start, the figures' time while counting, "时间到" after;
  - the live region over the figures is polite and says, in order: the start, each new minutes
    figure, "剩余 59 秒", the last ten seconds once each, time-up, and nothing after; never two
    texts within half a second on the program's clock, and the hundredths never;
  - while another program is in front nothing is said; back in front, the clock says the
    minutes figure it has reached (whole count);
  - the hundredths' label is never sent a new text (each would tell screen readers of a new
    name), though its figure reads right.
"""

import os
import re
import time

from wine_support import (IDOK, MAIN_CAPTION, MESSAGE_BOX_CAPTION, SETTINGS_CAPTION, Clock, Prefix, Session,
                          build_folder, check, main, ok, wait_until, windows_path)

SPEED = 10
# The 64-bit libfaketime only: Wine starts 64-bit programs through its 32-bit loader, which
# would wait for ever on the 64-bit library's semaphore with the 32-bit one.
LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
FAKETIME = ("env", f"LD_PRELOAD={LIBFAKETIME}", f"FAKETIME=+0 x{SPEED}")
ACCPROP_SERVICES = r"HKLM\Software\Classes\CLSID\{B5F8350B-0548-48B1-A6EE-88BD00B4A5E7}\InprocServer32"
POLITE = "1"
MINIMUM_GAP_MS = 500
TITLE = "双十一 Sale"


def time_in_words(seconds):
    minutes, rest = divmod(seconds, 60)
    if minutes == 0:
        return f"{rest} 秒"
    if rest == 0:
        return f"{minutes} 分钟"
    return f"{minutes} 分 {rest} 秒"


def figure(text):
    """The number a figure label shows: "9:" 9, "00 :" 0."""
    digits = re.sub(r"\D", "", text)
    check(digits != "", f"a figure reads '{text}'")
    return int(digits)


def minutes_said(text):
    """N of "剩余 N 分钟", else -1."""
    match = re.fullmatch(r"剩余 (\d+) 分钟", text)
    return int(match.group(1)) if match else -1


# How long the clock is watched for a text that must not come.
STILL_SECONDS = 1.5

# What is said of a whole count: the first tick's 9 minutes go with the start.
WHOLE_COUNT = (["倒计时开始，共 10 分钟"] + [f"剩余 {m} 分钟" for m in range(8, 0, -1)] + ["剩余 59 秒", "剩余 10 秒"]
               + [str(n) for n in range(9, 0, -1)] + ["时间到"])


# The test build's count, its last three seconds.
SHORT_COUNT = ["倒计时开始，共 10 分钟", "剩余 3 秒", "2", "1", "时间到"]


def annotation_prefix(options):
    """A copy of the test prefix whose annotation service is the probe's stand-in."""
    shared = Prefix(options.work, options.arch)
    check(shared.exists(), f"no Wine prefix in {shared.work}: the test win32.prefix makes it")
    copy = shared.copy("annotations")
    service = os.path.join(os.path.abspath(build_folder(options)), "tests", "tikora-probe-annotations.dll")
    check(os.path.isfile(service), f"{service} was not built")
    copy.reg_add(ACCPROP_SERVICES, None, "REG_SZ", windows_path(service))
    copy.reg_add(ACCPROP_SERVICES, "ThreadingModel", "REG_SZ", "Both")
    copy.wineserver("-w", timeout=300)
    return copy


class Reader(Clock):
    """The clock's main window as a screen reader finds it."""

    def __init__(self, s, hwnd):
        super().__init__(s, hwnd)
        children = s.children(hwnd)
        self.settings = s.child_by_text(hwnd, "自定义设置", "button").hwnd
        live = [c for c in children if c.cls.lower() == "static"
                and self.annotations(c.hwnd).get("live-setting") == ("set", POLITE)]
        check(len(live) == 1, f"expected one polite live region, found {live}")
        self.live = live[0]
        self.heard = []

    def annotations(self, hwnd):
        found = {}
        for line in self.s.probe.ask("inspect", hwnd, "annotations"):
            if line:
                name, how, value = line.split("\t", 2)
                found[name] = (how, value)
        return found

    def description(self, hwnd):
        """The description and help text, as the program serves them now: both the same."""
        found = self.annotations(hwnd)
        check(found.get("description", ("",))[0] == "server", f"the description is not served: {found}")
        check(found.get("help") == found["description"], f"help text and description differ: {found}")
        return found["description"][1]

    def minutes_seconds(self):
        return self.s.text(self.fen), self.s.text(self.miao)

    def listen(self):
        """The texts said since last asked, kept in self.heard with their times."""
        new = []
        for line in self.s.probe.ask("heard"):
            when, hwnd, name = line.split("\t", 2)
            check(hwnd == self.live.hwnd, f"a live-region change came from {hwnd}, not the live region: {name}")
            new.append((int(when), name))
        self.heard += new
        return [name for _, name in new]

    def wait_said(self, text, what, timeout=60):
        said = wait_until(lambda: text in self.listen() or text in self.said(), timeout, interval=0.05)
        check(said, f"{what}: '{text}' was not said within {timeout} s; said {self.said()}")

    def said(self):
        return [name for _, name in self.heard]


def describe_running(fen, miao):
    seconds = figure(fen) * 60 + figure(miao)
    return "时间到" if seconds == 0 else f"倒计时进行中，剩余 {time_in_words(seconds)}"


def check_description_follows(reader, what):
    """Start's description agrees with the figures read on either side of it, once the first
    tick has shown (the short-count build shows the length's figures until then)."""
    for _ in range(200):
        before = reader.minutes_seconds()
        text = reader.description(reader.start)
        if reader.minutes_seconds() == before and before != ("10:", "00:"):
            expected = describe_running(*before)
            check(text == expected, f"{what}: Start's description is '{text}' with the figures {before}, "
                                    f"expected '{expected}'")
            return text
    check(False, f"{what}: the figures never stood still long enough to compare")


def title_from_dialog(s, reader):
    s.probe.ask("click", reader.settings)
    dialog = s.find_window(SETTINGS_CAPTION, "settings dialog")
    edit = [c for c in s.children(dialog) if c.cls.lower() == "edit"]
    check(len(edit) == 1, f"expected one text box in the dialog, found {edit}")
    name = reader.annotations(edit[0].hwnd).get("name")
    check(name == ("set", "输入软件上方标题"), f"the title box is named {name}, expected '输入软件上方标题'")
    s.probe.ask("settext", edit[0].hwnd, TITLE)
    s.probe.ask("click", s.child_by_text(dialog, "确 定", "button").hwnd)
    s.wait_gone(dialog, "settings dialog after OK")
    reader.wait_said(f"新标题：{TITLE}", "the new title")
    ok(f"the title box is named '{name[1]}'; OK with '{TITLE}' says '新标题：{TITLE}'")


def away_and_back(s, reader):
    """Another program in front while a minutes figure changes: nothing said, and the minutes
    figure said when the clock is in front again."""
    other = s.probe.ask("hung", "TikoraOtherProgram")[0]
    s.probe.ask("show", other, 5)
    check(s.probe.ask("front", other) == ["1"], "another program's window could not be brought to the front")
    reader.listen()
    minutes = figure(reader.minutes_seconds()[0])
    check(minutes >= 3, f"the count went too far before the test could leave it ({minutes} minutes)")
    check(wait_until(lambda: figure(reader.minutes_seconds()[0]) < minutes, 60, interval=0.05),
          "the minutes figure did not change while the clock was behind another window")
    # The minutes figure would be said at once: watched for a while.
    deadline = time.monotonic() + STILL_SECONDS / 3
    while time.monotonic() < deadline:
        check(reader.listen() == [], f"with another program in front the clock said {reader.said()[-1]}")
    reached = figure(reader.minutes_seconds()[0])
    check(s.probe.ask("front", reader.hwnd) == ["1"], "the clock could not be brought back to the front")
    reader.wait_said(f"剩余 {reached} 分钟", "back in front")
    s.probe.ask("destroy", other)
    ok(f"behind another program nothing was said as {minutes} became {reached} minutes; "
       f"back in front it said '剩余 {reached} 分钟'")
    return minutes, reached


def count_through(s, reader, app, whole):
    """Start and the count to its end; what was said, the minutes figures the test took the
    clock away from and back to (None for the short count)."""
    texts_before = {h: int(s.probe.ask("inspect", h, "settexts")[0]) for h in (reader.miao, reader.hm)}
    s.probe.ask("click", reader.start)
    reader.wait_said("倒计时开始，共 10 分钟", "Start")
    hundredths = set()
    check(wait_until(lambda: hundredths.add(s.text(reader.hm)) or len(hundredths) > 5, 30, interval=0.01),
          f"the hundredths figure read only {hundredths}")
    described = check_description_follows(reader, "counting")
    # The live region over the figures shows nothing of its own.
    s.screenshot("counting")
    ok(f"counting: Start is described '{described}'; the hundredths read {sorted(hundredths)[:6]}")

    away = back = None
    if whole:
        reader.wait_said("剩余 8 分钟", "the minutes figure")
        away, back = away_and_back(s, reader)

    box = s.find_window(MESSAGE_BOX_CAPTION, "time-up message box", timeout=180, process=app)
    reader.wait_said("时间到", "time-up")
    for button in (reader.start, reader.settings):
        text = reader.description(button)
        check(text == "时间到", f"at time-up a button's description is '{text}'")
    buttons = [c for c in s.children(box) if c.cls.lower() == "button" and c.id == IDOK]
    s.probe.ask("click", buttons[0].hwnd)
    s.wait_gone(box, "time-up message box")
    # Nothing comes after time-up: watched for a while.
    deadline = time.monotonic() + STILL_SECONDS
    while time.monotonic() < deadline:
        check(reader.listen() == [], f"after time-up the clock said {reader.said()[-1]}")

    texts = {h: int(s.probe.ask("inspect", h, "settexts")[0]) - texts_before[h] for h in texts_before}
    check(texts[reader.hm] == 0, f"the hundredths' label was sent {texts[reader.hm]} new texts")
    check(0 < texts[reader.miao] <= 600, f"the seconds' label was sent {texts[reader.miao]} new texts")
    ok(f"over the count the seconds' label was sent {texts[reader.miao]} texts, the hundredths' none")
    return away, back


def read_the_clock(s, whole):
    program = s.program if whole else os.path.join(s.build, "tikora-short-count.exe")
    app = s.start([program], "program")
    hwnd = s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app)
    s.probe.ask("listen")
    reader = Reader(s, hwnd)
    # What Windows names a window by; Wine's Active Accessibility does not answer for one.
    check(s.window(hwnd).caption == MAIN_CAPTION, "the main window's caption")
    s.wait_window_state(hwnd, lambda w: w.foreground, "the clock in front")

    for button in (reader.start, reader.settings):
        text = reader.description(button)
        check(text == "未开始，共 10 分钟", f"before Start a button's description is '{text}'")
    ok("before Start, 开始 and 自定义设置 are described '未开始，共 10 分钟' (description and help text)")

    title_from_dialog(s, reader)
    away, back = count_through(s, reader, app, whole)

    said = reader.said()
    if whole:
        # The minutes figures between leaving and coming back went by unsaid.
        expected = [t for t in WHOLE_COUNT if not back < minutes_said(t) < away]
    else:
        expected = SHORT_COUNT
    expected = [f"新标题：{TITLE}"] + expected
    check(said == expected, f"said {said}, expected {expected}")
    gaps = [b - a for (a, _), (b, _) in zip(reader.heard, reader.heard[1:])]
    check(min(gaps) >= MINIMUM_GAP_MS, f"two texts {min(gaps)} ms apart on the program's clock: {reader.heard}")
    ok(f"said, in order: {' / '.join(said)}; at least {min(gaps)} ms apart on the program's clock")

    s.probe.ask("close", hwnd)
    check(wait_until(lambda: app.poll() is not None, 60), "the program did not end when its window closed")


def body(options):
    whole = options.count == "whole"
    if whole:
        check(os.path.isfile(LIBFAKETIME), f"{LIBFAKETIME} is missing (scripts/install-deps.sh installs it)")
    prefix = annotation_prefix(options)
    ok(f"a copy of the test prefix ({options.arch}) with the stand-in annotation service")
    session = Session(options, "screen_reader", prefix=prefix, wrapper=FAKETIME if whole else ())
    try:
        with session as s:
            read_the_clock(s, whole)
    finally:
        forget_fake_clocks(session)


def forget_fake_clocks(session):
    """libfaketime's shared start time, left in /dev/shm by each process the test started
    under it when Wine's end kills it."""
    started = [session.probe.process] if session.probe else []
    for process in started + session.processes:
        for name in (f"sem.faketime_sem_{process.pid}", f"faketime_shm_{process.pid}"):
            try:
                os.remove(os.path.join("/dev/shm", name))
            except FileNotFoundError:
                pass


def count_argument(parser):
    parser.add_argument("--count", choices=("whole", "short"), default="whole",
                        help="the whole ten minutes under faketime, or the short-count build at its own speed")


if __name__ == "__main__":
    main(body, count_argument)
