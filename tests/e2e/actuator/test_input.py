"""tapdeck's input commands on an X11 desktop (Xvfb, openbox, AT-SPI) against
GTK 3, GTK 4 and Qt 5 windows (input_contract.py); a host that stops tapdeck
mid-action, and a session without a display."""

import os
import signal
import subprocess
import time
import unittest

from input_contract import NOTHING_HELD, GtkInputContract, QtInputContract
from tapdeck_run import TAPDECK, Desktop, XState


class Gtk3InputTest(GtkInputContract, unittest.TestCase):
    TOOLKIT = "gtk3"


class Gtk4InputTest(GtkInputContract, unittest.TestCase):
    TOOLKIT = "gtk4"


class Qt5InputTest(QtInputContract, unittest.TestCase):
    TOOLKIT = "qt5"


class TerminationTest(unittest.TestCase):
    """A host that stops tapdeck mid-action must not leave a key or button
    held: the signal takes effect once everything is released again."""

    @classmethod
    def setUpClass(cls):
        cls.desk = Desktop(window_manager=False, accessibility=False)
        cls.desk.start()
        cls.x = XState(cls.desk.display)

    @classmethod
    def tearDownClass(cls):
        cls.x.close()
        cls.desk.stop()

    def wait_until(self, predicate, proc):
        deadline = time.monotonic() + 5
        while not predicate():
            if proc.poll() is not None or time.monotonic() > deadline:
                self.fail("tapdeck never held anything")
            time.sleep(0.001)

    def test_signal_mid_action_ends_tapdeck_with_nothing_held(self):
        cases = [
            # F13 is typed on a lent keycode: lent, pressed, released, given back.
            (["key", "F13"], signal.SIGTERM, lambda: self.x.keycodes_typing("F13") != []),
            (["shortcut", "CTRL+SHIFT+F13"], signal.SIGINT,
             lambda: self.x.keycodes_typing("F13") != []),
            (["click", "300", "300"], signal.SIGHUP, lambda: 1 in self.x.pointer()[2]),
            (["right-click", "300", "300"], signal.SIGTERM, lambda: 3 in self.x.pointer()[2]),
            (["drag", "300", "300", "700", "500"], signal.SIGINT,
             lambda: 1 in self.x.pointer()[2]),
            # Each character on the lent keycode in turn.
            (["type", "\u00fc" * 20], signal.SIGTERM,
             lambda: self.x.keycodes_typing("udiaeresis") != []),
        ]
        for args, sig, holding in cases:
            with self.subTest(args=args, signal=sig):
                proc = self.desk.spawn([TAPDECK, *args], stdout=subprocess.PIPE)
                self.wait_until(holding, proc)
                proc.send_signal(sig)
                self.assertEqual(proc.wait(timeout=5), -sig)
                self.assertEqual(proc.stdout.read(), b"")
                proc.stdout.close()
                self.assertEqual(self.x.held(), NOTHING_HELD)
                self.assertEqual(self.x.keycodes_typing("F13"), [])
                self.assertEqual(self.x.keycodes_typing("udiaeresis"), [])


class NoDisplayTest(unittest.TestCase):
    def test_every_event_command_fails_with_status_1_and_no_output(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for args in (["click", "10", "10"], ["scroll", "10", "10", "-120"], ["paste"],
                     ["key", "A"], ["shortcut", "CTRL+A"], ["smart-click", "10", "10", "OK"],
                     ["right-click", "10", "10"], ["drag", "1", "2", "3", "4"],
                     ["type", "Grüße"]):
            with self.subTest(args=args):
                result = subprocess.run([TAPDECK, *args], env=env, capture_output=True,
                                        text=True, timeout=20)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (1, "", ""))


if __name__ == "__main__":
    unittest.main()
