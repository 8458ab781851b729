"""The program as a screen reader sees it, through AT-SPI, for the end-to-end tests: a private
accessibility bus on the test's session bus (dbus-run-session), the program found on it by its
main window, and its windows, menus and their items.

Needs python3-pyatspi and at-spi2-core; tests skip without them (see skip_without_atspi)."""

import os
import subprocess
import sys

import e2e_support as e2e
from e2e_support import check

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
NAME_CHANGED = "object:property-change:accessible-name"


def skip_without_atspi():
    """Exits with the skip code when AT-SPI cannot be used here."""
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        print("SKIP: no pyatspi (package python3-pyatspi)")
        sys.exit(e2e.SKIP)
    if not os.access(LAUNCHER, os.X_OK):
        print("SKIP: no at-spi-bus-launcher (package at-spi2-core)")
        sys.exit(e2e.SKIP)


def start_bus(session):
    """Starts the accessibility bus for the session's display; programs started after it are
    told to talk to it."""
    check(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "no session bus: run this test under dbus-run-session")
    launcher = subprocess.Popen([LAUNCHER], env=dict(session.environment(),
                                                     DBUS_SESSION_BUS_ADDRESS=os.environ["DBUS_SESSION_BUS_ADDRESS"]),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                preexec_fn=e2e._die_with_parent, start_new_session=True)
    session.helpers.append(launcher)
    os.environ["DISPLAY"] = session.display


ACCESSIBLE_PROGRAM = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}


def tree(accessible):
    """Every object under accessible, depth first."""
    found = [accessible]
    for child in accessible:
        if child is not None:
            found.extend(tree(child))
    return found


def states(accessible):
    """The object's AT-SPI states as lower-case words: "checked", "enabled", ..."""
    import pyatspi
    return {pyatspi.stateToString(s) for s in accessible.getState().getStates()}


def describe(accessible):
    return f"{accessible.getRoleName()} {accessible.name!r} {sorted(states(accessible))}"


class Program:
    """The program as the accessibility registry lists it, found by its main window."""

    def __init__(self, session, caption=e2e.MAIN_CAPTION, timeout=30):
        import pyatspi
        self.pyatspi = pyatspi
        self.session = session

        def look():
            session.assert_running()
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and any(w is not None and w.name == caption for w in self._children(app)):
                    return app
            return None
        self.app = e2e.wait_until(look, timeout, interval=0.3)
        check(self.app is not None, f"the program did not show up on the accessibility bus within {timeout} s")

    @staticmethod
    def _children(accessible):
        return [c for c in accessible if c is not None]

    def children(self):
        return self._children(self.app)

    def window(self, name):
        return next((w for w in self.children() if w.name == name), None)

    def wait_window(self, name, timeout=30):
        found = e2e.wait_until(lambda: self.window(name), timeout, interval=0.2)
        check(found, f"no window named {name!r} on the accessibility bus within {timeout} s; the program has: "
              + "; ".join(describe(c) for c in self.children()))
        return found

    def menus(self):
        """The open popup menus listed under the program."""
        return [c for c in self.children() if c.getRoleName() == "popup menu"]

    def wait_menu(self, timeout=15):
        found = e2e.wait_until(lambda: self.menus(), timeout, interval=0.2)
        check(found, f"no open menu under the program within {timeout} s; it has: "
              + "; ".join(describe(c) for c in self.children()))
        check(len(found) == 1, f"expected one open menu, found {len(found)}")
        return found[0]

    def wait_no_menu(self, timeout=15):
        check(e2e.wait_until(lambda: not self.menus(), timeout, interval=0.2),
              f"a menu is still listed {timeout} s after it should have closed: "
              + "; ".join(describe(m) + " [" + ", ".join(c.name for c in m if c is not None) + "]"
                          for m in self.menus()))

    @staticmethod
    def one(objects, role, name):
        found = [o for o in objects if o.getRoleName() == role and o.name == name]
        check(len(found) == 1, f"expected one {role} named {name!r}, found {len(found)} among: "
              + "; ".join(describe(o) for o in objects))
        return found[0]

    @staticmethod
    def press(accessible):
        action = accessible.queryAction()
        check(action.nActions > 0, f"{describe(accessible)} offers no action")
        action.doAction(0)

    def listen(self, event, seconds, during=None):
        """The (role, name) of every object that sent event within the next seconds; during()
        runs once listening has begun."""
        heard = []
        registry = self.pyatspi.Registry

        def hear(e):
            heard.append((e.source.getRoleName(), e.source.name))

        registry.registerEventListener(hear, event)
        from gi.repository import GLib
        if during:
            GLib.timeout_add(200, lambda: during() and False)
        GLib.timeout_add(int(seconds * 1000), lambda: registry.stop() and False)
        registry.start()
        registry.deregisterEventListener(hear, event)
        return heard
