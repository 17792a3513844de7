"""The right button and a drag on a Wayland desktop's input device (mutter's
remote desktop, KWin's fake input): a right click is the right button,
pressed and released at the point, and opens an entry's context menu (its
items as the accessibility tree shows them); a drag holds the left button
from its start to its end. Mixed into a TestCase with AppOnDesktop; AREA
says whether the fixture reports the buttons and motion of its area (GTK 3
does), MENU whether its entry's context menu can be seen (menu_open: in
the accessibility tree by default; GTK 4.8 publishes no item of its
popover menu, Qt 5 none of its context menu)."""

import json
import os
import time

from tapdeck_run import FIXTURES, AppOnDesktop, centre_of, result_line, run_tapdeck

MENU_ITEMS = os.path.join(FIXTURES, "menu_items.py")


class SettledApp(AppOnDesktop):
    """The class's app once its window takes clicks: a window that has just
    been placed (mutter's fullscreen one, measured) may still lose the
    first click while it settles."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            deadline = time.monotonic() + 10
            box = cls.app.geometry()["widgets"]["ok"]
            x, y = centre_of(dict(box, x=cls.origin[0] + box["x"], y=cls.origin[1] + box["y"]))
            while True:
                since = cls.app.mark()
                result_line(run_tapdeck(cls.desk, "click", x, y, timeout=20))
                try:
                    cls.app.wait_for("clicked", since=since, timeout=1, widget="ok")
                    break
                except AssertionError:
                    if time.monotonic() > deadline:
                        raise
        except BaseException:
            cls.tearDownClass()
            raise


class PointerContract(SettledApp):
    AREA = True
    MENU = True

    def tapdeck(self, *args):
        return json.loads(result_line(run_tapdeck(self.desk, *args, timeout=20)))

    def menu_items(self):
        result = self.desk.run(["/usr/bin/python3", MENU_ITEMS, str(self.app.proc.pid)],
                               capture_output=True, text=True, timeout=20, check=True)
        return json.loads(result.stdout)

    def menu_open(self, x, y):
        """Whether the entry's context menu, opened at (x, y), shows."""
        return any("Paste" in item for item in self.menu_items())

    def settled_menu(self, x, y, expected, timeout=5):
        deadline = time.monotonic() + timeout
        while True:
            shown = self.menu_open(x, y)
            if shown == expected or time.monotonic() > deadline:
                return shown
            time.sleep(0.1)

    def test_right_click_is_the_right_button_at_the_point(self):
        if not self.AREA:
            self.skipTest("the fixture reports no buttons")
        box = self.box("area")
        x, y = box["x"] + 20, box["y"] + 10
        since = self.app.mark()
        line = self.tapdeck("right-click", x, y)
        self.assertEqual((line["action"], line["method"], line["x"], line["y"]),
                         ("right_click", "coordinate", x, y))
        self.app.wait_for("press", since=since, widget="area", button=3)
        self.app.wait_for("release", since=since, widget="area", button=3)
        self.assertEqual(self.app.seen("press", since=since, button=1), [])

    def test_right_click_opens_the_entry_context_menu(self):
        if not self.MENU:
            self.skipTest("the toolkit publishes no item of its context menu")
        x, y = self.centre("entry")
        self.assertFalse(self.menu_open(x, y))
        self.tapdeck("right-click", x, y)
        self.assertTrue(self.settled_menu(x, y, True))
        self.tapdeck("key", "ESC")
        self.assertFalse(self.settled_menu(x, y, False))

    def test_drag_holds_the_left_button_from_start_to_end(self):
        if not self.AREA:
            self.skipTest("the fixture reports no buttons")
        box = self.box("area")
        start = (box["x"] + 10, box["y"] + 10)
        end = (box["x"] + 300, box["y"] + 30)
        since = self.app.mark()
        line = self.tapdeck("drag", *start, *end)
        self.assertEqual((line["action"], line["x"], line["y"], line["toX"], line["toY"]),
                         ("drag", *start, *end))
        self.app.wait_for("release", since=since, widget="area", button=1)
        events = [e for e in self.app.events[since:] if e.get("widget") == "area"]
        kinds = [e["event"] for e in events]
        press, release = kinds.index("press"), kinds.index("release")
        # GTK 3 reports area-relative motion: the press where the drag starts,
        # the release where it ends, with the button held on the way.
        local = lambda e: (e["x"] + box["x"], e["y"] + box["y"])  # noqa: E731
        moves = [local(e) for e in events[press:release] if e["event"] == "motion"]
        self.assertEqual(events[press]["button"], 1)
        self.assertTrue(moves, kinds)
        self.assertEqual(moves[-1], end)
        before = [local(e) for e in events[:press] if e["event"] == "motion"]
        self.assertEqual(before[-1], start)
        self.assertEqual(kinds.count("press"), 1)


class SliderContract(SettledApp):
    """A drag moves a GTK 3 slider (fixtures/slider_gtk3_app.py, 0 to 100,
    at 0) from a quarter of its width, where the press puts the knob, to
    three quarters."""

    TOOLKIT = "slider_gtk3"

    def test_drag_moves_the_slider(self):
        box = self.box("slider")
        y = box["y"] + box["height"] // 2
        start = box["x"] + box["width"] // 4
        end = box["x"] + box["width"] * 3 // 4
        since = self.app.mark()
        line = json.loads(result_line(run_tapdeck(self.desk, "drag", start, y, end, y,
                                                  timeout=20)))
        self.assertEqual(line["action"], "drag")
        deadline = time.monotonic() + 5
        while True:
            values = [e["value"] for e in self.app.seen("slider", since=since)]
            if (values and values[-1] > 70) or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertTrue(values, "the slider did not move")
        self.assertLess(values[0], 50, values)
        self.assertAlmostEqual(values[-1], 75, delta=5)
