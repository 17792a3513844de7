"""What tapdeck's end-to-end tests share: running the binary under test
(named by TAPDECK) inside a harness desktop and reading its one result line,
and a TestCase mixin that opens one desktop with one fixture app for a whole
class. It puts the fixtures folder on the path and hands on the harness
pieces the tests use (Desktop, FixtureApp, centre_of, XState)."""

import json
import os
import sys

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
if FIXTURES not in sys.path:
    sys.path.insert(0, FIXTURES)

from app_client import FixtureApp, centre_of  # noqa: E402
from desktop import Desktop  # noqa: E402
from x11_state import XState  # noqa: E402

__all__ = ["TAPDECK", "AppOnDesktop", "Desktop", "FixtureApp", "XState", "centre_of",
           "members_in_order", "result_line", "run_tapdeck"]

TAPDECK = os.environ["TAPDECK"]


def run_tapdeck(desk, *args, timeout=30, **run_kwargs):
    """Runs tapdeck in `desk`; numbers in `args` are passed as str() writes them."""
    return desk.run([TAPDECK, *map(str, args)], capture_output=True, text=True,
                    timeout=timeout, **run_kwargs)


def result_line(result):
    """The output of a run that succeeded with exactly one JSON object line;
    AssertionError for anything else."""
    if (result.returncode, result.stderr) != (0, ""):
        raise AssertionError(f"tapdeck exited {result.returncode}, stderr {result.stderr!r}, "
                             f"stdout {result.stdout!r}")
    if result.stdout.count("\n") != 1 or not result.stdout.endswith("}\n"):
        raise AssertionError(f"tapdeck printed not one JSON line: {result.stdout!r}")
    return result.stdout


def members_in_order(line):
    """A JSON object line as its (key, value) pairs in the order printed,
    nested objects too: the order of members is part of the line format."""
    return json.loads(line, object_pairs_hook=lambda pairs: pairs)


class AppOnDesktop:
    """Mixed into a TestCase: one private desktop (window manager and
    accessibility bus) with one fixture app for the whole class, and an X
    connection (self.x) that reads what is held down. TOOLKIT names the
    fixture app and TITLE its window title; WARM_UP runs a first smart
    request, which makes the application build its accessibles;
    DESKTOP_OPTIONS are passed to the Desktop, APP_ARGS and APP_ENV to the
    fixture app."""

    TOOLKIT = None
    TITLE = None
    WARM_UP = False
    DESKTOP_OPTIONS = {}
    APP_ARGS = ()
    APP_ENV = None

    @classmethod
    def setUpClass(cls):
        cls.desk = Desktop(**cls.DESKTOP_OPTIONS)
        cls.desk.start()
        try:
            cls.app = FixtureApp(cls.desk, cls.TOOLKIT, title=cls.TITLE, args=cls.APP_ARGS,
                                 env=cls.APP_ENV)
            cls.x = XState(cls.desk.display)
            if cls.WARM_UP:
                result_line(run_tapdeck(cls.desk, "smart-locate", 0, 0, "warm up"))
        except BaseException:
            cls.desk.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.x.close()
        cls.app.close()
        cls.desk.stop()
