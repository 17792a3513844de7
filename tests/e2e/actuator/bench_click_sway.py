#!/usr/bin/python3
"""Benchmark: the whole-process wall time of `tapdeck click X Y` on a
headless sway desktop (virtual pointer, a native GTK 3 window under the
point) beside the same on the Xvfb desktop (XTest, the same window under
X11). sway's clients run as an unprivileged user through setpriv, so both
runs go through it alike. Target: sway within 10 ms of Xvfb.

Usage: bench_click_sway.py <build dir> [runs]   (not part of ctest)
"""

import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, os.path.join(HERE, "fixtures"))

from app_client import FixtureApp  # noqa: E402
from desktop import Desktop  # noqa: E402
from sway_desktop import SwayDesktop, _as_user  # noqa: E402


def wall_ms(env, argv):
    start = time.perf_counter()
    subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000.0


def click_times(desk, tapdeck, runs, wrap):
    app = FixtureApp(desk, "gtk3")
    time.sleep(0.5)
    x, y = (round(v) for v in app.centre("area"))
    times = []
    for _ in range(runs):
        times.append(wall_ms(desk.env, wrap([tapdeck, "click", str(x), str(y)])))
        time.sleep(0.4)  # out of the previous click's double-click time
    app.close()
    return times


def main(argv):
    build = os.path.abspath(argv[0])
    runs = int(argv[1]) if len(argv) > 1 else 30
    tapdeck = os.path.join(build, "actuator", "tapdeck")
    holder = os.path.join(build, "actuator", "wlroots", "wlroots_seat_holder")
    with Desktop() as desk:
        xvfb = click_times(desk, tapdeck, runs, _as_user)
    with SwayDesktop(seat_holder=holder) as desk:
        desk.env["GDK_BACKEND"] = "wayland"
        sway = click_times(desk, tapdeck, runs, _as_user)
    xvfb_ms, sway_ms = statistics.median(xvfb), statistics.median(sway)
    print(f"runs each:                                {runs}")
    print(f"tapdeck click on Xvfb (XTest), median:    {xvfb_ms:.2f} ms")
    print(f"tapdeck click on sway (virtual pointer):  {sway_ms:.2f} ms")
    print(f"sway minus Xvfb:                          {sway_ms - xvfb_ms:.2f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
