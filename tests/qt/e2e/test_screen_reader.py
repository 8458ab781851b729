"""A blind user follows the count with a real screen reader: Orca reads the window's title, tells
the state and time left on "where am I", and speaks the start, a pause, each minute, a new title
and time-up, without a flood.

Orca speaks through a speech-dispatcher whose one output module writes every text to a file,
and records each "SPEECH OUTPUT" in its debug file. The clock runs thirty times faster under
faketime: the ten-minute count takes twenty seconds. Everything runs on a private Xvfb with
openbox, a private session bus with its own accessibility bus, and a home of its own. Needs the
packages orca, speech-dispatcher, faketime, at-spi2-core, openbox and dbus-daemon; skipped
without them."""

import os
import re
import shutil
import subprocess
import sys

import e2e_support as e2e
from atspi_support import LAUNCHER
from e2e_support import Skipped, check, ok, wait_until

TOOLS = ("orca", "speech-dispatcher", "faketime", "dbus-daemon")
SPEED = 30
TITLE = "双十一 Sale"

# Orca's keys in its desktop layout: Insert is the Orca key.
WHERE_AM_I = "KP_Enter"
READ_TITLE = "Insert+KP_Enter"


def normal(text):
    """A text as the speech output module gets it: speech-dispatcher turns full-width
    punctuation into ASCII."""
    return text.replace("，", ",").replace("：", ":").replace("！", "!")


class Speech:
    """What speech-dispatcher was given to say, one text a line, read from where a mark was set."""

    def __init__(self, path):
        self.path = path
        self.start = 0

    def lines(self):
        return [line.strip() for line in e2e.read_log(self.path).splitlines() if line.strip()]

    def mark(self):
        self.start = len(self.lines())

    def since_mark(self):
        return self.lines()[self.start:]

    def wait_for(self, pattern, what, timeout=60):
        """The first line since the mark that matches pattern (a regular expression, searched)."""
        regex = re.compile(pattern)
        found = wait_until(lambda: next((line for line in self.since_mark() if regex.search(line)), None),
                           timeout, interval=0.1)
        check(found, f"Orca did not say {what} within {timeout} s; it said since: {self.since_mark()}")
        return found


class ScreenReader:
    """A private session bus and accessibility bus, speech-dispatcher writing to a file, and Orca."""

    def __init__(self, session):
        self.session = session
        self.home = os.path.join(session.tmp, "reader-home")
        self.env = session.environment()
        self.env["HOME"] = self.home
        for name, sub in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                          ("XDG_CACHE_HOME", ".cache"), ("XDG_RUNTIME_DIR", "runtime")):
            self.env[name] = os.path.join(self.home, sub)
            os.makedirs(self.env[name], mode=0o700, exist_ok=True)
        self.spoken = os.path.join(session.tmp, "spoken.txt")
        self.debug = os.path.join(session.tmp, "orca-debug.txt")
        self.speech = Speech(self.spoken)

    def spawn(self, name, args, env=None):
        log = open(os.path.join(self.session.tmp, name + ".log"), "wb")
        process = subprocess.Popen(args, env=env or self.env, cwd=self.session.tmp, stdout=log,
                                   stderr=subprocess.STDOUT, preexec_fn=e2e._die_with_parent,
                                   start_new_session=True)
        log.close()
        self.session.helpers.append(process)
        return process

    def log(self, name):
        return e2e.read_log(os.path.join(self.session.tmp, name + ".log"))

    def start_buses(self):
        # The session bus activates services (dconf) with its own environment: the private home.
        address = "unix:path=" + os.path.join(self.session.tmp, "session-bus")
        bus = self.spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address])
        check(wait_until(lambda: os.path.exists(address[len("unix:path="):]) or bus.poll() is not None, 30),
              "the session bus did not start within 30 s")
        check(bus.poll() is None, f"dbus-daemon exited at start-up:\n{self.log('dbus')}")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.spawn("at-spi-bus", [LAUNCHER])
        ok("private session bus and accessibility bus running")

    def start_speech(self):
        """speech-dispatcher with one output module, which appends each text to a file; libao as
        its audio output lets it start with no sound device."""
        config = os.path.join(self.session.tmp, "speechd")
        os.makedirs(os.path.join(config, "modules"))
        with open(os.path.join(config, "speechd.conf"), "w", encoding="utf-8") as f:
            f.write('AudioOutputMethod "libao"\n'
                    'AddModule "writer" "sd_generic" "writer.conf"\n'
                    'DefaultModule writer\n'
                    'LanguageDefaultModule "zh" "writer"\n'
                    'LogLevel 3\n')
        with open(os.path.join(config, "modules", "writer.conf"), "w", encoding="utf-8") as f:
            # The module puts the text, quoted for the shell, where $DATA stands.
            f.write("GenericExecuteSynth \"printf \\'%%s\\\\n\\' \\'$DATA\\' >> %s\"\n" % self.spoken)
            for language in ("zh", "en"):
                f.write(f'GenericLanguage "{language}" "{language}" "utf-8"\n'
                        f'AddVoice "{language}" "MALE1" "{language}"\n')
        socket = os.path.join(self.session.tmp, "speechd.sock")
        speechd = self.spawn("speech-dispatcher", ["speech-dispatcher", "--run-single", "--timeout", "0",
                                                   "--config-dir", config, "--communication-method", "unix_socket",
                                                   "--socket-path", socket, "--log-dir", self.session.tmp])
        check(wait_until(lambda: os.path.exists(socket) or speechd.poll() is not None, 30),
              "speech-dispatcher did not listen within 30 s")
        check(speechd.poll() is None, f"speech-dispatcher exited at start-up:\n{self.log('speech-dispatcher')}")
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + socket
        ok("speech-dispatcher writing what it says to a file")

    def start_orca(self):
        # Chinese messages and role names: gettext takes LANGUAGE under a UTF-8 locale that is
        # always there, so no Chinese locale need be installed.
        env = dict(self.env, LC_ALL="C.UTF-8", LANG="zh_CN.UTF-8", LANGUAGE="zh_CN")
        self.orca = self.spawn("orca", ["orca", "--debug-file", self.debug,
                                        "--user-prefs", os.path.join(self.home, "orca")], env)
        # Orca says that it is on once it is ready.
        self.speech.wait_for("屏幕阅读器启用", "that it is on", timeout=90)
        ok("Orca is running and speaking")

    def assert_running(self):
        check(self.orca.poll() is None, f"Orca exited with code {self.orca.returncode}:\n{self.log('orca')[-3000:]}")

    def key(self, keys):
        """Presses keys as the user would; Orca takes its own from them."""
        self.assert_running()
        self.session.key(keys)

    def speech_outputs(self):
        return re.findall(r"SPEECH OUTPUT: '([^']*)'", e2e.read_log(self.debug))


