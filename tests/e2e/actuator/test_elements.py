"""tapdeck elements on real GTK 3, GTK 4, Qt 5 and Chromium windows over AT-SPI: the
window under the point and what it shows, in reading order; each element's
frame is the one smart-locate reports for the same label, and what is not on
screen (a hidden key, list rows scrolled out of their pane) is not listed."""

import json
import time
import unittest

import test_smart_web as web
from tapdeck_run import AppOnDesktop, centre_of, members_in_order, result_line, run_tapdeck


class ElementsChecks(AppOnDesktop):
    """Mixed into one TestCase per fixture app. START names the widget whose
    centre is the requested point; SHOWN lists labels that must be listed,
    ABSENT labels that must not."""

    WARM_UP = True
    START = "ok"
    SHOWN = ("OK",)
    ABSENT = ()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # On a busy machine the app publishes its whole tree a while after it maps.
        point = centre_of(cls.app.geometry()["widgets"][cls.START])
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if all(label in cls.labels_of(cls.elements_at(point)) for label in cls.SHOWN):
                break
            time.sleep(0.2)

    @classmethod
    def elements_at(cls, point):
        return json.loads(result_line(run_tapdeck(cls.desk, "elements", *point)))

    @staticmethod
    def labels_of(line):
        return [element["label"] for element in line["elements"]]

    def point(self):
        return centre_of(self.app.geometry()["widgets"][self.START])

    def test_the_line_names_the_window_and_lists_what_it_shows(self):
        text = result_line(run_tapdeck(self.desk, "elements", *self.point()))
        line = json.loads(text)
        self.assertEqual([k for k, _ in members_in_order(text)], ["action", "window", "elements"])
        self.assertEqual(line["action"], "elements")
        self.assertEqual(list(line["window"]), ["title", "x", "y", "width", "height"])
        self.assertEqual(line["window"]["title"], self.TITLE or f"tapdeck {self.TOOLKIT} fixture")
        labels = self.labels_of(line)
        for label in self.SHOWN:
            self.assertIn(label, labels, line)
        for label in self.ABSENT:
            self.assertNotIn(label, labels, line)
        # Reading order: never back up by more than the row tolerance.
        tops = [e["y"] for e in line["elements"]]
        for above, below in zip(tops, tops[1:]):
            self.assertGreaterEqual(below, above - 8, line)

    def test_each_frame_is_the_one_smart_locate_reports(self):
        line = self.elements_at(self.point())
        for label in self.SHOWN:
            with self.subTest(label=label):
                listed = [e for e in line["elements"] if e["label"] == label][0]
                located = dict(members_in_order(result_line(
                    run_tapdeck(self.desk, "smart-locate", listed["x"] + listed["width"] / 2,
                                listed["y"] + listed["height"] / 2, label))))
                self.assertTrue(located["matched"], located)
                self.assertEqual(dict(located["frame"]),
                                 {k: listed[k] for k in ("x", "y", "width", "height")})

    def test_no_window_under_the_point(self):
        line = self.elements_at((1275, 1020))
        self.assertEqual(line, {"action": "elements", "window": None, "elements": []})


class Gtk3ElementsTests(ElementsChecks, unittest.TestCase):
    TOOLKIT = "gtk3"
    SHOWN = ("OK", "Search", "Row 1")
    ABSENT = ("Row 100",)

    def test_the_ok_frame_is_the_buttons_real_place(self):
        box = self.app.geometry()["widgets"]["ok"]
        listed = [e for e in self.elements_at(self.point())["elements"] if e["label"] == "OK"]
        self.assertEqual(len(listed), 1, listed)
        self.assertEqual({k: listed[0][k] for k in box}, {k: float(v) for k, v in box.items()})


class Gtk4KeypadElementsTests(ElementsChecks, unittest.TestCase):
    TOOLKIT = "keypad_gtk4"
    TITLE = "Keypad"
    START = "eight"
    SHOWN = ("7", "8", "+")
    ABSENT = ("Clear",)


class Qt5ElementsTests(ElementsChecks, unittest.TestCase):
    TOOLKIT = "qt5"
    SHOWN = ("OK", "Cancel", "Search")


@unittest.skipUnless(web.CHROMIUM, "chromium is not installed")
class WebElementsTests(unittest.TestCase):
    """The shop page in Chromium, started as test_smart_web.py starts it."""

    setUpClass = web.WebChoiceTests.__dict__["setUpClass"]
    tearDownClass = web.WebChoiceTests.__dict__["tearDownClass"]
    wait_for_page = web.WebChoiceTests.__dict__["wait_for_page"]

    def test_the_page_lists_its_buttons_and_inputs_where_they_lie(self):
        line = json.loads(result_line(run_tapdeck(self.desk, "elements",
                                                  *web.centre(self.frames["Save"]))))
        self.assertIn("Shop", line["window"]["title"])
        listed = {}
        for element in line["elements"]:
            listed.setdefault(element["label"], []).append(element)
        for name in ("Checkout", "Search", "Don\u2019t Save", "Save"):
            with self.subTest(name=name):
                # The button's text repeats its label and is not listed again.
                self.assertEqual(len(listed.get(name, [])), 1, line)
                element = listed[name][0]
                self.assertEqual(element["role"], "AXButton")
                self.assertEqual([element[k] for k in ("x", "y", "width", "height")],
                                 [float(v) for v in self.frames[name]])
        self.assertIn("Search products", listed)
        self.assertNotIn("Hidden thing", listed, "inside a closed disclosure")


if __name__ == "__main__":
    unittest.main()
