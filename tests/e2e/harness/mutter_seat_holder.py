#!/usr/bin/python3
"""Keeps a pointer and a keyboard on the seat of a headless mutter, as a
real desktop's physical devices are: a remote desktop session whose pointer
has moved and whose keyboard has pressed a key that types nothing. Without
them the seat gains a pointer or keyboard only when a client's session
first uses one, and windows take it a moment later. Prints "ready", then
holds the session until its standard input closes. Runs inside the desktop
(GnomeDesktop), on its session bus."""

import sys

from gi.repository import Gio, GLib

REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
SESSION = REMOTE_DESKTOP + ".Session"


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def call(path, interface, method, args=None):
        return bus.call_sync(REMOTE_DESKTOP, path, interface, method, args, None, 0, 5000, None)

    session = call("/org/gnome/Mutter/RemoteDesktop", REMOTE_DESKTOP,
                   "CreateSession").unpack()[0]
    call(session, SESSION, "Start")
    call(session, SESSION, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (1.0, 1.0)))
    for pressed in (True, False):
        call(session, SESSION, "NotifyKeyboardKeycode", GLib.Variant("(ub)", (0, pressed)))
    print("ready", flush=True)
    sys.stdin.read()
    call(session, SESSION, "Stop")
    return 0


if __name__ == "__main__":
    sys.exit(main())
