"""tapdeck on a headless sway desktop, through the wlroots virtual pointer
and keyboard, against native (Wayland) GTK 3 and GTK 4 windows
(input_contract.py); smart clicks place the window-relative AT-SPI extents
by the window's position from sway."""

import unittest

from input_contract import GtkInputContract
from sway_desktop import SwayDesktop


class Gtk3SwayInputTest(GtkInputContract, unittest.TestCase):
    DESKTOP = SwayDesktop
    TOOLKIT = "gtk3"


class Gtk4SwayInputTest(GtkInputContract, unittest.TestCase):
    DESKTOP = SwayDesktop
    TOOLKIT = "gtk4"


if __name__ == "__main__":
    unittest.main()
