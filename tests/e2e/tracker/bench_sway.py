#!/usr/bin/python3
"""Benchmark: paneprobe's CPU time per poll on a headless sway desktop, for
an unchanged native GTK 3 window (a read of the event connection per poll,
the tree once a second), for a window marked anew every 100 ms (an event
and a tree read per poll), and for a window that sway moves at every
poll without an event (the tree read at every poll once the first move was
seen). Wake-ups are included: compare with "paneprobe process" of bench.py.

Usage: bench_sway.py <build dir> [seconds]   (not part of ctest)
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))

from gtk_window import spawn_gtk_window  # noqa: E402
from process_usage import cpu_seconds, resident_mb  # noqa: E402
from sway_desktop import SwayDesktop, find_window  # noqa: E402


def per_poll_us(desk, paneprobe, window_id, seconds, during=None):
    proc = desk.spawn([paneprobe, str(window_id)], stdout=subprocess.DEVNULL)
    time.sleep(1.0)  # start-up and the first read of the tree
    start_cpu, start = cpu_seconds(proc.pid), time.monotonic()
    while time.monotonic() - start < seconds:
        if during:
            during()
        time.sleep(0.1)
    cpu, wall = cpu_seconds(proc.pid) - start_cpu, time.monotonic() - start
    rss = resident_mb(proc.pid)
    proc.kill()
    proc.wait()
    return cpu / (wall / 0.1) * 1e6, rss


def main(argv):
    paneprobe = os.path.join(os.path.abspath(argv[0]), "tracker", "paneprobe")
    seconds = float(argv[1]) if len(argv) > 1 else 20
    with SwayDesktop(accessibility=False) as desk:
        spawn_gtk_window(desk, "bench", "wayland")
        node = None
        while node is None:
            time.sleep(0.2)
            node = find_window(desk.tree(), lambda n: n.get("name") == "bench")
        still, rss = per_poll_us(desk, paneprobe, node["id"], seconds)
        marks = iter(range(10**6))
        marked, _ = per_poll_us(
            desk, paneprobe, node["id"], seconds / 4,
            lambda: desk.swaymsg(f'[title="bench"] mark --replace m{next(marks)}', parse=False))
        desk.swaymsg('[title="bench"] floating enable', parse=False)
        moves = iter(range(10**6))
        moving, _ = per_poll_us(
            desk, paneprobe, node["id"], seconds / 4,
            lambda: desk.swaymsg(f'[title="bench"] move position {100 + next(moves) % 200} 100',
                                 parse=False))
    print(f"CPU per poll, unchanged window:        {still:.1f} us (over {seconds:.0f} s)")
    print(f"CPU per poll, window marked every poll: {marked:.1f} us")
    print(f"CPU per poll, window moved every poll: {moving:.1f} us")
    print(f"paneprobe resident memory:             {rss:.1f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
