"""tapdeck on a headless KDE Plasma (KWin) desktop, through KWin's fake
input: clicks, double clicks, keys, shortcuts and the wheel reach native
(Wayland) GTK 3, GTK 4 and Qt 5 windows, and no key stays held; a copy of
tapdeck that no .desktop file names is refused with an error, never a
result line. The fixtures report places relative to their window (a native
Wayland window cannot learn its place): the tests add the window's place
that KWin reports."""

import os
import shutil
import time
import unittest

from kde_desktop import KdeDesktop, kwin_available
from tapdeck_run import TAPDECK, FixtureApp, members_in_order, result_line, run_tapdeck

UNAVAILABLE = kwin_available()


class KdeDesktopCase:
    """One KWin desktop and one fixture app for the whole class."""

    TOOLKIT = None

    @classmethod
    def setUpClass(cls):
        cls.desk = KdeDesktop(tools=[TAPDECK])
        cls.desk.start()
        try:
            cls.app = FixtureApp(cls.desk, cls.TOOLKIT)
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
