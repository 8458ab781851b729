"""What the Python test harnesses share: checks, progress lines, polling, child processes that
die with the test, and a private Xvfb.

Standard library only.
"""

import ctypes
import os
import signal
import subprocess
import time


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


_STARTED = time.monotonic()


def ok(message):
    print(f"ok - [{time.monotonic() - _STARTED:5.1f} s] {message}", flush=True)


def wait_until(predicate, timeout, interval=0.1):
    """Polls predicate until it returns something true; returns that, or None on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def die_with_parent():
    # Runs in the child before exec: SIGKILL when the test process goes, even by SIGKILL.
    try:
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    except OSError:
        pass


def start_xvfb(width, height, timeout=30):
    """Starts an Xvfb of that screen size on a free display; returns the process and the display."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp",
         "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        preexec_fn=die_with_parent, start_new_session=True)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + timeout
    os.set_blocking(read_end, False)
    try:
        while not number.endswith(b"\n"):
            check(time.monotonic() < deadline, f"Xvfb did not report its display number within {timeout} s")
            check(server.poll() is None, f"Xvfb exited at start-up with code {server.returncode}")
            try:
                chunk = os.read(read_end, 64)
            except BlockingIOError:
                time.sleep(0.05)
                continue
            if not chunk:
                break
            number += chunk
        check(number.strip().isdigit(), f"Xvfb gave no display number ({number!r})")
    except CheckFailed:
        server.kill()
        server.wait()
        raise
    finally:
        os.close(read_end)
    return server, ":" + number.strip().decode()
