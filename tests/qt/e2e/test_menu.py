"""The main window's menu as a screen reader finds it through AT-SPI while it is open: listed
under the program, its items with their names, roles, enabled and checked states, opened by the
mouse and by the keyboard; the pause told by the window's new name; the about box.

Runs on a private session bus (dbus-run-session) with its own accessibility bus."""

import atspi_support as atspi
import e2e_support as e2e
from e2e_support import check, ok

ITEMS = [("menu item", "暂停"), ("menu item", "重新开始"), ("menu item", "倒计时时长"), ("separator", ""),
         ("menu item", "窗口置顶"), ("menu item", "全屏"), ("separator", ""), ("menu item", "记住标题和背景"),
         ("separator", ""), ("menu item", "关于")]
LENGTHS = ["1 分钟", "3 分钟", "5 分钟", "10 分钟", "15 分钟", "20 分钟", "30 分钟", "45 分钟", "60 分钟", "", "自定义…"]
PAUSED_CAPTION = e2e.MAIN_CAPTION + "（已暂停）"


def items(menu):
    return [c for c in menu if c is not None]


def item(menu, name):
    return atspi.Program.one(items(menu), "menu item", name)


def test(session):
    atspi.start_bus(session)
    session.start_program(session_bus=True, extra_env=atspi.ACCESSIBLE_PROGRAM)
    wid = session.find_window(e2e.exact_name(e2e.MAIN_CAPTION), "main window")
    program = atspi.Program(session)
    check(not program.menus(), "a menu is listed before any was opened")

    # Right-click on the window: the menu opens where the pointer is.
    session.click(wid, 300, 100, button=3)
    menu = program.wait_menu()
    found = [(c.getRoleName(), c.name) for c in items(menu)]
    check(found == ITEMS, f"the menu lists {found}")
    check("enabled" not in atspi.states(item(menu, "暂停")), "暂停 is enabled with no count under way")
    for name in ("重新开始", "窗口置顶", "全屏", "记住标题和背景", "关于"):
        check("enabled" in atspi.states(item(menu, name)), f"{name} is not enabled")
    checked = [c.name for c in items(menu) if "checked" in atspi.states(c)]
    check(not checked, f"checked at start: {checked}")
    lengths = item(menu, "倒计时时长")
    submenu = lengths[0] if lengths.childCount else None
    check(submenu is not None and submenu.getRoleName() == "popup menu", "倒计时时长 has no submenu under it")
    found = [c.name for c in items(submenu)]
    check(found == LENGTHS, f"the lengths are {found}")
    check([c.name for c in items(submenu) if "checked" in atspi.states(c)] == ["10 分钟"],
          "10 分钟 is not the one length checked")
    session.screenshot("menu-by-mouse")
    ok(f"the open menu is listed under the program: {len(ITEMS)} entries, 暂停 disabled, nothing checked, "
       f"{len(LENGTHS) - 1} lengths with 10 分钟 checked")

    session.key("Escape")
    program.wait_no_menu()
    ok("closed, the menu is no longer listed")

    # With the menu closed: Start, always on top by its shortcut. Then the menu by the keyboard.
    session.focus(wid)
    session.key("space", "ctrl+t")
    session.sync(wid)
    session.key("shift+F10")
    menu = program.wait_menu()
    check("checked" in atspi.states(item(menu, "窗口置顶")), "窗口置顶 is not checked after Ctrl+T")
    check("enabled" in atspi.states(item(menu, "暂停")), "暂停 is not enabled while counting")
    ok("Shift+F10 opens the menu; 窗口置顶 checked after Ctrl+T, 暂停 enabled while counting")

    # Into the lengths with the arrow keys, for the picture of the menu.
    session.key("Down", "Down", "Down", "Right")
    check(e2e.wait_until(lambda: "showing" in atspi.states(submenu), 10, interval=0.2),
          "the lengths did not open with the arrow keys")
    session.screenshot("menu-lengths")
    session.key("Escape", "Escape")
    program.wait_no_menu()

    # 暂停 chosen as a screen reader would: its action. The window's new name is told.
    session.key("shift+F10")
    menu = program.wait_menu()
    pause = item(menu, "暂停")
    heard = program.listen(atspi.NAME_CHANGED, 3, during=lambda: atspi.Program.press(pause))
    frame = program.window(PAUSED_CAPTION)
    check(frame is not None, f"the window is not named {PAUSED_CAPTION!r} after 暂停: "
          + "; ".join(atspi.describe(c) for c in program.children()))
    check(any(name == PAUSED_CAPTION for _, name in heard), f"the new name was not told; heard {heard}")
    check(session.window_name(wid) == PAUSED_CAPTION, f"the title bar reads {session.window_name(wid)!r}")
    program.wait_no_menu()
    session.screenshot("paused")
    session.key("shift+F10")
    menu = program.wait_menu()
    check([c.name for c in items(menu)][0] == "继续", "the first item is not 继续 while paused")
    session.key("Escape")
    program.wait_no_menu()
    heard = program.listen(atspi.NAME_CHANGED, 3, during=lambda: session.key("ctrl+p"))
    check(any(name == e2e.MAIN_CAPTION for _, name in heard), f"continuing was not told; heard {heard}")
    ok(f"暂停 by its action: the title bar and the window's name read {PAUSED_CAPTION!r} and screen readers "
       "were told; the item reads 继续 then; Ctrl+P goes on, told as well")

    # The about box: name, version, licence.
    session.key("F1")
    about = program.wait_window("关于 Tikora软件")
    texts = " ".join(o.name for o in atspi.tree(about) if o.getRoleName() == "label")
    for part in ("Tikora软件", "1.0.0.31", "MIT"):
        check(part in texts, f"the about box lacks {part!r}: {texts!r}")
    session.screenshot("about")
    session.key("Return")
    check(e2e.wait_until(lambda: program.window("关于 Tikora软件") is None, 15), "the about box did not close")
    ok("F1 shows the about box with the program's name, version 1.0.0.31 and its licence")
    session.assert_running()


if __name__ == "__main__":
    atspi.skip_without_atspi()
    e2e.run(test, __doc__.splitlines()[0])
