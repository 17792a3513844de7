#!/usr/bin/python3
"""Benchmark: the whole-process wall time of `tapdeck click X Y` on one
private desktop, a GTK 3 window under the point.

  x11    beside `xdotool mousemove X Y click 1` on the same desktop (Xvfb,
         openbox, AT-SPI bus), run alternately: the medians and the ratio of
         our overhead (the time minus 65 ms of fixed pauses) to xdotool's
         whole run; the target is a ratio of at most 1.
  sway   (virtual pointer, a native window) beside the same on Xvfb (XTest,
         the window under X11); sway's clients run as an unprivileged user
         through setpriv, so both runs go through it alike. Target: sway
         within 10 ms of Xvfb.
  gnome  (mutter's RemoteDesktop session) beside Xvfb, and the same for
         `tapdeck key B` (the first key of a session on mutter waits for the
         windows to take the session's keyboard).
  kde    (KWin's fake input) beside Xvfb.

Usage: bench_click.py --desktop x11|sway|gnome|kde <build dir> [runs]
(not part of ctest)
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, os.path.join(HERE, "fixtures"))

from app_client import FixtureApp, centre_of  # noqa: E402
from desktop import Desktop  # noqa: E402
from gnome_desktop import GnomeDesktop  # noqa: E402
from kde_desktop import KdeDesktop  # noqa: E402
from sway_desktop import SwayDesktop, _as_user  # noqa: E402

PAUSES_MS = 65.0


def wall_ms(desk, argv):
    start = time.perf_counter()
    subprocess.run(argv, env=desk.env, stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000.0


class ClickBench:
    """One desktop with a GTK 3 fixture app, and the point to click on."""

    def __init__(self, desk, wrap=list):
        self.desk = desk
        self.wrap = wrap
        self.app = FixtureApp(desk, "gtk3", env=desk.app_env())
        origin = desk.app_origin(self.app)
        time.sleep(0.5)
        x, y = centre_of(self.app.geometry()["widgets"]["area"])
        self.x, self.y = round(origin[0] + x), round(origin[1] + y)

    def run(self, tapdeck, *args):
        return wall_ms(self.desk, self.wrap([tapdeck, *map(str, args)]))

    def clicks(self, tapdeck, runs):
        times = []
        for _ in range(runs):
            times.append(self.run(tapdeck, "click", self.x, self.y))
            time.sleep(0.4)  # out of the previous click's double-click time
        return statistics.median(times)

    def keys(self, tapdeck, runs):
        self.app.focus("entry", "")
        return statistics.median([self.run(tapdeck, "key", "B") for _ in range(runs)])

    def close(self):
        self.app.close()


def beside_xdotool(tapdeck, runs):
    with Desktop() as desk:
        bench = ClickBench(desk)
        ours, theirs, moves = [], [], []
        x, y = str(bench.x), str(bench.y)
        for _ in range(runs):
            ours.append(bench.run(tapdeck, "click", x, y))
            theirs.append(wall_ms(desk, ["xdotool", "mousemove", x, y, "click", "1"]))
            # xdotool's click waits on its own; its bare move shows its start-up cost.
            moves.append(wall_ms(desk, ["xdotool", "mousemove", str(bench.x + 1), y]))
            time.sleep(0.4)  # keep each click out of the previous one's double-click time
        bench.close()
    tapdeck_ms = statistics.median(ours)
    xdotool_ms = statistics.median(theirs)
    overhead = tapdeck_ms - PAUSES_MS
    print(f"runs each:                          {runs}")
    print(f"tapdeck click, median wall time:    {tapdeck_ms:.2f} ms")
    print(f"  minus 65 ms of pauses (overhead): {overhead:.2f} ms")
    print(f"xdotool mousemove click, median:    {xdotool_ms:.2f} ms")
    print(f"ratio overhead / xdotool:           {overhead / xdotool_ms:.2f}")
    print(f"(xdotool mousemove alone, median:   {statistics.median(moves):.2f} ms)")


def on_desktop(desk, wrap, measure):
    with desk:
        bench = ClickBench(desk, wrap)
        try:
            return measure(bench)
        finally:
            bench.close()


def beside_xvfb(tapdeck, runs, desk, wrap=list):
    xvfb = on_desktop(Desktop(), wrap, lambda bench: bench.clicks(tapdeck, runs))
    return xvfb, on_desktop(desk, wrap, lambda bench: bench.clicks(tapdeck, runs))


def sway(build, tapdeck, runs):
    holder = os.path.join(build, "actuator", "wlroots", "wlroots_seat_holder")
    xvfb_ms, sway_ms = beside_xvfb(tapdeck, runs, SwayDesktop(seat_holder=holder), _as_user)
    print(f"runs each:                                {runs}")
    print(f"tapdeck click on Xvfb (XTest), median:    {xvfb_ms:.2f} ms")
    print(f"tapdeck click on sway (virtual pointer):  {sway_ms:.2f} ms")
    print(f"sway minus Xvfb:                          {sway_ms - xvfb_ms:.2f} ms")


def gnome(build, tapdeck, runs):
    def measure(bench):
        return bench.clicks(tapdeck, runs), bench.keys(tapdeck, runs)

    xvfb_click, xvfb_key = on_desktop(Desktop(), list, measure)
    mutter_click, mutter_key = on_desktop(GnomeDesktop(), list, measure)
    print(f"runs each:                                   {runs}")
    print(f"tapdeck click on Xvfb (XTest), median:       {xvfb_click:.2f} ms")
    print(f"tapdeck click on mutter (RemoteDesktop):     {mutter_click:.2f} ms")
    print(f"mutter minus Xvfb, click:                    {mutter_click - xvfb_click:.2f} ms")
    print(f"tapdeck key B on Xvfb, median:               {xvfb_key:.2f} ms")
    print(f"tapdeck key B on mutter, median:             {mutter_key:.2f} ms")
    print(f"mutter minus Xvfb, key:                      {mutter_key - xvfb_key:.2f} ms")


def kde(build, tapdeck, runs):
    holder = os.path.join(build, "actuator", "kwin", "kwin_seat_holder")
    xvfb_ms, kwin_ms = beside_xvfb(tapdeck, runs, KdeDesktop(tools=[tapdeck], seat_holder=holder))
    print(f"runs each:                              {runs}")
    print(f"tapdeck click on Xvfb (XTest), median:  {xvfb_ms:.2f} ms")
    print(f"tapdeck click on KWin (fake input):     {kwin_ms:.2f} ms")
    print(f"KWin minus Xvfb:                        {kwin_ms - xvfb_ms:.2f} ms")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--desktop", choices=("x11", "sway", "gnome", "kde"), default="x11")
    parser.add_argument("build", help="the build directory")
    parser.add_argument("runs", type=int, nargs="?", default=30)
    args = parser.parse_args(argv)
    build = os.path.abspath(args.build)
    tapdeck = os.path.join(build, "actuator", "tapdeck")
    if args.desktop == "x11":
        beside_xdotool(tapdeck, args.runs)
    else:
        {"sway": sway, "gnome": gnome, "kde": kde}[args.desktop](build, tapdeck, args.runs)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
