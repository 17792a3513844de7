"""paneprobe on a headless GNOME Shell with our window extension: a native
GTK 3 window named by the extension's id followed through a move, a resize,
minimizing, opacity, the always-on-top layer and its close; an id that names
no window; the extension's stacking order and focus; the extension turned
off and on while paneprobe runs, and a start without it."""

import os
import subprocess
import time
import unittest

from desktop import kill_tree
from gnome_shell_desktop import EXTENSION_UUID, GnomeShellDesktop, gnome_shell_available
from lines import NOT_FOUND, StateLines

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
UNAVAILABLE = gnome_shell_available()


def stop_process(proc):
    if proc.poll() is None:
        kill_tree(proc.pid)
    proc.wait()
    for stream in (proc.stdin, proc.stdout, proc.stderr):
        if stream:
            stream.close()


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class GnomeShellTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desk = GnomeShellDesktop(accessibility=False, pipewire=False)
        cls.desk.start()

    @classmethod
    def tearDownClass(cls):
        cls.desk.stop()

    def open_window(self, title):
        proc = self.desk.spawn([PYTHON, "-c", WINDOW, title], stdin=subprocess.PIPE)
        self.addCleanup(stop_process, proc)
        # The shell places a new window after its first frame: wait until
        # the frame has held still for a moment.
        deadline = time.monotonic() + 15
        last, since = None, time.monotonic()
        while time.monotonic() < deadline:
            window = self.desk.window_titled(title)
            frame = window["frame"] if window else None
            if frame != last:
                last, since = frame, time.monotonic()
            elif frame and frame[2] > 1 and time.monotonic() - since >= 0.5:
                return window
            time.sleep(0.05)
        self.fail(f"window {title} did not appear")

    def follow(self, window_id):
        proc = self.desk.spawn([PANEPROBE, str(window_id)], stdout=subprocess.PIPE, bufsize=0)
        self.addCleanup(stop_process, proc)
        return StateLines(proc)

    def test_follows_a_native_window_through_its_life(self):
        window = self.open_window("tracked native")
        lines = self.follow(window["id"])
        x, y, width, height = window["frame"]
        lines.wait_for_state(self, found=True, visible=True, x=x, y=y, width=width,
                             height=height)
        self.desk.act("MoveResize", window["id"], 200, 150, width, height)
        lines.wait_for_state(self, found=True, visible=True, x=200, y=150)
        self.desk.act("MoveResize", window["id"], 200, 150, 500, 400)
        # The frame the user sees: the title bar in, the shadows out.
        lines.wait_for_state(self, found=True, visible=True, x=200, y=150, width=500,
                             height=400)
        self.desk.act("Minimize", window["id"])
        lines.wait_for_state(self, found=True, visible=False, x=200, y=150)
        self.desk.act("Unminimize", window["id"])
        lines.wait_for_state(self, found=True, visible=True)
        self.desk.act("SetOpacity", window["id"], 0)
        lines.wait_for_state(self, found=True, visible=False)
        self.desk.act("SetOpacity", window["id"], 255)
        lines.wait_for_state(self, found=True, visible=True)
        self.desk.act("MakeAbove", window["id"])
        lines.wait_for_state(self, found=True, visible=False)
        self.desk.act("Close", window["id"])
        lines.wait_for(self, NOT_FOUND)
        lines.assert_quiet(self, 0.5)

    def test_an_id_that_names_no_window(self):
        lines = self.follow(987654)
        lines.wait_for(self, NOT_FOUND)
        lines.assert_quiet(self, 0.5)

    def test_the_extension_lists_windows_top_first_with_the_focus(self):
        # What tapdeck's window under a point rests on.
        first = self.open_window("stacked first")
        second = self.open_window("stacked second")
        for raised, other in ((first, second), (second, first)):
            self.desk.act("Activate", raised["id"])
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                listed = [w for w in self.desk.windows() if w["id"] in (first["id"],
                                                                        second["id"])]
                if listed[0]["id"] == raised["id"] and listed[0]["focused"]:
                    break
                time.sleep(0.05)
            self.assertEqual([w["id"] for w in listed], [raised["id"], other["id"]])
            self.assertEqual([w["focused"] for w in listed], [True, False])

    def test_the_extension_turned_off_and_on(self):
        window = self.open_window("tracked while the extension goes")
        lines = self.follow(window["id"])
        lines.wait_for_state(self, found=True, visible=True)
        self.set_extension("DisableExtension")
        self.addCleanup(self.set_extension, "EnableExtension")
        lines.wait_for(self, NOT_FOUND)

        started = self.desk.run([PANEPROBE, str(window["id"])], capture_output=True, text=True,
                                timeout=10)
        self.assertEqual(started.returncode, 1)
        self.assertEqual(started.stdout, "")
        self.assertIn("enable", started.stderr)
        self.assertIn(EXTENSION_UUID, started.stderr)

        self.set_extension("EnableExtension")
        lines.wait_for_state(self, found=True, visible=True, x=window["frame"][0])

    def set_extension(self, method):
        self.desk.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell",
                       "--object-path", "/org/gnome/Shell", "--method",
                       f"org.gnome.Shell.Extensions.{method}", EXTENSION_UUID],
                      capture_output=True, timeout=10, check=True)


if __name__ == "__main__":
    unittest.main()
