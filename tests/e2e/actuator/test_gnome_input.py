"""tapdeck on a headless GNOME desktop (mutter), through mutter's
RemoteDesktop session, against native (Wayland) GTK 3 and GTK 4 windows
(input_contract.py); the first key and the first click of each session
on a seat without a keyboard and pointer, a session mutter refuses, what
the accessibility switch changes in the user's settings, and `type` with
the session's layout (typing_contract.py): mutter types the keysyms of its
keymap's first three levels and drops any other, so tapdeck refuses a text
with one before typing anything; the right button and a drag
(pointer_contract.py)."""

import time
import unittest

from gnome_desktop import GnomeDesktop
from input_contract import GtkInputContract
from tapdeck_run import FixtureApp, result_line, run_tapdeck
from pointer_contract import PointerContract
from typing_contract import MIXED, LayoutOnlyInputContract, TypingContract


class Gtk3GnomeInputTest(LayoutOnlyInputContract, GtkInputContract, unittest.TestCase):
    DESKTOP = GnomeDesktop
    TOOLKIT = "gtk3"


class Gtk4GnomeInputTest(LayoutOnlyInputContract, GtkInputContract, unittest.TestCase):
    DESKTOP = GnomeDesktop
    TOOLKIT = "gtk4"


class UsLayoutGnomeTyping(TypingContract):
    """mutter alone keeps GNOME's default layout, US (GNOME Shell hands it
    the user's: test_gnome_shell.py types with a German one)."""

    DESKTOP = GnomeDesktop
    TYPED = "Hello, World! #42 @home ~(x|y)"
    REFUSED = [(MIXED, 3, 0xFC)]


class Gtk3GnomeTypingTest(UsLayoutGnomeTyping, unittest.TestCase):
    TOOLKIT = "gtk3"


class Gtk4GnomeTypingTest(UsLayoutGnomeTyping, unittest.TestCase):
    TOOLKIT = "gtk4"


class UnplacedGnomeDesktop(GnomeDesktop):
    """Typing needs no window's place: the Qt 5 fixture, which does not go
    fullscreen, is not waited for."""

    def app_origin(self, app):
        return 0, 0


class Qt5GnomeTypingTest(UsLayoutGnomeTyping, unittest.TestCase):
    DESKTOP = UnplacedGnomeDesktop
    TOOLKIT = "qt5"
    APP_ENV = {"QT_QPA_PLATFORM": "wayland"}


class Gtk3GnomePointerTest(PointerContract, unittest.TestCase):
    DESKTOP = GnomeDesktop


class SeatWithoutDevicesTest(unittest.TestCase):
    """On a seat without a keyboard or pointer of its own the windows take
    each session's keyboard when its first key goes down, and its pointer
    after its first motion: tapdeck's first key and first click must still
    arrive."""

    def test_first_key_of_each_session_arrives(self):
        with GnomeDesktop(seat_holder=False) as desk:
            app = FixtureApp(desk, "gtk3", env=desk.app_env())
            try:
                app.focus("entry", "")
                for args in (("key", "B"), ("shortcut", "SHIFT+Q"), ("key", "7"),
                             ("type", "Hi!")):
                    result_line(run_tapdeck(desk, *args, timeout=20))
                self.assertEqual(app.settle(lambda s: s["entry"] == "bQ7Hi!")["entry"], "bQ7Hi!")
            finally:
                app.close()

    def test_first_click_of_each_session_arrives(self):
        with GnomeDesktop(seat_holder=False) as desk:
            app = FixtureApp(desk, "gtk3", env=desk.app_env())
            try:
                x, y = app.centre("ok")
                since = app.mark()
                for _ in range(3):
                    result_line(run_tapdeck(desk, "click", x, y, timeout=20))
                deadline = time.monotonic() + 10
                while len(app.seen("clicked", since=since, widget="ok")) < 3:
                    self.assertLess(time.monotonic(), deadline,
                                    app.seen("clicked", since=since, widget="ok"))
                    time.sleep(0.05)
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


class AccessibilitySwitchTest(unittest.TestCase):
    """A command that reads the accessibility tree turns the session's switch
    (org.a11y.Status IsEnabled) on. GNOME's bus launcher stores the switch as
    the user's setting toolkit-accessibility too, which outlives the session:
    the manual says so and gives the undo, which turns both off."""

    def switch_and_setting(self, desk, expected):
        deadline = time.monotonic() + 5  # the launcher follows the setting by a file monitor
        while True:
            seen = (desk.accessibility_enabled(), desk.toolkit_accessibility())
            if seen == expected or time.monotonic() > deadline:
                return seen
            time.sleep(0.1)

    def test_the_switch_goes_into_the_users_setting_and_the_undo_turns_both_off(self):
        with GnomeDesktop(accessibility_switch=False) as desk:
            self.assertEqual(self.switch_and_setting(desk, (False, "false")), (False, "false"))
            result_line(run_tapdeck(desk, "click", 10, 10, timeout=20))
            self.assertEqual(self.switch_and_setting(desk, (False, "false")), (False, "false"),
                             "a click reads no tree and leaves the switch alone")
            result_line(run_tapdeck(desk, "smart-locate", 10, 10, "OK", timeout=30))
            self.assertEqual(self.switch_and_setting(desk, (True, "true")), (True, "true"))
            desk.run(["gsettings", "reset", "org.gnome.desktop.interface",
                      "toolkit-accessibility"], check=True)
            self.assertEqual(self.switch_and_setting(desk, (False, "false")), (False, "false"))


if __name__ == "__main__":
    unittest.main()
