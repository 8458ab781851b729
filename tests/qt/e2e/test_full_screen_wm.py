"""Under a window manager (openbox), F11 makes the main window fill the screen and Esc (or F11
again) gives it back exactly the state it had: normal at its place and size, or maximised, and
un-maximising after that still returns it to its place and size."""

import e2e_support as e2e
from e2e_support import check, ok

WIDTH, HEIGHT = e2e.MAIN_WIDTH, e2e.MAIN_HEIGHT
FULL_SCREEN = "_NET_WM_STATE_FULLSCREEN"
MAXIMISED = frozenset({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"})
WATCHED = MAXIMISED | {FULL_SCREEN}


def frame(session, wid, geometry):
    """The window's frame on screen: its geometry with the decorations the manager put around it."""
    extents = session.cardinals(wid, "_NET_FRAME_EXTENTS") or [0, 0, 0, 0]
    left, right, top, bottom = extents
    x, y, w, h = geometry
    return (x - left, y - top, w + left + right, h + top + bottom)


def work_area(session):
    return tuple(session.cardinals(None, "_NET_WORKAREA")[:4])


def wait_state(session, wid, what, place, *states):
    """Waits for one of these sets of the full-screen and maximised states, and place(geometry)
    (Session.wait_wm_states); a failure tells the frame and the work area too."""
    return session.wait_wm_states(wid, what, WATCHED, place, *states,
                                  detail=lambda g: f"frame {frame(session, wid, g)}, work area {work_area(session)}")


def laid_out(session, wid, label, geometry):
    """A screenshot of the window, and a check that its buttons and figures are laid out for its size."""
    w, h = geometry[2:]
    path, picture, held = e2e.shot_when(session, wid, label, lambda p: e2e.buttons_at(p, w, h) >= 0.9)
    check(held, f"{label}: at {w}x{h} the buttons are not at their places (only "
                f"{e2e.buttons_at(picture, w, h):.0%} of the sampled points are button grey; see {path})")
    clock = tuple(round(v) for v in e2e.scaled(e2e.CLOCK_LABELS, w, h))
    box = e2e.red_box(picture, *clock)
    check(box is not None, f"{label}: no red figures in the clock labels {clock} at {w}x{h} (see {path})")
    check(box[1] > clock[1], f"{label}: at {w}x{h} the figures reach the labels' top row: they are cut off")
    ok(f"{label}: buttons and figures laid out for {w}x{h}")


def press(session, wid, key):
    session.focus(wid)
    session.key(key)


def test(session):
    session.start_window_manager()
    session.start_program()
    wid = session.find_window(e2e.exact_name(e2e.MAIN_CAPTION), "main window")
    screen = (0, 0, *session.screen_size)

    # Normal: wherever the manager placed it, with its frame on the screen.
    normal = wait_state(session, wid, "the window as the manager shows it",
                        lambda g: g[2:] == (WIDTH, HEIGHT) and session.cardinals(wid, "_NET_FRAME_EXTENTS"), set())
    fx, fy, fw, fh = frame(session, wid, normal)
    check(fx >= 0 and fy >= 0 and fx + fw <= screen[2] and fy + fh <= screen[3],
          f"the window's frame {(fx, fy, fw, fh)} is not on the {screen[2]}x{screen[3]} screen")
    ok(f"the window is decorated and placed at {normal}")
    laid_out(session, wid, "normal", normal)

    press(session, wid, "F11")
    wait_state(session, wid, "F11", lambda g: g == screen, {FULL_SCREEN})
    ok("F11 made the window fill the screen")
    laid_out(session, wid, "full-screen-from-normal", screen)

    press(session, wid, "Escape")
    wait_state(session, wid, "Esc after F11", lambda g: g == normal, set())
    ok("Esc gave the window back its place and size, not maximised")
    laid_out(session, wid, "normal-again", normal)

    # Maximised, as with the title bar's button: the frame fills the work area.
    session.request_states(wid, True, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
    maximised = wait_state(session, wid, "maximising", lambda g: frame(session, wid, g) == work_area(session),
                           MAXIMISED)
    ok(f"maximised: the window is {maximised}, its frame fills the work area {work_area(session)}")
    laid_out(session, wid, "maximised", maximised)

    # Out of full screen by Esc, then by F11 again: maximised as before, each time.
    for leave, label in (("Escape", "esc"), ("F11", "f11")):
        press(session, wid, "F11")
        # The manager may keep the maximised states under full screen, or drop them.
        wait_state(session, wid, "F11 on the maximised window", lambda g: g == screen,
                   {FULL_SCREEN}, {FULL_SCREEN} | MAXIMISED)
        ok("F11 made the maximised window fill the screen")
        laid_out(session, wid, f"full-screen-from-maximised-{label}", screen)

        press(session, wid, leave)
        wait_state(session, wid, f"{leave} leaving full screen", lambda g: g == maximised, MAXIMISED)
        ok(f"{leave} made the window maximised again at {maximised}")
    laid_out(session, wid, "maximised-again", maximised)

    session.request_states(wid, False, "MAXIMIZED_VERT", "MAXIMIZED_HORZ")
    wait_state(session, wid, "un-maximising", lambda g: g == normal, set())
    ok(f"un-maximised, the window is back at {normal}")
    laid_out(session, wid, "normal-at-last", normal)
    session.assert_running()


if __name__ == "__main__":
    e2e.run(test, __doc__)
