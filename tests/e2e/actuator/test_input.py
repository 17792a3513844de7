"""tapdeck's input commands against real GTK 3 and GTK 4 windows: the app
sees each click, key, shortcut, paste and scroll; every result line is
checked member by member; nothing is left held down afterwards."""

import math
import os
import signal
import subprocess
import time
import unittest

from tapdeck_run import (TAPDECK, AppOnDesktop, Desktop, XState, members_in_order,
                         result_line, run_tapdeck)

# Both the key and its modifiers go down and up again: after a command the
# server holds no key and no button at all.
NOTHING_HELD = ([], [])


class InputTests(AppOnDesktop):
    """Mixed into one TestCase per toolkit; TOOLKIT names the fixture app."""

    def tapdeck(self, *args):
        return result_line(run_tapdeck(self.desk, *args, timeout=20))

    def assert_nothing_held(self):
        self.assertEqual(self.x.held(), NOTHING_HELD)

    def assert_focused_member(self, members):
        # null without an accessibility service; an element object with it.
        focused = members["focused"]
        if focused is not None:
            self.assertEqual([k for k, _ in focused], ["role", "label"])

    def test_click_reaches_the_button_and_reports_the_point(self):
        x, y = self.app.centre("ok")
        x += 0.004  # reported with two decimals, posted at the nearest pixel
        since = self.app.mark()
        line = self.tapdeck("click", x, y)
        self.assertEqual(line, '{"action":"click","method":"coordinate","matched":false,'
                               f'"x":{x:.2f},"y":{y:.2f},"hit":null}}\n')
        self.app.wait_for("clicked", since=since, widget="ok")
        # The nearest pixel, halves away from zero (Python's round() would go to even).
        self.assertEqual(self.x.pointer()[:2], (math.floor(x + 0.5), math.floor(y + 0.5)))
        self.assert_nothing_held()

    def test_double_click_is_seen_as_a_double_click(self):
        x, y = self.app.centre("area")
        since = self.app.mark()
        # An empty target searches nothing: the double click lands on the point.
        members = members_in_order(self.tapdeck("smart-double-click", x, y, ""))
        self.assertEqual(members[:5], [("action", "double_click"), ("method", "coordinate"),
                                       ("matched", False), ("x", x), ("y", y)])
        self.assertEqual(members[5][0], "hit")
        self.app.wait_for("press", since=since, widget="area", button=1, n_press=2)
        self.assert_nothing_held()

    def test_single_click_is_not_a_double_click(self):
        x, y = self.app.centre("area")
        time.sleep(0.6)  # out of the double-click time of any earlier click
        since = self.app.mark()
        self.tapdeck("click", x, y)
        self.app.wait_for("press", since=since, widget="area", n_press=1)
        time.sleep(0.2)
        self.assertEqual(self.app.seen("press", since=since, n_press=2), [])

    def test_key_types_into_the_focused_entry(self):
        self.app.focus("entry", "")
        members = dict(self.check_keyboard_line(self.tapdeck("key", "A"), "key_press", "key"))
        self.assertEqual(self.app.settle(lambda s: s["entry"] == "a")["entry"], "a")
        self.assert_focused_member(members)
        self.assert_nothing_held()

    def check_keyboard_line(self, line, action, method):
        members = members_in_order(line)
        self.assertEqual(members[:2], [("action", action), ("method", method)])
        self.assertEqual([k for k, _ in members], ["action", "method", "focused"])
        return members

    def test_select_all_then_backspace_empties_a_filled_entry(self):
        self.app.focus("entry", "hello world")
        since = self.app.mark()
        members = self.check_keyboard_line(self.tapdeck("shortcut", "CTRL+A"), "shortcut",
                                           "shortcut")
        self.assert_focused_member(dict(members))
        self.app.wait_for("key", since=since, key="a", modifiers=["control"])
        self.assert_nothing_held()
        self.tapdeck("key", "BACKSPACE")
        self.assertEqual(self.app.settle(lambda s: s["entry"] == "")["entry"], "")
        self.assert_nothing_held()

    def test_shortcut_modifiers_arrive_with_the_key(self):
        self.app.focus("textview", "")
        cases = [
            ("SHIFT+CTRL+Z", "Z", ["control", "shift"]),
            ("Z+ALT", "z", ["alt"]),
            ("META+SHIFT+Z", "Z", ["shift", "super"]),
        ]
        for keys, keysym, modifiers in cases:
            with self.subTest(keys=keys):
                since = self.app.mark()
                self.tapdeck("shortcut", keys)
                seen = self.app.wait_for("key", since=since, key=keysym)
                self.assertEqual(seen["modifiers"], modifiers)
                self.assert_nothing_held()

    def test_paste_inserts_the_clipboard_into_the_focused_entry(self):
        self.app.command("clipboard pasted from tapdeck", "done")
        self.app.focus("entry", "")
        line = self.tapdeck("paste")
        self.assertEqual(line, '{"action":"paste","method":"paste"}\n')
        state = self.app.settle(lambda s: s["entry"] == "pasted from tapdeck")
        self.assertEqual(state["entry"], "pasted from tapdeck")
        self.assert_nothing_held()

    def test_f13_arrives_and_the_keymap_is_given_back(self):
        self.assertEqual(self.x.keycodes_typing("F13"), [])
        self.app.focus("entry", "")
        since = self.app.mark()
        self.check_keyboard_line(self.tapdeck("key", "F13"), "key_press", "key")
        self.app.wait_for("key", since=since, key="F13", modifiers=[])
        self.assertEqual(self.x.keycodes_typing("F13"), [])
        self.assert_nothing_held()

    def settled_scroll(self):
        """The list's scroll position once it has stopped moving (GTK 4 spreads
        a burst of wheel clicks over several frames)."""
        last = None
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            value = self.app.state()["scroll"]
            if value == last:
                return value
            last = value
            time.sleep(0.15)
        return last

    def test_scroll_moves_the_list_by_wheel_clicks(self):
        self.app.command("scroll_to 0", "done")
        x, y = self.app.centre("list")
        line = self.tapdeck("scroll", x, y, -300.4)
        self.assertEqual(line, '{"action":"scroll","method":"scroll",'
                               f'"x":{x:.2f},"y":{y:.2f},"deltaY":-300}}\n')
        down = self.settled_scroll()
        self.assertGreater(down, 0)
        # 300 px down are five clicks, 120 px up two: the list comes back 2/5 of the way.
        self.tapdeck("scroll", x, y, 120)
        up = self.settled_scroll()
        self.assertAlmostEqual(up, down * 3 / 5, delta=1)
        self.assert_nothing_held()

    def test_scroll_smaller_than_a_click_posts_nothing_but_reports(self):
        self.app.command("scroll_to 100", "done")
        x, y = self.app.centre("list")
        since = self.app.mark()
        line = self.tapdeck("scroll", x, y, 29)
        self.assertEqual(line, '{"action":"scroll","method":"scroll",'
                               f'"x":{x:.2f},"y":{y:.2f},"deltaY":29}}\n')
        time.sleep(0.3)
        self.assertEqual(self.app.seen("scroll", since=since), [])
        self.assertEqual(self.app.state()["scroll"], 100)


class Gtk3InputTest(InputTests, unittest.TestCase):
    TOOLKIT = "gtk3"


class Gtk4InputTest(InputTests, unittest.TestCase):
    TOOLKIT = "gtk4"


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


class NoDisplayTest(unittest.TestCase):
    def test_every_event_command_fails_with_status_1_and_no_output(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for args in (["click", "10", "10"], ["scroll", "10", "10", "-120"], ["paste"],
                     ["key", "A"], ["shortcut", "CTRL+A"], ["smart-click", "10", "10", "OK"]):
            with self.subTest(args=args):
                result = subprocess.run([TAPDECK, *args], env=env, capture_output=True,
                                        text=True, timeout=20)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (1, "", ""))


if __name__ == "__main__":
    unittest.main()
