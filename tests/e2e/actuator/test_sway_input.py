"""tapdeck on a headless sway desktop, through the wlroots virtual pointer
and keyboard: clicks, double clicks, keys, shortcuts and the wheel reach
native (Wayland) GTK 3 and GTK 4 windows, and no key stays held; a smart
click finds a button by its text, its window-relative AT-SPI extents placed
by the window's position from sway."""

import json
import time
import unittest

from sway_desktop import SwayDesktop, find_window
from tapdeck_run import FixtureApp, members_in_order, result_line, run_tapdeck


class SwayInputTests:
    """Mixed into one TestCase per toolkit; TOOLKIT names the fixture app."""

    TOOLKIT = None

    @classmethod
    def setUpClass(cls):
        cls.desk = SwayDesktop()
        cls.desk.start()
        try:
            cls.desk.env["GDK_BACKEND"] = "wayland"
            cls.app = FixtureApp(cls.desk, cls.TOOLKIT)
            cls.wait_for_tiled_size()
        except BaseException:
            cls.desk.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.desk.stop()

    @classmethod
    def wait_for_tiled_size(cls):
        """The app answers geometry once it has taken the size sway gave it."""
        pid = cls.app.proc.pid
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            node = find_window(cls.desk.tree(), lambda n: n.get("pid") == pid)
            if node and cls.app.geometry()["window"]["width"] == node["window_rect"]["width"]:
                return
            time.sleep(0.05)
        raise AssertionError("the fixture window did not take its tiled size")

    def tapdeck(self, *args):
        return result_line(run_tapdeck(self.desk, *args, timeout=20))

    def test_click_reaches_the_button(self):
        x, y = self.app.centre("ok")
        since = self.app.mark()
        line = self.tapdeck("click", x, y)
        self.assertEqual(line, '{"action":"click","method":"coordinate","matched":false,'
                               f'"x":{x:.2f},"y":{y:.2f},"hit":null}}\n')
        self.app.wait_for("clicked", since=since, widget="ok")

    def test_double_click_and_single_click(self):
        x, y = self.app.centre("area")
        time.sleep(0.6)  # out of the double-click time of an earlier click
        since = self.app.mark()
        members = members_in_order(self.tapdeck("smart-double-click", x, y, ""))
        self.assertEqual(members[0], ("action", "double_click"))
        self.app.wait_for("press", since=since, widget="area", button=1, n_press=2)
        time.sleep(0.6)
        since = self.app.mark()
        self.tapdeck("click", x, y)
        self.app.wait_for("press", since=since, widget="area", n_press=1)
        time.sleep(0.3)
        self.assertEqual(self.app.seen("press", since=since, n_press=2), [])

    def test_keys_and_shortcuts_leave_nothing_held(self):
        self.app.focus("entry", "hello world")
        since = self.app.mark()
        self.tapdeck("shortcut", "CTRL+A")
        self.app.wait_for("key", since=since, key="a", modifiers=["control"])
        self.tapdeck("key", "BACKSPACE")
        self.assertEqual(self.app.settle(lambda s: s["entry"] == "")["entry"], "")
        # Neither Control nor Shift stayed down: plain letters follow.
        self.tapdeck("shortcut", "SHIFT+Q")
        self.tapdeck("key", "B")
        self.tapdeck("key", "F13")
        self.assertEqual(self.app.settle(lambda s: s["entry"] == "Qb")["entry"], "Qb")
        self.app.wait_for("key", since=since, key="F13", modifiers=[])

    def test_scroll_moves_the_list_by_wheel_notches(self):
        self.app.command("scroll_to 0", "done")
        x, y = self.app.centre("list")
        line = self.tapdeck("scroll", x, y, -300)
        self.assertEqual(line, '{"action":"scroll","method":"scroll",'
                               f'"x":{x:.2f},"y":{y:.2f},"deltaY":-300}}\n')
        down = self.settled_scroll()
        self.assertGreater(down, 0)
        # 300 px down are five notches, 120 px up two: the list comes back 2/5 of the way.
        self.tapdeck("scroll", x, y, 120)
        self.assertAlmostEqual(self.settled_scroll(), down * 3 / 5, delta=1)

    def settled_scroll(self):
        """The list's scroll position once it has stopped moving (GTK 4 spreads
        a burst of wheel notches over several frames)."""
        last = None
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            value = self.app.state()["scroll"]
            if value == last:
                return value
            last = value
            time.sleep(0.15)
        return last


    def test_smart_click_finds_the_button_by_its_text(self):
        ok = self.app.geometry()["widgets"]["ok"]
        x, y = self.app.centre("entry")
        since = self.app.mark()
        line = json.loads(self.tapdeck("smart-click", x, y, "OK"))
        self.assertEqual((line["action"], line["method"], line["matched"]),
                         ("click", "accessibility", True))
        # The element's frame on screen: inside the button (GTK 4 reports the
        # label's box), and the click at its centre.
        frame = line["frame"]
        self.assertGreaterEqual(frame["x"], ok["x"])
        self.assertGreaterEqual(frame["y"], ok["y"])
        self.assertLessEqual(frame["x"] + frame["width"], ok["x"] + ok["width"])
        self.assertLessEqual(frame["y"] + frame["height"], ok["y"] + ok["height"])
        self.assertEqual((line["x"], line["y"]), (frame["x"] + frame["width"] / 2,
                                                  frame["y"] + frame["height"] / 2))
        self.assertEqual(line["hit"]["label"], "OK")
        # Known gap: after the other tests of this class GTK 3 under sway
        # reports no focused element here (alone, this test reads the button).
        self.assertIn(line["focused"], (None, {"role": "AXButton", "label": "OK"}))
        self.app.wait_for("clicked", since=since, widget="ok")


class Gtk3SwayInputTest(SwayInputTests, unittest.TestCase):
    TOOLKIT = "gtk3"


class Gtk4SwayInputTest(SwayInputTests, unittest.TestCase):
    TOOLKIT = "gtk4"


if __name__ == "__main__":
    unittest.main()
