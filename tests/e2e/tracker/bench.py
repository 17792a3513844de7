"""Benchmark of one paneprobe poll on real windows under Xvfb.

Prints, for a GTK window under openbox that does not change, for the XCB
backend and for the reference Xlib query of four round trips: CPU and wall
time per poll and resident memory over many polls; the requests flushed to
the server per poll (one flush per round trip, counted with strace when it
is installed); and the CPU time per poll and resident memory of the real
paneprobe process over a few seconds of polling (the figure to hold against
the other desktops' benchmarks, wake-ups included). Then, without a window manager, the same for a bare
window with no type (its override-redirect flag is read at every poll), and
the cost of a poll when the window was moved, or its opacity set, just
before every poll.

Usage: /usr/bin/python3 tests/e2e/tracker/bench.py [build-dir] [polls]
"""

import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
from desktop import Desktop  # noqa: E402
from process_usage import cpu_seconds  # noqa: E402


def start_window(desk, fixture="fixture_window.py"):
    proc = desk.spawn(["/usr/bin/python3", os.path.join(HERE, fixture)],
                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    return int(proc.stdout.readline().split()[1])


def run_bench(desk, bench, mode, window_id, polls):
    print(desk.run([bench, mode, str(window_id), polls], capture_output=True, text=True,
                   check=True, timeout=300).stdout.strip(), flush=True)


def flushes_per_poll(desk, bench, mode, window_id, polls=2000):
    if not shutil.which("strace"):
        return None
    out = desk.run(["strace", "-f", "-c", "-e", "trace=writev,write,sendmsg", bench, mode,
                    str(window_id), str(polls)], capture_output=True, text=True,
                   timeout=120).stderr
    calls = sum(int(m.group(1)) for m in re.finditer(
        r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)(?:\s+\d+)?\s+(?:writev|write|sendmsg)$", out, re.M))
    return calls / polls


def rss_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(field + r":\s+(\d+)", f.read()).group(1))


def measure_paneprobe(desk, paneprobe, window_id, seconds=10.0):
    proc = desk.spawn([paneprobe, str(window_id)], stdout=subprocess.DEVNULL)
    time.sleep(1.0)
    early = rss_kb(proc.pid, "VmRSS")
    start_cpu, start = cpu_seconds(proc.pid), time.monotonic()
    time.sleep(seconds - 1.0)
    cpu, wall = cpu_seconds(proc.pid) - start_cpu, time.monotonic() - start
    late, peak = rss_kb(proc.pid, "VmRSS"), rss_kb(proc.pid, "VmHWM")
    proc.terminate()
    proc.wait()
    print("paneprobe process: cpu_us_per_poll=%.1f rss_kb_after_1s=%d rss_kb_after_%.0fs=%d "
          "peak_rss_kb=%d" % (cpu / (wall / 0.1) * 1e6, early, seconds, late, peak))


def main(argv):
    build = os.path.abspath(argv[0] if argv else "build")
    polls = argv[1] if len(argv) > 1 else "20000"
    bench = os.path.join(build, "tracker", "paneprobe_bench")
    paneprobe = os.path.join(build, "tracker", "paneprobe")
    print("# a GTK window under openbox, unchanged", flush=True)
    with Desktop(accessibility=False) as desk:
        window_id = start_window(desk)
        for mode in ("xcb", "xlib"):
            run_bench(desk, bench, mode, window_id, polls)
        for mode in ("xcb", "xlib"):
            flushes = flushes_per_poll(desk, bench, mode, window_id)
            if flushes is not None:
                print("%-5s writes_to_server_per_poll=%.2f" % (mode, flushes))
        measure_paneprobe(desk, paneprobe, window_id)
    with Desktop(window_manager=False, accessibility=False) as desk:
        window_id = start_window(desk, "raw_window.py")
        print("# a bare window with no type, unchanged", flush=True)
        run_bench(desk, bench, "xcb", window_id, polls)
        flushes = flushes_per_poll(desk, bench, "xcb", window_id)
        if flushes is not None:
            print("xcb   writes_to_server_per_poll=%.2f" % flushes)
        print("# the same window with a type, changed before every poll", flush=True)
        desk.run(["xprop", "-id", str(window_id), "-f", "_NET_WM_WINDOW_TYPE", "32a", "-set",
                  "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"], check=True)
        for mode in ("xcb-move", "xcb-opacity"):
            run_bench(desk, bench, mode, window_id, polls)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
