"""tapdeck on a headless KDE Plasma (KWin) desktop, through KWin's fake
input, against native (Wayland) GTK 3, GTK 4 and Qt 5 windows
(input_contract.py), with the title bars and borders KWin draws where it can
(as on every real Plasma desktop) and once without; a copy of tapdeck that
no .desktop file names is refused with an error, never a result line; smart
commands place elements on the window's surface as KWin tells it, inside
KWin's title bar or around the frame where GTK 3 draws its own title bar
and shadow, and by X11 for an application under Xwayland; `type` with the
session's layout (typing_contract.py): KWin types only through its keymap,
every level of it, and offers no way to type another character (no virtual
keyboard; its input method protocol serves only the input method it
starts), so tapdeck refuses a text with one; the right button and a drag
(pointer_contract.py)."""

import json
import os
import shutil
import time
import unittest

from input_contract import GtkInputContract, PlacementContract, QtInputContract
from kde_desktop import KdeDesktop, kwin_available
from tapdeck_run import (TAPDECK, AppOnDesktop, FixtureApp, centre_of, result_line,
                         run_tapdeck)
from pointer_contract import PointerContract
from typing_contract import MIXED, LayoutOnlyInputContract, TypingContract

UNAVAILABLE = kwin_available()


class OnKde:
    DESKTOP = KdeDesktop
    DESKTOP_OPTIONS = {"tools": [TAPDECK]}


class ExactPlacement:
    """GTK 3 and Qt 5 report the button's own box: a smart locate gives it
    to the pixel, whatever title bar KWin draws above it."""

    def test_smart_locate_places_the_button_exactly(self):
        ok = self.box("ok")
        x, y = self.centre("entry")
        line = json.loads(self.tapdeck("smart-locate", x, y, "OK"))
        self.assertTrue(line["matched"])
        self.assertEqual({k: int(v) for k, v in line["frame"].items()}, ok,
                         f"title bar {self.desk.title_bar(self.app.proc.pid)} px")


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk3KdeInputTest(OnKde, ExactPlacement, LayoutOnlyInputContract, GtkInputContract,
                       unittest.TestCase):
    TOOLKIT = "gtk3"

    def test_a_program_no_desktop_file_names_is_refused(self):
        # Installed under a prefix of its own, without a .desktop file KWin finds.
        prefix = os.path.join(self.desk.tmp, "unlisted")
        other = os.path.join(prefix, "bin", "tapdeck")
        os.makedirs(os.path.dirname(other), exist_ok=True)
        shutil.copyfile(TAPDECK, other)
        os.chmod(other, 0o755)
        x, y = self.centre("ok")
        since = self.app.mark()
        result = self.desk.run([other, "click", str(x), str(y)], capture_output=True, text=True,
                               timeout=20)
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertIn(f"tapdeck.desktop (Exec={other}) in {prefix}/share/applications",
                      result.stderr)
        self.assertIn("XDG_DATA_DIRS", result.stderr)
        time.sleep(0.3)
        self.assertEqual(self.app.seen("clicked", since=since), [])


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk4KdeInputTest(OnKde, LayoutOnlyInputContract, GtkInputContract, unittest.TestCase):
    TOOLKIT = "gtk4"


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Qt5KdeInputTest(OnKde, ExactPlacement, LayoutOnlyInputContract, QtInputContract,
                      unittest.TestCase):
    TOOLKIT = "qt5"


