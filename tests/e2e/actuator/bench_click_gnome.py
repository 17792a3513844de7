#!/usr/bin/python3
"""Benchmark: the whole-process wall time of `tapdeck click X Y` on a
headless GNOME desktop (mutter's RemoteDesktop session, a native GTK 3
window under the point) beside the same on the Xvfb desktop (XTest, the same
window under X11), and the same for `tapdeck key B` (the first key of a
session on mutter waits for the windows to take the session's keyboard).

Usage: bench_click_gnome.py <build dir> [runs]   (not part of ctest)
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
from gnome_desktop import GnomeDesktop  # noqa: E402


def wall_ms(env, argv):
    start = time.perf_counter()
    subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000.0


def command_times(desk, tapdeck, runs):
    """Median click and key times, each over `runs` runs."""
    app = FixtureApp(desk, "gtk3")
    time.sleep(0.5)
    x, y = (round(v) for v in app.centre("area"))
    clicks, keys = [], []
    for _ in range(runs):
        clicks.append(wall_ms(desk.env, [tapdeck, "click", str(x), str(y)]))
        time.sleep(0.4)  # out of the previous click's double-click time
    app.focus("entry", "")
    for _ in range(runs):
        keys.append(wall_ms(desk.env, [tapdeck, "key", "B"]))
    app.close()
    return statistics.median(clicks), statistics.median(keys)


def main(argv):
    build = os.path.abspath(argv[0])
    runs = int(argv[1]) if len(argv) > 1 else 30
    tapdeck = os.path.join(build, "actuator", "tapdeck")
    with Desktop() as desk:
        xvfb_click, xvfb_key = command_times(desk, tapdeck, runs)
    with GnomeDesktop() as desk:
        desk.env["FIXTURE_FULLSCREEN"] = "1"
        mutter_click, mutter_key = command_times(desk, tapdeck, runs)
    print(f"runs each:                                   {runs}")
    print(f"tapdeck click on Xvfb (XTest), median:       {xvfb_click:.2f} ms")
    print(f"tapdeck click on mutter (RemoteDesktop):     {mutter_click:.2f} ms")
    print(f"mutter minus Xvfb, click:                    {mutter_click - xvfb_click:.2f} ms")
    print(f"tapdeck key B on Xvfb, median:               {xvfb_key:.2f} ms")
    print(f"tapdeck key B on mutter, median:             {mutter_key:.2f} ms")
    print(f"mutter minus Xvfb, key:                      {mutter_key - xvfb_key:.2f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
