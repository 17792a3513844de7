"""paneprobe on a headless sway: a native GTK 3 window named by its sway
container id followed through a move, a resize, the scratchpad and its
close; an Xwayland window named by its X11 id."""

import os
import subprocess
import time
import unittest

from desktop import kill_tree
from lines import NOT_FOUND, StateLines
from sway_desktop import SwayDesktop, find_window

PANEPROBE = os.environ["PANEPROBE"]
PYTHON = "/usr/bin/python3"
# A GTK 3 window that lives until its standard input closes.
WINDOW = """
import sys, gi
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk
window = Gtk.Window(title=sys.argv[1])
window.set_default_size(300, 200)
window.show_all()
GLib.io_add_watch(0, GLib.IO_IN | GLib.IO_HUP, lambda *_: Gtk.main_quit())
Gtk.main()
"""


def stop_process(proc):
    if proc.poll() is None:
        kill_tree(proc.pid)
    proc.wait()
    for stream in (proc.stdin, proc.stdout):
        if stream:
            stream.close()


class SwayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desk = SwayDesktop(accessibility=False)
        cls.desk.start()

    @classmethod
    def tearDownClass(cls):
        cls.desk.stop()

    def open_window(self, title, backend):
        proc = self.desk.spawn([PYTHON, "-c", WINDOW, title], stdin=subprocess.PIPE,
                               env={"GDK_BACKEND": backend})
        self.addCleanup(stop_process, proc)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            node = self.node(title)
            if node and node["rect"]["width"] > 1:
                return node
            time.sleep(0.05)
        self.fail(f"window {title} did not appear")

    def node(self, title):
        return find_window(self.desk.tree(), lambda n: n.get("name") == title)

    def sway(self, title, command):
        self.desk.swaymsg(f'[title="{title}"] {command}', parse=False)

    def follow(self, window_id):
        proc = self.desk.spawn([PANEPROBE, str(window_id)], stdout=subprocess.PIPE, bufsize=0)
        self.addCleanup(stop_process, proc)
        return StateLines(proc)

    def test_follows_a_native_window_through_its_life(self):
        title = "tracked native"
        node = self.open_window(title, "wayland")
        self.assertIsNone(node["window"])
        lines = self.follow(node["id"])
        rect, title_bar = node["rect"], node["deco_rect"]["height"]
        lines.wait_for_state(self, found=True, visible=True, x=rect["x"],
                             y=rect["y"] - title_bar, width=rect["width"],
                             height=rect["height"] + title_bar)
        self.sway(title, "floating enable")
        self.sway(title, "move position 200 150")
        # sway sends no event for these two: the tree is read at every poll.
        lines.wait_for_state(self, found=True, visible=True, x=200, y=150)
        self.sway(title, "resize set 500 400")
        # sway's size holds the title bar: the frame the user sees.
        lines.wait_for_state(self, found=True, visible=True, width=500, height=400)
        self.sway(title, "move scratchpad")
        lines.wait_for_state(self, found=True, visible=False)
        self.sway(title, "scratchpad show")
        lines.wait_for_state(self, found=True, visible=True)
        self.sway(title, "kill")
        lines.wait_for(self, NOT_FOUND)
        lines.assert_quiet(self, 0.5)

    def test_an_xwayland_window_by_its_x11_id(self):
        title = "tracked xwayland"
        node = self.open_window(title, "x11")
        self.assertIsInstance(node["window"], int)
        lines = self.follow(node["window"])
        rect, title_bar = node["rect"], node["deco_rect"]["height"]
        lines.wait_for_state(self, found=True, visible=True, x=rect["x"],
                             y=rect["y"] - title_bar, width=rect["width"],
                             height=rect["height"] + title_bar)
        self.sway(title, "kill")
        lines.wait_for(self, NOT_FOUND)

    def test_an_id_that_names_no_window(self):
        lines = self.follow(987654)
        lines.wait_for(self, NOT_FOUND)
        lines.assert_quiet(self, 0.5)


if __name__ == "__main__":
    unittest.main()
