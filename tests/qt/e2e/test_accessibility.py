"""What a screen reader finds through AT-SPI: every text of the main window with its role and
name, the picture described, the dialog's title box named by its prompt; the figures that
change tell of it no more than once a second, the hundredths never, and all stay readable.

Runs on a private session bus (dbus-run-session) with its own accessibility bus; needs
python3-pyatspi and at-spi2-core, and is skipped without them."""

import os
import re
import subprocess
import sys
import time

import e2e_support as e2e
from e2e_support import check, ok

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
NAME_CHANGED = "object:property-change:accessible-name"
TITLE_TEXT = "Sale 50"
PROMPT = "输入软件上方标题—>"
# The box is named by the prompt without the arrow, which a voice would read out.
BOX_NAME = "输入软件上方标题"


def tree(accessible):
    """Every object under accessible, depth first."""
    found = [accessible]
    for child in accessible:
        if child is not None:
            found.extend(tree(child))
    return found


def named(objects, role, name):
    return [o for o in objects if o.getRoleName() == role and o.name == name]


class Application:
    """The program as the accessibility registry shows it."""

    def __init__(self, pyatspi, session):
        self.pyatspi = pyatspi
        self.session = session

        def look():
            session.assert_running()
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and any(w is not None and w.name == e2e.MAIN_CAPTION for w in app):
                    return app
            return None
        self.app = e2e.wait_until(look, 30, interval=0.3)
        check(self.app is not None, "the program did not show up on the accessibility bus within 30 s")

    def window(self, caption):
        return next((w for w in self.app if w is not None and w.name == caption), None)

    def objects(self, caption):
        window = self.window(caption)
        check(window is not None, f"no window named {caption} on the accessibility bus")
        return tree(window)

    def one(self, caption, role, name):
        found = named(self.objects(caption), role, name)
        check(len(found) == 1, f"expected one {role} named {name!r} in {caption}, found {len(found)}; the tree: "
              + "; ".join(f"{o.getRoleName()} {o.name!r}" for o in self.objects(caption)))
        return found[0]

    def press(self, button):
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        check(names, f"the button {button.name!r} offers no action")
        action.doAction(0)

    def name_changes(self, seconds):
        """The objects whose name changed during the next seconds, with how often, keyed by
        (role, index in parent), and the texts they had."""
        changes = {}

        def heard(event):
            source = event.source
            key = (source.getRoleName(), source.getIndexInParent())
            changes.setdefault(key, []).append(source.name)

        registry = self.pyatspi.Registry
        registry.registerEventListener(heard, NAME_CHANGED)
        from gi.repository import GLib
        GLib.timeout_add(int(seconds * 1000), lambda: registry.stop() and False)
        registry.start()
        registry.deregisterEventListener(heard, NAME_CHANGED)
        return changes


