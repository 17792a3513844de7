"""What tapdeck's input commands promise on every desktop, one contract per
toolkit: the app sees each click, key, shortcut, paste and scroll, a typed
text exactly, a right click's context menu and a drag's slider; every
result line is checked member by member; no key or modifier stays down; a
smart click finds a button by its text and places it on the screen. Each
desktop's test module binds a contract to its harness desktop class, whose
attributes name what that desktop does differently (harness/desktop.py)."""

import json
import math
import time

from tapdeck_run import AppOnDesktop, members_in_order, result_line, run_tapdeck

# Both the key and its modifiers go down and up again: after a command the
# server holds no key and no button at all.
NOTHING_HELD = ([], [])
OK_BUTTON = {"role": "AXButton", "label": "OK"}
# Latin with accents, CJK and a dash that a US keymap lacks, and capitals on the Shift level.
MIXED_TEXT = "Grüße, 你好 — ok"
# How far into a slider at its lowest value its knob is grabbed.
KNOB_INSET = 6


class PlacementContract(AppOnDesktop):
    """What every toolkit's window gets: a click at a point and a smart
    click by text."""

    def tapdeck(self, *args):
        return result_line(run_tapdeck(self.desk, *args, timeout=20))

    def assert_nothing_held(self):
        if self.x:
            self.assertEqual(self.x.held(), NOTHING_HELD)

    def test_click_reaches_the_button_and_reports_the_point(self):
        x, y = self.centre("ok")
        x += 0.004  # reported with two decimals, posted at the nearest pixel
        since = self.app.mark()
        line = self.tapdeck("click", x, y)
        self.assertEqual(line, '{"action":"click","method":"coordinate","matched":false,'
                               f'"x":{x:.2f},"y":{y:.2f},"hit":null}}\n')
        self.app.wait_for("clicked", since=since, widget="ok")
        if self.x:
            # The nearest pixel, halves away from zero (Python's round() would go to even).
            self.assertEqual(self.x.pointer()[:2], (math.floor(x + 0.5), math.floor(y + 0.5)))
        self.assert_nothing_held()

    def test_smart_click_finds_the_button_by_its_text(self):
        ok = self.box("ok")
        x, y = self.centre("entry")
        since = self.app.mark()
        line = json.loads(self.tapdeck("smart-click", x, y, "OK"))
        if not self.desk.places_elements:
            self.assertEqual((line["action"], line["method"], line["matched"]),
                             ("click", "coordinate", False))
            return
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
        self.assertEqual(line["hit"]["label"], "OK")
        if self.TOOLKIT in self.desk.focus_may_go_unreported:
            self.assertIn(line["focused"], (None, OK_BUTTON))
        else:
            self.assertEqual(line["focused"], OK_BUTTON)
        self.app.wait_for("clicked", since=since, widget="ok")

    def test_elements_lists_the_button_where_a_smart_command_places_it(self):
        if not self.desk.places_elements:
            self.skipTest("this desktop cannot place accessibility extents")
        x, y = self.centre("entry")
        line = json.loads(self.tapdeck("elements", x, y))
        self.assertEqual(line["action"], "elements")
        self.assertTrue(line["window"]["title"], line)
        listed = [e for e in line["elements"] if e["label"] == "OK"]
        self.assertEqual([e["role"] for e in listed], ["AXButton"], line)
        located = json.loads(self.tapdeck("smart-locate", x, y, "OK"))
        self.assertEqual({k: listed[0][k] for k in ("x", "y", "width", "height")},
                         located["frame"])
        self.assert_nothing_held()


