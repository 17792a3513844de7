"""tapdeck on a headless sway desktop, through the wlroots virtual pointer
and keyboard, against native (Wayland) GTK 3, GTK 4 and Qt 5 windows
(input_contract.py); smart clicks place the window-relative AT-SPI extents
by the window's position from sway."""

import unittest

from input_contract import GtkInputContract, QtInputContract
from sway_desktop import SwayDesktop


class Gtk3SwayInputTest(GtkInputContract, unittest.TestCase):
    DESKTOP = SwayDesktop
    TOOLKIT = "gtk3"


class Gtk4SwayInputTest(GtkInputContract, unittest.TestCase):
    DESKTOP = SwayDesktop
    TOOLKIT = "gtk4"


class Qt5SwayInputTest(QtInputContract, unittest.TestCase):
    DESKTOP = SwayDesktop
    TOOLKIT = "qt5"
    APP_ENV = {"QT_QPA_PLATFORM": "wayland"}


if __name__ == "__main__":
    unittest.main()
