"""On a Wayland desktop the window names its desktop entry: its xdg_toplevel app_id is the entry's
file name, which docks and task bars match it with, the entry's icon has the same name, and the
title is the main window's caption. Read from the program's own protocol log on a headless Weston."""

import re
import signal

import e2e_support as e2e
from e2e_support import check, ok

# libwayland's WAYLAND_DEBUG lines: "[1234.567]  -> xdg_toplevel@15.set_app_id("…")" for a
# request, without the arrow for an event; newer versions name the event queue in braces.
PROTOCOL_LINE = re.compile(r"^\[\s*\d+\.\d+\]\s+(?:\{[^}]*\}\s+)?(-> )?(\w+)@(\d+)\.(\w+)\((.*)\)$")


class Message:
    def __init__(self, match):
        self.request = bool(match.group(1))
        self.interface = match.group(2)
        self.object = int(match.group(3))
        self.name = match.group(4)
        self.args = match.group(5)

    def string_arg(self):
        check(self.args.startswith('"') and self.args.endswith('"'),
              f"{self.interface}@{self.object}.{self.name} has no single string argument: {self.args}")
        return self.args[1:-1]


def parse(output):
    """The protocol messages of the program's output, and the lines that are something else."""
    messages, others = [], []
    for line in output.splitlines():
        match = PROTOCOL_LINE.match(line)
        if match:
            messages.append(Message(match))
        elif line.strip():
            others.append(line)
    return messages, others


def new_ids(message, interface):
    return [int(n) for n in re.findall(r"new id " + interface + r"@(\d+)", message.args)]


def first_frame(messages):
    """(xdg_toplevel id, wl_surface id) of the first toplevel once it has shown a frame: a buffer
    attached and committed after it acknowledged its first configure; None before."""
    surface = xdg_surface = toplevel = None
    acked = attached = False
    for m in messages:
        if not m.request:
            continue
        if m.name == "get_xdg_surface" and xdg_surface is None:
            xdg_surface = new_ids(m, "xdg_surface")[0]
            surface = int(re.search(r"wl_surface@(\d+)", m.args).group(1))
        elif m.name == "get_toplevel" and m.object == xdg_surface and toplevel is None:
            toplevel = new_ids(m, "xdg_toplevel")[0]
        elif m.name == "ack_configure" and m.object == xdg_surface:
            acked = True
        elif m.interface == "wl_surface" and m.object == surface and acked:
            if m.name == "attach" and not m.args.startswith("nil"):
                attached = True
            elif m.name == "commit" and attached:
                return toplevel, surface
    return None


def red_pixels(path):
    """Number of clearly red pixels in a picture, counted on every other row and column."""
    picture = e2e.Picture.load(path)
    data, width = picture.data, picture.width
    count = 0
    for y in range(0, picture.height, 2):
        row = data[y * width * 3:(y + 1) * width * 3]
        for i in range(0, len(row), 6):
            if e2e.is_red(row[i:i + 3]):
                count += 1
    return count


def unexpected_output(session):
    return parse(session.program_output())[1]


def test(session):
    app_id, keys = e2e.desktop_entry()
    check(keys.get("Icon") == app_id, f"the desktop entry's Icon is {keys.get('Icon')!r}, expected its id {app_id!r}")
    ok(f"{app_id}.desktop names its icon {app_id}")

    session.start_program()

    def shown():
        session.assert_running()
        return first_frame(parse(session.program_output())[0])
    found = e2e.wait_until(shown, 60)
    check(found, "the program showed no toplevel window within 60 s")
    toplevel, surface = found
    ok(f"the main window is xdg_toplevel@{toplevel} on wl_surface@{surface} and has shown a frame")

    messages = parse(session.program_output())[0]
    titles = [m.string_arg() for m in messages
              if m.request and m.interface == "xdg_toplevel" and m.object == toplevel and m.name == "set_title"]
    check(titles and titles[-1] == e2e.MAIN_CAPTION,
          f"the toplevel's titles were {titles}, expected the last to be {e2e.MAIN_CAPTION!r}")
    ok(f"set_title({titles[-1]!r})")
    app_ids = [(m.object, m.string_arg()) for m in messages
               if m.request and m.interface == "xdg_toplevel" and m.name == "set_app_id"]
    check(any(o == toplevel for o, _ in app_ids),
          "the program set no app_id on its toplevel: the desktop cannot match it to its entry")
    check(all(a == app_id for _, a in app_ids), f"the app_ids set were {app_ids}, expected only {app_id!r}")
    ok(f"set_app_id({app_id!r}), the desktop entry's file name")

    # Weston composes with its software renderer: the shot shows the red countdown once the
    # program's frame is on the output.
    shot = [None]

    def drawn():
        session.assert_running()
        shot[0] = session.screenshot("main")
        return red_pixels(shot[0]) >= 500
    check(e2e.wait_until(drawn, 60, interval=0.5), f"no red figures on the screen within 60 s: {shot[0]}")
    ok(f"the window shows its countdown: {shot[0]}")

    # Nothing to wait for: a span in which it must neither stop nor complain.
    def trouble():
        return session.app.poll() is not None or unexpected_output(session)
    check(not e2e.wait_until(trouble, 3), "the program stopped or printed more than its protocol log")
    errors = [m for m in parse(session.program_output())[0] if m.name == "error" and not m.request]
    check(not errors, f"the compositor reported protocol errors: {[m.args for m in errors]}")
    ok("still running 3 s later, with no protocol error, warning or other output")

    status = session.terminate_program()
    check(status is not None, "the program was still running 60 s after SIGTERM")
    check(status == -signal.SIGTERM, f"the program ended with status {status} after SIGTERM, not by that signal")
    others = unexpected_output(session)
    check(not others, "the program printed more than its protocol log:\n" + "\n".join(others))
    ok("SIGTERM ended it, with nothing printed")


if __name__ == "__main__":
    e2e.run(test, __doc__.splitlines()[0], e2e.WaylandSession)
