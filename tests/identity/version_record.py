#!/usr/bin/env python3
"""Compiles tikora.rc with windres and reads every field of the result back.

    version_record.py --rc PATH/TO/tikora.rc --ico PATH/TO/tikora.ico
                      --project-version 1.0.0.31 [--version-text 1.00.0031]

The resource script is compiled for several sets of version macros, both to
a COFF object (what the Windows build links) and to a .res file, and both are
decoded here, so windres' own decompiler is not what is trusted.
Checked: the version numbers, the six strings (Chinese text included), the
translation, the fixed-info fields, the language of every resource, and the
icon group 1 with images 30001-30009 identical to those in tikora.ico.
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from support import Failures, die, need_tool, parse_ico, read_bytes  # noqa: E402

NAME = "version_record"

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16
LANG_ZH_CN = 0x0804
FIRST_ICON_ID = 30001
DEFAULT_VERSION = (1, 0, 0, 31)
DEFAULT_TEXT = "1.00.0031"


def expected_strings(text):
    return {
        "CompanyName": "Tikora 团队",
        "FileVersion": text,
        "InternalName": "Tikora软件",
        "OriginalFilename": "Tikora软件.exe",
        "ProductName": "Tikora软件",
        "ProductVersion": text,
    }


# ------------------------------------------------------------ .res decoding

def align4(n):
    return (n + 3) & ~3


def read_id(data, pos):
    """A resource type or name: 0xFFFF + number, or a NUL-ended UTF-16 string."""
    (first,) = struct.unpack_from("<H", data, pos)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
    end = pos
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


def parse_res(data):
    """[(type, name, language, bytes)] of a 32-bit .res file."""
    resources = []
    pos = 0
    while pos + 8 <= len(data):
        size, header_size = struct.unpack_from("<II", data, pos)
        rtype, p = read_id(data, pos + 8)
        name, p = read_id(data, p)
        p = align4(p)
        _data_version, _flags, language = struct.unpack_from("<IHH", data, p)
        body = data[pos + header_size:pos + header_size + size]
        if len(body) != size:
            raise ValueError("resource %r/%r is cut short" % (rtype, name))
        # The file starts with an empty entry that only marks it as 32-bit.
        if not (size == 0 and rtype == 0 and name == 0):
            resources.append((rtype, name, language, body))
        pos = align4(pos + header_size + size)
    return resources


def parse_coff(data):
    """[(type, name, language, bytes)] from the .rsrc section of a COFF object."""
    sections = struct.unpack_from("<H", data, 2)[0]
    optional = struct.unpack_from("<H", data, 16)[0]
    rsrc = None
    for n in range(sections):
        header = 20 + optional + 40 * n
        if data[header:header + 8].rstrip(b"\0") == b".rsrc":
            size, pointer = struct.unpack_from("<II", data, header + 16)
            rsrc = data[pointer:pointer + size]
    if rsrc is None:
        raise ValueError("no .rsrc section")

    def entries(offset):
        named, numbered = struct.unpack_from("<HH", rsrc, offset + 12)
        for n in range(named + numbered):
            name, target = struct.unpack_from("<II", rsrc, offset + 16 + 8 * n)
            if name & 0x80000000:
                at = name & 0x7FFFFFFF
                length = struct.unpack_from("<H", rsrc, at)[0]
                name = rsrc[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            yield name, target

    resources = []
    for rtype, names in entries(0):
        for name, languages in entries(names & 0x7FFFFFFF):
            for language, leaf in entries(languages & 0x7FFFFFFF):
                if leaf & 0x80000000:
                    raise ValueError("resource %r/%r has a fourth directory level" % (rtype, name))
                # In an object file the data address is an offset into the
                # section, turned into an RVA by a relocation at link time.
                at, size = struct.unpack_from("<II", rsrc, leaf)
                resources.append((rtype, name, language, rsrc[at:at + size]))
    return resources


def parse_version_node(data, pos, depth):
    """One VS_VERSIONINFO node: (key, value bytes, wType, children)."""
    length, value_length, wtype = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    key_start = pos + 6
    key_end = key_start
    while struct.unpack_from("<H", data, key_end)[0] != 0:
        key_end += 2
    key = data[key_start:key_end].decode("utf-16-le")
    value_start = align4(key_end + 2)
    if depth == 3:
        # A string: the text runs to the end of the node.  Compilers differ
        # on whether wValueLength counts the closing NUL, so do not rely on it.
        return key, data[value_start:end], wtype, []
    value_end = value_start + value_length * (2 if wtype == 1 else 1)
    value = data[value_start:value_end]
    children = []
    child = align4(value_end)
    while child < end:
        child_length = struct.unpack_from("<H", data, child)[0]
        if child_length == 0:
            break
        children.append(parse_version_node(data, child, depth + 1))
        child = align4(child + child_length)
    return key, value, wtype, children


# ------------------------------------------------------------------ checks

def check_version(f, case, body, version, text):
    key, fixed, _wtype, children = parse_version_node(body, 0, 0)
    f.equal(case + ": root key", key, "VS_VERSION_INFO")
    if not f.equal(case + ": VS_FIXEDFILEINFO size", len(fixed), 52):
        return
    fields = struct.unpack("<13I", fixed)
    (signature, struct_version, file_ms, file_ls, product_ms, product_ls,
     flags_mask, flags, os_, ftype, subtype, date_ms, date_ls) = fields
    major, minor, patch, tweak = version
    f.equal(case + ": signature", hex(signature), hex(0xFEEF04BD))
    f.equal(case + ": structure version", hex(struct_version), hex(0x00010000))
    f.equal(case + ": FILEVERSION",
            (file_ms >> 16, file_ms & 0xFFFF, file_ls >> 16, file_ls & 0xFFFF), version)
    f.equal(case + ": PRODUCTVERSION",
            (product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF), version)
    f.equal(case + ": FILEFLAGSMASK", hex(flags_mask), hex(0x3F))
    f.equal(case + ": FILEFLAGS", flags, 0)
    f.equal(case + ": FILEOS (VOS__WINDOWS32)", hex(os_), hex(0x4))
    f.equal(case + ": FILETYPE (VFT_APP)", ftype, 1)
    f.equal(case + ": FILESUBTYPE", subtype, 0)
    f.equal(case + ": file date", (date_ms, date_ls), (0, 0))

    blocks = {c[0]: c for c in children}
    f.equal(case + ": top-level blocks", sorted(blocks), ["StringFileInfo", "VarFileInfo"])

    if "StringFileInfo" in blocks:
        tables = blocks["StringFileInfo"][3]
        f.equal(case + ": string tables", [t[0].upper() for t in tables], ["080404B0"])
        for table in tables[:1]:
            got = {}
            for skey, svalue, swtype, _ in table[3]:
                f.check(skey not in got, "%s: string %r appears twice" % (case, skey))
                f.equal("%s: %s is text" % (case, skey), swtype, 1)
                try:
                    got[skey] = svalue.decode("utf-16-le").rstrip("\0")
                except UnicodeDecodeError:
                    f.check(False, "%s: %s is not valid UTF-16" % (case, skey))
            expected = expected_strings(text)
            f.equal(case + ": string names", sorted(got), sorted(expected))
            for skey, want in expected.items():
                if skey in got:
                    f.equal("%s: %s" % (case, skey), got[skey], want)

    if "VarFileInfo" in blocks:
        variables = blocks["VarFileInfo"][3]
        f.equal(case + ": VarFileInfo entries", [v[0] for v in variables], ["Translation"])
        for _vkey, vvalue, _, _ in variables[:1]:
            pairs = [struct.unpack_from("<HH", vvalue, i) for i in range(0, len(vvalue) - 3, 4)]
            f.equal(case + ": Translation (language, code page)", pairs, [(LANG_ZH_CN, 1200)])


def check_icons(f, case, resources, ico_entries):
    icons = {name: body for rtype, name, _, body in resources if rtype == RT_ICON}
    ids = list(range(FIRST_ICON_ID, FIRST_ICON_ID + len(ico_entries)))
    f.equal(case + ": RT_ICON ids", sorted(icons), ids)
    for rid, entry in zip(ids, ico_entries):
        if rid in icons:
            f.check(icons[rid] == entry.data,
                    "%s: RT_ICON %d differs from image %d of tikora.ico" % (case, rid, rid - FIRST_ICON_ID + 1))

    groups = {name: body for rtype, name, _, body in resources if rtype == RT_GROUP_ICON}
    f.equal(case + ": RT_GROUP_ICON names", sorted(groups, key=str), [1])
    group = groups.get(1)
    if group is None:
        return
    if not f.equal(case + ": group directory length", len(group), 6 + 14 * len(ico_entries)):
        return
    f.equal(case + ": group header (reserved, type, count)",
            struct.unpack_from("<HHH", group, 0), (0, 1, len(ico_entries)))
    for n, entry in enumerate(ico_entries):
        raw = group[6 + 14 * n:6 + 14 * (n + 1)]
        f.equal("%s: group entry %d (size, colours, planes, bits, bytes)" % (case, n + 1),
                raw[:12], entry.raw_entry[:12])
        f.equal("%s: group entry %d image id" % (case, n + 1),
                struct.unpack_from("<H", raw, 12)[0], FIRST_ICON_ID + n)


def check_inventory(f, case, resources, count):
    kinds = sorted((str(rtype), str(name)) for rtype, name, _, _ in resources)
    expected = sorted([(str(RT_ICON), str(FIRST_ICON_ID + n)) for n in range(count)]
                      + [(str(RT_GROUP_ICON), "1"), (str(RT_VERSION), "1")])
    f.equal(case + ": resources (type, name)", kinds, expected)
    other = sorted({hex(language) for _, _, language, _ in resources} - {hex(LANG_ZH_CN)})
    f.equal(case + ": languages other than 0x804", other, [])


# ---------------------------------------------------------------- compiling

def windres_command(windres):
    """windres, told which C preprocessor to use when it cannot find its own."""
    if shutil.which("x86_64-w64-mingw32-gcc"):
        return [windres]
    cpp = need_tool(NAME, "cpp", "cpp")
    return [windres, "--preprocessor=" + cpp, "--preprocessor-arg=-xc",
            "--preprocessor-arg=-DRC_INVOKED"]


def compile_rc(f, case, command, rc, defines, code_page, workdir):
    """{form: decoded resources} for the COFF object and the .res file."""
    rc = os.path.abspath(rc)
    args = command + ["-I", os.path.dirname(rc)]
    if code_page:
        args += ["-c", str(code_page)]
    args += ["-D%s=%s" % item for item in defines]
    forms = {}
    for form, fmt, decode in (("COFF", "coff", parse_coff), ("res", "res", parse_res)):
        out = os.path.join(workdir, "tikora." + fmt)
        if os.path.exists(out):
            os.remove(out)
        step = args + ["-i", rc, "-O", fmt, "-o", out]
        run = subprocess.run(step, capture_output=True, text=True, cwd=workdir)
        if not f.check(run.returncode == 0, "%s: %s failed:\n%s" % (case, " ".join(step), run.stderr)):
            continue
        try:
            forms[form] = decode(read_bytes(NAME, out))
        except (ValueError, struct.error, UnicodeDecodeError) as error:
            f.check(False, "%s: cannot decode the %s output: %s" % (case, form, error))
    return forms


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rc", required=True)
    parser.add_argument("--ico", required=True)
    parser.add_argument("--project-version", required=True,
                        help="MAJOR.MINOR.PATCH.TWEAK the build passes to the resource compiler")
    parser.add_argument("--version-text", default=None,
                        help="displayed version the build passes (as TIKORA_VERSION_TEXT_BARE), if any")
    options = parser.parse_args()

    try:
        project_version = tuple(int(p) for p in options.project_version.split("."))
    except ValueError:
        project_version = ()
    if len(project_version) != 4:
        die(NAME, "--project-version must be MAJOR.MINOR.PATCH.TWEAK, got %r" % options.project_version)

    windres = need_tool(NAME, "x86_64-w64-mingw32-windres", "binutils-mingw-w64-x86-64")
    command = windres_command(windres)
    try:
        _, ico_entries = parse_ico(read_bytes(NAME, options.ico))
    except ValueError as error:
        die(NAME, "%s: %s" % (options.ico, error))

    def version_defines(version):
        return list(zip(("TIKORA_VERSION_MAJOR", "TIKORA_VERSION_MINOR",
                         "TIKORA_VERSION_PATCH", "TIKORA_VERSION_TWEAK"), map(str, version)))

    def quoted_text_define(text):
        # windres hands -D options to the preprocessor through the shell,
        # so the quotes around a string value are escaped.
        return [("TIKORA_VERSION_TEXT", '\\"%s\\"' % text)]

    def bare_text_define(text):
        # Digits and dots make one preprocessor number, which tikora.rc
        # turns into a string itself.
        return [("TIKORA_VERSION_TEXT_BARE", text)]

    build_text = options.version_text or DEFAULT_TEXT
    build_defines = version_defines(project_version)
    if options.version_text:
        if not re.fullmatch(r"[0-9][0-9.]*", options.version_text):
            die(NAME, "--version-text must be digits and dots, got %r" % options.version_text)
        build_defines += bare_text_define(options.version_text)

    # name, -D macros, "-c" code page, expected version numbers and text.
    # The file on its own is compiled without "-c 65001": its pragma alone
    # must make the Chinese text come out right.
    cases = [
        ("the file on its own", [], None, DEFAULT_VERSION, DEFAULT_TEXT),
        ("the build's macros", build_defines, 65001, project_version, build_text),
        ("other numbers, quoted text", version_defines((2, 3, 4, 5)) + quoted_text_define("2.03.0405"),
         65001, (2, 3, 4, 5), "2.03.0405"),
        ("largest numbers, bare text", version_defines((65535,) * 4) + bare_text_define("9.99.9999"),
         65001, (65535,) * 4, "9.99.9999"),
        ("both texts given, the quoted one wins",
         quoted_text_define("3.00.0001") + bare_text_define("4.00.0001"),
         65001, DEFAULT_VERSION, "3.00.0001"),
    ]

    f = Failures(NAME)
    f.check(DEFAULT_VERSION == project_version,
            "the project version is %s but tikora.rc and this test default to %s; "
            "update the TIKORA_VERSION_* defaults in tikora.rc and DEFAULT_VERSION/DEFAULT_TEXT here"
            % (".".join(map(str, project_version)), ".".join(map(str, DEFAULT_VERSION))))
    with tempfile.TemporaryDirectory(prefix="tikora-rc-") as workdir:
        for case, defines, code_page, version, text in cases:
            compiled = compile_rc(f, case, command, options.rc, defines, code_page, workdir)
            for form, resources in compiled.items():
                label = "%s [%s]" % (case, form)
                check_inventory(f, label, resources, len(ico_entries))
                check_icons(f, label, resources, ico_entries)
                versions = [body for rtype, name, _, body in resources
                            if rtype == RT_VERSION and name == 1]
                if versions:
                    try:
                        check_version(f, label, versions[0], version, text)
                    except (struct.error, UnicodeDecodeError, IndexError) as error:
                        f.check(False, "%s: cannot decode the version record: %s" % (label, error))
    f.finish("%d macro sets" % len(cases))


if __name__ == "__main__":
    main()
