#!/usr/bin/python3
"""Saves a PNG of a mutter monitor, pointer included, through a ScreenCast
stream (GStreamer's pipewiresrc): mutter_screenshot.py out.png [connector].
Runs inside the desktop (GnomeDesktop.screenshot), on its session bus. For
looking at by hand, no test uses it: it needs gir1.2-gstreamer-1.0,
gstreamer1.0-pipewire and gstreamer1.0-plugins-good (pngenc)."""

import sys

import gi

gi.require_version("Gst", "1.0")
from gi.repository import Gio, GLib, Gst  # noqa: E402

SCREEN_CAST = "org.gnome.Mutter.ScreenCast"
EMBEDDED_CURSOR = 1


def call(bus, path, interface, method, args=None):
    return bus.call_sync(SCREEN_CAST, path, interface, method, args, None, 0, 5000, None)


def stream_node(bus, stream, session):
    """Starts the session and returns the PipeWire node of its stream."""
    loop, node = GLib.MainLoop(), []

    def added(*signal):
        node.append(signal[5].unpack()[0])
        loop.quit()

    bus.signal_subscribe(SCREEN_CAST, SCREEN_CAST + ".Stream", "PipeWireStreamAdded", stream,
                         None, 0, added)
    call(bus, session, SCREEN_CAST + ".Session", "Start")
    GLib.timeout_add(5000, loop.quit)
    loop.run()
    if not node:
        raise RuntimeError("mutter announced no PipeWire stream")
    return node[0]


def main(argv):
    out, connector = argv[0], argv[1] if len(argv) > 1 else "Meta-0"
    Gst.init(None)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    session = call(bus, "/org/gnome/Mutter/ScreenCast", SCREEN_CAST, "CreateSession",
                   GLib.Variant("(a{sv})", ({},))).unpack()[0]
    try:
        options = {"cursor-mode": GLib.Variant("u", EMBEDDED_CURSOR)}
        stream = call(bus, session, SCREEN_CAST + ".Session", "RecordMonitor",
                      GLib.Variant("(sa{sv})", (connector, options))).unpack()[0]
        node = stream_node(bus, stream, session)
        # The first frames can predate the stream's first full redraw: keep the last of three.
        pipe = Gst.parse_launch(f"pipewiresrc path={node} num-buffers=3 ! videoconvert ! "
                                f"pngenc snapshot=false ! multifilesink location={out}")
        pipe.set_state(Gst.State.PLAYING)
        pipe.get_bus().timed_pop_filtered(10 * Gst.SECOND,
                                          Gst.MessageType.EOS | Gst.MessageType.ERROR)
        pipe.set_state(Gst.State.NULL)
    finally:
        call(bus, session, SCREEN_CAST + ".Session", "Stop")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
