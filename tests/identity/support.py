"""Small helpers shared by the identity checks (Python standard library only)."""

import shutil
import struct
import sys


class Failures:
    """Collects failed checks so that one run reports all of them."""

    def __init__(self, name):
        self.name = name
        self.messages = []

    def check(self, ok, message):
        if not ok:
            self.messages.append(message)
        return ok

    def equal(self, what, got, expected):
        return self.check(got == expected, "%s: got %r, expected %r" % (what, got, expected))

    def finish(self, passed_note):
        if self.messages:
            for message in self.messages:
                print("FAIL %s: %s" % (self.name, message), file=sys.stderr)
            print("%s: %d check(s) failed" % (self.name, len(self.messages)), file=sys.stderr)
            sys.exit(1)
        print("%s: ok (%s)" % (self.name, passed_note))
        sys.exit(0)


def die(name, message):
    print("FAIL %s: %s" % (name, message), file=sys.stderr)
    sys.exit(1)


def need_tool(name, tool, package):
    """Path of a required program; a missing one fails the test by name."""
    path = shutil.which(tool)
    if not path:
        die(name, "'%s' not found on PATH; install the Debian package %s" % (tool, package))
    return path


def read_bytes(name, path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError as error:
        die(name, "cannot read %s: %s" % (path, error))


class IconEntry:
    """One image of an .ico file: its 16-byte directory entry and its data."""

    def __init__(self, raw_entry, data):
        (self.width, self.height, self.colours, self.reserved,
         self.planes, self.bit_count, self.length, self.offset) = struct.unpack("<BBBBHHII", raw_entry)
        # A 0 in the directory means 256.
        self.width = self.width or 256
        self.height = self.height or 256
        self.raw_entry = raw_entry
        self.data = data


def parse_ico(data):
    """Returns (header triple, [IconEntry]) or raises ValueError."""
    if len(data) < 6:
        raise ValueError("file is %d bytes, too short for an icon header" % len(data))
    header = struct.unpack_from("<HHH", data, 0)
    count = header[2]
    if len(data) < 6 + 16 * count:
        raise ValueError("directory of %d entries does not fit in %d bytes" % (count, len(data)))
    entries = []
    for n in range(count):
        raw = data[6 + 16 * n:6 + 16 * (n + 1)]
        length, offset = struct.unpack_from("<II", raw, 8)
        if offset + length > len(data):
            raise ValueError("image %d (offset %d, %d bytes) runs past the end of the file (%d bytes)"
                             % (n + 1, offset, length, len(data)))
        entries.append(IconEntry(raw, data[offset:offset + length]))
    return header, entries
