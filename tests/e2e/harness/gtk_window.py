"""A plain GTK 3 window, titled by the one argument, that lives until its
standard input closes: the window the window-following tests and benchmarks
open on every desktop.

Usage: gtk_window.py TITLE
"""

import os
import subprocess
import sys

PYTHON = "/usr/bin/python3"
SCRIPT = os.path.abspath(__file__)


def spawn_gtk_window(desk, title, backend=None):
    """Starts the window inside `desk` (GDK_BACKEND=`backend` when given);
    it closes when the returned process's standard input does."""
    env = {"GDK_BACKEND": backend} if backend else None
    return desk.spawn([PYTHON, SCRIPT, title], stdin=subprocess.PIPE, env=env)


def main(title):
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import GLib, Gtk
    window = Gtk.Window(title=title)
    window.set_default_size(300, 200)
    window.show_all()
    GLib.io_add_watch(0, GLib.IO_IN | GLib.IO_HUP, lambda *_: Gtk.main_quit())
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1])
