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
           "inside", "members_in_order", "result_line", "run_tapdeck"]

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


def inside(box, x, y):
    """Whether point (x, y) lies in a {"x","y","width","height"} box."""
    return box["x"] <= x < box["x"] + box["width"] and box["y"] <= y < box["y"] + box["height"]


def members_in_order(line):
    """A JSON object line as its (key, value) pairs in the order printed,
    nested objects too: the order of members is part of the line format."""
    return json.loads(line, object_pairs_hook=lambda pairs: pairs)


class AppOnDesktop:
    """Mixed into a TestCase: one private desktop with one fixture app for
    the whole class, and where the desktop is X11 a connection (self.x,
    else None) that reads what is held down. DESKTOP is the harness class
    (Desktop: Xvfb, a window manager and the accessibility bus) and
    DESKTOP_OPTIONS its arguments; TOOLKIT names the fixture app and TITLE
    its window title; WARM_UP runs a first smart request, which makes the
    application build its accessibles; APP_ARGS and APP_ENV go to the
    fixture app. self.origin is where the app's reported places start on
    the screen."""

    DESKTOP = Desktop
    DESKTOP_OPTIONS = {}
    TOOLKIT = None
    TITLE = None
    WARM_UP = False
    APP_ARGS = ()
    APP_ENV = None

    @classmethod
    def setUpClass(cls):
        cls.desk = cls.DESKTOP(**cls.DESKTOP_OPTIONS)
        cls.desk.start()
        cls.app = cls.x = None
        try:
            cls.app = FixtureApp(cls.desk, cls.TOOLKIT, title=cls.TITLE, args=cls.APP_ARGS,
                                 env={**cls.desk.app_env(), **(cls.APP_ENV or {})})
            cls.origin = cls.desk.app_origin(cls.app)
            if cls.desk.reads_held_input:
                cls.x = XState(cls.desk.display)
            if cls.WARM_UP:
                result_line(run_tapdeck(cls.desk, "smart-locate", 0, 0, "warm up"))
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.x:
            cls.x.close()
        if cls.app:
            cls.app.close()
        cls.desk.stop()

    def box(self, name):
        """Widget `name`'s box on the screen."""
        box = self.app.geometry()["widgets"][name]
        return dict(box, x=self.origin[0] + box["x"], y=self.origin[1] + box["y"])

    def centre(self, name):
        return centre_of(self.box(name))
