"""paneprobe on a headless GNOME Shell with our window extension
(follow_contract.py): a native GTK 3 window named by the extension's id,
minimized, made transparent and kept above; the extension's stacking order
and focus; the extension turned off and on while paneprobe runs, and a
start without it; the extension answering paneprobe and refusing other
clients; a change signalled while the shell does not answer."""

import os
import shutil
import tempfile
import time
import unittest

from follow_contract import PANEPROBE, FollowContract, Window
from lines import NOT_FOUND
from gnome_shell_desktop import EXTENSION_UUID, GnomeShellDesktop, gnome_shell_available

UNAVAILABLE = gnome_shell_available()
# How the extension's test helper hides a window and shows it again.
# Minimized last: an opacity set just after an unminimize, while the shell
# may still be animating the window, was once seen to go unreported.
ACTIONS = {
    "transparent": (("SetOpacity", 0), ("SetOpacity", 255)),
    "kept_above": (("MakeAbove",), ("UnmakeAbove",)),
    "minimized": (("Minimize",), ("Unminimize",)),
}


@unittest.skipIf(UNAVAILABLE, UNAVAILABLE)
class GnomeShellFollowTest(FollowContract, unittest.TestCase):
    DESKTOP = GnomeShellDesktop
    DESKTOP_OPTIONS = {"accessibility": False, "pipewire": False}
    HIDINGS = tuple(ACTIONS)
    FRAME_KEPT_WHILE_HIDDEN = ("minimized",)
    FRAME_KEPT_WHEN_SHOWN = HIDINGS

    def open_window(self, title):
        self.open_gtk_window(title)
        # The shell places a new window after its first frame: wait until
        # the frame has held still for a moment.
        deadline = time.monotonic() + 15
        last, since = None, time.monotonic()
        while time.monotonic() < deadline:
            window = self.desk.window_titled(title)
            frame = window["frame"] if window else None
            if frame != last:
                last, since = frame, time.monotonic()
            elif frame and frame[2] > 1 and time.monotonic() - since >= 0.5:
                return Window(window["id"], frame)
            time.sleep(0.05)
        self.fail(f"window {title} did not appear")

    def move(self, window, x, y):
        self.desk.act("MoveResize", window.id, x, y, *window.frame[2:])

    def resize(self, window, width, height):
        # The frame the user sees: the title bar in, the shadows out.
        self.desk.act("MoveResize", window.id, *window.frame[:2], width, height)

    def hide(self, window, way):
        self.desk.act(ACTIONS[way][0][0], window.id, *ACTIONS[way][0][1:])

    def show(self, window, way):
        self.desk.act(ACTIONS[way][1][0], window.id, *ACTIONS[way][1][1:])

    def close(self, window):
        self.desk.act("Close", window.id)

    def test_the_extension_lists_windows_top_first_with_the_focus(self):
        # What tapdeck's window under a point rests on.
        first = self.open_window("stacked first")
        second = self.open_window("stacked second")
        for raised, other in ((first, second), (second, first)):
            self.desk.act("Activate", raised.id)
            deadline = time.monotonic() + 5
            while time.monotonic() < deadline:
                listed = [w for w in self.desk.windows() if w["id"] in (first.id,
                                                                        second.id)]
                if listed[0]["id"] == raised.id and listed[0]["focused"]:
                    break
                time.sleep(0.05)
            self.assertEqual([w["id"] for w in listed], [raised.id, other.id])
            self.assertEqual([w["focused"] for w in listed], [True, False])

    def test_the_extension_turned_off_and_on(self):
        window = self.open_window("tracked while the extension goes")
        lines = self.follow(window.id)
        lines.wait_for_state(self, found=True, visible=True)
        self.set_extension("DisableExtension")
        self.addCleanup(self.set_extension, "EnableExtension")
        lines.wait_for(self, NOT_FOUND)

        started = self.desk.run([PANEPROBE, str(window.id)], capture_output=True, text=True,
                                timeout=10)
        self.assertEqual(started.returncode, 1)
        self.assertEqual(started.stdout, "")
        self.assertIn("enable", started.stderr)
        self.assertIn(EXTENSION_UUID, started.stderr)

        self.set_extension("EnableExtension")
        lines.wait_for_state(self, found=True, visible=True, x=window.frame[0])

    def test_the_extension_answers_the_tools_and_refuses_other_clients(self):
        window = self.open_window("private window")
        lines = self.follow(window.id)
        lines.wait_for_state(self, found=True, visible=True)

        refused = self.desk.gdbus_call("GetWindows")
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("org.freedesktop.DBus.Error.AccessDenied", refused.stderr)
        self.assertIn("answers only tapdeck and paneprobe", refused.stderr)
        self.assertNotIn("private window", refused.stdout + refused.stderr)
        # paneprobe, named to the extension, follows on beside the refusal.
        self.move(window, 220, 160)
        lines.wait_for_state(self, found=True, visible=True, x=220, y=160)

        # Installed beside the extension it needs no naming: the harness
        # installs the extension for the user, in the prefix ~/.local.
        installed = os.path.join(self.desk.env["HOME"], ".local", "bin", "paneprobe")
        os.makedirs(os.path.dirname(installed), exist_ok=True)
        shutil.copy(PANEPROBE, installed)
        self.follow(window.id, program=installed).wait_for_state(
            self, found=True, visible=True, x=220, y=160)

        # The same program elsewhere is another program.
        copy_dir = tempfile.mkdtemp(prefix="paneprobe-copy-")
        self.addCleanup(shutil.rmtree, copy_dir)
        copy = shutil.copy(PANEPROBE, os.path.join(copy_dir, "paneprobe"))
        started = self.desk.run([copy, str(window.id)], capture_output=True, text=True,
                                timeout=10)
        self.assertEqual((started.returncode, started.stdout), (1, ""))
        self.assertIn("does not answer this program (" + copy + ")", started.stderr)
        self.assertIn("DESKTOP_HANDS_CALLERS", started.stderr)

        # GNOME's switch for developers answers everyone, as for its own services.
        self.desk.act("SetUnsafeMode", "true")
        self.addCleanup(self.desk.act, "SetUnsafeMode", "false")
        answered = self.desk.gdbus_call("GetWindows")
        self.assertEqual(answered.returncode, 0, answered.stderr)
        self.assertIn("private window", answered.stdout)
        self.desk.act("SetUnsafeMode", "false")
        self.assertIn("AccessDenied", self.desk.gdbus_call("GetFocusedWindow").stderr)

    def test_a_change_signalled_while_the_shell_is_stopped(self):
        # paneprobe asks a stopped shell about the window and gets no answer:
        # nothing is said until the shell answers again.
        window = self.open_window("tracked while the shell stops")
        lines = self.follow(window.id)
        lines.wait_for_state(self, found=True, visible=True)
        with self.desk.frozen():
            self.desk.run(["gdbus", "emit", "--session", "--object-path",
                           "/org/desktophands/Windows", "--signal",
                           "org.desktophands.Windows.WindowChanged", str(window.id), "moved"],
                          capture_output=True, timeout=10, check=True)
            lines.assert_quiet(self, 3.0)
        self.move(window, 220, 140)
        lines.wait_for_state(self, found=True, visible=True, x=220, y=140)

    def set_extension(self, method):
        self.desk.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell",
                       "--object-path", "/org/gnome/Shell", "--method",
                       f"org.gnome.Shell.Extensions.{method}", EXTENSION_UUID],
                      capture_output=True, timeout=10, check=True)


if __name__ == "__main__":
    unittest.main()
