"""记住标题和背景 across starts of the real program, in a private home under a window manager
(openbox), read through AT-SPI: off, nothing is written; on, the title, the length and always
on top come back at the next start; off again, what was kept is deleted; a damaged file is told
once and left as it was.

Runs on a private session bus (dbus-run-session) with its own accessibility bus."""

import os
import signal

import atspi_support as atspi
import e2e_support as e2e
from e2e_support import check, ok

TITLE_TEXT = "第二场 秒杀"
SETTINGS_BUTTON = (648 + 60, 472 + 20)
OK_BUTTON = (312 + 44, 264 + 20)  # "确 定" in the settings dialog
ABOVE = "_NET_WM_STATE_ABOVE"
DAMAGED = b"[Tikora]\nversion=1\ntitle=\"no closing quote\nlength=5\n"


def read_ini(path):
    """The [Tikora] values of the file as the program writes them (quoted values unescaped)."""
    values = {}
    section = None
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("["):
                section = line.strip("[]")
            elif "=" in line and section == "Tikora":
                key, value = line.split("=", 1)
                if value.startswith('"'):
                    value = value[1:-1].encode("latin-1", "backslashreplace").decode("unicode_escape") \
                        if "\\" in value else value[1:-1]
                values[key] = value
    return values


class Run:
    """One start of the program: its main window, as X and as AT-SPI show it."""

    def __init__(self, session, label):
        session.start_program(session_bus=True, extra_env=atspi.ACCESSIBLE_PROGRAM)
        self.session = session
        self.wid = session.find_window(e2e.exact_name(e2e.MAIN_CAPTION), f"main window ({label})")
        self.program = atspi.Program(session)

    def labels(self):
        window = self.program.window(e2e.MAIN_CAPTION)
        return [o.name for o in atspi.tree(window) if o.getRoleName() == "label"]

    def wait_labels(self, *texts):
        check(e2e.wait_until(lambda: all(t in self.labels() for t in texts), 15, interval=0.3),
              f"the main window does not show {texts}: its labels are {self.labels()}")

    def above(self):
        return ABOVE in self.session.atoms(self.wid, "_NET_WM_STATE")

    def keys(self, *keys):
        self.session.focus(self.wid)
        self.session.key(*keys)
        self.session.sync(self.wid)

    def checked_items(self):
        """The names of the menu's checked items, the lengths included, read with it open."""
        self.keys("shift+F10")
        menu = self.program.wait_menu()
        checked = []
        for item in menu:
            if item is None:
                continue
            if "checked" in atspi.states(item):
                checked.append(item.name)
            for sub in (item[0] if item.childCount else []):
                if sub is not None and "checked" in atspi.states(sub):
                    checked.append(sub.name)
        self.session.key("Escape")
        self.program.wait_no_menu()
        return sorted(checked)

    def stop(self):
        app = self.session.app
        app.send_signal(signal.SIGTERM)
        app.wait(timeout=30)


def test(session):
    config = os.path.join(session.tmp, "config")
    folder = os.path.join(config, "tikora")
    ini = os.path.join(folder, "tikora.ini")
    session.start_window_manager()
    atspi.start_bus(session)

    # Off, as designed: nothing read but whether something is kept, nothing written.
    run = Run(session, "first start")
    run.keys("ctrl+3", "ctrl+t")
    check(os.listdir(config) == [], f"the program wrote {os.listdir(config)} with remembering off")
    ok("remembering off: a new length and always on top leave the config folder empty")

    # On: saved at once, and as things change.
    run.keys("ctrl+m")
    check(e2e.wait_until(lambda: os.path.exists(ini), 15), f"turning remembering on did not write {ini}")
    known = set(session.program_windows())
    session.click(run.wid, *SETTINGS_BUTTON)
    dialog = session.find_window(e2e.exact_name(e2e.SETTINGS_CAPTION), "settings dialog")
    session.wait_focus(dialog, "settings dialog")
    session.type_text(TITLE_TEXT)
    session.click(dialog, *OK_BUTTON)
    check(session.wait_gone(dialog, 15), "the settings dialog did not close on OK")
    check(dialog not in known, "the settings dialog was open before")
    run.wait_labels(TITLE_TEXT)
    kept = read_ini(ini)
    expected = {"version": "1", "title": TITLE_TEXT, "length": "5", "topmost": "true"}
    check(kept == expected, f"the file holds {kept}, expected {expected}")
    ok(f"remembering on: {ini} holds {kept}")
    run.stop()

    # The next start: all of it back.
    run = Run(session, "second start")
    run.wait_labels(TITLE_TEXT, "5:", "00:")
    check(e2e.wait_until(run.above, 15), "the window is not above others at the second start")
    checked = run.checked_items()
    check(checked == sorted(["窗口置顶", "记住标题和背景", "5 分钟"]), f"checked in the menu: {checked}")
    session.screenshot("restored")
    ok(f"second start: title {TITLE_TEXT!r}, 5 minutes, above others; checked in the menu: {checked}")

    # Off again: what was kept is deleted, folder and all.
    run.keys("ctrl+m")
    check(e2e.wait_until(lambda: not os.path.exists(folder), 15), f"{folder} is still there after turning remembering off")
    run.stop()
    run = Run(session, "third start")
    run.wait_labels("倒计时标题", "10:", "00:")
    check(not run.above(), "the window is above others at the third start")
    check(os.listdir(config) == [], f"the config folder holds {os.listdir(config)}")
    ok("remembering off again: the file and its folder are gone, the next start is as designed")
    run.stop()

    # A damaged file: told once, the design's values, the file left as it was.
    os.makedirs(folder)
    with open(ini, "wb") as f:
        f.write(DAMAGED)
    run = Run(session, "start with a damaged file")
    box = run.program.wait_window(e2e.MESSAGE_BOX_CAPTION)
    text = " ".join(o.name for o in atspi.tree(box) if o.getRoleName() == "label")
    check("已损坏" in text and ini in text, f"the message reads {text!r}")
    session.screenshot("damaged")
    session.key("Return")
    check(e2e.wait_until(lambda: run.program.window(e2e.MESSAGE_BOX_CAPTION) is None, 15), "the message stays open")
    run.wait_labels("倒计时标题", "10:")
    check(run.checked_items() == sorted(["记住标题和背景", "10 分钟"]), "remembering is not on with a damaged file")
    check(run.program.window(e2e.MESSAGE_BOX_CAPTION) is None, "told twice")
    run.stop()
    with open(ini, "rb") as f:
        check(f.read() == DAMAGED, "the damaged file was changed without a change by the user")
    ok(f"damaged file: told once ({text[:40]!r}...), the design's values, the file unchanged")


if __name__ == "__main__":
    atspi.skip_without_atspi()
    e2e.run(test, __doc__.splitlines()[0])
