"""tapdeck on a headless GNOME desktop (mutter), through mutter's
RemoteDesktop session, against native (Wayland) GTK 3 and GTK 4 windows
(input_contract.py); the first key of each session on a seat without a
keyboard, and a session mutter refuses."""

import unittest

from gnome_desktop import GnomeDesktop
from input_contract import GtkInputContract
from tapdeck_run import FixtureApp, result_line, run_tapdeck


class Gtk3GnomeInputTest(GtkInputContract, unittest.TestCase):
    DESKTOP = GnomeDesktop
    TOOLKIT = "gtk3"


class Gtk4GnomeInputTest(GtkInputContract, unittest.TestCase):
    DESKTOP = GnomeDesktop
    TOOLKIT = "gtk4"


class SeatWithoutKeyboardTest(unittest.TestCase):
    """On a seat without a keyboard of its own the windows take each
    session's keyboard only when its first key goes down: tapdeck's first
    key must still arrive."""

    def test_first_key_of_each_session_arrives(self):
        with GnomeDesktop(seat_holder=False) as desk:
            app = FixtureApp(desk, "gtk3", env=desk.app_env())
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