class TextMenuDragContract:
    """type, right-click and drag, on the fixtures' entry and slider (GTK 3,
    GTK 4 and Qt 5 alike)."""

    def test_type_writes_a_mixed_text_exactly(self):
        self.app.focus("entry", "")
        members = members_in_order(self.tapdeck("type", MIXED_TEXT))
        self.assertEqual(members[:2], [("action", "type"), ("method", "type")])
        self.assertEqual([k for k, _ in members], ["action", "method", "focused"])
        state = self.app.settle(lambda s: s["entry"] == MIXED_TEXT)
        self.assertEqual(state["entry"], MIXED_TEXT)
        self.assert_nothing_held()
        if self.x:
            # Each character the keymap lacks had the spare key code, given back.
            self.assertEqual(self.x.keycodes_typing("udiaeresis"), [])
            self.assertEqual(self.x.keycodes_typing("emdash"), [])

    def test_a_text_the_keyboard_cannot_hold_types_nothing(self):
        limit = self.desk.most_added_characters
        if limit is None:
            self.skipTest("this desktop types any character")
        self.app.focus("entry", "")
        text = "a" + "".join(chr(0x4E00 + i) for i in range(limit + 1))
        result = run_tapdeck(self.desk, "type", text, timeout=20)
        self.assertEqual((result.returncode, result.stdout), (1, ""))
        self.assertEqual(result.stderr, f"cannot type character {limit + 2} "
                                        f"(U+{0x4E00 + limit:04X}) on this desktop; "
                                        "nothing was typed\n")
        time.sleep(0.3)
        self.assertEqual(self.app.state()["entry"], "")

    def close_menu(self):
        self.tapdeck("key", "ESC")
        self.assertFalse(self.app.settle(lambda s: not s["menu"])["menu"])

    def test_right_click_opens_the_entrys_context_menu(self):
        self.app.focus("entry", "words")
        x, y = self.centre("entry")
        x -= 20  # Qt 5 opens no second menu at the very point of the last one
        line = self.tapdeck("right-click", x, y)
        self.assertEqual(line, '{"action":"right_click","method":"coordinate","matched":false,'
                               f'"x":{x:.2f},"y":{y:.2f},"hit":null}}\n')
        self.assertTrue(self.app.settle(lambda s: s["menu"])["menu"])
        self.assert_nothing_held()
        self.close_menu()

    def test_smart_right_click_finds_the_entry_by_its_placeholder(self):
        self.app.focus("entry", "")
        x, y = self.centre("ok")
        line = json.loads(self.tapdeck("smart-right-click", x, y, "Search"))
        self.assertEqual(line["action"], "right_click")
        if not self.desk.places_elements:
            return
        self.assertEqual((line["method"], line["matched"]), ("accessibility", True), line)
        self.assertTrue(self.app.settle(lambda s: s["menu"])["menu"], line)
        self.assert_nothing_held()
        self.close_menu()

    def test_drag_moves_the_slider_to_where_it_is_released(self):
        self.app.command("set slider 0", "done")
        box = self.box("slider")
        y = box["y"] + box["height"] // 2
        start, end = box["x"] + KNOB_INSET, box["x"] + box["width"] * 3 // 4
        line = self.tapdeck("drag", start, y, end, y)
        self.assertEqual(line, '{"action":"drag","method":"coordinate",'
                               f'"x":{start:.2f},"y":{y:.2f},"toX":{end:.2f},"toY":{y:.2f}}}\n')
        # Three quarters of the track, give or take the knob's width.
        value = self.app.settle(lambda s: 60 <= s["slider"] <= 90)["slider"]
        self.assertTrue(60 <= value <= 90, value)
        self.assert_nothing_held()


