"""The main window's controls keep their relative places and sizes when it is resized; F11 and
Esc ask for full screen and back."""

import e2e_support as e2e
from e2e_support import CLOCK_LABELS, START, START_Y, button_points, buttons_at, check, ok, scaled, shot_when

WIDTH, HEIGHT = e2e.MAIN_WIDTH, e2e.MAIN_HEIGHT


def resize(session, wid, width, height):
    session.xdotool("windowsize", str(wid), str(width), str(height))
    geometry = session.wait_geometry(wid, lambda x, y, w, h: (w, h) == (width, height))
    check(geometry[2:] == (width, height), f"the window did not take the size {width}x{height}: {geometry}")


def lowest_red_row(picture, region):
    box = e2e.red_box(picture, *region)
    return None if box is None else box[3]


def test(session):
    session.start_program()
    wid = session.find_window(e2e.exact_name(e2e.MAIN_CAPTION), "main window")
    x, y, w, h = session.geometry(wid)
    check((w, h) == (WIDTH, HEIGHT), f"main window is {w}x{h}, expected {WIDTH}x{HEIGHT}")

    design_path, design, held = shot_when(session, wid, "design-size", lambda p: buttons_at(p, WIDTH, HEIGHT) >= 0.9)
    check(held, f"Start and the settings button are not where designed at {WIDTH}x{HEIGHT} "
                f"(only {buttons_at(design, WIDTH, HEIGHT):.0%} of the sampled points are button grey)")
    ok("Start and the settings button are at their designed places")
    label_bottom = CLOCK_LABELS[1] + CLOCK_LABELS[3] - 1
    low = lowest_red_row(design, CLOCK_LABELS)
    cut = low is not None and low >= label_bottom - 1
    print(f"note: at {WIDTH}x{HEIGHT} the red figures reach row {low}, the labels end at row {label_bottom}"
          + (" (the 100-point figures are cut off at the bottom)" if cut else ""))

    # Filling the screen: every control scales with the window.
    session.xdotool("windowmove", str(wid), "0", "0")
    resize(session, wid, e2e.SCREEN_WIDTH, e2e.SCREEN_HEIGHT)
    big_w, big_h = e2e.SCREEN_WIDTH, e2e.SCREEN_HEIGHT
    _, big, held = shot_when(session, wid, "screen-size", lambda p: buttons_at(p, big_w, big_h) >= 0.9)
    check(held, f"at {big_w}x{big_h} the buttons are not at their scaled places "
                f"(only {buttons_at(big, big_w, big_h):.0%} of the sampled points are button grey)")
    sl, st, sw, sh = scaled(START, big_w, big_h)
    ok(f"at {big_w}x{big_h} Start is at its scaled place, about ({sl:.0f},{st:.0f}) {sw:.0f}x{sh:.0f}")

    # Where Start was at the designed size there is only the background picture now.
    old_place = button_points(START, START_Y, WIDTH)
    grey = e2e.share(big, old_place, e2e.is_button_grey)
    blue = e2e.share(big, old_place, e2e.is_blueish)
    check(grey == 0 and blue >= 0.9,
          f"at {big_w}x{big_h}, where Start was at the designed size: {grey:.0%} button grey, {blue:.0%} blue "
          f"background (colours {[big.pixel(*p) for p in old_place]})")
    ok("Start's designed place shows the blue background at the larger size")

    clock = tuple(round(v) for v in scaled(CLOCK_LABELS, big_w, big_h))
    box = e2e.red_box(big, *clock)
    check(box is not None, f"no red figures in the scaled clock labels {clock} at {big_w}x{big_h}")
    bottom = clock[1] + clock[3] - 1
    check(box[3] <= bottom - 10,
          f"at {big_w}x{big_h} the figures still reach the labels' bottom (red down to row {box[3]}, labels end "
          f"at row {bottom}): they are cut off")
    check(box[1] > clock[1],
          f"at {big_w}x{big_h} the figures reach the labels' top row {clock[1]}: they are cut off at the top")
    ok(f"at {big_w}x{big_h} the figures are whole: red rows {box[1]}..{box[3]} inside the labels' rows "
       f"{clock[1]}..{bottom}")

    # Very small, even a single pixel, and back: nothing breaks and the layout is as designed again.
    for small in ((200, 140), (1, 1)):
        resize(session, wid, *small)
        session.sync(wid)
        session.window_shot(wid, f"{small[0]}x{small[1]}")
        ok(f"the program copes with a {small[0]}x{small[1]} window")

    resize(session, wid, WIDTH, HEIGHT)
    back_path, back, held = shot_when(session, wid, "design-size-again",
                                      lambda p: buttons_at(p, WIDTH, HEIGHT) >= 0.9)
    check(held, "after shrinking and growing back the buttons are not at their designed places")
    diff = back_path.replace(".png", "-diff.png")
    ae = e2e.compare_ae(design_path, back_path, diff)
    check(ae == 0, f"back at {WIDTH}x{HEIGHT} the window differs from its first look in {ae} pixels (see {diff})")
    ok(f"back at {WIDTH}x{HEIGHT} the window looks exactly as at start-up")

    # F11 and Esc. Without a window manager nothing acts on a request for full screen, so the
    # requests themselves are watched at the root window.
    watcher = e2e.RootWatcher(session)
    session.focus(wid)
    m0 = watcher.mark()
    session.key("Escape")
    session.sync(wid)
    m1 = watcher.mark()
    check(watcher.state_requests(wid, m0, m1) == 0, "Esc asked the window manager for a state change "
                                                    "although the window was not full screen")
    ok("Esc does nothing while the window is not full screen")

    before_full_screen = session.geometry(wid)
    session.key("F11")

    def requested():
        m = watcher.mark()
        return m if watcher.state_requests(wid, m1, m) > 0 else None
    m2 = e2e.wait_until(requested, 15, interval=0.3)
    check(m2, "F11 sent no _NET_WM_STATE request (asking for full screen) within 15 s")
    geometry = session.wait_geometry(wid, lambda x, y, w, h: (w, h) == (big_w, big_h), timeout=3)
    session.window_shot(wid, "after-F11")
    full = geometry == (0, 0, big_w, big_h)
    if full:
        ok("F11 made the window fill the screen")
    else:
        check(geometry[2:] == (WIDTH, HEIGHT), f"after F11 the window is {geometry}, neither full screen nor as before")
        print(f"note: F11 asked for full screen; with no window manager the window stays {geometry}")
        ok("F11 asks the window manager for full screen")

    session.sync(wid)
    m3 = watcher.mark()
    session.key("Escape")

    def left():
        m = watcher.mark()
        return m if watcher.state_requests(wid, m3, m) > 0 else None
    m4 = e2e.wait_until(left, 15, interval=0.3)
    check(m4, "Esc after F11 sent no _NET_WM_STATE request (leaving full screen) within 15 s")
    if full:
        geometry = session.wait_geometry(wid, lambda *g: g == before_full_screen)
        check(geometry == before_full_screen,
              f"Esc did not give the window its place and size back: {geometry}, before {before_full_screen}")
        ok("Esc restored the window's place and size")
    ok("Esc asks to leave full screen")

    # Back to normal, Esc is free again.
    session.sync(wid)
    m5 = watcher.mark()
    session.key("Escape")
    session.sync(wid)
    m6 = watcher.mark()
    check(watcher.state_requests(wid, m5, m6) == 0, "a second Esc asked for a window state change again")
    ok("a second Esc does nothing")
    session.window_shot(wid, "end")
    session.assert_running()


if __name__ == "__main__":
    e2e.run(test, __doc__)
