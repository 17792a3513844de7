"""tapdeck on a headless KDE Plasma (KWin) desktop, through KWin's fake
input: clicks, double clicks, keys, shortcuts and the wheel reach native
(Wayland) GTK 3, GTK 4 and Qt 5 windows, and no key stays held; a copy of
tapdeck that no .desktop file names is refused with an error, never a
result line; smart commands find a button by its text, its window-relative
AT-SPI extents placed by the frame KWin gives the window (also where GTK 3
draws its own title bar and shadow). The fixtures report places relative to
their window (a native Wayland window cannot learn its place): the tests add
the window's place that KWin reports."""

import json

import os
import shutil
import time
import unittest

from kde_desktop import KdeDesktop, kwin_available
from tapdeck_run import (TAPDECK, FixtureApp, centre_of, members_in_order, result_line,
                         run_tapdeck)

UNAVAILABLE = kwin_available()


class KdeDesktopCase:
    """One KWin desktop and one fixture app for the whole class."""

    TOOLKIT = None
    APP_ARGS = ()

    @classmethod
    def setUpClass(cls):
        cls.desk = KdeDesktop(tools=[TAPDECK])
        cls.desk.start()
        try:
            cls.app = FixtureApp(cls.desk, cls.TOOLKIT, args=cls.APP_ARGS)
            cls.origin = cls.desk.window_of(cls.app.proc.pid)["frame"][:2]
        except BaseException:
            cls.desk.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.desk.stop()

    def centre(self, name):
        box = self.app.geometry()["widgets"][name]
        return (self.origin[0] + box["x"] + box["width"] / 2,
                self.origin[1] + box["y"] + box["height"] / 2)

    def tapdeck(self, *args):
        return result_line(run_tapdeck(self.desk, *args, timeout=20))

    def test_click_reaches_the_button(self):
        x, y = self.centre("ok")
        since = self.app.mark()
        line = self.tapdeck("click", x, y)
        self.assertEqual(line, '{"action":"click","method":"coordinate","matched":false,'
                               f'"x":{x:.2f},"y":{y:.2f},"hit":null}}\n')
        self.app.wait_for("clicked", since=since, widget="ok")

    def box(self, name):
        box = self.app.geometry()["widgets"][name]
        return dict(box, x=self.origin[0] + box["x"], y=self.origin[1] + box["y"])

    def test_smart_click_finds_the_button_by_its_text(self):
        ok = self.box("ok")
        x, y = self.centre("entry")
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
        self.app.wait_for("clicked", since=since, widget="ok")


class GtkInputTests(KdeDesktopCase):
    def test_double_click_and_single_click(self):
        x, y = self.centre("area")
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
        self.tapdeck("key", "F5")
        self.assertEqual(self.app.settle(lambda s: s["entry"] == "Qb")["entry"], "Qb")
        self.app.wait_for("key", since=since, key="F5", modifiers=[])

    def test_a_key_the_layout_lacks_fails_without_a_result_line(self):
        # KWin types with the session's layout, whose F13 code is a media key.
        result = run_tapdeck(self.desk, "key", "F13", timeout=20)
        self.assertEqual((result.returncode, result.stdout), (1, ""))

    def test_scroll_moves_the_list_by_wheel_notches(self):
        x, y = self.centre("list")
        # Known gap: GTK 4 on KWin drops the first wheel event of its life.
        self.tapdeck("scroll", x, y, -60)
        self.settled_scroll()
        self.app.command("scroll_to 0", "done")
        line = self.tapdeck("scroll", x, y, -300)
        self.assertEqual(line, '{"action":"scroll","method":"scroll",'
                               f'"x":{x:.2f},"y":{y:.2f},"deltaY":-300}}\n')
        down = self.settled_scroll()
        self.assertGreater(down, 0)
        # 300 px down are five notches, 120 px up two: the list comes back 2/5 of the way.
        self.tapdeck("scroll", x, y, 120)
        self.assertAlmostEqual(self.settled_scroll(), down * 3 / 5, delta=1)

    def settled_scroll(self):
        """The list's scroll position once it has stopped moving."""
        last = None
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            value = self.app.state()["scroll"]
            if value == last:
                return value
            last = value
            time.sleep(0.15)
        return last


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk3KdeInputTest(GtkInputTests, unittest.TestCase):
    TOOLKIT = "gtk3"

    def test_a_program_no_desktop_file_names_is_refused(self):
        other = os.path.join(self.desk.tmp, "tapdeck-unlisted")
        shutil.copyfile(TAPDECK, other)
        os.chmod(other, 0o755)
        x, y = self.centre("ok")
        since = self.app.mark()
        result = self.desk.run([other, "click", str(x), str(y)], capture_output=True, text=True,
                               timeout=20)
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertIn(".desktop", result.stderr)
        time.sleep(0.3)
        self.assertEqual(self.app.seen("clicked", since=since), [])


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk3HeaderBarKdeTest(KdeDesktopCase, unittest.TestCase):
    """GTK 3 draws its own title bar and a shadow inside its surface, and
    reports extents relative to the whole surface; KWin's frame leaves the
    shadow out."""

    TOOLKIT = "gtk3"
    APP_ARGS = ("--csd",)

    def test_smart_locate_places_the_button_exactly(self):
        ok = self.box("ok")
        x, y = self.centre("entry")
        line = json.loads(self.tapdeck("smart-locate", x, y, "OK"))
        self.assertTrue(line["matched"])
        self.assertEqual({k: int(v) for k, v in line["frame"].items()}, ok)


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
        has placed its window: it maps at (0, 0) first."""
        frame = self.desk.window_of(self.app.proc.pid)["frame"]
        deadline = time.monotonic() + 10
        while True:
            geometry = self.app.geometry()
            window = geometry["window"]
            if [window["x"], window["y"]] == frame[:2] or time.monotonic() > deadline:
                return geometry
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


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Gtk4KdeInputTest(GtkInputTests, unittest.TestCase):
    TOOLKIT = "gtk4"


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class Qt5KdeInputTest(KdeDesktopCase, unittest.TestCase):
    TOOLKIT = "qt5"

    def test_typing_and_shortcuts_in_the_entry(self):
        x, y = self.centre("entry")
        self.tapdeck("click", x, y)
        self.app.settle(lambda s: s["focus"] == "entry")
        for key in ("H", "I"):
            self.tapdeck("key", key)
        self.assertEqual(self.app.settle(lambda s: s["entry"] == "hi")["entry"], "hi")
        self.tapdeck("shortcut", "CTRL+A")
        self.tapdeck("key", "BACKSPACE")
        self.tapdeck("shortcut", "SHIFT+Q")
        self.tapdeck("key", "B")
        self.assertEqual(self.app.settle(lambda s: s["entry"] == "Qb")["entry"], "Qb")


if __name__ == "__main__":
    unittest.main()
