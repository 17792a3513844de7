"""tapdeck's smart commands on web content: a local page in Chromium. The
hit test descends into the page to the element under the point, the frame
is where the page puts the button (the viewport's origin is read from the
document's own frame) and a smart click reaches it (the page then retitles
its window)."""

import os
import shutil
import subprocess
import time
import unittest

from tapdeck_run import FIXTURES, Desktop, members_in_order, result_line, run_tapdeck

PAGE = "file://" + os.path.join(FIXTURES, "web_page.html")
# Where the page places its button in the viewport.
BUTTON = {"x": 100, "y": 120, "width": 160, "height": 40}


def window_titles(desk):
    out = desk.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True, text=True).stdout
    titles = []
    for window in out.partition("#")[2].replace(",", " ").split():
        name = desk.run(["xprop", "-id", window, "_NET_WM_NAME"], capture_output=True,
                        text=True).stdout
        titles.append(name.partition("= ")[2].strip().strip('"'))
    return titles


def wait_for_title(desk, prefix, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if any(t.startswith(prefix) for t in window_titles(desk)):
            return True
        time.sleep(0.2)
    return False


class WebPageChecks:
    """Mixed into one TestCase per browser: BROWSER_ARGV(profile) starts the
    browser on the page inside a desktop made with DESKTOP_OPTIONS;
    START_TIMEOUT bounds the wait for its window."""

    DESKTOP_OPTIONS = {}
    START_TIMEOUT = 60
    BROWSER_ENV = None

    @classmethod
    def setUpClass(cls):
        cls.desk = Desktop(**cls.DESKTOP_OPTIONS)
        cls.desk.start()
        try:
            profile = os.path.join(cls.desk.tmp, "profile")
            os.makedirs(profile)
            started = time.monotonic()
            cls.desk.spawn(cls.BROWSER_ARGV(profile), env=cls.BROWSER_ENV,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not wait_for_title(cls.desk, "Web fixture", cls.START_TIMEOUT):
                raise AssertionError(f"the browser did not show the page in "
                                     f"{time.monotonic() - started:.0f} s")
        except BaseException:
            cls.desk.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desk.stop()

    def smart(self, *args):
        line = dict(members_in_order(result_line(run_tapdeck(self.desk, *args))))
        for member in ("frame", "hit", "focused"):
            if line.get(member) is not None:
                line[member] = dict(line[member])
        return line

    def locate_document(self):
        return self.smart("smart-locate", 300, 600, "web fixture")

    def viewport_origin(self):
        """Where the page's (0, 0) is on the root: the frame of the document,
        once two runs in a row found it (the browser may still be building
        its tree, and answers slowly meanwhile)."""
        line, found = {}, []
        for _ in range(30):
            line = self.locate_document()
            if line["matched"] and line["hit"] and line["hit"]["role"] == "AXWebArea":
                found.append((line["frame"]["x"], line["frame"]["y"]))
                if len(found) >= 2 and found[-1] == found[-2]:
                    return found[-1]
            else:
                found.clear()
            time.sleep(0.5)
        self.fail(f"no document found: {line}")

    def test_hit_descends_into_the_page_and_a_smart_click_reaches_the_button(self):
        left, top = self.viewport_origin()
        x, y = left + BUTTON["x"] + 20, top + BUTTON["y"] + 10
        line = self.smart("smart-click", x, y, "send order")
        self.assertEqual((line["method"], line["matched"]), ("accessibility", True), line)
        self.assertEqual(line["frame"], {"x": left + BUTTON["x"], "y": top + BUTTON["y"],
                                         "width": BUTTON["width"], "height": BUTTON["height"]})
        # Chromium hits the button's text; a person names the button.
        self.assertEqual(line["hit"]["role"], "AXButton")
        self.assertEqual(line["hit"]["label"], "Send order")
        self.assertTrue(wait_for_title(self.desk, "Clicked", 5), window_titles(self.desk))


@unittest.skipUnless(shutil.which("chromium"), "chromium is not installed")
class ChromiumTests(WebPageChecks, unittest.TestCase):
    """Chromium reads the accessibility switch once, when it starts: started
    while the switch is off it never joins the bus (turning the switch on
    later, registering for events or asking it for its tree does not change
    that), and even with the switch on it publishes only its top-level
    windows, empty, unless told to build the tree of web content."""

    @staticmethod
    def BROWSER_ARGV(profile):
        return ["chromium", "--no-sandbox", f"--user-data-dir={profile}", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-gpu", "--force-renderer-accessibility", PAGE]


@unittest.skipUnless(shutil.which("firefox-esr"), "firefox-esr is not installed")
class FirefoxTests(WebPageChecks, unittest.TestCase):
    """Firefox started normally on a desktop whose switch is off: it joins
    the bus when tapdeck turns the switch on."""

    DESKTOP_OPTIONS = {"accessibility_switch": False}
    START_TIMEOUT = 90

    @staticmethod
    def BROWSER_ARGV(profile):
        return ["firefox-esr", "--no-remote", "--profile", profile, PAGE]

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.first_line = dict(members_in_order(result_line(
                run_tapdeck(cls.desk, "smart-locate", 300, 600, "web fixture"))))
        except BaseException:
            cls.desk.stop()
            raise

    def test_the_run_that_turns_the_switch_on_waits_for_the_document(self):
        """Firefox joins the bus at once but builds its document later."""
        self.assertEqual(dict(self.first_line["hit"] or {}).get("role"), "AXWebArea",
                         self.first_line)


if __name__ == "__main__":
    unittest.main()