class GermanLayoutKdeTyping(TypingContract):
    DESKTOP = KdeDesktop
    DESKTOP_OPTIONS = {"tools": [TAPDECK], "keyboard_layout": "de"}
    # Capitals take Shift, @ and € AltGr, the em dash Shift+AltGr.
    TYPED = "Grüße — Straße @ 5 € ÄÖÜ ok"
    REFUSED = [(MIXED, 8, 0x4F60)]


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk3KdeTypingTest(GermanLayoutKdeTyping, unittest.TestCase):
    TOOLKIT = "gtk3"


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk4KdeTypingTest(GermanLayoutKdeTyping, unittest.TestCase):
    TOOLKIT = "gtk4"


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Qt5KdeTypingTest(GermanLayoutKdeTyping, unittest.TestCase):
    TOOLKIT = "qt5"


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class SwitchedLayoutKdeTypingTest(AppOnDesktop, unittest.TestCase):
    """With two layouts, KWin types with the one it reports current
    (org.kde.KeyboardLayouts): tapdeck checks the text against that one."""

    DESKTOP = KdeDesktop
    DESKTOP_OPTIONS = {"tools": [TAPDECK], "keyboard_layout": "us,de"}
    TOOLKIT = "gtk3"

    def switch_layout(self, index):
        self.desk.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.keyboard",
                       "/Layouts", "org.kde.KeyboardLayouts.setLayout", f"uint32:{index}"],
                      check=True, capture_output=True, timeout=10)

    def test_the_current_layout_decides_what_is_typed(self):
        self.app.focus("entry", "")
        self.addCleanup(self.switch_layout, 0)
        result = run_tapdeck(self.desk, "type", "Grüße", timeout=30)
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertIn("character 3 (U+00FC)", result.stderr)
        self.switch_layout(1)
        result_line(run_tapdeck(self.desk, "type", "Grüße zum Tag", timeout=30))
        self.assertEqual(self.app.settle(lambda s: s["entry"] == "Grüße zum Tag")["entry"],
                         "Grüße zum Tag")


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk3KdePointerTest(OnKde, PointerContract, unittest.TestCase):
    pass


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Qt5UndecoratedKdeTest(ExactPlacement, PlacementContract, unittest.TestCase):
    """KWin told to draw no decorations: the window's surface is its frame."""

    DESKTOP = KdeDesktop
    DESKTOP_OPTIONS = {"tools": [TAPDECK], "decorations": False}
    TOOLKIT = "qt5"

    def test_kwin_draws_no_title_bar(self):
        window = self.desk.window_of(self.app.proc.pid)
        self.assertEqual(window["frame"], window["buffer"])


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk3HeaderBarKdeTest(OnKde, ExactPlacement, PlacementContract, unittest.TestCase):
    """GTK 3 draws its own title bar and a shadow inside its surface, and
    reports extents relative to the whole surface; KWin's frame leaves the
    shadow out and KWin draws no title bar of its own."""

    TOOLKIT = "gtk3"
    APP_ARGS = ("--csd",)

    def test_kwin_draws_no_title_bar(self):
        self.assertEqual(self.desk.title_bar(self.app.proc.pid), 0)


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk4HeaderBarKdeTest(OnKde, PlacementContract, unittest.TestCase):
    """GTK 4 with a header bar draws its own shadow too, and reports
    extents relative to the frame inside it."""

    TOOLKIT = "gtk4"
    APP_ARGS = ("--csd",)


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class XwaylandKdeTest(unittest.TestCase):
    """An X11 application under Xwayland reports screen coordinates: tapdeck
    places its elements by X11, not by KWin's frame."""

    @classmethod
    def setUpClass(cls):
        cls.desk = KdeDesktop(tools=[TAPDECK], xwayland=True)
        cls.desk.start()
        try:
            cls.app = FixtureApp(cls.desk, "gtk3", env={"GDK_BACKEND": "x11"})
        except BaseException:
            cls.desk.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.desk.stop()

    def placed_geometry(self):
        """The fixture's geometry (root coordinates of Xwayland) once KWin
        has placed its window inside its frame (below any title bar): it
        maps at (0, 0) first."""
        x, y, width, height = self.desk.window_of(self.app.proc.pid)["frame"]
        deadline = time.monotonic() + 10
        while True:
            geometry = self.app.geometry()
            window = geometry["window"]
            if (x <= window["x"] and y <= window["y"]
                    and window["x"] + window["width"] <= x + width
                    and window["y"] + window["height"] <= y + height):
                return geometry
            self.assertLess(time.monotonic(), deadline, f"not placed in {x, y, width, height}")
            time.sleep(0.1)

    def test_smart_click_places_the_button_by_x11(self):
        widgets = self.placed_geometry()["widgets"]
        self.assertNotEqual((widgets["ok"]["x"], widgets["ok"]["y"]), (10, 10))
        x, y = centre_of(widgets["entry"])
        since = self.app.mark()
        line = json.loads(result_line(run_tapdeck(self.desk, "smart-click", x, y, "OK",
                                                  timeout=20)))
        self.assertEqual({k: int(v) for k, v in line["frame"].items()}, widgets["ok"])
        self.app.wait_for("clicked", since=since, widget="ok")


if __name__ == "__main__":
    unittest.main()
