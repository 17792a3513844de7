"""tapdeck's accessibility service on Linux (AT-SPI) as the result lines show
it: what a hit test finds on each kind of GTK widget, in the AX role
vocabulary; the element holding the focus after a key; elements that are not
placed on screen; and a desktop without an accessibility bus."""

import json
import time
import unittest

from tapdeck_run import AppOnDesktop, Desktop, result_line, run_tapdeck


class AccessibilityTests(AppOnDesktop):
    """Mixed into one TestCase per toolkit. The class attributes say where
    the toolkits differ: GTK 4 exposes a button's label as a child covering
    it, names the inner parts of a combo box after their classes (read as no
    name), and (GTK 4.8) gives no text for an entry."""

    HIT_OK = None
    HIT_COMBO = None
    ENTRY_LABEL_WITH_TEXT = None
    WARM_UP = True

    def tapdeck(self, *args):
        return json.loads(result_line(run_tapdeck(self.desk, *args)))

    def hit_at(self, widget):
        box = self.app.geometry()["widgets"][widget]
        # Near the top of the list: its first row.
        x, y = box["x"] + box["width"] / 2, box["y"] + min(box["height"] / 2, 10)
        return self.tapdeck("smart-locate", x, y, "")["hit"]

    def test_hit_test_reports_each_widget_in_the_ax_vocabulary(self):
        self.app.command("set entry ", "done")
        self.app.command("set textview ", "done")
        cases = [
            ("ok", self.HIT_OK),
            ("area", {"role": "AXStaticText", "label": "Click area"}),
            # No text yet: the placeholder is the label.
            ("entry", {"role": "AXTextField", "label": "Search"}),
            ("textview", {"role": "AXTextArea", "label": ""}),
            ("combo", self.HIT_COMBO),
            ("list", {"role": "AXStaticText", "label": "Row 1"}),
        ]
        for widget, expected in cases:
            with self.subTest(widget=widget):
                self.assertEqual(self.hit_at(widget), expected)

    def test_keyboard_lines_carry_the_element_holding_the_focus(self):
        cases = [
            ("entry", "set entry hello", "END",
             {"role": "AXTextField", "label": self.ENTRY_LABEL_WITH_TEXT}),
            ("textview", "set textview two words", "END",
             {"role": "AXTextArea", "label": "two words"}),
            ("ok", None, "END", {"role": "AXButton", "label": "OK"}),
        ]
        for widget, setup, key, expected in cases:
            with self.subTest(widget=widget):
                if setup:
                    self.app.command(setup, "done")
                self.app.command(f"focus {widget}", "done")
                self.app.settle(lambda s: s["focus"] == widget)
                line = self.tapdeck("key", key)
                self.assertEqual(line, {"action": "key_press", "method": "key",
                                        "focused": expected})
        # The focus is asked after the keys: Shift+Tab has moved it from OK
        # back to the list's row (unnamed; its label is a child's, not a parent's).
        self.app.command("focus ok", "done")
        line = self.tapdeck("shortcut", "SHIFT+TAB")
        self.assertEqual(self.app.settle(lambda s: s["focus"] != "ok")["focus"], "list")
        self.assertEqual(line["focused"], {"role": "AXRow", "label": ""})

    def test_elements_not_placed_on_screen_are_never_chosen(self):
        # The combo's items exist in the tree while its popup is closed, with
        # the toolkit's "not placed" extents: "Cherry" matches nothing shown.
        box = self.app.geometry()["widgets"]["combo"]
        line = self.tapdeck("smart-locate", box["x"] + 5, box["y"] + 5, "Cherry")
        self.assertEqual((line["method"], line["matched"]), ("coordinate", False))
        self.assertNotIn("Cherry", line["nearby"])


class Gtk3AccessibilityTests(AccessibilityTests, unittest.TestCase):
    TOOLKIT = "gtk3"
    HIT_OK = {"role": "AXButton", "label": "OK"}
    HIT_COMBO = {"role": "AXComboBox", "label": "Apple"}  # a combo is named by its item
    ENTRY_LABEL_WITH_TEXT = "hello"


class Gtk4AccessibilityTests(AccessibilityTests, unittest.TestCase):
    TOOLKIT = "gtk4"
    HIT_OK = {"role": "AXButton", "label": "OK"}  # the hit is its label: the button is named
    HIT_COMBO = {"role": "AXGroup", "label": ""}
    ENTRY_LABEL_WITH_TEXT = "Search"


class NoAccessibilityBusTests(unittest.TestCase):
    """Without an accessibility bus (none running, no session bus to start
    one) the system-wide element cannot be created: at once, not after a
    timeout."""

    def test_focus_is_null_and_smart_commands_take_the_coordinate_fallback(self):
        with Desktop(accessibility=False) as desk:
            env = {"DBUS_SESSION_BUS_ADDRESS": "", "AT_SPI_BUS_ADDRESS": ""}
            start = time.monotonic()
            key = run_tapdeck(desk, "key", "END", env=env)
            smart = run_tapdeck(desk, "smart-locate", "12.5", "7", "OK", env=env)
            elapsed = time.monotonic() - start
        self.assertEqual((key.returncode, key.stderr), (0, ""))
        self.assertEqual(key.stdout, '{"action":"key_press","method":"key","focused":null}\n')
        self.assertEqual((smart.returncode, smart.stderr), (0, ""))
        self.assertEqual(smart.stdout, '{"action":"locate","method":"coordinate",'
                                       '"matched":false,"x":12.50,"y":7.00,"hit":null}\n')
        self.assertLess(elapsed, 2.0)


if __name__ == "__main__":
    unittest.main()
