#!/usr/bin/env python3
"""Checks the desktop entry: desktop-file-validate is silent, the keys the
launcher menus show have the program's name, icon and command, and the file
is named after the application id that its icon and window class go with.

    desktop_file.py PATH/TO/APP_ID.desktop APP_ID
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import Failures, die, need_tool, read_bytes  # noqa: E402

NAME = "desktop_file"

# key, expected value
EXPECTED = [
    ("Type", "Application"),
    ("Name", "Tikora软件"),
    ("Name[zh_CN]", "Tikora软件"),
    ("Exec", "tikora"),
    ("Terminal", "false"),
    # The program's application name, which Qt makes the X11 window class.
    ("StartupWMClass", "Tikora"),
]
REQUIRED_CATEGORIES = {"Utility", "Clock"}
COMMENT_TEXT = "团购倒计时"


def parse_entry(f, text):
    """Keys of the [Desktop Entry] group; duplicate keys are reported."""
    keys = {}
    group = None
    groups = []
    for number, line in enumerate(text.splitlines(), start=1):
        if not line.strip() or line.startswith("#"):
            continue
        if line.startswith("[") and line.endswith("]"):
            group = line[1:-1]
            groups.append(group)
            continue
        if group != "Desktop Entry":
            continue
        if not f.check("=" in line, "line %d is not KEY=VALUE: %r" % (number, line)):
            continue
        key, value = line.split("=", 1)
        key = key.strip()
        f.check(key not in keys, "key %s appears twice" % key)
        keys[key] = value.strip()
    f.equal("first group", groups[:1], ["Desktop Entry"])
    return keys


def main():
    if len(sys.argv) != 3:
        die(NAME, "usage: desktop_file.py PATH/TO/APP_ID.desktop APP_ID")
    path, app_id = sys.argv[1:]
    f = Failures(NAME)
    f.equal("file name", os.path.basename(path), app_id + ".desktop")

    validate = need_tool(NAME, "desktop-file-validate", "desktop-file-utils")
    run = subprocess.run([validate, path], capture_output=True, text=True)
    report = (run.stdout + run.stderr).strip()
    f.check(run.returncode == 0, "desktop-file-validate failed (exit %d):\n%s" % (run.returncode, report))
    # It exits 0 on warnings; those are to be fixed too.  Hints may stay.
    complaints = [line for line in report.splitlines() if "hint:" not in line]
    f.check(not complaints, "desktop-file-validate complains:\n" + "\n".join(complaints))

    try:
        text = read_bytes(NAME, path).decode("utf-8")
    except UnicodeDecodeError as error:
        die(NAME, "%s is not UTF-8: %s" % (path, error))
    keys = parse_entry(f, text)
    for key, value in EXPECTED + [("Icon", app_id)]:
        f.equal(key, keys.get(key), value)
    categories = set(filter(None, keys.get("Categories", "").split(";")))
    f.check(REQUIRED_CATEGORIES <= categories,
            "Categories %s lack %s" % (sorted(categories), sorted(REQUIRED_CATEGORIES - categories)))
    for key in ("Comment", "Comment[zh_CN]"):
        f.check(COMMENT_TEXT in keys.get(key, ""),
                "%s is %r, expected it to say %s" % (key, keys.get(key), COMMENT_TEXT))
    f.finish("%d keys" % len(keys))


if __name__ == "__main__":
    main()
