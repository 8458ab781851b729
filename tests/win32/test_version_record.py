#!/usr/bin/env python3
"""The version record and icon inside the Windows programs are the resource script's.

Reads the resources back out of Tikora软件.exe, 64- and 32-bit, with wrestool (icoutils) and
checks the version record field by field against what tikora.rc gives for the project's
version (numbers 1.0.0.31, texts, Chinese strings, translation 0x0804/1200), and the icon group
1 with images 30001-30009 against tikora.ico. The record is also compared byte for byte with
the one windres makes from tikora.rc on its own.
"""

import os
import re
import subprocess
import sys
import tempfile

from wine_support import build_folder, check, main, need_tools, ok

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


def identity_checks(source):
    sys.path.insert(0, os.path.join(source, "tests", "identity"))
    import support  # noqa: E402
    import version_record  # noqa: E402
    return support, version_record


def listing(exe):
    """[(type, name, language)] as wrestool lists them."""
    out = subprocess.run(["wrestool", "-l", exe], capture_output=True, text=True)
    check(out.returncode == 0, f"wrestool -l failed: {out.stderr.strip()}")
    found = []
    for line in out.stdout.splitlines():
        fields = dict(re.findall(r"--(type|name|language)=(\S+)", line))
        if "type" in fields and "name" in fields:
            def number(v):
                v = v.strip("'")
                return int(v) if v.isdigit() else v
            found.append((number(fields["type"]), number(fields["name"]), int(fields.get("language", "0"))))
    return found


def extract(exe, rtype, name, language):
    out = subprocess.run(["wrestool", "-x", "--raw", f"--type={rtype}", f"--name={name}",
                          f"--language={language}", exe], capture_output=True)
    check(out.returncode == 0 and out.stdout, f"wrestool could not extract resource {rtype}/{name}")
    return out.stdout


def body(options):
    need_tools("wrestool", "x86_64-w64-mingw32-windres")
    for arch, bits in (("win64", "64-bit"), ("win32", "32-bit")):
        check_program(options, os.path.join(build_folder(options, arch), "Tikora软件.exe"), bits)


def check_program(options, exe, bits):
    support, version_record = identity_checks(options.source)
    check(os.path.isfile(exe), f"{exe} was not built")
    rc = os.path.join(options.source, "src", "resources", "tikora.rc")
    ico = os.path.join(options.source, "src", "resources", "tikora.ico")
    version = tuple(int(p) for p in options.project_version.split("."))
    version = (version + (0, 0, 0, 0))[:4]

    resources = listing(exe)
    versions = [r for r in resources if r[0] == RT_VERSION]
    check([(r[1], r[2]) for r in versions] == [(1, 0x0804)],
          f"expected one version record, resource 1 in Chinese (PRC); found {versions}")
    body_bytes = extract(exe, RT_VERSION, 1, 0x0804)

    failures = support.Failures("version record of Tikora软件.exe")
    version_record.check_version(failures, "Tikora软件.exe", body_bytes, version,
                                 version_record.DEFAULT_TEXT)
    check(not failures.messages, "\n".join(failures.messages))
    ok(f"{bits} version record: {'.'.join(map(str, version))}, texts and translation as in tikora.rc")

    # The record windres makes of the resource script with the build's version numbers.
    defines = [f"-DTIKORA_VERSION_{part}={n}" for part, n in zip(("MAJOR", "MINOR", "PATCH", "TWEAK"), version)]
    with tempfile.TemporaryDirectory(prefix="tikora-rc-") as folder:
        res = os.path.join(folder, "tikora.res")
        out = subprocess.run(["x86_64-w64-mingw32-windres", "-c", "65001", "-I", os.path.dirname(rc),
                              *defines, "-i", rc, "-O", "res", "-o", res], capture_output=True, text=True)
        check(out.returncode == 0, f"windres could not compile tikora.rc: {out.stderr.strip()}")
        with open(res, "rb") as f:
            from_script = [b for t, n, _, b in version_record.parse_res(f.read()) if t == RT_VERSION and n == 1]
    check(from_script and from_script[0] == body_bytes,
          "the version record in the program differs from the one tikora.rc compiles to")
    ok(f"{bits} version record identical, byte for byte, to the resource script's")

    with open(ico, "rb") as f:
        _, ico_entries = support.parse_ico(f.read())
    icon_resources = []
    for rtype, name, language in resources:
        if (rtype == RT_ICON and isinstance(name, int) and 30001 <= name <= 30009) or \
                (rtype == RT_GROUP_ICON and name == 1):
            icon_resources.append((rtype, name, language, extract(exe, rtype, name, language)))
    version_record.check_icons(failures, "Tikora软件.exe", icon_resources, ico_entries)
    languages = sorted({hex(r[2]) for r in icon_resources} - {hex(0x0804)})
    failures.equal("languages of the icon resources other than 0x804", languages, [])
    check(not failures.messages, "\n".join(failures.messages))
    ok(f"{bits} icon group 1 with images 30001-30009, identical to tikora.ico")


if __name__ == "__main__":
    main(body)
