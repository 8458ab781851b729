#!/usr/bin/env python3
"""The main window's menu of the Windows program under Wine, read from inside the program by
the probe's hook and driven with real keys and clicks:
  - a right-click opens it at the pointer: its items, shortcuts, separators and the lengths
    below 倒计时时长, 暂停 disabled while idle, 10 分钟 the one length checked, round marks for
    the lengths; the same items follow the system's own in the system menu, which Alt+Space
    opens; Shift+F10 and the Menu key open the right-click menu too;
  - 窗口置顶 chosen in either menu, or by Ctrl+T, sets and clears WS_EX_TOPMOST, which full
    screen (F11, Esc) keeps;
  - the lengths by shortcut, shown at once while idle;
  - 暂停 and 继续: the title bar, Start's text, the item's text, figures standing still;
  - 重新开始 asks while counting or paused, 否 by default, the count going on behind the
    question; 是 brings back the starting figures; idle it acts at once;
  - 自定义…: the small dialog refuses what is not 1 to 99 with a message and keeps the length,
    takes full-width digits;
  - 关于: name, version and licence.
"""

from menu_support import (IDNO, IDYES, IDS, ITEMS, PAUSED_CAPTION, VK_APPS, VK_F1, VK_F10, VK_MENU,
                          VK_SHIFT, WM_COMMAND, checked, click_item, ctrl, item, keys, no_box_for,
                          open_popup, ours, popup_window, read_menu, still_for, topmost, wait_box,
                          wait_popup_closed, wait_topmost)
import wine_support
from wine_support import (IDOK, MAIN_CAPTION, SCREEN_HEIGHT, SCREEN_WIDTH, VK_ESCAPE, VK_F11, VK_RETURN,
                          VK_SPACE, Session, check, main, ok, wait_until)

ABOUT_CAPTION = "关于 Tikora软件"
CUSTOM_CAPTION = "自定义倒计时时长"
STILL_SECONDS = 1.5


class Clock(wine_support.Clock):
    """The main window, with what the menu's tests wait for."""

    def wait_counting(self, what):
        first = self.s.text(self.miao)
        check(wait_until(lambda: self.s.text(self.miao) != first, 10, interval=0.05),
              f"{what}: the seconds stayed at {first!r}")

    def wait_caption(self, caption, what):
        check(wait_until(lambda: self.s.window(self.hwnd).caption == caption, 15, interval=0.05),
              f"{what}: the title bar reads {self.s.window(self.hwnd).caption!r}, not {caption!r}")

    def wait_start_text(self, text, what):
        self.s.wait_text(self.start, lambda t: t == text, f"{what}: Start's text")

    def system_menu(self):
        return ours(read_menu(self.s, self.hwnd, "system"))


