#!/usr/bin/python3
"""Benchmark: the whole-process wall time of `tapdeck click X Y` minus its
65 ms of fixed pauses, beside `xdotool mousemove X Y click 1`, on the same
private desktop (Xvfb, openbox, AT-SPI bus, a GTK window under the point).
Runs the two alternately, prints the medians and the ratio; the target is a
ratio of at most 1 (our overhead no larger than xdotool's whole run).

Usage: bench_click.py <path-to-tapdeck> [runs]   (not part of ctest)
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

PAUSES_MS = 65.0


def wall_ms(desk, argv):
    start = time.perf_counter()
    subprocess.run(argv, env=desk.env, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000.0


def main(argv):
    tapdeck = os.path.abspath(argv[0])
    runs = int(argv[1]) if len(argv) > 1 else 30
    with Desktop() as desk:
        app = FixtureApp(desk, "gtk3")
        x, y = (round(v) for v in app.centre("area"))
        ours, theirs, moves = [], [], []
        for _ in range(runs):
            ours.append(wall_ms(desk, [tapdeck, "click", str(x), str(y)]))
            theirs.append(wall_ms(desk, ["xdotool", "mousemove", str(x), str(y), "click", "1"]))
            # xdotool's click waits on its own; its bare move shows its start-up cost.
            moves.append(wall_ms(desk, ["xdotool", "mousemove", str(x + 1), str(y)]))
            time.sleep(0.4)  # keep each click out of the previous one's double-click time
        app.close()
    tapdeck_ms = statistics.median(ours)
    xdotool_ms = statistics.median(theirs)
    overhead = tapdeck_ms - PAUSES_MS
    print(f"runs each:                          {runs}")
    print(f"tapdeck click, median wall time:    {tapdeck_ms:.2f} ms")
    print(f"  minus 65 ms of pauses (overhead): {overhead:.2f} ms")
    print(f"xdotool mousemove click, median:    {xdotool_ms:.2f} ms")
    print(f"ratio overhead / xdotool:           {overhead / xdotool_ms:.2f}")
    print(f"(xdotool mousemove alone, median:   {statistics.median(moves):.2f} ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
