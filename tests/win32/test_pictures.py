#!/usr/bin/env python3
"""The Windows program's picture loader under Wine, on the same classes of pictures as the
Linux loader's tests: good ones of every kind (a GIF's first frame on its logical screen, BMP
colour masks of any width, a PNG with a text chunk that would inflate to 100 MB, a 6000 x 4000
noisy photo, a 50-megapixel phone photo), damaged ones that a decoder would fill with grey,
kinds no decoder here reads, and a file another program holds open. JPEGs are also loaded
through a stand-in for a decoder that reduces while decoding, as Windows' own does and Wine's
does not, which holds the loader to that interface's contract and tells what it was asked.

The fixtures are written by write-picture-fixtures (the Linux tests' fixture code), loaded by
tikora-picture-check.exe (the Windows program's loader, WIC underneath) in the test run's
prefix, and each answer is compared with what the writer expects.
"""

import os
import re
import shutil
import subprocess

from wine_support import Prefix, check, main, need_tools, ok, windows_path


def extra(parser):
    parser.add_argument("--fixture-writer", required=True)


# How far a quarter's mean colour may be from the original's, per channel: JPEG's losses.
QUARTER_TOLERANCE = 6


def near(got, want):
    return all(abs((int(got, 16) >> shift & 0xFF) - (int(want, 16) >> shift & 0xFF)) <= QUARTER_TOLERANCE
               for shift in (0, 8, 16))


def field(answer, label):
    """The answer's field that starts with `label` (such as "decoder: "), without it; or None."""
    return next((f[len(label):] for f in answer if f.startswith(label)), None)


def matches(expected, answer):
    """Whether one answer (fields after the name) is what `expected` says: "size W H", then
    perhaps the colours (RRGGBB) at the centre, top-left and bottom-right corner, then perhaps
    "quarters" and the mean colours of the four quarters; "reason TEXT"; or "either" and two
    of those. Any of them may end with a tab and "decoder " and the copies a reducing decoder
    must have been asked for, with no breach of its contract."""
    expected, _, copies = expected.partition("\tdecoder ")
    if copies and field(answer, "decoder: ") != copies:
        return False
    kind, rest = re.split(r"[ \t]", expected, maxsplit=1)
    if kind == "either":
        return any(matches(e, answer) for e in rest.split("\t"))
    if kind == "reason":
        return answer[0] == "refused" and rest in answer[1]
    if answer[0] != "ok":
        return False
    width, height, *pixels = rest.split()
    quarters = []
    if "quarters" in pixels:
        at = pixels.index("quarters")
        pixels, quarters = pixels[:at], pixels[at + 1:]
    if (int(answer[1]), int(answer[2])) != (int(width), int(height)):
        return False
    # The colours at the centre, the top-left and the bottom-right corner, where given.
    if not all(int(got, 16) & 0xFFFFFF == int(want, 16) for got, want in zip(answer[3:6], pixels)):
        return False
    return all(near(got, want) for got, want in zip(answer[6:10], quarters))


def body(options):
    need_tools("wine")
    prefix = Prefix(options.work)
    check(prefix.exists(), f"no Wine prefix in {prefix.path}: the win32.prefix test makes it")
    checker = os.path.join(options.windows_build, "tests", "tikora-picture-check.exe")
    check(os.path.isfile(checker), f"{checker} was not built")

    folder = os.path.join(options.work, "picture-cases")
    shutil.rmtree(folder, ignore_errors=True)
    subprocess.run([options.fixture_writer, folder, windows_path(folder)], check=True, timeout=300)
    expected = {}
    with open(os.path.join(folder, "expected.txt"), encoding="utf-8") as lines:
        for line in lines:
            name, _, what = line.rstrip("\n").partition("\t")
            expected[name] = what

    run = subprocess.run(["wine", checker, windows_path(os.path.join(folder, "manifest.txt"))],
                         env=prefix.environment(), capture_output=True, timeout=500)
    answers = {}
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        fields = line.split("\t")
        answers[fields[0]] = fields[1:]
    failures = []
    for name, what in expected.items():
        answer = answers.get(name)
        if answer is None:
            failures.append(f"{name}: no answer")
        elif not matches(what, answer):
            failures.append(f"{name}: expected {what!r}, got {' | '.join(answer)}")
        else:
            ok(f"{name}: {' | '.join(answer)}")
    check(not failures, "\n  ".join(["the Windows loader got these wrong:"] + failures)
          + f"\n(exit status {run.returncode}; stderr: {run.stderr.decode('utf-8', 'replace')[-2000:]})")
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main(body, extra)
