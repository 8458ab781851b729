"""Two whole rounds in one run of the program, with the short count of a test build (the last
three seconds of each count): count, time-up, 重新开始 (Ctrl+R), count, time-up. The second
round looks and behaves exactly as the first: the same starting figures, the same zeros, the
same message at the same place."""

import time

import e2e_support as e2e
from e2e_support import check, ok

FIGURES = (140, 160, 513, 108)


def crop(session, shot, label, geometry):
    x, y, w, h = geometry
    return session.crop(shot, label, x, y, w, h)


def figures_of(session, wid, shot, label):
    x, y, _, _ = session.geometry(wid)
    left, top, w, h = FIGURES
    return crop(session, shot, label, (x + left, y + top, w, h))


def same(first, second):
    return e2e.compare_ae(first, second, second.replace(".png", "-diff.png")) == 0


def round_of(session, wid, number, ready):
    """Start, the count, the time-up message; returns what each showed and how long it took."""
    session.focus(wid)
    started = time.monotonic()
    session.key("space")

    def counting():
        shot = session.screenshot(f"round{number}-counting")
        return not same(ready, figures_of(session, wid, shot, f"round{number}-figures-counting"))
    check(e2e.wait_until(counting, 15, interval=0.2), f"round {number}: the figures did not move after Start")
    box = session.find_window(e2e.exact_name(e2e.MESSAGE_BOX_CAPTION), f"round {number}: the time-up message", 30)
    lasted = time.monotonic() - started
    session.wait_focus(box, "time-up message")
    session.sync(box)
    shot = session.screenshot(f"round{number}-time-up")
    zeros = figures_of(session, wid, shot, f"round{number}-figures-time-up")
    message = crop(session, shot, f"round{number}-message", session.geometry(box))
    place = session.geometry(box)
    session.key("Return")
    check(session.wait_gone(box, 15), f"round {number}: the time-up message did not close on Return")
    return zeros, message, place, lasted


def test(session):
    session.start_program()
    wid = session.find_window(e2e.exact_name(e2e.MAIN_CAPTION), "main window")
    session.sync(wid)
    ready = figures_of(session, wid, session.screenshot("round1-ready"), "round1-figures-ready")

    zeros1, message1, place1, lasted1 = round_of(session, wid, 1, ready)
    ok(f"round 1: counted, time-up message after {lasted1:.1f} s")

    # After time-up 重新开始 acts at once, without a question.
    session.focus(wid)
    session.key("ctrl+r")
    session.sync(wid)
    check(session.program_windows() == [wid], "重新开始 after time-up opened a window")
    again = figures_of(session, wid, session.screenshot("round2-ready"), "round2-figures-ready")
    check(same(ready, again), "after 重新开始 the figures are not the starting ones")
    ok("重新开始 after time-up: no question, the starting figures again")

    zeros2, message2, place2, lasted2 = round_of(session, wid, 2, ready)
    check(same(zeros1, zeros2), "the second time-up's figures differ from the first's")
    check(place2 == place1, f"the second message is at {place2}, the first was at {place1}")
    check(same(message1, message2), "the second time-up message looks different from the first")
    # A count of the test build shows three seconds and then time-up: never sooner.
    check(min(lasted1, lasted2) >= 3.5, f"a round took only {min(lasted1, lasted2):.1f} s")
    ok(f"round 2 as round 1: the same zeros and message at {place2}; the rounds took {lasted1:.1f} s and "
       f"{lasted2:.1f} s from Start to the message")

    # And once more the starting figures, ready for a third.
    session.focus(wid)
    session.key("ctrl+r")
    session.sync(wid)
    check(same(ready, figures_of(session, wid, session.screenshot("round3-ready"), "round3-figures-ready")),
          "after the second 重新开始 the figures are not the starting ones")
    session.assert_running()


if __name__ == "__main__":
    e2e.run(test, __doc__)
