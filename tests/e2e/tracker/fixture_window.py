"""A GTK 3 top-level window driven by commands on standard input.

Prints "id <xid>" once the window is mapped, then one "ok" per command after
the X server has seen its effect requested. Commands:

    move X Y        put the window (its frame, under a window manager) at X,Y
    resize W H      client area size
    hide | show     unmap / map again
    iconify | deiconify
    quit            destroy the window and exit

Usage: fixture_window.py [--type normal|dock|desktop|notification|utility]
                         [--at X Y] [--size W H] [--title T]
"""

import argparse
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

TYPES = {
    "normal": Gdk.WindowTypeHint.NORMAL,
    "dock": Gdk.WindowTypeHint.DOCK,
    "desktop": Gdk.WindowTypeHint.DESKTOP,
    "notification": Gdk.WindowTypeHint.NOTIFICATION,
    "utility": Gdk.WindowTypeHint.UTILITY,
}


def reply(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class Fixture:
    def __init__(self, args):
        self.window = Gtk.Window(title=args.title)
        self.window.set_type_hint(TYPES[args.type])
        self.window.set_default_size(*args.size)
        self.window.move(*args.at)
        self.window.connect("map-event", self.on_mapped)
        self.announced = False
        self.window.show_all()
        GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, self.on_command)

    def on_mapped(self, *_):
        if not self.announced:
            self.announced = True
            Gdk.Display.get_default().sync()
            reply("id %d" % self.window.get_window().get_xid())
        return False

    def on_command(self, stream, condition):
        line = stream.readline()
        if not line:
            Gtk.main_quit()
            return False
        words = line.split()
        if words:
            self.run(words[0], [int(w) for w in words[1:]])
        return True

    def run(self, command, numbers):
        w = self.window
        actions = {
            "move": lambda: w.move(*numbers),
            "resize": lambda: w.resize(*numbers),
            "hide": w.hide,
            "show": w.show,
            "iconify": w.iconify,
            "deiconify": w.deiconify,
            "quit": w.destroy,
        }
        actions[command]()
        Gdk.Display.get_default().sync()
        reply("ok")
        if command == "quit":
            Gtk.main_quit()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--type", default="normal", choices=sorted(TYPES))
    parser.add_argument("--at", type=int, nargs=2, default=(100, 120))
    parser.add_argument("--size", type=int, nargs=2, default=(300, 200))
    parser.add_argument("--title", default="paneprobe fixture")
    Fixture(parser.parse_args())
    Gtk.main()


if __name__ == "__main__":
    main()