class GtkInputContract(TextMenuDragContract, PlacementContract):
    """GTK 3 and GTK 4 (fixtures/gtk3_app.py, gtk4_app.py)."""

    def assert_focused_member(self, members):
        # null without an accessibility service; an element object with it.
        focused = members["focused"]
        if focused is not None:
            self.assertEqual([k for k, _ in focused], ["role", "label"])

    def check_keyboard_line(self, line, action, method):
        members = members_in_order(line)
        self.assertEqual(members[:2], [("action", action), ("method", method)])
        self.assertEqual([k for k, _ in members], ["action", "method", "focused"])
        self.assert_focused_member(dict(members))
        return members

    def test_click_lands_where_asked(self):
        # Two corners of the area, a few pixels in: a wrong scale or offset
        # of the pointer would miss them.
        box = self.box("area")
        for x, y in ((box["x"] + 3, box["y"] + 3),
                     (box["x"] + box["width"] - 4, box["y"] + box["height"] - 4)):
            time.sleep(0.6)  # out of the double-click time
            since = self.app.mark()
            self.tapdeck("click", x, y)
            self.app.wait_for("press", since=since, widget="area", button=1, n_press=1)

    def test_double_click_is_seen_as_a_double_click(self):
        x, y = self.centre("area")
        time.sleep(0.6)  # out of the double-click time of an earlier click
        since = self.app.mark()
        # An empty target searches nothing: the double click lands on the point.
        members = members_in_order(self.tapdeck("smart-double-click", x, y, ""))
        self.assertEqual(members[:5], [("action", "double_click"), ("method", "coordinate"),
                                       ("matched", False), ("x", x), ("y", y)])
        self.assertEqual(members[5][0], "hit")
        self.app.wait_for("press", since=since, widget="area", button=1, n_press=2)
        self.assert_nothing_held()

    def test_single_click_is_not_a_double_click(self):
        x, y = self.centre("area")
        time.sleep(0.6)  # out of the double-click time of any earlier click
        since = self.app.mark()
        self.tapdeck("click", x, y)
        self.app.wait_for("press", since=since, widget="area", n_press=1)
        time.sleep(0.3)
        self.assertEqual(self.app.seen("press", since=since, n_press=2), [])

    def test_key_types_into_the_focused_entry(self):
        self.app.focus("entry", "")
        self.check_keyboard_line(self.tapdeck("key", "A"), "key_press", "key")
        self.assertEqual(self.app.settle(lambda s: s["entry"] == "a")["entry"], "a")
        self.assert_nothing_held()

    def test_select_all_then_backspace_empties_a_filled_entry(self):
        self.app.focus("entry", "hello world")
        since = self.app.mark()
        self.check_keyboard_line(self.tapdeck("shortcut", "CTRL+A"), "shortcut", "shortcut")
        self.app.wait_for("key", since=since, key="a", modifiers=["control"])
        self.assert_nothing_held()
        self.tapdeck("key", "BACKSPACE")
        self.assertEqual(self.app.settle(lambda s: s["entry"] == "")["entry"], "")
        self.assert_nothing_held()

    def test_no_modifier_stays_down(self):
        self.app.focus("entry", "")
        self.tapdeck("shortcut", "CTRL+A")
        # Neither Control nor Shift stayed down: a plain letter follows.
        self.tapdeck("shortcut", "SHIFT+Q")
        self.tapdeck("key", "B")
        self.assertEqual(self.app.settle(lambda s: s["entry"] == "Qb")["entry"], "Qb")

    def test_shortcut_modifiers_arrive_with_the_key(self):
        self.app.focus("textview", "")
        cases = [
            ("SHIFT+CTRL+Z", "Z", ["control", "shift"]),
            ("Z+ALT", "z", ["alt"]),
            ("META+SHIFT+Z", "Z", ["shift", "super"]),
        ]
        for keys, keysym, modifiers in cases:
            if "super" in modifiers and self.TOOLKIT in self.desk.super_unseen_by:
                continue
            with self.subTest(keys=keys):
                since = self.app.mark()
                self.tapdeck("shortcut", keys)
                seen = self.app.wait_for("key", since=since, key=keysym)
                self.assertEqual(seen["modifiers"], modifiers)
                self.assert_nothing_held()

    def test_function_keys(self):
        self.app.focus("entry", "")
        since = self.app.mark()
        self.check_keyboard_line(self.tapdeck("key", "F5"), "key_press", "key")
        self.app.wait_for("key", since=since, key="F5", modifiers=[])
        self.tapdeck("shortcut", "CTRL+F6")  # (ALT+F4 would close the window)
        self.app.wait_for("key", since=since, key="F6", modifiers=["control"])
        self.assert_nothing_held()

    def test_f13_arrives_or_fails_without_a_result_line(self):
        if self.x:
            self.assertEqual(self.x.keycodes_typing("F13"), [])
        self.app.focus("entry", "")
        since = self.app.mark()
        if self.desk.f13_keysym is None:
            result = run_tapdeck(self.desk, "key", "F13", timeout=20)
            self.assertEqual((result.returncode, result.stdout), (1, ""))
            return
        self.check_keyboard_line(self.tapdeck("key", "F13"), "key_press", "key")
        self.app.wait_for("key", since=since, key=self.desk.f13_keysym, modifiers=[])
        if self.x:
            # F13 is typed on a lent keycode, given back afterwards.
            self.assertEqual(self.x.keycodes_typing("F13"), [])
        self.assert_nothing_held()

    def test_paste_inserts_the_clipboard_into_the_focused_entry(self):
        self.app.command("clipboard pasted from tapdeck", "done")
        self.app.focus("entry", "")
        since = self.app.mark()
        line = self.tapdeck("paste")
        self.assertEqual(line, '{"action":"paste","method":"paste"}\n')
        self.app.wait_for("key", since=since, key="v", modifiers=["control"])
        state = self.app.settle(lambda s: s["entry"] == "pasted from tapdeck")
        self.assertEqual(state["entry"], "pasted from tapdeck")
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
        # The first scroll of the window's life: GTK 4 drops the first wheel
        # event a window gets on KWin.
        x, y = self.centre("list")
        self.app.command("scroll_to 0", "done")
        line = self.tapdeck("scroll", x, y, -300.4)
        self.assertEqual(line, '{"action":"scroll","method":"scroll",'
                               f'"x":{x:.2f},"y":{y:.2f},"deltaY":-300}}\n')
        down = self.settled_scroll()
        self.assertGreater(down, 0)
        # 300 px down are five clicks, 120 px up two: the list comes back 2/5 of the way.
        self.tapdeck("scroll", x, y, 120)
        self.assertAlmostEqual(self.settled_scroll(), down * 3 / 5, delta=1)
        self.assert_nothing_held()

    def test_drag_drops_the_entrys_selected_text_into_the_text_view(self):
        # A drag and drop needs the motion past the toolkit's threshold and the
        # pause over the target: a bare press, move and release drops nothing.
        self.app.command("set textview ", "done")
        self.app.focus("entry", "hello")
        self.tapdeck("shortcut", "CTRL+A")
        entry, view = self.box("entry"), self.box("textview")
        self.tapdeck("drag", entry["x"] + 12, entry["y"] + entry["height"] // 2,
                     view["x"] + 20, view["y"] + 20)
        self.assertEqual(self.app.settle(lambda s: s["textview"] == "hello")["textview"],
                         "hello")
        self.assert_nothing_held()

    def test_scroll_smaller_than_a_click_posts_nothing_but_reports(self):
        self.app.command("scroll_to 100", "done")
        x, y = self.centre("list")
        since = self.app.mark()
        line = self.tapdeck("scroll", x, y, 29)
        self.assertEqual(line, '{"action":"scroll","method":"scroll",'
                               f'"x":{x:.2f},"y":{y:.2f},"deltaY":29}}\n')
        time.sleep(0.3)
        self.assertEqual(self.app.seen("scroll", since=since), [])
        self.assertEqual(self.app.state()["scroll"], 100)


class QtInputContract(TextMenuDragContract, PlacementContract):
    """Qt 5 (fixtures/qt5_app.py)."""

    def test_typing_and_shortcuts_in_the_entry(self):
        self.app.command("set entry ", "done")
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
