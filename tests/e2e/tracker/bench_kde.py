#!/usr/bin/python3
"""Benchmark: paneprobe's CPU time per poll on a headless KDE Plasma (KWin)
desktop, for an unchanged native GTK 3 window (the poll reads no event and
sends no request) and for a window that KWin moves about every poll (one
geometry event read per poll), beside one getWindowInfo call over D-Bus
(the request-per-poll alternative), timed from a client.

Usage: bench_kde.py <build dir> [seconds]   (not part of ctest)
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))

from gtk_window import spawn_gtk_window  # noqa: E402
from kde_desktop import KdeDesktop  # noqa: E402
from process_usage import cpu_seconds, resident_mb  # noqa: E402

# Moves the window every 100 ms from inside KWin, so that the mover costs
# paneprobe's measurement nothing but the events.
MOVER = """
var timer = new QTimer(); var step = 0;
timer.interval = 100;
timer.timeout.connect(function() {
  var ws = workspace.clientList();
  for (var i = 0; i < ws.length; i++) if (ws[i].caption == "bench") {
    step = (step + 1) % 200;
    ws[i].frameGeometry = {x: 100 + step, y: 100, width: 300, height: 200};
  }
});
timer.start();
"""


def per_poll_us(desk, paneprobe, window_id, seconds):
    proc = desk.spawn([paneprobe, str(window_id)], stdout=subprocess.PIPE)
    time.sleep(1.0)  # start-up: the session probe, the connection, the window's state
    start_cpu, start = cpu_seconds(proc.pid), time.monotonic()
    lines = 0
    os.set_blocking(proc.stdout.fileno(), False)
    while time.monotonic() - start < seconds:
        time.sleep(0.1)
        lines += (proc.stdout.read() or b"").count(b"\n")
    cpu, wall = cpu_seconds(proc.pid) - start_cpu, time.monotonic() - start
    rss = resident_mb(proc.pid)
    proc.kill()
    proc.wait()
    return cpu / (wall / 0.1) * 1e6, rss, lines


def window_info_ms(desk, uuid, calls=200):
    """One org.kde.KWin getWindowInfo call from a connected client."""
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
             | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    bus = Gio.DBusConnection.new_for_address_sync(desk.env["DBUS_SESSION_BUS_ADDRESS"], flags)
    start = time.monotonic()
    for _ in range(calls):
        bus.call_sync("org.kde.KWin", "/KWin", "org.kde.KWin", "getWindowInfo",
                      GLib.Variant("(s)", (uuid,)), None, Gio.DBusCallFlags.NONE, 1000, None)
    bus.close_sync(None)
    return (time.monotonic() - start) / calls * 1000


def plasma_id(desk, lister, title):
    for _ in range(100):
        for line in desk.run([lister], capture_output=True, text=True).stdout.splitlines():
            number, _, caption = line.partition(" ")
            if caption == title:
                return int(number)
        time.sleep(0.1)
    raise SystemExit(f"KWin lists no window {title}")


def main(argv):
    build = os.path.abspath(argv[0])
    paneprobe = os.path.join(build, "tracker", "paneprobe")
    lister = os.path.join(build, "desktop", "windows", "kwin", "plasma_window_list")
    seconds = float(argv[1]) if len(argv) > 1 else 20
    with KdeDesktop(tools=[paneprobe, lister], accessibility=False) as desk:
        app = spawn_gtk_window(desk, "bench", "wayland")
        uuid = desk.window_of(app.pid)["uuid"]
        window_id = plasma_id(desk, lister, "bench")
        still, rss, _ = per_poll_us(desk, paneprobe, window_id, seconds)
        desk.run_script(MOVER, keep=True)
        moving, _, lines = per_poll_us(desk, paneprobe, window_id, seconds / 2)
        info = window_info_ms(desk, uuid)
    print(f"CPU per poll, unchanged window:          {still:.1f} us (over {seconds:.0f} s)")
    print(f"CPU per poll, window moved every 100 ms: {moving:.1f} us ({lines} lines)")
    print(f"paneprobe resident memory:               {rss:.1f} MB")
    print(f"one getWindowInfo call (wall, client):   {info:.2f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
