"""`paneprobe --list` (list_contract.py) on each desktop, bound through that
desktop's follow test: a private X server under openbox, sway, GNOME Shell
with our extension and KDE Plasma. Only the list tests run here; the follow
tests run in their own suites."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_paneprobe as x11  # noqa: E402
import test_paneprobe_gnome as gnome  # noqa: E402
import test_paneprobe_kde as kde  # noqa: E402
import test_paneprobe_sway as sway  # noqa: E402
from follow_contract import PANEPROBE  # noqa: E402
from list_contract import ListContract  # noqa: E402


def list_only(cls):
    """Leaves out the follow tests the binding inherits (unittest runs no
    test_ attribute that is not callable)."""
    for name in dir(cls):
        if name.startswith("test_") and not hasattr(ListContract, name) and \
                name not in vars(cls):
            setattr(cls, name, None)
    return cls


class ListArgumentsTest(unittest.TestCase):
    def test_list_takes_no_operand(self):
        for args in (["--list", "1"], ["--list", "--list"], ["--list", ""]):
            with self.subTest(args=args):
                done = x11.subprocess.run([PANEPROBE, *args], capture_output=True, timeout=5)
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                self.assertEqual(done.stderr, b"usage: paneprobe --list\n")

    def test_a_window_system_out_of_reach_cannot_be_listed(self):
        # No windows and no desktop are told apart: nothing listed is not "no windows".
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "SWAYSOCK", "XDG_CURRENT_DESKTOP",
                            "XDG_SESSION_TYPE", "DBUS_SESSION_BUS_ADDRESS")}
        env["DISPLAY"] = ":1987"
        done = x11.subprocess.run([PANEPROBE, "--list"], capture_output=True, text=True,
                                  timeout=10, env=env)
        self.assertEqual((done.returncode, done.stdout), (1, ""))
        self.assertIn("cannot be reached", done.stderr)


@list_only
class X11ListTest(ListContract, x11.WindowManagerTest):
    def raise_window(self, window):
        self.desk.run(["wmctrl", "-i", "-a", str(window.id)], check=True)


@list_only
class SwayListTest(ListContract, sway.SwayFollowTest):
    HIDDEN = "scratchpad"

    def raise_window(self, window):
        # Tiled windows have no order on top of each other; floating ones do.
        self.sway(window, "floating enable")
        self.sway(window, "focus")


@list_only
class GnomeShellListTest(ListContract, gnome.GnomeShellFollowTest):
    def raise_window(self, window):
        self.desk.act("Activate", window.id)

    def test_a_copy_the_extension_refuses_lists_nothing(self):
        self.open_window("listed privately")
        copy_dir = tempfile.mkdtemp(prefix="paneprobe-copy-")
        self.addCleanup(shutil.rmtree, copy_dir)
        copy = shutil.copy(PANEPROBE, os.path.join(copy_dir, "paneprobe"))
        done = self.desk.run([copy, "--list"], capture_output=True, text=True, timeout=10)
        self.assertEqual((done.returncode, done.stdout), (1, ""))
        self.assertIn("does not answer this program (" + copy + ")", done.stderr)


@list_only
class KdeListTest(ListContract, kde.KdeFollowTest):
    def raise_window(self, window):
        self.kwin(window, "workspace.activeClient = w;")


if __name__ == "__main__":
    unittest.main()
