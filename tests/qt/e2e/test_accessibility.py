"""What a screen reader finds through AT-SPI: every text of the main window with its role and
name, the picture described, the dialog's title box named by its prompt; the figures that
change tell of it no more than once a second, the hundredths never, and all stay readable.

Runs on a private session bus (dbus-run-session) with its own accessibility bus; needs
python3-pyatspi and at-spi2-core, and is skipped without them."""

import re
import time

import atspi_support as atspi
import e2e_support as e2e
from e2e_support import check, ok

TITLE_TEXT = "Sale 50"
PROMPT = "输入软件上方标题—>"
# The box is named by the prompt without the arrow, which a voice would read out.
BOX_NAME = "输入软件上方标题"


class Application(atspi.Program):
    """The program as the accessibility registry shows it, its windows' objects found by caption."""

    def objects(self, caption):
        window = self.window(caption)
        check(window is not None, f"no window named {caption} on the accessibility bus")
        return atspi.tree(window)

    def one_in(self, caption, role, name):
        return self.one(self.objects(caption), role, name)

    def name_changes(self, seconds):
        """The objects whose name changed during the next seconds, with how often, keyed by
        (role, index in parent), and the texts they had."""
        changes = {}

        def heard(event):
            source = event.source
            key = (source.getRoleName(), source.getIndexInParent())
            changes.setdefault(key, []).append(source.name)

        registry = self.pyatspi.Registry
        registry.registerEventListener(heard, atspi.NAME_CHANGED)
        from gi.repository import GLib
        GLib.timeout_add(int(seconds * 1000), lambda: registry.stop() and False)
        registry.start()
        registry.deregisterEventListener(heard, atspi.NAME_CHANGED)
        return changes


def test(session):
    atspi.start_bus(session)
    session.start_program(session_bus=True, extra_env=atspi.ACCESSIBLE_PROGRAM)
    session.find_window(e2e.exact_name(e2e.MAIN_CAPTION), "main window")
    session.screenshot("start")
    import pyatspi
    app = Application(session)
    main = e2e.MAIN_CAPTION

    # Before Start: every text is there, as static text named by it.
    title = app.one_in(main, "label", "倒计时标题")
    minutes = app.one_in(main, "label", "10:")
    seconds = app.one_in(main, "label", "00:")
    hundredths = app.one_in(main, "label", "00")
    start = app.one_in(main, "push button", "开始")
    settings = app.one_in(main, "push button", "自定义设置")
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
    app.one_in(dialog, "label", PROMPT)
    box = app.one_in(dialog, "text", BOX_NAME)
    ok(f"the dialog's title box is named {box.name!r}")
    box_states = box.getState()
    check(box_states.contains(pyatspi.STATE_FOCUSED), "the title box has not got the focus")
    session.type_text(TITLE_TEXT)
    check(e2e.wait_until(lambda: box.queryText().getText(0, -1) == TITLE_TEXT, 15),
          f"the title box reads {box.queryText().getText(0, -1)!r} after typing")
    app.press(app.one_in(dialog, "push button", "确 定"))
    check(e2e.wait_until(lambda: app.window(dialog) is None, 30, interval=0.3), "the dialog did not close after OK")
    check(e2e.wait_until(lambda: title.name == TITLE_TEXT, 15), f"after OK the title reads {title.name!r}")
    ok(f"after OK the title reads {title.name!r}")
    session.assert_running()


if __name__ == "__main__":
    atspi.skip_without_atspi()
    e2e.run(test, __doc__.splitlines()[0])
