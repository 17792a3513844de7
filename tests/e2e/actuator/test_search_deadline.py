"""The search's deadline bounds every request of a smart command's search,
and the reading of what was hit and focused has a bound of its own: on a
window whose tree is a chain of 2000 panels, a button at its end is found
when the application answers at once, and when it answers every request
late (its main loop busy 20 ms at a time) the command still ends in about
the search's 1.8 s and the line's 1 s (it took 17 s when the hit test and the
line's reads waited for every level): with its coordinate line where the
search needs a hit test down the chain (a target naming a text input, whose
pane under the point counts) or finds nothing, with the button otherwise
(the walk starts from the window, and the bulk cache answers it at once).
The wall times are printed; the bound asserted is the run's timeout, well
above them, so that a loaded machine does not fail the test."""

import os
import subprocess
import sys
import time
import unittest

from tapdeck_run import FIXTURES, Desktop, result_line, run_tapdeck

DEPTH = "2000"
# Far above the 1.8 s of the search and 1 s of the line, far below the 17 s
# that waiting for every level took.
RUN_TIMEOUT_S = 10


def start_fixture(desk, *args):
    app = desk.spawn(["/usr/bin/python3", os.path.join(FIXTURES, "deep_chain_gtk3_app.py"),
                      "--depth", DEPTH, *args], stdout=subprocess.PIPE,
                     stderr=subprocess.DEVNULL, text=True)
    if "ready" not in app.stdout.readline():
        raise AssertionError("the deep chain fixture did not start")
    time.sleep(1)
    # The first request makes the application build its accessibles.
    run_tapdeck(desk, "smart-locate", 50, 10, "Near button")
    return app


def timed_locate(desk, x, y, target):
    start = time.monotonic()
    result = run_tapdeck(desk, "smart-locate", x, y, target, timeout=RUN_TIMEOUT_S)
    elapsed_ms = (time.monotonic() - start) * 1000
    print(f"smart-locate {x} {y} {target!r}: {elapsed_ms:.0f} ms", file=sys.stderr)
    return result_line(result)


class DeepChainSearch(unittest.TestCase):
    def test_button_at_the_end_of_the_chain_is_found(self):
        with Desktop() as desk:
            app = start_fixture(desk)
            try:
                line = timed_locate(desk, 200, 200, "Deep button")
                self.assertIn('"method":"accessibility","matched":true', line)
            finally:
                app.kill()

    def test_late_answers_end_at_the_deadline_with_the_coordinate_line(self):
        with Desktop() as desk:
            app = start_fixture(desk, "--busy-ms", "20")
            try:
                for target, method in (("deep search box", "coordinate"),
                                       ("nothing of the kind", "coordinate"),
                                       ("Deep button", "accessibility")):
                    with self.subTest(target=target):
                        line = timed_locate(desk, 200, 200, target)
                        self.assertIn(f'"method":"{method}"', line)
            finally:
                app.kill()


if __name__ == "__main__":
    unittest.main()
