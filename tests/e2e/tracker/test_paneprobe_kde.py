"""paneprobe on a headless KDE Plasma (KWin) desktop: a native GTK 3 window
named by KWin's internal id followed through a move, a resize, minimizing,
keep-above, a switch of virtual desktop and its close, and one that appears after paneprobe started; an
Xwayland window named by its X11 id; a copy of paneprobe that KWin does not
let see native windows; an id that names no window. The window ids come from the build's
plasma_window_list, which asks KWin as a host would."""

import os
import shutil
import subprocess
import time
import unittest

from desktop import kill_tree
from kde_desktop import KdeDesktop, kwin_available
from lines import NOT_FOUND, StateLines

PANEPROBE = os.environ["PANEPROBE"]
PLASMA_WINDOW_LIST = os.environ["PLASMA_WINDOW_LIST"]
PYTHON = "/usr/bin/python3"
UNAVAILABLE = kwin_available()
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


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class KdeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desk = KdeDesktop(tools=[PANEPROBE, PLASMA_WINDOW_LIST], accessibility=False,
                              xwayland=True)
        cls.desk.start()

    @classmethod
    def tearDownClass(cls):
        cls.desk.stop()

    def open_window(self, title, backend):
        proc = self.desk.spawn([PYTHON, "-c", WINDOW, title], stdin=subprocess.PIPE,
                               env={"GDK_BACKEND": backend})
        self.addCleanup(stop_process, proc)
        return self.desk.window_of(proc.pid)

    def plasma_id(self, title):
        """KWin's internal id of the window with this title."""
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            listing = self.desk.run([PLASMA_WINDOW_LIST], capture_output=True, text=True)
            for line in listing.stdout.splitlines():
                number, _, caption = line.partition(" ")
                if caption == title:
                    return int(number)
            time.sleep(0.1)
        self.fail(f"KWin lists no window {title}; saw {listing.stdout!r}")

    def kwin(self, title, statement):
        """Runs a KWin script statement on the window `w` with this caption."""
        self.desk.run_script("var ws = workspace.clientList();\n"
                             "for (var i = 0; i < ws.length; i++) {\n"
                             f"  var w = ws[i]; if (w.caption == {title!r}) {{ {statement} }}\n"
                             "}\n")

    def follow(self, window_id):
        proc = self.desk.spawn([PANEPROBE, str(window_id)], stdout=subprocess.PIPE, bufsize=0)
        self.addCleanup(stop_process, proc)
        return StateLines(proc)

    def test_follows_a_native_window_through_its_life(self):
        title = "tracked native"
        x, y, width, height = self.open_window(title, "wayland")["frame"]
        lines = self.follow(self.plasma_id(title))
        # KWin's frame geometry: the frame with its decorations, as on X11.
        lines.wait_for_state(self, found=True, visible=True, x=x, y=y, width=width,
                             height=height)
        # KWin announces geometry changes: nothing is polled from the compositor.
        self.kwin(title, "w.frameGeometry = {x: 200, y: 150, width: 500, height: 400};")
        lines.wait_for_state(self, found=True, visible=True, x=200, y=150, width=500,
                             height=400)
        self.kwin(title, "w.minimized = true;")
        lines.wait_for_state(self, found=True, visible=False, x=200, y=150)
        self.kwin(title, "w.minimized = false;")
        lines.wait_for_state(self, found=True, visible=True)
        # Kept above other windows: not an ordinary window layer, as on X11.
        self.kwin(title, "w.keepAbove = true;")
        lines.wait_for_state(self, found=True, visible=False)
        self.kwin(title, "w.keepAbove = false;")
        lines.wait_for_state(self, found=True, visible=True)
        # On another virtual desktop than the current one KWin hides it.
        self.desk.run_script("workspace.desktops = 2; workspace.currentDesktop = 2;")
        lines.wait_for_state(self, found=True, visible=False)
        self.desk.run_script("workspace.currentDesktop = 1;")
        lines.wait_for_state(self, found=True, visible=True)
        self.kwin(title, "w.closeWindow();")
        lines.wait_for(self, NOT_FOUND)
        lines.assert_quiet(self, 0.5)

    def test_a_window_that_appears_after_the_start(self):
        title = "tracked later"
        self.open_window("tracked earlier", "wayland")
        # KWin counts its ids up: the next window takes the next one.
        lines = self.follow(self.plasma_id("tracked earlier") + 1)
        lines.wait_for(self, NOT_FOUND)
        x, y, width, height = self.open_window(title, "wayland")["frame"]
        lines.wait_for_state(self, found=True, visible=True, x=x, y=y, width=width,
                             height=height)

    def test_an_xwayland_window_by_its_x11_id(self):
        title = "tracked xwayland"
        x, y, width, height = self.open_window(title, "x11")["frame"]
        xid = self.desk.run(["xdotool", "search", "--sync", "--name", f"^{title}$"],
                            capture_output=True, text=True, timeout=10).stdout.split()
        self.assertTrue(xid, "xdotool found no X11 window")
        lines = self.follow(int(xid[0]))
        lines.wait_for_state(self, found=True, visible=True, x=x, y=y, width=width,
                             height=height)
        self.kwin(title, "w.minimized = true;")
        lines.wait_for_state(self, found=True, visible=False)
        self.kwin(title, "w.closeWindow();")
        lines.wait_for(self, NOT_FOUND)

    def test_a_copy_that_no_desktop_file_names_sees_no_native_window(self):
        title = "tracked unnamed"
        self.open_window(title, "wayland")
        copy = os.path.join(self.desk.tmp, "unnamed", "paneprobe")
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copy(PANEPROBE, copy)
        proc = self.desk.spawn([copy, str(self.plasma_id(title))], stdout=subprocess.PIPE,
                               bufsize=0)
        self.addCleanup(stop_process, proc)
        lines = StateLines(proc)
        lines.wait_for(self, NOT_FOUND)
        lines.assert_quiet(self, 0.5)

    def test_an_id_that_names_no_window(self):
        lines = self.follow(987654)
        lines.wait_for(self, NOT_FOUND)
        lines.assert_quiet(self, 0.5)


if __name__ == "__main__":
    unittest.main()
