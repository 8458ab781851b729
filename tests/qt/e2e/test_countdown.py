"""The main window at start-up, and the clock running after Start."""

import re
import time

import e2e_support as e2e
from e2e_support import check, ok

WIDTH, HEIGHT = 765, 510

# Window-relative places of the controls at the designed size.
FIGURES = (140, 160, 513, 108)  # from the minutes' left edge to the hundredths' right edge
MINUTES = (140, 160, 165, 108)
SECONDS = (320, 160, 161, 108)
HUNDREDTHS = (504, 160, 149, 108)
TITLE = (0, 56, 617, 97)
START = (648, 440, 121, 33)


def crop(session, screen, label, window, region):
    x, y, _, _ = window
    left, top, width, height = region
    return session.crop(screen, label, x + left, y + top, width, height)


def differs(session, first, second, label):
    diff = first.replace(".png", f"-vs-{label}-diff.png")
    return e2e.compare_ae(first, second, diff)


def test(session):
    session.start_program()
    wid = session.find_window(e2e.exact_name(e2e.MAIN_CAPTION), "main window")
    ok(f"main window found (id {wid:#x})")

    x, y, w, h = session.geometry(wid)
    check((w, h) == (WIDTH, HEIGHT), f"main window is {w}x{h}, expected {WIDTH}x{HEIGHT}")
    ok(f"main window is {w}x{h}")
    cx, cy = (e2e.SCREEN_WIDTH - WIDTH) // 2, (e2e.SCREEN_HEIGHT - HEIGHT) // 2
    check(abs(x - cx) <= 1 and abs(y - cy) <= 1,
          f"main window is at ({x},{y}), expected centred on the screen at about ({cx},{cy})")
    ok(f"main window is centred at ({x},{y})")

    for prop in ("WM_NAME", "_NET_WM_NAME"):
        name = session.window_name(wid, prop)
        check(name == e2e.MAIN_CAPTION, f"{prop} is {name!r}, expected exactly {e2e.MAIN_CAPTION!r}")
    ok("WM_NAME and _NET_WM_NAME are exactly the caption, with nothing appended")

    icon = session.run("xprop", "-id", str(wid), "_NET_WM_ICON")
    check("Icon (" in icon, f"_NET_WM_ICON is not set on the main window: {icon.strip()[:200]}")
    sizes = re.findall(r"Icon \((\d+) x (\d+)\)", icon)
    check(sizes, f"_NET_WM_ICON holds no picture xprop can read: {icon.strip()[:200]}")
    ok(f"the window carries an icon, sizes {', '.join(f'{a}x{b}' for a, b in sizes)}")

    geometry = (x, y, w, h)
    before = session.screenshot("before-start")
    figures_before = crop(session, before, "figures-before", geometry, FIGURES)
    title_before = crop(session, before, "title-before", geometry, TITLE)
    parts_before = {name: crop(session, before, f"{name}-before", geometry, region)
                    for name, region in (("minutes", MINUTES), ("seconds", SECONDS), ("hundredths", HUNDREDTHS))}
    picture = e2e.Picture.load(figures_before)
    box = e2e.red_box(picture, 0, 0, picture.width, picture.height)
    check(box is not None, "no red figures where the clock should be")
    ok(f"red clock figures shown at start-up (red pixels span x {box[0]}..{box[2]}, y {box[1]}..{box[3]} "
       f"of the figures' region)")

    # The clock stands still until Start.
    time.sleep(1.0)
    still = session.screenshot("still")
    ae = differs(session, figures_before, crop(session, still, "figures-still", geometry, FIGURES), "still")
    check(ae == 0, f"the figures changed by {ae} pixels before Start was pressed")
    ok("the clock stands still before Start")

    # Start has the keyboard focus at start-up: Space presses it.
    session.focus(wid)
    session.key("space")

    unchanged = []

    def running():
        shot = session.screenshot("running")
        unchanged[:] = [name for name, region in (("minutes", MINUTES), ("seconds", SECONDS),
                                                  ("hundredths", HUNDREDTHS))
                        if differs(session, parts_before[name],
                                   crop(session, shot, f"{name}-running", geometry, region), "running") == 0]
        return None if unchanged else shot
    after = e2e.wait_until(running, 30, interval=0.5)
    check(after, f"the {', '.join(unchanged)} did not change within 30 s of pressing Space on Start")
    ok("minutes, seconds and hundredths all changed after Start (10:00:00 -> 9:5x:xx)")

    ae = differs(session, title_before, crop(session, after, "title-running", geometry, TITLE), "running")
    check(ae == 0, f"the title line changed by {ae} pixels when the clock started")
    ok("the title line did not change")

    # Pressing Start again while the clock runs neither stops nor resets it.
    minutes_running = crop(session, after, "minutes-running", geometry, MINUTES)
    session.click(wid, START[0] + 60, START[1] + 16)
    session.sync(wid)
    figures_running = crop(session, after, "figures-running", geometry, FIGURES)

    def moving():
        shot = session.screenshot("started-twice")
        figures = crop(session, shot, "figures-started-twice", geometry, FIGURES)
        return shot if differs(session, figures_running, figures, "started-twice") > 0 else None
    again = e2e.wait_until(moving, 15, interval=0.5)
    check(again, "the figures stopped moving after Start was clicked a second time")
    check(differs(session, parts_before["minutes"],
                  crop(session, again, "minutes-started-twice", geometry, MINUTES), "started-twice") > 0,
          "the minutes went back to 10 after Start was clicked a second time")
    check(differs(session, minutes_running,
                  crop(session, again, "minutes-started-twice", geometry, MINUTES), "minutes-running") == 0,
          "the minutes changed right after the second click on Start")
    ok("clicking Start again keeps the clock running without resetting it")
    session.assert_running()


if __name__ == "__main__":
    e2e.run(test, __doc__)
