#!/usr/bin/python3
"""Benchmark of tapdeck's accessibility target search on large real windows.

Usage: bench_search.py [BUILD_DIR] [RUNS]   (default: build, 5 runs)

Starts a private desktop, opens the big fixture windows (about 3000 GTK 3
widgets, about 4500 GTK 4 widgets, about 3000 Qt 5 widgets, the target "Deep target" last in
breadth-first order) and prints, each from fresh (cold) processes:
  - the search: elements examined, time to find the window under the point
    (hit test, which also fetches the window's bulk cache and extents) and time
    of the search itself, as medians;
  - the reference: a plain libatspi walk of the same window, one request per
    property, and how many elements it reaches within the 1800 ms deadline;
  - the whole `tapdeck smart-locate` process;
  - a frozen (SIGSTOPped) application: the time `tapdeck smart-click` takes
    to print its coordinate line.
The first contact with a fresh application (in which at-spi2-atk creates its
accessibles) is reported on its own: it happens once in an application's life.
"""

import os
import re
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, os.path.join(HERE, "fixtures"))

from desktop import Desktop  # noqa: E402

POINT = ("100", "100")
TARGET = "Deep target"
SEARCH_LINE = re.compile(r"search: (\d+) elements in ([\d.]+) ms .*window ([\d.]+) ms; match (.*)")
PLAIN_LINE = re.compile(r"plain: (\d+) elements in ([\d.]+) ms")


def start_fixture(desk, script):
    proc = desk.spawn(["/usr/bin/python3", os.path.join(HERE, "fixtures", script)],
                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                      text=True)
    if "ready" not in proc.stdout.readline():
        raise RuntimeError(script + " did not start")
    time.sleep(3)  # a big window keeps its application busy a while after it shows
    return proc


def timed(desk, argv):
    start = time.monotonic()
    result = desk.run(argv, capture_output=True, text=True, timeout=60)
    return (time.monotonic() - start) * 1000, result.stdout.strip()


def bench_window(desk, build, label, script, runs):
    bench = os.path.join(build, "actuator", "atspi_bench")
    tapdeck = os.path.join(build, "actuator", "tapdeck")
    proc = start_fixture(desk, script)
    first_ms, first = timed(desk, [tapdeck, "smart-locate", *POINT, TARGET])
    print(f"{label}: first contact with the fresh application: {first_ms:.0f} ms whole process")
    searches = []
    for _ in range(runs):
        match = SEARCH_LINE.search(timed(desk, [bench, "search", *POINT, TARGET])[1])
        if match:
            searches.append((int(match[1]), float(match[2]), float(match[3]), match[4]))
    if not searches:
        print(f"{label}: the search found no window")
        return proc
    examined = statistics.median(s[0] for s in searches)
    search_ms = statistics.median(s[1] for s in searches)
    window_ms = statistics.median(s[2] for s in searches)
    total = window_ms + search_ms
    print(f"{label}: search examined {examined:.0f} elements (match: {searches[0][3]}); "
          f"window under the point {window_ms:.0f} ms + search {search_ms:.0f} ms = "
          f"{total:.0f} ms -> {examined / total * 1000:.0f} elements/s (median of "
          f"{len(searches)})")
    plain = PLAIN_LINE.search(timed(desk, [bench, "plain", *POINT])[1])
    if plain:
        count, ms = int(plain[1]), float(plain[2])
        print(f"{label}: plain libatspi walk reached {count} elements in {ms:.0f} ms "
              f"({count / ms * 1000:.0f} elements/s); ratio {examined / total * ms / count:.1f}x")
    wholes = [timed(desk, [tapdeck, "smart-locate", *POINT, TARGET])[0] for _ in range(runs)]
    print(f"{label}: whole `tapdeck smart-locate` process {statistics.median(wholes):.0f} ms "
          f"(median of {runs})")
    return proc


def bench_frozen(desk, build, proc):
    tapdeck = os.path.join(build, "actuator", "tapdeck")
    proc.send_signal(signal.SIGSTOP)
    try:
        ms, line = timed(desk, [tapdeck, "smart-click", *POINT, "Item 0001"])
    finally:
        proc.send_signal(signal.SIGCONT)
    method = "coordinate" if '"method":"coordinate"' in line else "?"
    print(f"frozen application: smart-click printed its {method} line after {ms:.0f} ms")


def main(argv):
    build = os.path.abspath(argv[0] if argv else "build")
    runs = int(argv[1]) if len(argv) > 1 else 5
    with Desktop() as desk:
        proc = bench_window(desk, build, "GTK3 ~3000 widgets", "big_gtk3_app.py", runs)
        bench_frozen(desk, build, proc)
        proc.kill()
    with Desktop() as desk:
        bench_window(desk, build, "GTK4 ~4500 widgets", "big_gtk4_app.py", runs).kill()
    with Desktop() as desk:
        bench_window(desk, build, "Qt5 ~3000 widgets", "big_qt5_app.py", runs).kill()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
