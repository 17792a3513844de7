"""What `tapdeck type` does on a Wayland desktop that types with the
session's own keymap (GNOME's mutter, KDE's KWin): a text whose characters
the layout has arrives exactly, capitals and AltGr symbols included; a text
with a character the layout lacks types nothing at all, and the run exits 1
naming that character by position and code point, never the text.

A test class binds the contract to a desktop (DESKTOP, DESKTOP_OPTIONS with
its keyboard_layout) and a toolkit; TYPED is a text that layout types,
REFUSED texts, each with the 1-based position and the code point of its
first character the desktop cannot type."""

import json
import time

from tapdeck_run import AppOnDesktop, result_line, run_tapdeck

MIXED = "Grüße, 你好 — ok"
US_REFUSAL = ("cannot type character 3 (U+00FC) on this desktop; nothing was typed\n")


class LayoutOnlyInputContract:
    """Mixed in before the shared input contract (input_contract.py) on a
    desktop with a US layout that types only its layout's characters: the
    mixed text there types nothing and names its ü."""

    def test_type_writes_a_mixed_text_exactly(self):
        self.app.focus("entry", "")
        result = run_tapdeck(self.desk, "type", MIXED, timeout=30)
        self.assertEqual((result.returncode, result.stdout, result.stderr), (1, "", US_REFUSAL))
        time.sleep(0.3)
        self.assertEqual(self.app.state()["entry"], "")

    def test_a_text_the_keyboard_cannot_hold_types_nothing(self):
        self.skipTest("this desktop adds no character to its layout (typing_contract.py)")


class TypingContract(AppOnDesktop):
    TYPED = None
    REFUSED = None

    def test_text_the_layout_has_arrives_exactly(self):
        self.app.focus("entry", "")
        line = json.loads(result_line(run_tapdeck(self.desk, "type", self.TYPED, timeout=30)))
        self.assertEqual((line["action"], line["method"]), ("type", "type"))
        state = self.app.settle(lambda s: s["entry"] == self.TYPED)
        self.assertEqual(state["entry"], self.TYPED)

    def test_a_character_the_layout_lacks_types_nothing(self):
        self.app.focus("entry", "")
        for text, position, code_point in self.REFUSED:
            with self.subTest(text=text):
                result = run_tapdeck(self.desk, "type", text, timeout=30)
                self.assertEqual((result.returncode, result.stdout), (1, ""))
                self.assertIn(f"character {position} (U+{code_point:04X})", result.stderr)
                for secret in text.split():
                    self.assertNotIn(secret, result.stderr)
        time.sleep(0.5)
        self.assertEqual(self.app.state()["entry"], "")
