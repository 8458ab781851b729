"""The window tells the desktop which entry it belongs to: its X11 window class is the desktop
entry's StartupWMClass, so task bars and docks show it under the entry's name and icon."""

import os

import e2e_support as e2e
from e2e_support import check, ok


def test(session):
    app_id, keys = e2e.desktop_entry()
    session.start_program()
    wid = session.find_window(e2e.exact_name(e2e.MAIN_CAPTION), "main window")

    out = session.run("xprop", "-id", str(wid), "WM_CLASS").strip()
    check("=" in out, f"WM_CLASS is not set: {out}")
    instance, window_class = [part.strip().strip('"') for part in out.split("=", 1)[1].split(",")]
    ok(f"WM_CLASS is {instance!r}, {window_class!r}")
    check(window_class == keys.get("StartupWMClass"),
          f"the window class {window_class!r} is not the entry's StartupWMClass {keys.get('StartupWMClass')!r}")
    check(instance == os.path.basename(session.program),
          f"the window instance {instance!r} is not the program's file name")
    ok(f"the window class matches StartupWMClass of {app_id}.desktop")

    # GTK and KDE desktops match this property to the desktop file directly.
    out = session.run("xprop", "-id", str(wid), "_KDE_NET_WM_DESKTOP_FILE").strip()
    if "=" in out:
        named = out.split("=", 1)[1].strip().strip('"')
        check(named == app_id, f"_KDE_NET_WM_DESKTOP_FILE is {named!r}, expected {app_id!r}")
        ok(f"_KDE_NET_WM_DESKTOP_FILE names {app_id}")


if __name__ == "__main__":
    e2e.run(test, __doc__)
