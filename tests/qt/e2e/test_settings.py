"""The settings dialog: a new title and a background picture of the user's choosing, a file that
is not a picture, and a cancelled choice."""

import os

import e2e_support as e2e
from e2e_support import check, ok

MAIN_WIDTH, MAIN_HEIGHT = 765, 510
DIALOG_WIDTH, DIALOG_HEIGHT = 734, 483

# Window-relative places.
SETTINGS_BUTTON = (648 + 60, 472 + 20)
START_BUTTON = (648, 440, 121, 33)
TITLE = (0, 56, 617, 97)
FIGURES = (140, 160, 513, 108)
PICTURE_BUTTON = (176 + 84, 96 + 56 + 16)  # "自定义图片", inside the frame at (0, 96)
OK_BUTTON = (312 + 44, 264 + 20)            # "确 定"

TITLE_TEXT = "双十二 <b>大促</b>"
YELLOW = (255, 220, 0)
GREEN = (0, 140, 0)


def is_yellow(rgb):
    r, g, b = rgb
    return r >= 200 and g >= 170 and b <= 90


def is_green(rgb):
    r, g, b = rgb
    return r <= 90 and g >= 100 and b <= 90


def uncovered_background(main_geometry, dialog_geometry):
    """Window-relative points of the main window's background that the settings dialog leaves
    uncovered: the band along its top, and the strip along its right edge above the buttons."""
    mx, my, mw, _ = main_geometry
    dx, dy, dw, _ = dialog_geometry
    top_band = [(x, y) for x in range(0, mw, 6) for y in (1, (dy - my) // 2) if dy - my > 2]
    right_edge = dx + dw - mx
    right_strip = [(x, y) for x in range(right_edge + 2, mw - 1, 5) for y in range(0, START_BUTTON[1] - 4, 12)]
    points = top_band + right_strip
    check(len(points) >= 40, f"the dialog {dialog_geometry} leaves too little of the main window {main_geometry} "
                             "uncovered to see its background")
    return points


def checkerboard_share(picture, points):
    """(share of points that are yellow or green, whether both colours show)."""
    colours = [picture.pixel(*p) for p in points]
    yellow = sum(1 for c in colours if is_yellow(c))
    green = sum(1 for c in colours if is_green(c))
    return (yellow + green) / len(colours), yellow > 0 and green > 0


def describe_colours(picture, points, limit=8):
    return ", ".join(f"{p}={picture.pixel(*p)}" for p in points[:limit])


def open_settings(session, main):
    known = set(session.program_windows())
    session.click(main, *SETTINGS_BUTTON)
    dialog = session.find_window(e2e.exact_name(e2e.SETTINGS_CAPTION),
                                 "settings dialog (after clicking 自定义设置)")
    check(dialog not in known, "the settings dialog was already open")
    return dialog


def choose_file(session, dialog, path, known):
    """Opens the file dialog from 自定义图片, types path into its file name field and presses Return."""
    session.click(dialog, *PICTURE_BUTTON)
    chooser = session.wait_new_window(known | {dialog}, "file dialog (after clicking 自定义图片)")
    parent = session.transient_for(chooser)
    check(parent == dialog, f"the file dialog belongs to window {parent}, not to the settings dialog {dialog:#x}")
    name = session.window_name(chooser)
    # Its file name field has the focus: typing goes there.
    session.wait_focus(chooser, "file dialog")
    if path is None:
        session.key("Escape")
    else:
        session.type_text(path, delay_ms=20)
        session.key("Return")
    check(session.wait_gone(chooser, 15), "the file dialog did not close")
    return name


def still_open(session, window):
    """Whether window is still shown once the program has handled the input sent before."""
    session.sync(window)
    return window in session.program_windows()


def test(session):
    work = os.path.join(os.getcwd(), f"{session.prefix}-files")
    os.makedirs(work, exist_ok=True)
    checkerboard = os.path.join(work, "checkerboard.jpg")
    e2e.write_checkerboard(checkerboard, (YELLOW, GREEN))
    not_a_picture = os.path.join(work, "bad.jpg")
    with open(not_a_picture, "w") as f:
        f.write("This is plain text, not a JPEG.\n")

    session.start_program()
    main = session.find_window(e2e.exact_name(e2e.MAIN_CAPTION), "main window")
    main_geometry = session.geometry(main)
    _, start = session.window_shot(main, "main-at-start")
    title_before = e2e.red_box(start, *TITLE)

    dialog = open_settings(session, main)
    dialog_geometry = session.geometry(dialog)
    x, y, w, h = dialog_geometry
    check((w, h) == (DIALOG_WIDTH, DIALOG_HEIGHT), f"the settings dialog is {w}x{h}, expected "
                                                   f"{DIALOG_WIDTH}x{DIALOG_HEIGHT}")
    cx, cy = (e2e.SCREEN_WIDTH - w) // 2, (e2e.SCREEN_HEIGHT - h) // 2
    check(abs(x - cx) <= 1 and abs(y - cy) <= 1,
          f"the settings dialog is at ({x},{y}), expected centred on the screen at about ({cx},{cy})")
    ok(f"settings dialog {w}x{h} centred at ({x},{y})")
    check(session.transient_for(dialog) == main, "the settings dialog does not belong to the main window")
    state = session.run("xprop", "-id", str(dialog), "_NET_WM_STATE")
    check("_NET_WM_STATE_MODAL" in state, f"the settings dialog is not marked modal: {state.strip()}")
    ok("the settings dialog belongs to the main window and is modal")
    session.wait_focus(dialog, "settings dialog")
    ok("the settings dialog has the keyboard focus")

    background = uncovered_background(main_geometry, dialog_geometry)
    share, _ = checkerboard_share(start, background)
    check(share == 0, "the background at start-up already looks like the test picture")
    blue = e2e.share(start, background, e2e.is_blueish)
    check(blue >= 0.9, f"the background at start-up is not the blue picture ({blue:.0%} blue-ish: "
                       f"{describe_colours(start, background)})")

    # The main window takes no input while the dialog is open: a click on Start, visible at the
    # right of the dialog, must not start the clock (looked at once the dialog is closed).
    behind = (MAIN_WIDTH - 6, START_BUTTON[1] + 16)
    check(main_geometry[0] + behind[0] >= x + w, "Start is not visible beside the settings dialog")
    session.click(main, *behind)
    check(still_open(session, dialog), "the settings dialog closed when the main window was clicked")

    # The title box has the focus when the dialog opens.
    session.wait_focus(dialog, "settings dialog (after the click on the main window)")
    session.type_text(TITLE_TEXT)
    session.window_shot(dialog, "title-typed")

    session.key("Escape")
    check(still_open(session, dialog), "Esc closed the settings dialog")
    ok("Esc does not close the settings dialog")
    session.key("Return")
    check(still_open(session, dialog), "Return in the title box closed the settings dialog")
    ok("Return in the title box does not close the settings dialog")

    known = {main}
    chooser_name = choose_file(session, dialog, checkerboard, known)
    ok(f"file dialog {chooser_name!r} opened by 自定义图片 and closed with the picture's path")

    # The new picture shows at once, with the settings dialog still open.
    shown = None

    def picture_shown():
        nonlocal shown
        _, shown = session.window_shot(main, "picture-chosen")
        share, both = checkerboard_share(shown, background)
        return share >= 0.9 and both
    held = e2e.wait_until(picture_shown, 15, interval=0.5)
    check(held, "the main window's background did not become the chosen picture: "
                + describe_colours(shown, background))
    check(dialog in session.program_windows(), "the settings dialog closed after choosing the picture")
    ok("the chosen picture is the main window's background at once, the dialog still open")

    session.click(dialog, *OK_BUTTON)
    check(session.wait_gone(dialog, 15), "确 定 did not close the settings dialog")
    ok("确 定 closes the settings dialog")

    # The main window repaints what the dialog covered piece by piece: look until all of it is
    # as expected, with the same title box in two shots running (a shot taken while the line is
    # being drawn is partial), then say what is wrong with the last look if it never is.
    everywhere = [(px, py) for px in range(0, MAIN_WIDTH, 9) for py in range(290, 430, 9)]
    last = {}

    def settled():
        _, picture = session.window_shot(main, "after-ok")
        previous = last.get("box")
        last["picture"] = picture
        last["box"] = box = e2e.red_box(picture, *TITLE)
        last["moved"] = moved = e2e.red_mask_difference(start, picture, FIGURES)
        last["background"] = checkerboard_share(picture, everywhere)
        share, both = last["background"]
        return (box is not None and box == previous and box[3] - box[1] >= 45 and box[0] <= 20
                and box[2] >= 480 and moved <= 0.05 and share >= 0.9 and both)
    e2e.wait_until(settled, 30, interval=0.5)
    picture, box = last["picture"], last["box"]
    check(box is not None and box != title_before, "the title line did not change after 确 定")
    left, top, right, bottom = box
    print(f"note: title before: red pixels {title_before}; after: {box}")
    check(bottom - top >= 45, f"the new title is only {bottom - top + 1} px tall: not 50 points")
    check(left <= 20, f"the new title starts at x={left}, expected at the window's left edge")
    # Read as markup, "<b>" and "</b>" would vanish and the line end near x=330.
    check(right >= 480, f"the new title ends at x={right}: too short for {TITLE_TEXT!r} shown literally")
    ok(f"the title line shows the typed text literally at 50 points (red pixels {box})")

    check(last["moved"] <= 0.05, f"the clock figures changed ({last['moved']:.0%} of their red pixels) although "
                                 "Start was only clicked behind the modal dialog")
    ok("the click on Start behind the modal dialog did not start the clock")

    share, both = last["background"]
    check(share >= 0.9 and both, "below the clock the background is not the chosen picture: "
                                 + describe_colours(picture, everywhere))
    ok("with the dialog closed the whole background is the chosen picture")

    # A file that is not a picture: a warning, and the background stays.
    dialog = open_settings(session, main)
    session.wait_focus(dialog, "settings dialog (second time)")
    choose_file(session, dialog, not_a_picture, {main})
    box = session.find_window(e2e.exact_name(e2e.MESSAGE_BOX_CAPTION),
                              "warning about the file that is not a picture")
    name = session.window_name(box)
    check(name == e2e.MESSAGE_BOX_CAPTION, f"the warning's title is {name!r}, expected {e2e.MESSAGE_BOX_CAPTION!r}")
    check(session.transient_for(box) == dialog, "the warning does not belong to the settings dialog")
    session.window_shot(box, "warning")
    ok(f"choosing a text file named bad.jpg shows a warning titled {name!r}")
    session.wait_focus(box, "warning")
    session.key("Return")
    check(session.wait_gone(box, 15), "Return did not dismiss the warning")
    check(still_open(session, dialog), "the settings dialog closed with the warning")
    _, after_warning = session.window_shot(main, "after-warning")
    share, both = checkerboard_share(after_warning, background)
    check(share >= 0.9 and both, "the background changed after the file that is not a picture: "
                                 + describe_colours(after_warning, background))
    ok("Return dismissed the warning; the background is still the chosen picture")

    # Cancelling the file dialog: no warning, the dialog stays open.
    # Without a window manager nobody gives the focus back when the warning goes.
    session.focus(dialog)
    choose_file(session, dialog, None, {main})
    session.sync(dialog)
    windows = session.program_windows()
    check(sorted(windows) == sorted([main, dialog]),
          f"after cancelling the file dialog the program shows windows {windows}, expected only the main "
          "window and the settings dialog")
    _, cancelled = session.window_shot(main, "after-cancel")
    share, _ = checkerboard_share(cancelled, background)
    white = e2e.share(cancelled, background, e2e.is_white)
    if share >= 0.9:
        print("note: after cancelling the file dialog the background is still the chosen picture")
    elif white >= 0.9:
        print("note: after cancelling the file dialog the background picture is gone (plain white window)")
    else:
        print("note: after cancelling the file dialog the background is: " + describe_colours(cancelled, background))
    ok("cancelling the file dialog shows no warning and leaves the settings dialog open")

    session.click(dialog, *OK_BUTTON)
    check(session.wait_gone(dialog, 15), "确 定 did not close the settings dialog the second time")
    _, last = session.window_shot(main, "end")
    print(f"note: title after the second 确 定 with an empty title box: red pixels {e2e.red_box(last, *TITLE)}")
    session.assert_running()


if __name__ == "__main__":
    e2e.run(test, __doc__)
