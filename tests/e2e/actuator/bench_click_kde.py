#!/usr/bin/python3
"""Benchmark: the whole-process wall time of `tapdeck click X Y` on a
headless KWin desktop (fake input, a native GTK 3 window under the point)
beside the same on the Xvfb desktop (XTest, the same window under X11).

Usage: bench_click_kde.py <build dir> [runs]   (not part of ctest)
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
from kde_desktop import KdeDesktop  # noqa: E402


def wall_ms(env, argv):
    start = time.perf_counter()
    subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000.0


def click_times(desk, tapdeck, runs, origin_of):
    app = FixtureApp(desk, "gtk3")
    time.sleep(0.5)
    box = app.geometry()["widgets"]["area"]
    left, top = origin_of(app)
    x, y = round(left + box["x"] + box["width"] / 2), round(top + box["y"] + box["height"] / 2)
    times = []
    for _ in range(runs):
        times.append(wall_ms(desk.env, [tapdeck, "click", str(x), str(y)]))
        time.sleep(0.4)  # out of the previous click's double-click time
    app.close()
    return times


def main(argv):
    build = os.path.abspath(argv[0])
    runs = int(argv[1]) if len(argv) > 1 else 30
    tapdeck = os.path.join(build, "actuator", "tapdeck")
    with Desktop() as desk:
        xvfb = click_times(desk, tapdeck, runs, lambda app: (0, 0))
    holder = os.path.join(build, "actuator", "kwin", "kwin_seat_holder")
    with KdeDesktop(tools=[tapdeck], seat_holder=holder) as desk:
        kwin = click_times(desk, tapdeck, runs,
                           lambda app: desk.window_of(app.proc.pid)["frame"][:2])
    xvfb_ms, kwin_ms = statistics.median(xvfb), statistics.median(kwin)
    print(f"runs each:                              {runs}")
    print(f"tapdeck click on Xvfb (XTest), median:  {xvfb_ms:.2f} ms")
    print(f"tapdeck click on KWin (fake input):     {kwin_ms:.2f} ms")
    print(f"KWin minus Xvfb:                        {kwin_ms - xvfb_ms:.2f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