def test(session):
    check(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "no session bus: run this test under dbus-run-session")
    launcher = subprocess.Popen([LAUNCHER], env=dict(session.environment(),
                                                     DBUS_SESSION_BUS_ADDRESS=os.environ["DBUS_SESSION_BUS_ADDRESS"]),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=e2e._die_with_parent, start_new_session=True)
    session.helpers.append(launcher)
    session.start_program(session_bus=True, extra_env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    session.find_window(e2e.exact_name(e2e.MAIN_CAPTION), "main window")
    session.screenshot("start")
    os.environ["DISPLAY"] = session.display
    import pyatspi
    app = Application(pyatspi, session)
    main = e2e.MAIN_CAPTION

    # Before Start: every text is there, as static text named by it.
    title = app.one(main, "label", "倒计时标题")
    minutes = app.one(main, "label", "10:")
    seconds = app.one(main, "label", "00:")
    hundredths = app.one(main, "label", "00")
    start = app.one(main, "push button", "开始")
    settings = app.one(main, "push button", "自定义设置")
    pictures = [o for o in app.objects(main) if o.getRoleName() == "image"]
    check(len(pictures) == 1, f"expected one picture, found {len(pictures)}")
    check(pictures[0].description, "the picture has no description")
    # Hidden ones are the notifications that have not said anything yet.
    nameless = [o.getRoleName() for o in app.objects(main)[1:]
                if not o.name and o.getState().contains(pyatspi.STATE_SHOWING)]
    check(not nameless, f"objects without a name in the main window: {nameless}")
    frame = app.window(main)
    check(frame.getRoleName() == "frame", f"the main window is a {frame.getRoleName()}, not a frame")
    ok(f"before Start: a frame named by the caption; title, figures and buttons named by their texts; "
       f"the picture described as "
       f"{pictures[0].description!r}")

    # After Start: the minutes and seconds tell of their changes, at most once a second; the
    # hundredths never, though their text changes and can be read at any time.
    app.press(start)
    listened = 4.0
    changes = app.name_changes(listened)
    key = lambda o: (o.getRoleName(), o.getIndexInParent())  # noqa: E731
    told = {name: changes.get(key(o), []) for name, o in
            (("title", title), ("minutes", minutes), ("seconds", seconds), ("hundredths", hundredths))}
    check(not told["hundredths"], f"the hundredths told of {len(told['hundredths'])} changes")
    check(not told["title"], f"the unchanged title told of changes: {told['title']}")
    check(1 <= len(told["seconds"]) <= listened + 1,
          f"the seconds told of {len(told['seconds'])} changes in {listened} s: {told['seconds']}")
    check(1 <= len(told["minutes"]) <= 2, f"the minutes told of changes {told['minutes']}")
    check(all(re.fullmatch(r"\d\d?:", t) for t in told["seconds"] + told["minutes"]),
          f"odd texts told: {told}")
    readings = set()
    for _ in range(5):
        reading = hundredths.name
        check(re.fullmatch(r"\d\d?", reading), f"the hundredths read {reading!r}")
        readings.add(reading)
        time.sleep(0.13)
    check(len(readings) >= 2, f"the hundredths read the same every time: {readings}")
    check(seconds.name != "00:" and minutes.name != "10:",
          f"the figures read {minutes.name!r} {seconds.name!r} after Start")
    ok(f"after Start: seconds told {len(told['seconds'])} times in {listened} s, minutes "
       f"{len(told['minutes'])}, hundredths never; the hundredths read {sorted(readings)}")

    # The dialog: the title box is named by its prompt.
    app.press(settings)
    check(e2e.wait_until(lambda: app.window(e2e.SETTINGS_CAPTION), 30, interval=0.3),
          "the settings dialog did not show up on the accessibility bus")
    dialog = e2e.SETTINGS_CAPTION
    app.one(dialog, "label", PROMPT)
    box = app.one(dialog, "text", BOX_NAME)
    ok(f"the dialog's title box is named {box.name!r}")
    box_states = box.getState()
    check(box_states.contains(pyatspi.STATE_FOCUSED), "the title box has not got the focus")
    session.type_text(TITLE_TEXT)
    check(e2e.wait_until(lambda: box.queryText().getText(0, -1) == TITLE_TEXT, 15),
          f"the title box reads {box.queryText().getText(0, -1)!r} after typing")
    app.press(app.one(dialog, "push button", "确 定"))
    check(e2e.wait_until(lambda: app.window(dialog) is None, 30, interval=0.3), "the dialog did not close after OK")
    check(e2e.wait_until(lambda: title.name == TITLE_TEXT, 15), f"after OK the title reads {title.name!r}")
    ok(f"after OK the title reads {title.name!r}")
    session.assert_running()


if __name__ == "__main__":
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        print("SKIP: no pyatspi (package python3-pyatspi)")
        sys.exit(e2e.SKIP)
    if not os.access(LAUNCHER, os.X_OK):
        print("SKIP: no at-spi-bus-launcher (package at-spi2-core)")
        sys.exit(e2e.SKIP)
    e2e.run(test, __doc__.splitlines()[0])
