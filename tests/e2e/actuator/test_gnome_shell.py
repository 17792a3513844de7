"""tapdeck on a headless GNOME Shell with our window extension: a smart
request finds a button of a native GTK 3 and GTK 4 window by its text, its
window-relative AT-SPI extents placed by the window's buffer (GTK 3) or
frame (GTK 4) as the extension reports them, checked against where the
widget really is; tapdeck elements lists it at the same place; a smart click
there reaches it (input through mutter's remote desktop session), a smart
right click with the right button. A tapdeck the extension does not answer says so
and acts without native windows. `type` with the user's German layout,
which the shell hands to mutter (typing_contract.py): mutter reaches its
first three levels (plain, Shift, AltGr), not the fourth."""

import json
import os
import shutil
import tempfile
import time
import unittest

from gnome_shell_desktop import GnomeShellDesktop, gnome_shell_available
from tapdeck_run import TAPDECK, FixtureApp, result_line, run_tapdeck
from typing_contract import MIXED, TypingContract

UNAVAILABLE = gnome_shell_available()


class GnomeShellTests:
    """Mixed into one TestCase per toolkit; TOOLKIT names the fixture app."""

    TOOLKIT = None

    @classmethod
    def setUpClass(cls):
        cls.desk = GnomeShellDesktop()
        cls.desk.start()
        try:
            cls.app = FixtureApp(cls.desk, cls.TOOLKIT, env={"GTK_A11Y": "atspi"})
            window = cls.desk.windows()[0]
            # Away from the corner where the shell opened it: screen and
            # window coordinates differ.
            # A window still settling its first size may ignore the move:
            # ask again until it is there.
            deadline = time.monotonic() + 15
            while True:
                cls.desk.act("MoveResize", window["id"], 240, 130, *window["frame"][2:])
                asked = time.monotonic()
                while time.monotonic() - asked < 1:
                    if cls.desk.windows()[0]["frame"][:2] == [240, 130]:
                        break
                    time.sleep(0.05)
                else:
                    if time.monotonic() > deadline:
                        raise AssertionError("the fixture window did not move")
                    continue
                break
        except BaseException:
            cls.desk.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.desk.stop()

    def tapdeck(self, *args):
        return json.loads(result_line(run_tapdeck(self.desk, *args, timeout=30)))

    def test_smart_locate_places_the_button_where_it_is(self):
        ok = self.app.geometry()["widgets"]["ok"]
        x, y = self.app.centre("entry")
        line = self.tapdeck("smart-locate", x, y, "OK")
        self.assertEqual((line["action"], line["method"], line["matched"]),
                         ("locate", "accessibility", True))
        self.assertEqual(line["hit"]["label"], "OK")
        # Inside the button (GTK 4 reports the label's box).
        frame = line["frame"]
        self.assertGreaterEqual(frame["x"], ok["x"])
        self.assertGreaterEqual(frame["y"], ok["y"])
        self.assertLessEqual(frame["x"] + frame["width"], ok["x"] + ok["width"])
        self.assertLessEqual(frame["y"] + frame["height"], ok["y"] + ok["height"])

    def test_elements_lists_the_button_where_smart_locate_places_it(self):
        x, y = self.app.centre("entry")
        line = self.tapdeck("elements", x, y)
        self.assertEqual(line["window"]["title"], f"tapdeck {self.TOOLKIT} fixture")
        # The window as its toolkit reports it: GTK 3 counts the shadows it draws.
        self.assertLessEqual(line["window"]["x"], 240)
        self.assertGreater(line["window"]["x"] + line["window"]["width"], 240)
        listed = [e for e in line["elements"] if e["label"] == "OK"]
        self.assertEqual([e["role"] for e in listed], ["AXButton"], line)
        located = self.tapdeck("smart-locate", x, y, "OK")
        self.assertEqual({k: listed[0][k] for k in ("x", "y", "width", "height")},
                         located["frame"])

    def test_smart_click_reaches_the_button(self):
        # Input through mutter's remote desktop session, aimed by the frame.
        ok = self.app.geometry()["widgets"]["ok"]
        x, y = self.app.centre("entry")
        since = self.app.mark()
        line = self.tapdeck("smart-click", x, y, "OK")
        self.assertEqual((line["action"], line["method"], line["matched"]),
                         ("click", "accessibility", True))
        self.assertEqual((line["x"], line["y"]), (line["frame"]["x"] + line["frame"]["width"] / 2,
                                                  line["frame"]["y"] + line["frame"]["height"] / 2))
        self.assertTrue(ok["x"] <= line["x"] <= ok["x"] + ok["width"])
        self.assertTrue(ok["y"] <= line["y"] <= ok["y"] + ok["height"])
        self.app.wait_for("clicked", since=since, widget="ok")

    def test_smart_right_click_reaches_the_area_with_the_right_button(self):
        if self.TOOLKIT != "gtk3":
            self.skipTest("only the GTK 3 fixture reports its area's buttons")
        area = self.app.geometry()["widgets"]["area"]
        x, y = self.app.centre("entry")
        since = self.app.mark()
        line = self.tapdeck("smart-right-click", x, y, "Click area")
        self.assertEqual((line["action"], line["method"], line["matched"]),
                         ("right_click", "accessibility", True))
        self.assertTrue(area["x"] <= line["x"] <= area["x"] + area["width"])
        self.assertTrue(area["y"] <= line["y"] <= area["y"] + area["height"])
        self.app.wait_for("press", since=since, widget="area", button=3)
        self.app.wait_for("release", since=since, widget="area", button=3)

    def test_a_tapdeck_the_extension_refuses_says_so(self):
        copy_dir = tempfile.mkdtemp(prefix="tapdeck-copy-")
        self.addCleanup(shutil.rmtree, copy_dir)
        copy = shutil.copy(TAPDECK, os.path.join(copy_dir, "tapdeck"))
        x, y = self.app.centre("entry")
        result = self.desk.run([copy, "smart-locate", str(x), str(y), "OK"], capture_output=True,
                               text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.count("\n"), 1, result.stdout)
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertIn("tapdeck: GNOME Shell's desktop-hands extension does not answer this "
                      f"program ({copy})", result.stderr)
        self.assertFalse(json.loads(result.stdout)["matched"])


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk3GnomeShellTest(GnomeShellTests, unittest.TestCase):
    TOOLKIT = "gtk3"


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk4GnomeShellTest(GnomeShellTests, unittest.TestCase):
    TOOLKIT = "gtk4"


class GermanLayoutShellTyping(TypingContract):
    DESKTOP = GnomeShellDesktop
    DESKTOP_OPTIONS = {"keyboard_layout": "de"}
    APP_ENV = {"GTK_A11Y": "atspi"}
    # Capitals take Shift, @ and € AltGr; the em dash is on the fourth level
    # (Shift+AltGr), which mutter does not reach.
    TYPED = "Grüße, Straße @ 5 € ÄÖÜ ok"
    REFUSED = [(MIXED, 8, 0x4F60), ("Grüße — ok", 7, 0x2014)]


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk3ShellTypingTest(GermanLayoutShellTyping, unittest.TestCase):
    TOOLKIT = "gtk3"


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk4ShellTypingTest(GermanLayoutShellTyping, unittest.TestCase):
    TOOLKIT = "gtk4"


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Qt5ShellTypingTest(GermanLayoutShellTyping, unittest.TestCase):
    TOOLKIT = "qt5"
    APP_ENV = {"QT_QPA_PLATFORM": "wayland"}


if __name__ == "__main__":
    unittest.main()