def menus(s, clock):
    origin = s.window(clock.hwnd).origin
    point = (origin[0] + 300, origin[1] + 100)
    s.probe.ask("rmouse", *point)
    items = open_popup(s, clock.hwnd)
    shapes = [i.shape() for i in items]
    check(shapes == ITEMS, f"the right-click menu lists {items}")
    check("disabled" in item(items, "暂停").flags, "暂停 is enabled with no count under way")
    enabled = [i.text for i in items if i.level == 0 and not i.separator and "disabled" in i.flags]
    check(enabled == ["暂停"], f"disabled items: {enabled}")
    check(checked(items) == ["10 分钟"], f"checked: {checked(items)}")
    lengths = [i for i in items if i.level == 1 and not i.separator]
    check(all("radio" in i.flags for i in lengths), "the lengths do not carry round marks")
    at = popup_window(s)[:2]
    check(at == point, f"the menu opened at {at}, not at the pointer {point}")
    s.screenshot("menu")
    keys(s, clock.hwnd, VK_ESCAPE)
    wait_popup_closed(s, clock.hwnd)
    ok(f"a right-click opens the menu at the pointer: {len(ITEMS)} entries as described, 暂停 disabled, "
       "10 分钟 checked with a round mark")

    system = clock.system_menu()
    check([i.shape() for i in system] == ITEMS, f"the system menu ends with {system}")
    keys(s, clock.hwnd, VK_MENU, VK_SPACE)
    opened = ours(open_popup(s, clock.hwnd))
    check([i.shape() for i in opened] == ITEMS, f"Alt+Space opened {opened}")
    keys(s, clock.hwnd, VK_ESCAPE)
    wait_popup_closed(s, clock.hwnd)
    # Out of the menu mode that Esc leaves the window in, with the system menu's icon chosen.
    keys(s, clock.hwnd, VK_ESCAPE)
    window = s.window(clock.hwnd)
    s.probe.ask("rmouse", window.rect[0] + 100, (window.rect[1] + window.origin[1]) // 2)
    opened = open_popup(s, clock.hwnd)
    check(opened[0].id != IDS["暂停"] and [i.shape() for i in ours(opened)] == ITEMS,
          f"a right-click on the title bar opened {opened}")
    keys(s, clock.hwnd, VK_ESCAPE)
    wait_popup_closed(s, clock.hwnd)
    keys(s, clock.hwnd, VK_ESCAPE)
    ok("the system menu holds the same items after its own; Alt+Space and a right-click on the title bar open it")

    for name, chord in (("Shift+F10", (VK_SHIFT, VK_F10)), ("the Menu key", (VK_APPS,))):
        keys(s, clock.hwnd, *chord)
        opened = open_popup(s, clock.hwnd)
        check([i.shape() for i in opened] == ITEMS, f"{name} opened {opened}")
        # At the middle of the focused control, Start.
        rect = next(c.rect for c in s.children(clock.hwnd) if c.hwnd == clock.start)
        origin = s.window(clock.hwnd).origin
        centre = (origin[0] + rect[0] + rect[2] // 2, origin[1] + rect[1] + rect[3] // 2)
        at = popup_window(s)[:2]
        check(at == centre, f"{name}: the menu opened at {at}, not at the middle of Start {centre}")
        keys(s, clock.hwnd, VK_ESCAPE)
        wait_popup_closed(s, clock.hwnd)
    ok("Shift+F10 and the Menu key open the right-click menu at Start, which has the focus")


def always_on_top(s, clock):
    check(not topmost(s, clock.hwnd), "the window is above others at start")
    origin = s.window(clock.hwnd).origin
    s.probe.ask("rmouse", origin[0] + 300, origin[1] + 100)
    click_item(s, open_popup(s, clock.hwnd), "窗口置顶")
    wait_topmost(s, clock.hwnd, True, "窗口置顶 clicked in the right-click menu")
    wait_popup_closed(s, clock.hwnd)
    check("窗口置顶" in checked(clock.system_menu()), "窗口置顶 is not checked in the system menu")
    keys(s, clock.hwnd, VK_MENU, VK_SPACE)
    click_item(s, ours(open_popup(s, clock.hwnd)), "窗口置顶")
    wait_topmost(s, clock.hwnd, False, "窗口置顶 clicked in the system menu")
    ok("窗口置顶 sets WS_EX_TOPMOST from the right-click menu and clears it from the system menu")

    before = s.window(clock.hwnd).rect
    ctrl(s, clock.hwnd, "T")
    wait_topmost(s, clock.hwnd, True, "Ctrl+T")
    for leave, name in ((VK_F11, "F11"), (VK_ESCAPE, "Esc")):
        keys(s, clock.hwnd, VK_F11)
        s.wait_window_state(clock.hwnd, lambda w: w.rect == (0, 0, SCREEN_WIDTH, SCREEN_HEIGHT), "F11: full screen")
        check(topmost(s, clock.hwnd), "full screen dropped WS_EX_TOPMOST")
        check("全屏" in checked(clock.system_menu()), "全屏 is not checked in full screen")
        keys(s, clock.hwnd, leave)
        s.wait_window_state(clock.hwnd, lambda w: w.rect == before, f"{name}: back from full screen")
        check(topmost(s, clock.hwnd), f"leaving full screen with {name} dropped WS_EX_TOPMOST")
        check("全屏" not in checked(clock.system_menu()), f"全屏 is still checked after {name}")
    ctrl(s, clock.hwnd, "T")
    wait_topmost(s, clock.hwnd, False, "Ctrl+T again")
    ok("Ctrl+T: WS_EX_TOPMOST kept through full screen and back, by F11 and by Esc; Ctrl+T again clears it")


def lengths(s, clock):
    for key, minutes in (("3", 5), ("9", 60), ("4", 10)):
        ctrl(s, clock.hwnd, key)
        s.wait_text(clock.fen, lambda t: t == f"{minutes}:", f"Ctrl+{key}: the minutes figure")
        shown = checked(clock.system_menu())
        check(shown == [f"{minutes} 分钟"], f"after Ctrl+{key} checked: {shown}")
    ok("Ctrl+3, Ctrl+9, Ctrl+4: 5:, 60: and 10: shown at once while idle, each checked in turn")


def pause(s, clock):
    s.probe.ask("click", clock.start)
    clock.wait_counting("Start")
    ctrl(s, clock.hwnd, "P")
    clock.wait_caption(PAUSED_CAPTION, "Ctrl+P")
    clock.wait_start_text("继续", "paused")
    check(item(clock.system_menu(), "继续") is not None, "the item does not read 继续 while paused")
    figures = still_for(s, [clock.fen, clock.miao, clock.hm], STILL_SECONDS, "paused")
    s.screenshot("paused")
    ok(f"Ctrl+P: the title bar reads {PAUSED_CAPTION!r}, Start and the item read 继续, "
       f"the figures {figures} stand still ({STILL_SECONDS} s watched)")

    ctrl(s, clock.hwnd, "P")
    clock.wait_caption(MAIN_CAPTION, "Ctrl+P again")
    clock.wait_start_text("开始", "continued")
    clock.wait_counting("continued")
    check(item(clock.system_menu(), "暂停") is not None, "the item does not read 暂停 once going on")
    ctrl(s, clock.hwnd, "P")
    clock.wait_caption(PAUSED_CAPTION, "paused again")
    s.probe.ask("click", clock.start)
    clock.wait_caption(MAIN_CAPTION, "Start while paused")
    clock.wait_counting("Start while paused")
    ok("Ctrl+P again, and Start, go on from the pause")


def restart(s, clock):
    # Counting: the question, 否 by default, the count going on behind it.
    ctrl(s, clock.hwnd, "R")
    box = wait_box(s, "重新开始 while counting")
    check("确定要重新开始吗" in box.text, f"the question reads {box.text!r}")
    labels = sorted(b.text for b in box.buttons)
    check(labels == ["否(&N)", "是(&Y)"], f"the buttons read {labels}")
    check([b.id for b in box.default()] == [IDNO], f"the default button is {box.default()}")
    clock.wait_counting("with the question open")
    s.screenshot("restart-question")
    keys(s, box.hwnd, VK_RETURN)
    s.wait_gone(box.hwnd, "question after Return")
    clock.wait_counting("after 否")
    check(clock.s.text(clock.start) == "开始", "Start's text changed")
    ok("重新开始 while counting asks first, 是/否 with 否 the default, and Return keeps the count going")

    # Paused: asked too; 是 goes back to the starting figures.
    ctrl(s, clock.hwnd, "P")
    clock.wait_caption(PAUSED_CAPTION, "paused before 重新开始")
    ctrl(s, clock.hwnd, "R")
    box = wait_box(s, "重新开始 while paused")
    s.probe.ask("click", box.button(IDYES).hwnd)
    s.wait_gone(box.hwnd, "question after 是")
    clock.wait_caption(MAIN_CAPTION, "after 是")
    check(wait_until(lambda: clock.figures() == ["10:", "00:", "00"], 10, interval=0.05),
          f"after 是 the figures read {clock.figures()}")
    clock.wait_start_text("开始", "after 是")
    still_for(s, [clock.fen, clock.miao, clock.hm], STILL_SECONDS, "after 是")
    ok("重新开始 while paused asks too; 是 brings back 10: 00: 00 with both timers stopped")

    ctrl(s, clock.hwnd, "R")
    no_box_for(s, STILL_SECONDS, "重新开始 while idle")
    ok("重新开始 while idle acts without a question")

    # Through the menu's command, as the menu sends it.
    s.probe.ask("click", clock.start)
    clock.wait_counting("Start for the menu's 重新开始")
    s.probe.ask("post", clock.hwnd, WM_COMMAND, IDS["重新开始"], 0)
    box = wait_box(s, "重新开始 chosen in the menu")
    s.probe.ask("click", box.button(IDYES).hwnd)
    check(wait_until(lambda: clock.figures() == ["10:", "00:", "00"], 10, interval=0.05),
          f"after the menu's 重新开始 the figures read {clock.figures()}")


def custom_length(s, clock):
    ctrl(s, clock.hwnd, "0")
    dialog = s.find_window(CUSTOM_CAPTION, "custom length dialog")
    children = s.children(dialog)
    prompt = [c.text for c in children if c.cls.lower() == "static"]
    check(prompt == ["倒计时时长（1 到 99 分钟）："], f"the dialog's prompt reads {prompt}")
    edit = next(c for c in children if c.cls.lower() == "edit")
    check(edit.text == "10", f"the dialog starts with {edit.text!r}, not the length 10")
    buttons = sorted(c.text for c in children if c.cls.lower() == "button")
    check(buttons == ["取消", "确定"], f"the dialog's buttons read {buttons}")
    s.screenshot("custom-length")
    ok_button = next(c for c in children if c.id == IDOK)
    for typed in ("abc", "0", "100", "1.5", ""):
        s.probe.ask("settext", edit.hwnd, typed)
        s.probe.ask("click", ok_button.hwnd)
        box = wait_box(s, f"{typed!r} refused")
        check("请输入 1 到 99 之间的整数分钟数" in box.text and "仍为 10 分钟" in box.text,
              f"{typed!r}: the message reads {box.text!r}")
        s.probe.ask("click", box.button(IDOK).hwnd)
        s.wait_gone(box.hwnd, "refusal message")
        check(s.window(dialog).visible, f"the dialog closed after {typed!r} was refused")
        check(s.text(clock.fen) == "10:", f"{typed!r} changed the minutes figure to {s.text(clock.fen)!r}")
    ok("自定义… refuses 'abc', 0, 100, 1.5 and nothing, each with a message keeping 10 minutes, the dialog open")

    s.probe.ask("settext", edit.hwnd, " ７ ")
    s.probe.ask("click", ok_button.hwnd)
    s.wait_gone(dialog, "custom length dialog after a good length")
    s.wait_text(clock.fen, lambda t: t == "7:", "the minutes figure after 7")
    check(checked(clock.system_menu()) == ["自定义…"], f"after 7 minutes: {checked(clock.system_menu())}")

    # Cancelled: nothing changes.
    ctrl(s, clock.hwnd, "0")
    dialog = s.find_window(CUSTOM_CAPTION, "custom length dialog, again")
    edit = next(c for c in s.children(dialog) if c.cls.lower() == "edit")
    check(edit.text == "7", f"the dialog starts with {edit.text!r}, not 7")
    keys(s, dialog, VK_ESCAPE)
    s.wait_gone(dialog, "custom length dialog after Esc")
    check(s.text(clock.fen) == "7:", "Esc changed the length")
    ctrl(s, clock.hwnd, "4")
    s.wait_text(clock.fen, lambda t: t == "10:", "back to 10 minutes")
    ok("full-width ７ with spaces is taken: 7: shown, 自定义… checked; Esc cancels")


def about(s, clock):
    keys(s, clock.hwnd, VK_F1)
    dialog = s.find_window(ABOUT_CAPTION, "about box")
    texts = " ".join(c.text for c in s.children(dialog))
    for part in ("Tikora软件", "1.0.0.31", "MIT", "Permission is hereby granted"):
        check(part in texts, f"the about box lacks {part!r}: {texts!r}")
    s.screenshot("about")
    keys(s, dialog, VK_ESCAPE)
    s.wait_gone(dialog, "about box after Esc")
    ok("F1: the about box names the program, version 1.0.0.31 and its MIT licence, in full")


def body(options):
    with Session(options, "menu") as s:
        app = s.start([s.program], "program")
        clock = Clock(s, s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app))
        menus(s, clock)
        always_on_top(s, clock)
        lengths(s, clock)
        custom_length(s, clock)
        about(s, clock)
        pause(s, clock)
        restart(s, clock)

        # The menu over the count, its lengths open: the picture for the readme.
        s.probe.ask("click", clock.start)
        clock.wait_counting("Start for the picture")
        origin = s.window(clock.hwnd).origin
        s.probe.ask("rmouse", origin[0] + 250, origin[1] + 60)
        click_item(s, open_popup(s, clock.hwnd), "倒计时时长")
        check(wait_until(lambda: any(i.rect for i in open_popup(s, clock.hwnd) if i.level == 1), 10, interval=0.1),
              "the lengths did not open")
        s.screenshot("menu-lengths")
        keys(s, clock.hwnd, VK_ESCAPE)
        keys(s, clock.hwnd, VK_ESCAPE)
        wait_popup_closed(s, clock.hwnd)

        s.probe.ask("close", clock.hwnd)
        check(wait_until(lambda: app.poll() is not None, 60), "the program did not end when its window closed")


if __name__ == "__main__":
    main(body)
