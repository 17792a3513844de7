#!/usr/bin/python3
"""Benchmark of tapdeck's accessibility target search on large real windows.

Usage: bench_search.py [BUILD_DIR] [RUNS] [--compare OLD_BUILD_DIR] [--only NAMES] [--whole-only]

Starts a private desktop per toolkit, opens its big fixture (about 3000 GTK 3
widgets, 4500 GTK 4 widgets, 3000 Qt 5 widgets, a Chromium page of 2700
input buttons, about 3000 elements with the browser's own; the target "Deep
target" last in breadth-first order) and prints, each from fresh (cold) processes:
  - the first smart command against the freshly started application (its
    one-time tree building included) and whether it found the target; with
    --compare the same of the older build against an application of its own;
  - the whole `tapdeck smart-locate` process: median and range of RUNS, and
    with --compare the same of the older build's tapdeck, run alternately,
    and whether both printed the same line (same element, frame, hit, focus,
    nearby labels) every time;
  - for each build, from TAPDECK_TRACE: the requests by kind (medians), the
    time spent waiting for the application's answers and our own time;
  - the search alone (atspi_bench): window under the point and the search;
  - the reference: a plain libatspi walk of the same window, one request per
    property, and how many elements it reaches within the 1800 ms deadline;
  - for GTK 3, a frozen (SIGSTOPped) application: how long `tapdeck
    smart-click` takes to print its coordinate line.
and the load average before each toolkit (the figures are wall times: on a
busy machine they grow with the load). NAMES: comma-separated among gtk3,
gtk4, qt5, web (default: all).
TAPDECK_TRACE=1 in tapdeck's environment shows where one run's time goes.
--whole-only leaves out the search alone, the plain walk and the frozen case.
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, os.path.join(HERE, "fixtures"))

from desktop import Desktop  # noqa: E402

TARGET = "Deep target"
TRACE_MEMBER = re.compile(r"trace: (\w+)\s+(\d+) sent, +([\d.]+) ms waited")
TRACE_TOTAL = re.compile(
    r"trace: ([\d.]+) ms in all, ([\d.]+) ms waiting for answers, ([\d.]+) ms ours")
SEARCH_LINE = re.compile(r"search: (\d+) elements in ([\d.]+) ms .*window ([\d.]+) ms; match (.*)")
PLAIN_LINE = re.compile(r"plain: (\d+) elements in ([\d.]+) ms")
CHROMIUM_FLAGS = ["--no-sandbox", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--disable-gpu",
                  "--force-renderer-accessibility", "--window-position=0,0",
                  "--window-size=1280,1000"]


def load():
    with open("/proc/loadavg", encoding="ascii") as f:
        return " ".join(f.read().split()[:3])


def start_python_fixture(desk, script):
    proc = desk.spawn(["/usr/bin/python3", os.path.join(HERE, "fixtures", script)],
                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                      text=True)
    if "ready" not in proc.stdout.readline():
        raise RuntimeError(script + " did not start")
    time.sleep(3)  # a big window keeps its application busy a while after it shows
    return proc


def start_chromium(desk):
    page = os.path.join(desk.tmp, "big_web_page.html")
    subprocess.run([sys.executable, os.path.join(HERE, "fixtures", "big_web_page.py"), page],
                   check=True)
    proc = desk.spawn(["chromium", f"--user-data-dir={os.path.join(desk.tmp, 'chromium')}",
                       *CHROMIUM_FLAGS, "file://" + page],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 90
    while time.monotonic() < deadline:
        names = desk.run(["xdotool", "search", "--name", "Big web fixture"], capture_output=True,
                         text=True).stdout
        if names.strip():
            time.sleep(5)  # the renderer builds the page's tree after it shows
            return proc
        time.sleep(0.5)
    proc.kill()
    raise RuntimeError("chromium did not show the page")


def timed(desk, argv):
    start = time.monotonic()
    result = desk.run(argv, capture_output=True, text=True, timeout=60)
    return (time.monotonic() - start) * 1000, result.stdout.strip()


def traced(desk, argv):
    """The whole process timed, its line, and what its trace says: requests sent by kind,
    milliseconds waiting for answers, milliseconds of our own."""
    start = time.monotonic()
    result = desk.run(argv, capture_output=True, text=True, timeout=60,
                      env={"TAPDECK_TRACE": "1"})
    ms = (time.monotonic() - start) * 1000
    figures = {"sent": {}, "waiting": None, "ours": None}
    for line in result.stderr.splitlines():
        member = TRACE_MEMBER.match(line)
        if member:
            figures["sent"][member[1]] = int(member[2])
        total = TRACE_TOTAL.match(line)
        if total:
            figures["waiting"], figures["ours"] = float(total[2]), float(total[3])
    return ms, result.stdout.strip(), figures


# Requests of no interest to the search (connection, toolkit, process ids).
QUIET_MEMBERS = {"Hello", "ListNames", "GetConnectionUnixProcessID"}


def trace_summary(traces):
    """Medians over runs: requests by kind, waiting for the application, ours."""
    kinds = sorted({kind for t in traces for kind in t["sent"]} - QUIET_MEMBERS)
    sent = ", ".join(f"{kind} {statistics.median(t['sent'].get(kind, 0) for t in traces):.0f}"
                     for kind in kinds)
    waiting = [t["waiting"] for t in traces if t["waiting"] is not None]
    ours = [t["ours"] for t in traces if t["ours"] is not None]
    if not waiting:
        return "no trace"
    return (f"requests {sent}; waiting for the application {statistics.median(waiting):.0f} ms, "
            f"ours {statistics.median(ours):.0f} ms")


def figures(values):
    return (f"median {statistics.median(values):.0f} ms "
            f"(range {min(values):.0f}-{max(values):.0f}, {len(values)} runs)")


def matched(line):
    return '"matched":true' in line


def bench_whole(desk, label, point, tapdeck, old_tapdeck, runs):
    argv = [tapdeck, "smart-locate", *point, TARGET]
    old_argv = [old_tapdeck, "smart-locate", *point, TARGET] if old_tapdeck else None
    new, old, same, differing = [], [], 0, None
    for _ in range(runs):
        new.append(traced(desk, argv))
        if old_argv:
            old.append(traced(desk, old_argv))
            same += old[-1][1] == new[-1][1]
            if old[-1][1] != new[-1][1] and differing is None:
                differing = (new[-1][1], old[-1][1])
    found = sum(matched(line) for _, line, _ in new)
    print(f"{label}: whole `tapdeck smart-locate`: {figures([ms for ms, _, _ in new])}; "
          f"target found {found} of {runs}")
    print(f"{label}:   {trace_summary([t for _, _, t in new])}")
    if old:
        found = sum(matched(line) for _, line, _ in old)
        print(f"{label}: the older build's: {figures([ms for ms, _, _ in old])}; target found "
              f"{found} of {runs}; the same line from both {same} of {runs}")
        print(f"{label}:   {trace_summary([t for _, _, t in old])}")
        if differing:
            print(f"{label}:   first different pair, new: {differing[0]}\n"
                  f"{label}:   old: {differing[1]}")


def bench_search(desk, label, point, bench, runs):
    searches = []
    for _ in range(runs):
        match = SEARCH_LINE.search(timed(desk, [bench, "search", *point, TARGET])[1])
        if match:
            searches.append((int(match[1]), float(match[2]), float(match[3]), match[4]))
    if not searches:
        print(f"{label}: the search found no window")
        return None
    examined = statistics.median(s[0] for s in searches)
    search_ms = statistics.median(s[1] for s in searches)
    window_ms = statistics.median(s[2] for s in searches)
    print(f"{label}: search examined {examined:.0f} elements (match: {searches[0][3]}); window "
          f"under the point {window_ms:.0f} ms + search {search_ms:.0f} ms (medians of "
          f"{len(searches)})")
    return examined / (window_ms + search_ms) * 1000


def bench_plain(desk, label, point, bench, rate):
    plain = PLAIN_LINE.search(timed(desk, [bench, "plain", *point])[1])
    if not plain:
        print(f"{label}: the plain libatspi walk found no window")
        return
    count, ms = int(plain[1]), float(plain[2])
    ratio = f"; tapdeck's search {rate / (count / ms * 1000):.1f}x its rate" if rate else ""
    print(f"{label}: plain libatspi walk reached {count} elements in {ms:.0f} ms "
          f"({count / ms * 1000:.0f} elements/s){ratio}")


def bench_frozen(desk, tapdeck, proc, point):
    proc.send_signal(signal.SIGSTOP)
    try:
        ms, line = timed(desk, [tapdeck, "smart-click", *point, "Item 0001"])
    finally:
        proc.send_signal(signal.SIGCONT)
    method = "coordinate" if '"method":"coordinate"' in line else "?"
    print(f"frozen application: smart-click printed its {method} line after {ms:.0f} ms")


FIXTURES = {
    "gtk3": ("GTK3 ~3000 widgets", lambda desk: start_python_fixture(desk, "big_gtk3_app.py"),
             ("100", "100")),
    "gtk4": ("GTK4 ~4500 widgets", lambda desk: start_python_fixture(desk, "big_gtk4_app.py"),
             ("100", "100")),
    "qt5": ("Qt5 ~3000 widgets", lambda desk: start_python_fixture(desk, "big_qt5_app.py"),
            ("100", "100")),
    "web": ("Chromium ~3000 elements", start_chromium, ("400", "300")),
}


def first_contact(label, start, point, tapdeck, which):
    """The first smart command against an application started for it alone."""
    with Desktop() as desk:
        proc = start(desk)
        try:
            ms, line, trace = traced(desk, [tapdeck, "smart-locate", *point, TARGET])
            print(f"{label}: first contact with the fresh application ({which}): {ms:.0f} ms "
                  f"whole process, target {'found' if matched(line) else 'not found'}; "
                  f"{trace_summary([trace])}")
        finally:
            proc.kill()


def bench_toolkit(name, args):
    label, start, point = FIXTURES[name]
    tapdeck = os.path.join(args.build, "actuator", "tapdeck")
    bench = os.path.join(args.build, "actuator", "atspi_bench")
    old = os.path.join(args.compare, "actuator", "tapdeck") if args.compare else None
    print(f"{label}: load average {load()}")
    if old:
        first_contact(label, start, point, old, "older build")
    first_contact(label, start, point, tapdeck, "this build")
    with Desktop() as desk:
        proc = start(desk)
        try:
            timed(desk, [tapdeck, "smart-locate", *point, TARGET])  # the first contact
            bench_whole(desk, label, point, tapdeck, old, args.runs)
            if args.whole_only:
                return
            rate = bench_search(desk, label, point, bench, args.runs)
            bench_plain(desk, label, point, bench, rate)
            if name == "gtk3":
                bench_frozen(desk, tapdeck, proc, point)
        finally:
            proc.kill()


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("runs", nargs="?", type=int, default=7)
    parser.add_argument("--compare", help="build directory of an older tapdeck")
    parser.add_argument("--only", default="gtk3,gtk4,qt5,web")
    parser.add_argument("--whole-only", action="store_true",
                        help="only the first contact and the whole smart-locate process")
    args = parser.parse_args(argv)
    args.build = os.path.abspath(args.build)
    if args.compare:
        args.compare = os.path.abspath(args.compare)
    for name in args.only.split(","):
        if name == "web" and not shutil.which("chromium"):
            print("Chromium: not installed")
            continue
        bench_toolkit(name, args)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
