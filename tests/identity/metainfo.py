#!/usr/bin/env python3
"""Checks the AppStream metainfo: appstreamcli validate has nothing to say, and
the component names the application id, desktop entry, command, Chinese texts,
screenshot and release that software centres show.

    metainfo.py PATH/TO/APP_ID.metainfo.xml APP_ID VERSION
"""

import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import Failures, die, need_tool  # noqa: E402

NAME = "metainfo"
LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def texts(root, path, lang=None):
    return ["".join(e.itertext()).strip() for e in root.findall(path) if e.get(LANG) == lang]


def main():
    if len(sys.argv) != 4:
        die(NAME, "usage: metainfo.py PATH/TO/APP_ID.metainfo.xml APP_ID VERSION")
    path, app_id, version = sys.argv[1:]
    f = Failures(NAME)
    f.equal("file name", os.path.basename(path), app_id + ".metainfo.xml")

    appstreamcli = need_tool(NAME, "appstreamcli", "appstream")
    run = subprocess.run([appstreamcli, "validate", "--no-net", "--no-color", path],
                         capture_output=True, text=True)
    report = (run.stdout + run.stderr).strip()
    f.check(run.returncode == 0, "appstreamcli validate failed (exit %d):\n%s" % (run.returncode, report))
    # Errors, warnings and infos are all to be fixed; pedantic remarks are not shown.
    complaints = [line for line in report.splitlines() if line[:2] in ("E:", "W:", "I:")]
    f.check(not complaints, "appstreamcli validate complains:\n" + "\n".join(complaints))

    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError) as error:
        die(NAME, "cannot read %s: %s" % (path, error))
    f.equal("component type", root.get("type"), "desktop-application")
    f.equal("id", texts(root, "id"), [app_id])
    f.equal("launchable", texts(root, "launchable"), [app_id + ".desktop"])
    f.equal("command", texts(root, "provides/binary"), ["tikora"])
    f.equal("project licence", texts(root, "project_license"), ["MIT"])
    f.equal("Chinese name", texts(root, "name", "zh-CN"), ["Tikora软件"])
    f.equal("Chinese summary", texts(root, "summary", "zh-CN"), ["团购倒计时"])
    f.check(texts(root, "description/p", "zh-CN"), "no Chinese paragraph in the description")
    f.check(texts(root, "screenshots/screenshot/image"), "no screenshot")
    releases = [r.get("version") for r in root.findall("releases/release")]
    f.equal("newest release", releases[:1], [version])
    f.check(root.find("content_rating") is not None, "no content rating")
    f.finish("%s %s" % (app_id, version))


if __name__ == "__main__":
    main()