def test(session):
    try:
        run_checks(session)
    except Exception:
        reader = getattr(session, "reader", None)
        if reader:
            print("--- spoken ---\n" + "\n".join(reader.speech.lines()), flush=True)
            # The logs of Orca, speech-dispatcher and the buses, kept where this names.
            keep = os.environ.get("TIKORA_E2E_KEEP")
            if keep:
                os.makedirs(keep, exist_ok=True)
                for name in os.listdir(session.tmp):
                    if name.endswith((".log", ".txt")):
                        shutil.copy(os.path.join(session.tmp, name), keep)
        raise


def run_checks(session):
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing or not os.access(LAUNCHER, os.X_OK):
        raise Skipped(f"missing {', '.join(missing) or LAUNCHER} (packages orca, speech-dispatcher, faketime, "
                      "dbus-daemon, at-spi2-core)")
    session.start_window_manager()
    reader = ScreenReader(session)
    session.reader = reader
    reader.start_buses()
    reader.start_speech()
    reader.start_orca()
    speech = reader.speech

    speech.mark()
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = reader.env["DBUS_SESSION_BUS_ADDRESS"]
    # libfaketime is preloaded ahead of a sanitizer's runtime; it only reads the clock.
    asan = os.environ.get("ASAN_OPTIONS", "")
    session.start_program(session_bus=True, wrapper=("faketime", "-f", f"+0 x{SPEED}"),
                          extra_env={"ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"})
    wid = session.find_window(e2e.exact_name(e2e.MAIN_CAPTION), "main window", timeout=60)
    session.focus(wid)
    # Focus on Start: its name, role and, as its description, the state.
    speech.wait_for(r"^开始 按钮", "the focused Start button")
    speech.wait_for(normal("未开始，共 10 分钟"), "the state before Start")
    session.screenshot("focused")
    ok("focus on Start is spoken with the state")

    speech.mark()
    reader.key(READ_TITLE)
    said = speech.wait_for(re.escape(e2e.MAIN_CAPTION), "the window's title")
    ok(f"the title command says {said!r}")

    speech.mark()
    reader.key(WHERE_AM_I)
    said = speech.wait_for(r"开始 按钮 " + normal("未开始，共 10 分钟"), "where am I before Start")
    ok(f"where am I before Start: {said!r}")

    # A new title, set in the settings dialog before the count starts.
    reader.key("Tab")
    speech.wait_for(r"^自定义设置 按钮", "the focused settings button")
    reader.key("space")
    session.find_window(e2e.exact_name(e2e.SETTINGS_CAPTION), "settings dialog")
    speech.wait_for(r"^输入软件上方标题 文本", "the title box, named without the arrow")
    speech.mark()
    session.type_text(TITLE)
    reader.key("Tab")
    speech.wait_for(r"^确 定 按钮", "the focused OK button")
    speech.mark()
    reader.key("space")
    said = speech.wait_for(re.escape(normal("新标题：" + TITLE)), "the new title")
    ok(f"after OK: {said!r}")
    reader.key("shift+Tab")
    speech.wait_for(r"^开始 按钮", "the focused Start button again")

    # The count: started, where am I while counting, each minute, time-up.
    speech.mark()
    reader.key("space")
    reader.key(WHERE_AM_I)
    started = speech.wait_for(normal("倒计时开始，共 10 分钟"), "that the count started")
    left = r"剩余 (\d+ 分 \d+ 秒|\d+ 分钟|\d+ 秒)"
    first = speech.wait_for(r"开始 按钮 " + normal("倒计时进行中，") + left, "where am I while counting")
    ok(f"Start: {started!r}; where am I: {first!r}")
    minute = speech.wait_for("^剩余 8 分钟", "that 8 minutes are left")
    ok(f"a minute later: {minute!r}")
    speech.mark()
    reader.key(WHERE_AM_I)
    second = speech.wait_for(r"开始 按钮 " + normal("倒计时进行中，") + left, "where am I a second time")
    check(second != first, f"where am I said the same time left twice, {second!r}: a snapshot")
    ok(f"where am I later: {second!r}")
    # A pause from the menu's shortcut, heard with the time left, and where am I on the button
    # that now reads 继续; Start goes on.
    speech.mark()
    reader.key("ctrl+p")
    paused = speech.wait_for("^" + normal("已暂停，") + left, "the pause")
    reader.key(WHERE_AM_I)
    where = speech.wait_for(r"^继续 按钮 " + normal("已暂停，") + left, "where am I while paused")
    check(paused.split("剩余")[1] == where.split("剩余")[1], f"the pause said {paused!r}, where am I {where!r}")
    reader.key("space")
    going = speech.wait_for("^" + normal("继续，") + left, "going on")
    ok(f"paused: {paused!r}; where am I: {where!r}; Start: {going!r}")
    speech.start = 0
    for minutes in range(7, 0, -1):
        speech.wait_for(f"^剩余 {minutes} 分钟", f"that {minutes} minutes are left")
    ok("each minute said")
    speech.wait_for(normal("团购时间到！！！"), "the time-up message", timeout=90)
    speech.wait_for("^时间到", "time-up")
    session.screenshot("time-up")

    # No flood: from Start to time-up, the texts told, once each, and no figure read out.
    lines = speech.lines()
    begin = lines.index(started)
    end = max(i for i, line in enumerate(lines) if "时间到" in line)
    during = lines[begin:end + 1]
    for minutes in range(8, 0, -1):
        count = during.count(f"剩余 {minutes} 分钟.")
        check(count == 1, f"'剩余 {minutes} 分钟' said {count} times: {during}")
    for text in [normal("剩余 10 秒")] + [str(n) for n in range(9, 0, -1)] + ["时间到"]:
        count = during.count(text + ".")
        check(count <= 1, f"{text!r} said {count} times: {during}")
    figures = [line for line in during if re.fullmatch(r"\d+ ?:?\.?", line) and int(re.match(r"\d+", line)[0]) > 10]
    check(not figures, f"figures were read out: {figures}")
    # Start, pause, going on, 8 minutes, 59 s, ten seconds, time-up, three where-am-I, key echoes,
    # the box: about 35.
    check(len(during) <= 50, f"{len(during)} texts from Start to time-up, a flood: {during}")
    ok(f"{len(during)} texts from Start to time-up, each minute once, the last seconds at most once, no figure")

    outputs = reader.speech_outputs()
    check(any("倒计时开始" in o for o in outputs), "Orca's debug file has no SPEECH OUTPUT of the start")
    reader.assert_running()
    session.assert_running()
    print("--- spoken ---\n" + "\n".join(speech.lines()), flush=True)


if __name__ == "__main__":
    if not os.access(LAUNCHER, os.X_OK):
        print("SKIP: no at-spi-bus-launcher (package at-spi2-core)")
        sys.exit(e2e.SKIP)
    e2e.run(test, __doc__.splitlines()[0])
