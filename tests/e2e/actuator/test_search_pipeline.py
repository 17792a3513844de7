"""tapdeck's search sends many requests ahead of the answers it waits for
(all a queued element needs where the bulk cache did not describe it, as on
Qt and GTK 4; the extents of a large container's children before its hit
test). The answers must come out as if each request had waited for the one
before: on large GTK 3, GTK 4 and Qt 5 windows, each smart command prints
the same line with TAPDECK_ATSPI_ONE_AT_A_TIME=1 as without it."""

import os
import subprocess
import sys
import time
import unittest

from tapdeck_run import FIXTURES, Desktop, result_line, run_tapdeck

ONE_AT_A_TIME = {"TAPDECK_ATSPI_ONE_AT_A_TIME": "1"}
# Few enough that even one request at a time ends well within the search's
# deadline on a busy machine: the comparison is of answers, not of speed.
BUTTONS = "120"
# (point, target): a target deep in the tree, a button far from the point,
# one under it, a target of another row's words, and one that names nothing.
CASES = [
    ((100, 100), "Deep target"),
    ((100, 100), "Item 0117"),
    ((300, 60), "Item 0012"),
    ((300, 60), "item 0061 please"),
    ((300, 60), "nothing of the kind"),
]


class PipelinedSearchMatchesOneAtATime(unittest.TestCase):
    def check_fixture(self, script, matches):
        with Desktop() as desk:
            app = desk.spawn([sys.executable, os.path.join(FIXTURES, script), "--buttons",
                              BUTTONS], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
            try:
                self.assertIn("ready", app.stdout.readline())
                time.sleep(1)
                run_tapdeck(desk, "smart-locate", 100, 100, "Item 0000")  # first contact
                for (x, y), target in CASES:
                    with self.subTest(script=script, target=target):
                        ahead = result_line(run_tapdeck(desk, "smart-locate", x, y, target))
                        plain = result_line(run_tapdeck(desk, "smart-locate", x, y, target,
                                                        env=ONE_AT_A_TIME))
                        self.assertEqual(ahead, plain)
                        self.assertEqual('"matched":true' in ahead, matches(target), ahead)
            finally:
                app.kill()

    def test_gtk3(self):
        self.check_fixture("big_gtk3_app.py", lambda target: target != "nothing of the kind")

    def test_gtk4(self):
        self.check_fixture("big_gtk4_app.py", lambda target: target != "nothing of the kind")

    def test_qt5(self):
        self.check_fixture("big_qt5_app.py", lambda target: target != "nothing of the kind")


if __name__ == "__main__":
    unittest.main()
