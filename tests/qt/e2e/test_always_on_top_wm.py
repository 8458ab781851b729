"""Under a window manager (openbox): 窗口置顶 (Ctrl+T) keeps the main window above others, as
_NET_WM_STATE_ABOVE, without moving it or hiding it; through full screen and back it stays
above; Ctrl+T again lets it go."""

import e2e_support as e2e
from e2e_support import check, ok

ABOVE = "_NET_WM_STATE_ABOVE"
FULL_SCREEN = "_NET_WM_STATE_FULLSCREEN"


def wait_states(session, wid, what, wanted, place=None):
    """Waits until the window holds exactly the wanted ones of ABOVE and FULL_SCREEN (and
    place(geometry) holds), and still does once the program has handled all it was sent."""
    return session.wait_wm_states(wid, what, {ABOVE, FULL_SCREEN}, place, wanted)


def press(session, wid, key):
    session.focus(wid)
    session.key(key)


def test(session):
    session.start_window_manager()
    session.start_program()
    wid = session.find_window(e2e.exact_name(e2e.MAIN_CAPTION), "main window")
    normal = wait_states(session, wid, "at start", set(),
                         lambda g: g[2:] == (e2e.MAIN_WIDTH, e2e.MAIN_HEIGHT)
                         and session.cardinals(wid, "_NET_FRAME_EXTENTS"))
    ok(f"the window is managed at {normal}, not above others")

    press(session, wid, "ctrl+t")
    wait_states(session, wid, "Ctrl+T", {ABOVE}, lambda g: g == normal)
    check(wid in session.program_windows(), "the window was hidden by Ctrl+T")
    ok("Ctrl+T: _NET_WM_STATE_ABOVE, the window shown where it was")
    session.screenshot("above")

    screen = (0, 0, *session.screen_size)
    press(session, wid, "F11")
    wait_states(session, wid, "F11 while above", {ABOVE, FULL_SCREEN}, lambda g: g == screen)
    ok("F11: full screen and still above")
    press(session, wid, "Escape")
    wait_states(session, wid, "Esc leaving full screen", {ABOVE}, lambda g: g == normal)
    ok("Esc: back where it was, still above")

    press(session, wid, "ctrl+t")
    wait_states(session, wid, "Ctrl+T again", set(), lambda g: g == normal)
    ok("Ctrl+T again: no longer above")
    session.assert_running()


if __name__ == "__main__":
    e2e.run(test, __doc__)
