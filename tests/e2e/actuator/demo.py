"""tapdeck at work on a GTK window in a private desktop: it clicks a button,
finds a button and an entry by their texts, types into the entry, selects
everything with a shortcut, and scrolls a list.
Each command's result line is shown beside what the window saw."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "fixtures"))

from app_client import FixtureApp  # noqa: E402
from desktop import Desktop  # noqa: E402


def _run(desk, tapdeck, *args):
    args = [f"{a:g}" if isinstance(a, float) else str(a) for a in args]
    result = desk.run([tapdeck, *args], capture_output=True, text=True, timeout=20)
    print("$ tapdeck " + " ".join(args))
    print("  " + (result.stdout.strip() or f"(exit status {result.returncode})"))


def run_demo(build_dir):
    tapdeck = os.path.join(build_dir, "actuator", "tapdeck")
    print("== tapdeck: input actions on a GTK 3 window ==")
    with Desktop() as desk:
        app = FixtureApp(desk, "gtk3")
        try:
            x, y = app.centre("ok")
            _run(desk, tapdeck, "click", x, y)
            app.wait_for("clicked", widget="ok")
            print("  the window saw: OK clicked")

            # Smart commands aim at the element that best matches a text near
            # the point: here the button titled OK and the search entry, both
            # asked for from a point over the list.
            x, y = app.centre("list")
            since = app.mark()
            _run(desk, tapdeck, "smart-click", x, y, "OK")
            app.wait_for("clicked", since=since, widget="ok")
            print("  the window saw: OK clicked")
            _run(desk, tapdeck, "smart-click", x, y, "search box")
            app.settle(lambda s: s["focus"] == "entry")
            print("  the window saw: the entry has the focus")

            app.focus("entry", "hello world")
            _run(desk, tapdeck, "shortcut", "CTRL+A")
            _run(desk, tapdeck, "key", "BACKSPACE")
            print(f"  entry now: {app.settle(lambda s: s['entry'] == '')['entry']!r}")

            x, y = app.centre("list")
            _run(desk, tapdeck, "scroll", x, y, -300)
            state = app.settle(lambda s: s["scroll"] > 0)
            print(f"  list scrolled down to {state['scroll']:.0f} px")
        finally:
            app.close()


if __name__ == "__main__":
    run_demo(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build"))
