#!/usr/bin/python3
"""Benchmark: paneprobe's CPU time on a headless GNOME Shell with our window
extension, for an unchanged native GTK 3 window (a poll reads the signals
that arrived, none), while another window moves (the extension's signals
for it are read and dropped), and per change of the followed window (one
GetWindow call after its signal). Moves are made through the harness's
test-only extension, one gdbus call each.

Usage: bench_gnome.py <build dir> [seconds]   (not part of ctest)
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))

from gnome_shell_desktop import GnomeShellDesktop  # noqa: E402
from gtk_window import spawn_gtk_window  # noqa: E402
from process_usage import cpu_seconds, resident_mb  # noqa: E402


def open_window(desk, title):
    spawn_gtk_window(desk, title)
    while True:
        window = desk.window_titled(title)
        if window:
            return window
        time.sleep(0.2)


def measure(desk, paneprobe, window_id, seconds, during=None):
    """(CPU per poll in us, number of calls of `during`, CPU in us, RSS in MB)."""
    proc = desk.spawn([paneprobe, str(window_id)], stdout=subprocess.DEVNULL)
    time.sleep(1.0)  # start-up and the first read
    start_cpu, start, calls = cpu_seconds(proc.pid), time.monotonic(), 0
    while time.monotonic() - start < seconds:
        if during:
            during(calls)
            calls += 1
        time.sleep(0.1)
    cpu, wall = cpu_seconds(proc.pid) - start_cpu, time.monotonic() - start
    rss = resident_mb(proc.pid)
    proc.kill()
    proc.wait()
    return cpu / (wall / 0.1) * 1e6, calls, cpu * 1e6, rss


def main(argv):
    paneprobe = os.path.join(os.path.abspath(argv[0]), "tracker", "paneprobe")
    seconds = float(argv[1]) if len(argv) > 1 else 20
    with GnomeShellDesktop(accessibility=False, pipewire=False, callers=[paneprobe]) as desk:
        followed = open_window(desk, "bench")
        other = open_window(desk, "other")

        def move(window):
            return lambda n: desk.act("MoveResize", window["id"], 100 + n % 200, 100, 300, 200)

        still, _, still_cpu, rss = measure(desk, paneprobe, followed["id"], seconds)
        others, _, _, _ = measure(desk, paneprobe, followed["id"], seconds / 2, move(other))
        _, moves, moving_cpu, _ = measure(desk, paneprobe, followed["id"], seconds / 2,
                                          move(followed))
    idle_share = still_cpu / seconds * (seconds / 2)
    per_change = (moving_cpu - idle_share) / max(moves, 1)
    print(f"CPU per poll, unchanged window:          {still:.1f} us (over {seconds:.0f} s)")
    print(f"CPU per poll, another window moving:     {others:.1f} us")
    print(f"CPU per change of the followed window:   {per_change:.1f} us ({moves} moves)")
    print(f"paneprobe resident memory:               {rss:.1f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
