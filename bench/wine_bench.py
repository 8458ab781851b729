#!/usr/bin/env python3
"""Figures of the Windows program under Wine: timer drift and CPU share while counting.

    bench/wine_bench.py --windows-build build-windows --work DIR [--ticks 30] [--cpu-seconds 20]

Drift: the probe clicks Start and polls the seconds figure every millisecond, noting with the
performance counter when each new value appears; for tick k the drift is that time minus
k x 1000 ms. It includes the probe's polling (about a millisecond) and the time the click
takes to arrive, so the change from the first tick to the last says most about the timer.
CPU: the program's process, the wineserver of its prefix and the X server, in per cent of one
core, from /proc, idle and then counting, at the design size and maximised.

Figures only: nothing here passes or fails on timing.
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "win32"))
from wine_support import MAIN_CAPTION, SW_MAXIMIZE, Session, arguments, check  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0
    return int(fields[11]) + int(fields[12])


def wineserver_pid(prefix):
    """The wineserver of this prefix: its working folder is named after the prefix's inode."""
    info = os.stat(prefix)
    suffix = f"server-{info.st_dev:x}-{info.st_ino:x}"
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink(f"/proc/{entry}/cwd").endswith(suffix):
                with open(f"/proc/{entry}/comm") as f:
                    if f.read().startswith("wineserver"):
                        return int(entry)
        except OSError:
            continue
    return None


def watch(processes, seconds, label):
    before = {name: cpu_ticks(pid) for name, pid in processes.items()}
    started = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - started
    shares = {name: 100.0 * (cpu_ticks(pid) - before[name]) / CLK_TCK / wall
              for name, pid in processes.items()}
    columns = "  ".join(f"{shares[name]:6.2f} % {name}" for name in processes)
    print(f"  {label:<28} {columns}  {sum(shares.values()):6.2f} % together   ({wall:.1f} s)", flush=True)


def drift(options, ticks):
    with Session(options, "bench-drift") as s:
        app = s.start([s.program], "program")
        hwnd = s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app)
        seconds = s.child_by_text(hwnd, "00:", "static").hwnd
        start = s.child_by_text(hwnd, "开始", "button").hwnd
        lines = s.probe.ask("ticks", seconds, start, ticks, timeout=2 * ticks + 60)
        times = [float(line.split("\t")[0]) for line in lines]
        drifts = [t - 1000.0 * (k + 1) for k, t in enumerate(times)]
        print(f"  {len(times)} one-second ticks; drift = arrival - k x 1000 ms after the click")
        for k in sorted({1, 2, 5, 10, 20, 30, len(times)}):
            if k <= len(drifts):
                print(f"    tick {k:3d}: {drifts[k - 1]:8.2f} ms")
        print(f"  min {min(drifts):.2f} ms, max {max(drifts):.2f} ms, mean {statistics.mean(drifts):.2f} ms, "
              f"last - first {drifts[-1] - drifts[0]:+.2f} ms over {len(drifts) - 1} s "
              f"(a timer re-armed every tick would lose about 15 ms a tick under Wine)", flush=True)


def cpu(options, seconds, idle_seconds):
    with Session(options, "bench-cpu") as s:
        app = s.start([s.program], "program")
        hwnd = s.find_window(MAIN_CAPTION, "main window", timeout=120, process=app)
        server = wineserver_pid(s.prefix.path)
        check(server is not None, "cannot find the prefix's wineserver")
        processes = {"program": app.pid, "wineserver": server, "Xvfb": s.xvfb.pid}
        state = s.window(hwnd)
        print(f"  program pid {app.pid}, wineserver {server}, Xvfb {s.xvfb.pid}")
        watch(processes, idle_seconds, f"idle, {state.client[0]}x{state.client[1]}")
        seconds_label = s.child_by_text(hwnd, "00:", "static").hwnd
        s.probe.ask("click", s.child_by_text(hwnd, "开始", "button").hwnd)
        s.wait_text(seconds_label, lambda t: t != "00:", "seconds after Start")
        watch(processes, seconds, f"counting, {state.client[0]}x{state.client[1]}")
        s.probe.ask("show", hwnd, SW_MAXIMIZE)
        state = s.wait_window_state(hwnd, lambda w: w.zoomed, "maximised")
        time.sleep(1)  # the first full-size repaints are not what is measured
        watch(processes, seconds, f"counting, {state.client[0]}x{state.client[1]}")


def extra(parser):
    parser.add_argument("--ticks", type=int, default=30)
    parser.add_argument("--cpu-seconds", type=float, default=20)
    parser.add_argument("--idle-seconds", type=float, default=5)
    parser.add_argument("--skip", default="", help="comma-separated: drift,cpu")


def run():
    options = arguments(extra)
    skip = set(options.skip.split(","))
    if "drift" not in skip:
        print("\n== Windows build under Wine: one-second timer drift (probe polling the seconds figure)")
        drift(options, options.ticks)
    if "cpu" not in skip:
        print("\n== Windows build under Wine: CPU share while counting (per cent of one core)")
        cpu(options, options.cpu_seconds, options.idle_seconds)


if __name__ == "__main__":
    run()
