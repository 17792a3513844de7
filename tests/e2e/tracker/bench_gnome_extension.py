#!/usr/bin/python3
"""Benchmark: what our GNOME Shell extension costs the shell under a flood
of calls. On a headless GNOME Shell with a few GTK 3 windows, one client
makes CALLS calls of each method, one after another on one connection, and
the shell's resident memory and CPU time are read from /proc before and
after each flood, and again after IDLE seconds without calls. GNOME's own
property read (org.gnome.Shell's ShellVersion, answered by the shell's
JavaScript like ours) is the yardstick. A last flood comes from a client the
extension refuses (AccessDenied), one connection as well.

Usage: bench_gnome_extension.py [calls] [idle seconds] [windows] [floods]
(default 50000 30 4 and every flood: property,all,one,focused,refused;
not part of ctest)
"""

import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))

from gnome_shell_desktop import BUS_NAME, OBJECT_PATH, GnomeShellDesktop  # noqa: E402
from gtk_window import spawn_gtk_window  # noqa: E402
from process_usage import cpu_seconds, resident_mb  # noqa: E402

# One connection, `calls` calls of one method; prints the calls answered
# and the wall time. Run by a copy of the interpreter when it must be
# refused: the extension tells callers apart by their executable.
FLOOD = """
import sys, time
from gi.repository import Gio, GLib
dest, path, iface, method, signature, value, calls = sys.argv[1:8]
if method == 'Get':
    args = GLib.Variant('(ss)', (value, signature))
else:
    args = GLib.Variant(signature, (int(value),)) if signature else None
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
answered, start = 0, time.monotonic()
for _ in range(int(calls)):
    try:
        bus.call_sync(dest, path, iface, method, args, None, 0, 5000, None)
        answered += 1
    except GLib.Error as error:
        refusal = error.message
print(answered, time.monotonic() - start)
"""

SHELL = ("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties")
OURS = (BUS_NAME, OBJECT_PATH, BUS_NAME)


def open_windows(desk, count):
    for n in range(count):
        spawn_gtk_window(desk, f"bench {n}")
    while len(desk.windows()) < count:
        time.sleep(0.2)
    time.sleep(3)  # first frames, placement, the overview's end
    return desk.windows()


def flood(desk, python, target, method, signature, value, calls):
    """(answered, shell CPU us per call, shell RSS before, after, client ms per call)."""
    shell = desk.service("gnome-shell").pid
    rss, cpu = resident_mb(shell), cpu_seconds(shell)
    out = desk.run([python, "-c", FLOOD, *target, method, signature, str(value), str(calls)],
                   capture_output=True, text=True, timeout=calls)
    if out.returncode != 0:
        raise RuntimeError(out.stderr)
    answered, wall = out.stdout.split()
    per_call = (cpu_seconds(shell) - cpu) / calls * 1e6
    return int(answered), per_call, rss, resident_mb(shell), float(wall) / calls * 1e3


def report(name, result):
    answered, per_call, before, after, client = result
    print(f"{name:34s} {answered:6d} answered  {per_call:7.1f} us shell CPU/call  "
          f"RSS {before:6.1f} -> {after:6.1f} MB ({after - before:+6.1f})  "
          f"{client:.2f} ms/call at the client")


def main(argv):
    calls = int(argv[0]) if argv else 50000
    idle = float(argv[1]) if len(argv) > 1 else 30
    count = int(argv[2]) if len(argv) > 2 else 4
    chosen = argv[3].split(",") if len(argv) > 3 else ["property", "all", "one", "focused",
                                                        "refused"]
    stranger_dir = tempfile.mkdtemp(prefix="bench-stranger-")
    stranger = os.path.join(stranger_dir, "python3")
    shutil.copy(os.path.realpath(sys.executable), stranger)
    try:
        with GnomeShellDesktop(accessibility=False, pipewire=False) as desk:
            windows = open_windows(desk, count)
            shell = desk.service("gnome-shell").pid
            start = resident_mb(shell)
            print(f"gnome-shell with {len(windows)} windows: {start:.1f} MB resident")
            floods = {
                "property": ("GNOME's ShellVersion property", sys.executable, SHELL, "Get",
                             "ShellVersion", "org.gnome.Shell"),
                "all": ("GetWindows", sys.executable, OURS, "GetWindows", "", 0),
                "one": ("GetWindow(id)", sys.executable, OURS, "GetWindow", "(t)",
                        windows[0]["id"]),
                "focused": ("GetFocusedWindow", sys.executable, OURS, "GetFocusedWindow", "", 0),
                "refused": ("GetWindows, refused caller", stranger, OURS, "GetWindows", "", 0),
            }
            for name in chosen:
                title, *how = floods[name]
                report(title, flood(desk, *how, calls))
            time.sleep(idle)
            end = resident_mb(shell)
            print(f"after {idle:.0f} s idle: {end:.1f} MB resident ({end - start:+.1f} MB "
                  "since before the floods)")
    finally:
        shutil.rmtree(stranger_dir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
