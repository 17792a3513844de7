"""The right button and a drag on a Wayland desktop's input device (mutter's
remote desktop, KWin's fake input), as the GTK 3 fixture's area reports
them (beside the shared contract's context menu and slider,
input_contract.py): a right click is the right button, pressed and
released at the point, never the left; a drag presses the left button
where it starts, holds it on the way and releases it where it ends."""

import json
import time

from tapdeck_run import AppOnDesktop, centre_of, result_line, run_tapdeck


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
    TOOLKIT = "gtk3"

    def tapdeck(self, *args):
        return json.loads(result_line(run_tapdeck(self.desk, *args, timeout=20)))

    def test_right_click_is_the_right_button_at_the_point(self):
        box = self.box("area")
        x, y = box["x"] + 20, box["y"] + 10
        since = self.app.mark()
        line = self.tapdeck("right-click", x, y)
        self.assertEqual((line["action"], line["method"], line["x"], line["y"]),
                         ("right_click", "coordinate", x, y))
        self.app.wait_for("press", since=since, widget="area", button=3)
        self.app.wait_for("release", since=since, widget="area", button=3)
        self.assertEqual(self.app.seen("press", since=since, button=1), [])

    def test_drag_holds_the_left_button_from_start_to_end(self):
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
