#!/usr/bin/env python3
"""Time and peak memory of loading each picture case through the Windows program's loader
under Wine, each in a process of its own: the same cases as the Windows picture test, among
them a 50-megapixel phone photo and a 6000 x 4000 noisy one, both as Wine's decoder takes them
and, through a stand-in for a decoder that reduces while decoding as Windows' own does, the
path every Windows PC takes for a large JPEG.

The peak is the process's peak working set (as Wine reports it from Linux) less that of a
process that loaded one small picture first, so that Wine's own pages do not count. Through
the stand-in, Wine's decoder still holds the whole picture, which Windows' does not: the last
column is the peak less that. Figures only; no verdict.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "win32"))
from wine_support import Prefix, arguments, windows_path  # noqa: E402


def extra(parser):
    parser.add_argument("--fixture-writer", required=True)


def check_one(prefix, checker, folder, line):
    """Runs tikora-picture-check on one manifest line; its answer's fields."""
    manifest = os.path.join(folder, "one.txt")
    with open(manifest, "w", encoding="utf-8") as out:
        out.write(line + "\n")
    run = subprocess.run(["wine", checker, windows_path(manifest), "--time-limit"], env=prefix.environment(),
                         capture_output=True, timeout=600)
    answers = run.stdout.decode("utf-8", "replace").splitlines()
    return answers[-1].split("\t") if answers else [line.split("\t")[0], "no answer"]


def main():
    options = arguments(extra)
    prefix = Prefix(options.work)
    checker = os.path.join(options.windows_build, "tests", "tikora-picture-check.exe")
    folder = tempfile.mkdtemp(prefix="tikora-wine-pictures-")
    try:
        subprocess.run([options.fixture_writer, folder, windows_path(folder)], check=True, timeout=600)
        with open(os.path.join(folder, "manifest.txt"), encoding="utf-8") as lines:
            cases = [line.rstrip("\n") for line in lines]
        base = check_one(prefix, checker, folder, cases[0])
        base_mib = float(base[-1].split()[0])
        print(f"  Wine process with one small picture loaded: {base_mib:.1f} MiB peak working set")
        print(f"  {'case':<68} {'ms':>9} {'peak MiB':>9}  outcome")
        for line in cases:
            fields = check_one(prefix, checker, folder, line)
            if len(fields) < 4:
                print(f"  {fields[0]:<68} {' '.join(fields[1:])}")
                continue
            ms = float(fields[-2].split()[0])
            peak = float(fields[-1].split()[0]) - base_mib
            outcome = f"{fields[2]} x {fields[3]}" if fields[1] == "ok" else fields[2]
            wrapped = next((f.split()[1] for f in fields if f.startswith("wrapped: ")), None)
            if wrapped is not None:
                outcome += f" (without Wine's whole picture: {peak - float(wrapped):.1f} MiB)"
            print(f"  {fields[0]:<68} {ms:9.1f} {peak:9.1f}  {outcome}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
