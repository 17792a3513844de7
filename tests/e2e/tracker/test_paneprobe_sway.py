"""paneprobe on a headless sway (follow_contract.py): a native GTK 3 window
named by its sway container id, floated to be moved and resized, hidden in
the scratchpad; an Xwayland window named by its X11 id. sway sends no event
for a move or a resize: paneprobe sees them by reading the tree once a
second. The harness's SWAYSOCK is a link that leads to a restarted sway."""

import time
import unittest

from follow_contract import FollowContract, Window
from sway_desktop import SwayDesktop, find_window


class SwayFollowTest(FollowContract, unittest.TestCase):
    DESKTOP = SwayDesktop
    DESKTOP_OPTIONS = {"accessibility": False}
    # A tiled window takes a floating size once it floats to be moved.
    MOVE_KEEPS_SIZE = False
    # sway resizes a floating window about its centre.
    RESIZE_KEEPS_PLACE = False
    # sway has no minimized state.
    HIDINGS = ("scratchpad",)

    def open_window(self, title):
        node = self.open_node(title, "wayland")
        self.assertIsNone(node["window"])
        return Window(node["id"], self.frame_of(node), title)

    def open_x11_window(self, title):
        node = self.open_node(title, "x11")
        self.assertIsInstance(node["window"], int)
        return Window(node["window"], self.frame_of(node), title)

    def open_node(self, title, backend):
        self.open_gtk_window(title, backend)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            node = find_window(self.desk.tree(), lambda n: n.get("name") == title)
            if node and node["rect"]["width"] > 1:
                return node
            time.sleep(0.05)
        self.fail(f"window {title} did not appear")

    @staticmethod
    def frame_of(node):
        """sway's rect leaves the title bar out; the frame the user sees has it."""
        rect, title_bar = node["rect"], node["deco_rect"]["height"]
        return rect["x"], rect["y"] - title_bar, rect["width"], rect["height"] + title_bar

    def sway(self, window, command):
        self.desk.swaymsg(f'[title="{window.handle}"] {command}', parse=False)

    def move(self, window, x, y):
        self.sway(window, "floating enable")
        self.sway(window, f"move position {x} {y}")

    def resize(self, window, width, height):
        # sway's size holds the title bar: the frame the user sees.
        self.sway(window, f"resize set {width} {height}")

    def hide(self, window, way):
        self.sway(window, "move scratchpad")

    def show(self, window, way):
        self.sway(window, "scratchpad show")

    def close(self, window):
        self.sway(window, "kill")


if __name__ == "__main__":
    unittest.main()
