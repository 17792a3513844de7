"""tapdeck's smart commands on the toolkits beside the GTK fixtures of
test_smart.py, each on a desktop whose accessibility switch is off at the
start, as on a desktop without a screen reader: the frame reported is the
widget's real place (the fixture prints it in root coordinates) and the
smart click reaches the widget."""

import importlib.util
import time
import unittest

from tapdeck_run import (AppOnDesktop, Desktop, FixtureApp, centre_of, members_in_order,
                         result_line, run_tapdeck)

SWITCH_OFF = {"accessibility_switch": False}


class ToolkitChecks(AppOnDesktop):
    """Mixed into one TestCase per fixture app. TARGET is what the smart
    click asks for, WIDGET the fixture's name of the widget it must reach,
    START the widget whose centre is the requested point. EXACT: the match
    is the widget itself (GTK 4 matches the label inside a button, which
    must then sit centred inside it)."""

    DESKTOP_OPTIONS = SWITCH_OFF
    TARGET = "cancel"
    WIDGET = "cancel"
    START = "ok"
    EXACT = True

    def smart(self, *args):
        line = dict(members_in_order(result_line(run_tapdeck(self.desk, *args))))
        for member in ("frame", "hit", "focused"):
            if line.get(member) is not None:
                line[member] = dict(line[member])
        return line

    def test_smart_click_reaches_the_widget_at_its_real_frame(self):
        widgets = self.app.geometry()["widgets"]
        x, y = centre_of(widgets[self.START])
        since = self.app.mark()
        line = self.smart("smart-click", x, y, self.TARGET)
        self.assertEqual((line["method"], line["matched"]), ("accessibility", True), line)
        box = widgets[self.WIDGET]
        if self.EXACT:
            self.assertEqual(line["frame"], {k: float(v) for k, v in box.items()})
        else:
            frame = line["frame"]
            self.assertTrue(box["x"] <= frame["x"] and box["y"] <= frame["y"] and
                            frame["x"] + frame["width"] <= box["x"] + box["width"] and
                            frame["y"] + frame["height"] <= box["y"] + box["height"], (frame, box))
            centre = centre_of(box)
            self.assertLessEqual(abs(line["x"] - centre[0]), 1, (line, box))
            self.assertLessEqual(abs(line["y"] - centre[1]), 1, (line, box))
        self.app.wait_for("clicked", since=since, widget=self.WIDGET)
        # The window under the point was paired with its accessible window.
        self.assertIsNotNone(line["hit"], line)


class SwitchOffGtk3Tests(ToolkitChecks, unittest.TestCase):
    TOOLKIT = "gtk3"
    TARGET = "ok"
    WIDGET = "ok"
    START = "entry"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.switch_at_start = cls.desk.accessibility_enabled()

    def test_the_switch_is_turned_on_and_stays_on(self):
        self.assertFalse(self.switch_at_start)
        x, y = self.app.centre("ok")
        self.assertTrue(self.smart("smart-locate", x, y, "ok")["matched"])
        self.assertTrue(self.desk.accessibility_enabled())
        started = time.monotonic()
        result_line(run_tapdeck(self.desk, "smart-locate", 5, 5, "nothing here"))
        # No application is waited for once the switch is on.
        self.assertLess(time.monotonic() - started, 1.4)


class Gtk4ClientSideDecorationTests(ToolkitChecks, unittest.TestCase):
    """GTK draws the title bar and leaves margins inside its X window, which
    its window-relative extents do not count."""

    TOOLKIT = "gtk4"
    APP_ARGS = ("--csd",)
    TARGET = "ok"
    WIDGET = "ok"
    START = "entry"
    EXACT = False

    def test_a_point_in_a_buttons_padding_hits_the_button(self):
        """GTK 4 reports content boxes: the button's padding is outside its
        extents and its label's, yet a click there presses the button."""
        box = self.app.geometry()["widgets"]["ok"]
        inside = {"left edge": (box["x"] + 2, box["y"] + box["height"] / 2),
                  "top edge": (box["x"] + box["width"] / 2, box["y"] + 2),
                  "bottom right corner": (box["x"] + box["width"] - 3,
                                          box["y"] + box["height"] - 3)}
        for where, (x, y) in inside.items():
            line = self.smart("smart-locate", x, y, "nothing like it")
            self.assertEqual(line["hit"], {"role": "AXButton", "label": "OK"}, where)


class Gtk3DialogTests(ToolkitChecks, unittest.TestCase):
    """The dialog's X title differs from its accessible name ("Question"),
    and its accessible frame counts the window manager's title bar."""

    TOOLKIT = "gtk3_dialog"
    START = "close"


class Gtk3ScaledTests(ToolkitChecks, unittest.TestCase):
    """GTK 3 at GDK_SCALE=2 reports logical pixels, half the device pixels
    that X and XTest use."""

    TOOLKIT = "gtk3"
    APP_ENV = {"GDK_SCALE": "2"}
    TARGET = "ok"
    WIDGET = "ok"
    START = "entry"


