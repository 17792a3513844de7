"""tapdeck on a Wayland desktop that it cannot drive natively: XTest through
Xwayland acts only on the active Xwayland window; everywhere else a command
exits 1 and prints nothing. The desktop is a headless sway; tapdeck is run
as if on an unknown compositor (no SWAYSOCK, no reachable Wayland socket,
no GNOME or KDE service), so only Xwayland is left to it."""

import time
import unittest

from sway_desktop import SwayDesktop, find_window
from tapdeck_run import FixtureApp, XState, result_line, run_tapdeck

UNKNOWN_COMPOSITOR = {"SWAYSOCK": "", "WAYLAND_DISPLAY": "wayland-unknown"}


def fixture_on(desk, toolkit, backend, title):
    desk.env["GDK_BACKEND"] = backend
    try:
        return FixtureApp(desk, toolkit, title=title)
    finally:
        desk.env.pop("GDK_BACKEND")


class UnknownWaylandCompositor(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desk = SwayDesktop(accessibility=False)
        cls.desk.start()
        try:
            cls.xapp = fixture_on(cls.desk, "gtk3", "x11", "Xwayland fixture")
            cls.native = fixture_on(cls.desk, "gtk3", "wayland", "Native fixture")
            cls.x = XState(cls.desk.env["DISPLAY"])
        except BaseException:
            cls.desk.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.x.close()
        cls.native.close()
        cls.xapp.close()
        cls.desk.stop()

    def tapdeck(self, *args):
        return run_tapdeck(self.desk, *args, env=UNKNOWN_COMPOSITOR, timeout=20)

    def focus(self, title):
        self.desk.swaymsg(f'[title="{title}"] focus', parse=False)
        time.sleep(0.2)

    def native_centre(self):
        node = find_window(self.desk.tree(), lambda n: n.get("name") == "Native fixture")
        rect = node["rect"]
        return rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2

    def assert_refused(self, result):
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, "", ""))

    def test_the_active_xwayland_window_takes_clicks_and_keys(self):
        self.focus("Xwayland fixture")
        x, y = self.xapp.centre("ok")
        since = self.xapp.mark()
        result_line(self.tapdeck("click", x, y))
        self.xapp.wait_for("clicked", since=since, widget="ok")
        self.xapp.focus("entry", "")
        result_line(self.tapdeck("key", "B"))
        self.assertEqual(self.xapp.settle(lambda s: s["entry"] == "b")["entry"], "b")
        self.assertEqual(self.x.held(), ([], []))

    def test_a_native_window_gets_an_honest_failure(self):
        self.focus("Native fixture")
        x, y = self.native_centre()
        since = self.native.mark()
        for args in (("click", x, y), ("scroll", x, y, -120), ("key", "A"),
                     ("shortcut", "CTRL+A"), ("paste",), ("smart-click", x, y, "OK")):
            with self.subTest(args=args):
                self.assert_refused(self.tapdeck(*args))
        time.sleep(0.2)
        self.assertEqual(self.native.seen("clicked", since=since), [])
        self.assertEqual(self.x.held(), ([], []))

    def test_an_xwayland_window_that_is_not_active_is_not_trusted(self):
        self.focus("Native fixture")
        x, y = self.xapp.centre("ok")
        self.assert_refused(self.tapdeck("click", x, y))


if __name__ == "__main__":
    unittest.main()
