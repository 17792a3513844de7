"""paneprobe on a headless KDE Plasma (KWin) desktop (follow_contract.py): a
native GTK 3 window named by KWin's internal id, minimized, kept above and
left on another virtual desktop; one that appears after paneprobe started;
an Xwayland window named by its X11 id; a copy of paneprobe that KWin does
not let see native windows. The window ids come from the build's
plasma_window_list, which asks KWin as a host would. KWin announces
geometry changes: nothing is polled from the compositor."""

import os
import shutil
import time
import unittest

from follow_contract import PANEPROBE, FollowContract, Window
from kde_desktop import KdeDesktop, kwin_available
from lines import NOT_FOUND

PLASMA_WINDOW_LIST = os.environ["PLASMA_WINDOW_LIST"]
UNAVAILABLE = kwin_available()
# KWin script statements on the window `w` that hide it and show it again.
# Kept above other windows is not an ordinary window layer, as on X11.
STATEMENTS = {
    "minimized": ("w.minimized = true;", "w.minimized = false;"),
    "kept_above": ("w.keepAbove = true;", "w.keepAbove = false;"),
}


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class KdeFollowTest(FollowContract, unittest.TestCase):
    DESKTOP = KdeDesktop
    DESKTOP_OPTIONS = {"tools": [PANEPROBE, PLASMA_WINDOW_LIST], "accessibility": False,
                       "xwayland": True}
    HIDINGS = ("minimized", "kept_above", "on_another_desktop")
    FRAME_KEPT_WHILE_HIDDEN = ("minimized",)
    FRAME_KEPT_WHEN_SHOWN = HIDINGS

    def open_window(self, title):
        # KWin's frame geometry: the frame with its decorations, as on X11.
        frame = self.open_placed(title, "wayland")
        return Window(self.plasma_id(title), frame, title)

    def open_x11_window(self, title):
        frame = self.open_placed(title, "x11")
        xid = self.desk.run(["xdotool", "search", "--sync", "--name", f"^{title}$"],
                            capture_output=True, text=True, timeout=10).stdout.split()
        self.assertTrue(xid, "xdotool found no X11 window")
        return Window(int(xid[0]), frame, title)

    def open_placed(self, title, backend):
        proc = self.open_gtk_window(title, backend)
        return self.desk.window_of(proc.pid)["frame"]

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

    def kwin(self, window, statement):
        """Runs a KWin script statement on the window `w` with this caption."""
        self.desk.run_script("var ws = workspace.clientList();\n"
                             "for (var i = 0; i < ws.length; i++) {\n"
                             f"  var w = ws[i]; if (w.caption == {window.handle!r}) "
                             f"{{ {statement} }}\n"
                             "}\n")

    def move(self, window, x, y):
        self.kwin(window, f"w.frameGeometry = {{x: {x}, y: {y}, width: w.frameGeometry.width, "
                          "height: w.frameGeometry.height};")

    def resize(self, window, width, height):
        x, y = window.frame[:2]
        self.kwin(window, f"w.frameGeometry = {{x: {x}, y: {y}, width: {width}, "
                          f"height: {height}}};")

    def hide(self, window, way):
        if way == "on_another_desktop":
            # On another virtual desktop than the current one KWin hides it.
            self.desk.run_script("workspace.desktops = 2; workspace.currentDesktop = 2;")
        else:
            self.kwin(window, STATEMENTS[way][0])

    def show(self, window, way):
        if way == "on_another_desktop":
            self.desk.run_script("workspace.currentDesktop = 1;")
        else:
            self.kwin(window, STATEMENTS[way][1])

    def close(self, window):
        self.kwin(window, "w.closeWindow();")

    def test_a_window_that_appears_after_the_start(self):
        self.open_window("tracked earlier")
        # KWin counts its ids up: the next window takes the next one.
        lines = self.follow(self.plasma_id("tracked earlier") + 1)
        lines.wait_for(self, NOT_FOUND)
        x, y, width, height = self.open_placed("tracked later", "wayland")
        lines.wait_for_state(self, found=True, visible=True, x=x, y=y, width=width,
                             height=height)

    def test_a_copy_that_no_desktop_file_names_sees_no_native_window(self):
        window = self.open_window("tracked unnamed")
        copy = os.path.join(self.desk.tmp, "unnamed", "paneprobe")
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copy(PANEPROBE, copy)
        lines = self.follow(window.id, program=copy)
        lines.wait_for(self, NOT_FOUND)
        lines.assert_quiet(self, 0.5)


if __name__ == "__main__":
    unittest.main()
