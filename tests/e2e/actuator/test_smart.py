"""tapdeck's smart commands on real GTK 3 and GTK 4 windows over AT-SPI: the
element matching the target is found and acted on (the app sees it), the
result line reports it member by member, and the coordinate path is taken
when nothing matches or the application does not answer."""

import signal
import time
import unittest

from tapdeck_run import (AppOnDesktop, FixtureApp, centre_of, inside, members_in_order,
                         result_line, run_tapdeck)

SMART_KEYS = ["action", "method", "matched", "x", "y", "frame", "hit", "focused", "nearby"]
COORDINATE_KEYS = ["action", "method", "matched", "x", "y", "hit", "focused", "nearby"]


def active_window_title(desk):
    active = desk.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], capture_output=True,
                      text=True).stdout.split()[-1]
    name = desk.run(["xprop", "-id", active, "_NET_WM_NAME"], capture_output=True,
                    text=True).stdout
    return name.partition("= ")[2].strip().strip('"')


class SmartTests(AppOnDesktop):
    """Mixed into one TestCase per toolkit. TOOLKIT names the fixture app.
    A hit at the centre of the OK button names the button on every toolkit
    (GTK 4 exposes the button's label as a child covering it)."""

    OK_HIT = {"role": "AXButton", "label": "OK"}
    WARM_UP = True

    def smart(self, *args):
        """Runs a smart command; returns its members as (key, value) pairs in order."""
        return members_in_order(result_line(run_tapdeck(self.desk, *args)))

    def check_match(self, members, action, widget):
        """The line of an action performed on the matched element inside `widget`."""
        self.assertEqual([k for k, _ in members], SMART_KEYS)
        line = dict(members)
        self.assertEqual((line["action"], line["method"], line["matched"]),
                         (action, "accessibility", True))
        frame = dict(line["frame"])
        self.assertEqual(list(frame), ["x", "y", "width", "height"])
        # The action point is the centre of the frame, which lies on the widget.
        self.assertAlmostEqual(line["x"], round(frame["x"] + frame["width"] / 2, 2), places=2)
        self.assertAlmostEqual(line["y"], round(frame["y"] + frame["height"] / 2, 2), places=2)
        box = self.app.geometry()["widgets"][widget]
        self.assertTrue(inside(box, line["x"], line["y"]), (line, box))
        return line

    def test_smart_click_clicks_the_matching_button_and_reports_it(self):
        self.app.focus("textview")
        x, y = self.app.centre("textview")
        since = self.app.mark()
        line = self.check_match(self.smart("smart-click", x, y, "ok"), "click", "ok")
        self.app.wait_for("clicked", since=since, widget="ok")
        self.assertEqual(dict(line["hit"]), self.OK_HIT)
        # A click gives the button the focus; the line shows the state after the click.
        self.assertEqual(self.app.settle(lambda s: s["focus"] == "ok")["focus"], "ok")
        self.assertEqual(dict(line["focused"]), {"role": "AXButton", "label": "OK"})
        self.assertIn("OK", line["nearby"])

    def test_text_input_target_focuses_the_entry_over_a_nearer_match(self):
        self.app.command("set entry ", "done")
        self.app.focus("ok")
        # The point is on the OK button; "search box" asks for a text field,
        # and the entry's placeholder "Search" occurs in the target.
        x, y = self.app.centre("ok")
        line = self.check_match(self.smart("smart-click", x, y, "search box"), "click", "entry")
        self.assertEqual(self.app.settle(lambda s: s["focus"] == "entry")["focus"], "entry")
        self.assertEqual(dict(line["focused"]), {"role": "AXTextField", "label": "Search"})
        self.assertEqual(dict(line["hit"]), {"role": "AXTextField", "label": "Search"})

    def test_smart_double_click_double_clicks_the_match(self):
        x, y = self.app.centre("ok")
        time.sleep(0.6)  # no earlier click counts towards this double click
        since = self.app.mark()
        self.check_match(self.smart("smart-double-click", x, y, "Click area"), "double_click",
                         "area")
        self.app.wait_for("press", since=since, widget="area", n_press=2)

    def test_smart_move_moves_the_pointer_without_clicking(self):
        x, y = self.app.centre("area")
        since = self.app.mark()
        line = self.check_match(self.smart("smart-move", x, y, "OK"), "move", "ok")
        self.assertEqual(self.x.pointer()[:2], (round(line["x"]), round(line["y"])))
        time.sleep(0.3)
        self.assertEqual(self.app.seen("clicked", since=since), [])

    def test_smart_locate_posts_nothing(self):
        self.desk.run(["xdotool", "mousemove", "3", "4"], check=True)
        x, y = self.app.centre("area")
        since = self.app.mark()
        self.check_match(self.smart("smart-locate", x, y, "OK"), "locate", "ok")
        self.assertEqual(self.x.pointer(), (3, 4, []))
        time.sleep(0.3)
        self.assertEqual(self.app.seen("clicked", since=since), [])

    def test_no_match_takes_the_coordinate_path_with_the_nearby_labels(self):
        x, y = self.app.centre("area")
        members = self.smart("smart-locate", x, y, "no such control")
        self.assertEqual([k for k, _ in members], COORDINATE_KEYS)
        line = dict(members)
        self.assertEqual((line["method"], line["matched"], line["x"], line["y"]),
                         ("coordinate", False, round(x, 2), round(y, 2)))
        self.assertEqual(dict(line["hit"]), {"role": "AXStaticText", "label": "Click area"})
        # Nearest first: the label under the point, then its neighbours.
        self.assertEqual(line["nearby"][0], "Click area")
        self.assertLessEqual({"OK", "Search"}, set(line["nearby"]))
        self.assertLessEqual(len(line["nearby"]), 8)

    def test_focused_window_is_searched_when_the_window_under_the_point_has_no_match(self):
        notes = FixtureApp(self.desk, "notes", title="Notes")
        try:
            mine = self.app.geometry()["window"]
            milk = notes.geometry()["widgets"]["milk"]
            self.assertFalse(inside(mine, *centre_of(milk)), "the two windows overlap")
            self.app.focus("textview")
            deadline = time.monotonic() + 5
            while active_window_title(self.desk) != self.TITLE and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(active_window_title(self.desk), self.TITLE)
            since = self.app.mark()
            line = self.check_match(self.smart("smart-click", *centre_of(milk), "OK"), "click",
                                    "ok")
            self.app.wait_for("clicked", since=since, widget="ok")
            # Distances count from the requested point, in the notes window.
            self.assertEqual(line["nearby"][0], "Milk")
            self.assertLessEqual(set(line["nearby"]), {"Milk", "Shopping list", "Bread", "Send"})
        finally:
            notes.close()

    def test_frozen_application_still_gets_the_coordinate_line_in_time(self):
        x, y = self.app.centre("area")
        self.app.proc.send_signal(signal.SIGSTOP)
        try:
            start = time.monotonic()
            result = run_tapdeck(self.desk, "smart-click", x, y, "OK")
            elapsed = time.monotonic() - start
        finally:
            self.app.proc.send_signal(signal.SIGCONT)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout,
                         f'{{"action":"click","method":"coordinate","matched":false,'
                         f'"x":{x:.2f},"y":{y:.2f},"hit":null,"focused":null,"nearby":[]}}\n')
        self.assertLess(elapsed, 2.5)
        self.app.state()  # answers again


class Gtk3SmartTests(SmartTests, unittest.TestCase):
    TOOLKIT = "gtk3"
    TITLE = "Smart GTK3"


class Gtk4SmartTests(SmartTests, unittest.TestCase):
    TOOLKIT = "gtk4"
    TITLE = "Smart GTK4"


if __name__ == "__main__":
    unittest.main()
