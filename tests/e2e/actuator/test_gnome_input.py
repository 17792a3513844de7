"""tapdeck on a headless GNOME desktop (mutter), through mutter's
RemoteDesktop session: clicks, double clicks, keys, shortcuts, function keys
and the wheel reach native (Wayland) GTK 3 and GTK 4 windows, and no key
stays held. mutter alone reports no window positions, so the fixture window
is fullscreen: its content starts at the screen's origin."""

import time
import unittest

from gnome_desktop import GnomeDesktop
from tapdeck_run import FixtureApp, members_in_order, result_line, run_tapdeck


class GnomeInputTests:
    """Mixed into one TestCase per toolkit; TOOLKIT names the fixture app."""

    TOOLKIT = None

    @classmethod
    def setUpClass(cls):
        cls.desk = GnomeDesktop()
        cls.desk.start()
        try:
            cls.desk.env["FIXTURE_FULLSCREEN"] = "1"
            cls.app = FixtureApp(cls.desk, cls.TOOLKIT)
            cls.wait_for_fullscreen()
        except BaseException:
            cls.desk.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.desk.stop()

    @classmethod
    def wait_for_fullscreen(cls):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if cls.app.geometry()["window"]["width"] == 1280:
                return
            time.sleep(0.05)
        raise AssertionError("the fixture window did not go fullscreen")

    def tapdeck(self, *args):
        return result_line(run_tapdeck(self.desk, *args, timeout=20))

    def test_click_reaches_the_button(self):
        x, y = self.app.centre("ok")
        since = self.app.mark()
        line = self.tapdeck("click", x, y)
        self.assertEqual(line, '{"action":"click","method":"coordinate","matched":false,'
                               f'"x":{x:.2f},"y":{y:.2f},"hit":null}}\n')
        self.app.wait_for("clicked", since=since, widget="ok")

    def test_click_lands_where_asked(self):
        # The bottom right corner of the list, a few pixels in: a wrong scale
        # or offset of the pointer's stream would miss it.
        box = self.app.geometry()["widgets"]["area"]
        for x, y in ((box["x"] + 3, box["y"] + 3),
                     (box["x"] + box["width"] - 4, box["y"] + box["height"] - 4)):
            time.sleep(0.6)  # out of the double-click time
            since = self.app.mark()
            self.tapdeck("click", x, y)
            self.app.wait_for("press", since=since, widget="area", button=1, n_press=1)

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
        self.assertEqual(self.app.settle(lambda s: s["entry"] == "Qb")["entry"], "Qb")
        self.tapdeck("paste")
        self.app.wait_for("key", since=since, key="v", modifiers=["control"])

    def test_function_keys(self):
        self.app.focus("entry", "")
        since = self.app.mark()
        self.tapdeck("key", "F5")
        self.app.wait_for("key", since=since, key="F5", modifiers=[])
        self.tapdeck("shortcut", "CTRL+F6")  # (ALT+F4 would close the window)
        self.app.wait_for("key", since=since, key="F6", modifiers=["control"])
        # GNOME's default keymap gives the thirteenth function key the symbol
        # XF86Tools, as it does for a physical F13 key.
        self.tapdeck("key", "F13")
        self.app.wait_for("key", since=since, key="Tools", modifiers=[])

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


class Gtk3GnomeInputTest(GnomeInputTests, unittest.TestCase):
    TOOLKIT = "gtk3"


class Gtk4GnomeInputTest(GnomeInputTests, unittest.TestCase):
    TOOLKIT = "gtk4"


class SeatWithoutKeyboardTest(unittest.TestCase):
    """On a seat without a keyboard of its own the windows take each
    session's keyboard only when its first key goes down: tapdeck's first
    key must still arrive."""

    def test_first_key_of_each_session_arrives(self):
        with GnomeDesktop(seat_holder=False) as desk:
            desk.env["FIXTURE_FULLSCREEN"] = "1"
            app = FixtureApp(desk, "gtk3")
            try:
                app.focus("entry", "")
                for args in (("key", "B"), ("shortcut", "SHIFT+Q"), ("key", "7")):
                    result_line(run_tapdeck(desk, *args, timeout=20))
                self.assertEqual(app.settle(lambda s: s["entry"] == "bQ7")["entry"], "bQ7")
            finally:
                app.close()


class RefusedSessionTest(unittest.TestCase):
    """Without mutter's services the command fails: no success line."""

    def test_no_remote_desktop_is_an_error(self):
        with GnomeDesktop(accessibility=False) as desk:
            # mutter is there but cannot stream the screen: pipewire is gone.
            desk.stop_pipewire()
            result = run_tapdeck(desk, "click", 100, 100, timeout=20)
            self.assertEqual(result.stdout, "")
            self.assertNotEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
