"""Which element tapdeck's smart commands choose on a web page in Chromium
(its accessibility tree forced on): the search input for "search box" and
for its placeholder's words even beside a Search button, and from a point
on the page even where the browser's address bar is nearer; the button
that reads "Don’t Save" for the ASCII words, the input a label names, and
never the button inside a closed disclosure; a hit on a button's text
names the button. The page's title tells what the
click did; where elements lie is read with libatspi (web_frames.py)."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from tapdeck_run import FIXTURES, Desktop, members_in_order, result_line, run_tapdeck

CHROMIUM = shutil.which("chromium")
PAGE = os.path.join(FIXTURES, "shop_page.html")
NAMES = ("Search products", "Search", "Email:", "Don\u2019t Save", "Save", "Welcome",
         "Checkout")


def centre(box):
    return box[0] + box[2] / 2, box[1] + box[3] / 2


def inside(box, x, y):
    return box[0] <= x < box[0] + box[2] and box[1] <= y < box[1] + box[3]


@unittest.skipUnless(CHROMIUM, "chromium is not installed")
class WebChoiceTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desk = Desktop()
        cls.desk.start()
        try:
            cls.profile = tempfile.mkdtemp(prefix="chromium-")
            cls.desk.spawn([CHROMIUM, "--no-sandbox", f"--user-data-dir={cls.profile}",
                            "--force-renderer-accessibility", "--no-first-run",
                            "--disable-background-networking", "--disable-component-update",
                            "--disable-sync", "--disable-gpu", "--window-position=0,0",
                            "--window-size=900,800", "file://" + PAGE],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            cls.frames = cls.wait_for_page()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desk.stop()
        shutil.rmtree(cls.profile, ignore_errors=True)

    @classmethod
    def wait_for_page(cls, timeout=60):
        """The frames of NAMES once the page's tree shows them all."""
        deadline = time.monotonic() + timeout
        frames = {}
        while time.monotonic() < deadline:
            result = cls.desk.run(["/usr/bin/python3", os.path.join(FIXTURES, "web_frames.py"),
                                   "chromium", *NAMES], capture_output=True, text=True)
            frames = json.loads(result.stdout or "{}")
            if len(frames) == len(NAMES):
                return frames
            time.sleep(0.5)
        raise AssertionError(f"the page's tree is incomplete: {frames}")

    def smart(self, command, point, target):
        return dict(members_in_order(result_line(run_tapdeck(self.desk, command, *point,
                                                             target))))

    def page_title_becomes(self, title, timeout=5):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.desk.run(["xdotool", "search", "--name", f"^{title} - Chromium$"],
                                  capture_output=True, text=True).stdout.strip()
            if found:
                return True
            time.sleep(0.1)
        return False

    def assert_chose(self, line, name):
        self.assertEqual((line["method"], line["matched"]), ("accessibility", True), line)
        self.assertTrue(inside(self.frames[name], line["x"], line["y"]), (line, name))

    def test_search_box_is_the_input_not_the_search_button(self):
        line = self.smart("smart-click", centre(self.frames["Search products"]), "search box")
        self.assert_chose(line, "Search products")
        self.assertTrue(self.page_title_becomes("focus query"))

    def test_the_placeholder_s_words_choose_the_input_from_the_button(self):
        line = self.smart("smart-locate", centre(self.frames["Search"]), "Search products")
        self.assert_chose(line, "Search products")

    def test_ascii_words_click_the_button_with_a_typographic_apostrophe(self):
        line = self.smart("smart-click", centre(self.frames["Save"]), "Don't Save")
        self.assert_chose(line, "Don\u2019t Save")
        self.assertTrue(self.page_title_becomes("clicked dont"))

    def test_search_box_from_the_page_is_the_page_s_input_not_the_nearer_address_bar(self):
        line = self.smart("smart-locate", centre(self.frames["Welcome"]), "search box")
        self.assert_chose(line, "Search products")

    def test_a_hit_on_a_button_s_text_names_the_button(self):
        line = self.smart("smart-locate", centre(self.frames["Welcome"]), "Checkout")
        self.assert_chose(line, "Checkout")
        self.assertEqual(line["hit"], [("role", "AXButton"), ("label", "Checkout")])

    def test_a_button_inside_a_closed_disclosure_is_not_chosen(self):
        line = self.smart("smart-locate", centre(self.frames["Search"]), "Hidden thing")
        self.assertEqual((line["method"], line["matched"]), ("coordinate", False), line)


if __name__ == "__main__":
    unittest.main()