class Qt5Tests(ToolkitChecks, unittest.TestCase):
    TOOLKIT = "qt5"

    def test_focused_shows_the_widget_clicked(self):
        x, y = centre_of(self.app.geometry()["widgets"]["cancel"])
        line = self.smart("smart-click", x, y, "ok")
        self.assertEqual(line["focused"], {"role": "AXButton", "label": "OK"})



class Qt5KeypadTests(AppOnDesktop, unittest.TestCase):
    """Qt runs a button's keyboard shortcut as an animated click 100 ms after
    the key (kcalc's keypad): the focused member must show the display
    after the click, not before it."""

    TOOLKIT = "qt5"
    APP_ARGS = ("--keypad",)

    def test_focused_shows_the_text_of_each_key_just_typed(self):
        shown = ""
        for digit in "12312":
            shown += digit
            line = dict(members_in_order(result_line(run_tapdeck(self.desk, "key", digit))))
            self.assertEqual(dict(line["focused"])["label"], shown, line)


class Gtk3TypingTests(AppOnDesktop, unittest.TestCase):
    """GTK acts on a key at once, but on a busy machine it may not have run
    yet when the report asks: the focused member must show the entry's text
    after each key, not before it."""

    TOOLKIT = "gtk3"

    def test_focused_shows_the_text_of_each_key_just_typed(self):
        self.app.focus("entry", text="")
        shown = ""
        for letter in "TAPTAPDECK":
            shown += letter.lower()
            line = dict(members_in_order(result_line(run_tapdeck(self.desk, "key", letter))))
            self.assertEqual(dict(line["focused"]), {"role": "AXTextField", "label": shown},
                             line)


@unittest.skipUnless(importlib.util.find_spec("PyQt6"), "PyQt6 is not installed")
class Qt6Tests(ToolkitChecks, unittest.TestCase):
    TOOLKIT = "qt6"


class Qt5ScaledTests(ToolkitChecks, unittest.TestCase):
    TOOLKIT = "qt5"
    APP_ENV = {"QT_SCALE_FACTOR": "2"}


class SecondMonitorChecks(ToolkitChecks):
    """Two monitors side by side on one 2560x1024 X screen (RandR monitors,
    set before the application starts, so that toolkits see two screens);
    the fixture window is moved onto the right one, whose root coordinates
    start at x 1280."""

    @classmethod
    def setUpClass(cls):
        cls.desk = Desktop(**SWITCH_OFF, screen="2560x1024x24")
        cls.desk.start()
        try:
            for name, geometry in (("left", "1280/338x270/270+0+0"),
                                   ("right", "1280/338x270/270+1280+0")):
                cls.desk.run(["xrandr", "--setmonitor", name, geometry, "none"], check=True,
                             capture_output=True)
            cls.app = FixtureApp(cls.desk, cls.TOOLKIT, args=cls.APP_ARGS, env=cls.APP_ENV)
            window = cls.desk.run(["xdotool", "search", "--sync", "--pid", str(cls.app.proc.pid)],
                                  capture_output=True, text=True, check=True).stdout.split()[-1]
            cls.desk.run(["xdotool", "windowmove", "--sync", window, "1500", "300"], check=True,
                         capture_output=True)
            cls.wait_until_moved()
        except BaseException:
            cls.desk.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.desk.stop()

    @classmethod
    def wait_until_moved(cls):
        """The toolkit learns of the move a moment after X has made it."""
        deadline = time.monotonic() + 5
        while cls.app.geometry()["window"]["x"] < 1280:
            if time.monotonic() > deadline:
                raise AssertionError(f"the window did not move: {cls.app.geometry()}")
            time.sleep(0.1)


class SecondMonitorGtk3Tests(SecondMonitorChecks, unittest.TestCase):
    TOOLKIT = "gtk3"
    TARGET = "ok"
    WIDGET = "ok"
    START = "entry"


class SecondMonitorGtk4Tests(SecondMonitorChecks, unittest.TestCase):
    TOOLKIT = "gtk4"
    TARGET = "ok"
    WIDGET = "ok"
    START = "entry"
    EXACT = False


class SecondMonitorQt5Tests(SecondMonitorChecks, unittest.TestCase):
    TOOLKIT = "qt5"


class SecondMonitorQt5ScaledTests(SecondMonitorChecks, unittest.TestCase):
    """Qt keeps each screen's origin in device pixels and scales from there."""

    TOOLKIT = "qt5"
    APP_ENV = {"QT_SCALE_FACTOR": "2"}


class SecondMonitorGtk3ScaledTests(SecondMonitorChecks, unittest.TestCase):
    TOOLKIT = "gtk3"
    APP_ENV = {"GDK_SCALE": "2"}
    TARGET = "ok"
    WIDGET = "ok"
    START = "entry"


if __name__ == "__main__":
    unittest.main()
