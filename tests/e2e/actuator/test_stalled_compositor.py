"""tapdeck on the Wayland desktops when the compositor hangs (SIGSTOP) in
the middle of a command, or after a run that was killed outright. A result
line means that the compositor took the events: one that does not answer
within tapdeck's bound fails the command, soon and without a line, as an X
server does (test_lost_server.py). On GNOME a failed run leaves nothing
queued that mutter would still deliver once it goes on. KWin keeps a dead
fake input client's keys down: the next run lets go of them."""

import os
import signal
import subprocess
import time
import unittest

from gnome_desktop import GnomeDesktop
from kde_desktop import KdeDesktop, kwin_available
from sway_desktop import SwayDesktop
from tapdeck_run import TAPDECK, AppOnDesktop, result_line, run_tapdeck

# tapdeck waits 1 s for a Wayland compositor's answer; the rest is slack
# for a busy machine.
WAYLAND_LIMIT_S = 4.0
# mutter gets one deadline for all of a run's calls.
MUTTER_LIMIT_S = 9.0


class StalledCompositorContract(AppOnDesktop):
    TOOLKIT = "gtk3"
    LIMIT_S = WAYLAND_LIMIT_S

    def start_tapdeck(self, *args):
        return self.desk.spawn([TAPDECK, *map(str, args)], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)

    def click_stalled_after_the_press(self):
        """Clicks the app's area and stops the compositor as soon as the app
        sees the button go down, before the release can arrive. Returns
        tapdeck's (status, output) and how long it went on once the
        compositor stopped. A busy machine may let the release through
        first; then the click is tried again."""
        x, y = self.centre("area")
        for _ in range(6):
            time.sleep(0.6)  # out of the double-click time of the last try
            since = self.app.mark()
            proc = self.start_tapdeck("click", x, y)
            self.app.wait_for("press", since=since, timeout=20)
            with self.desk.frozen():
                stopped = time.monotonic()
                try:
                    out, _ = proc.communicate(timeout=self.LIMIT_S + 10)
                finally:
                    elapsed = time.monotonic() - stopped
                    time.sleep(0.3)  # what the compositor sent before it stopped
                    released = self.app.seen("release", since=since)
            if not released:
                return (proc.returncode, out), elapsed
            self.assertEqual(proc.returncode, 0)
        self.fail("the release always arrived before the compositor stopped")

    def test_a_compositor_stopped_mid_click_fails_the_click_without_a_line(self):
        outcome, elapsed = self.click_stalled_after_the_press()
        self.assertEqual(outcome, (1, ""))
        self.assertLess(elapsed, self.LIMIT_S)
        # Whatever the stopped run left down, the next click works.
        time.sleep(0.6)
        x, y = self.centre("area")
        since = self.app.mark()
        self.assertEqual(run_tapdeck(self.desk, "click", x, y, timeout=20).returncode, 0)
        self.app.wait_for("release", since=since)
        self.assertEqual(len(self.app.seen("press", since=since, n_press=1)), 1)


class SwayStalledTest(StalledCompositorContract, unittest.TestCase):
    DESKTOP = SwayDesktop


@unittest.skipIf(kwin_available(), kwin_available())
class KdeStalledTest(StalledCompositorContract, unittest.TestCase):
    DESKTOP = KdeDesktop
    DESKTOP_OPTIONS = {"tools": [TAPDECK]}

    def shortcut_killed_while_held(self):
        """Kills `tapdeck shortcut CTRL+SHIFT+Z` as soon as the app sees its
        key go down, and returns once the app repeats the key: the release
        never came. A busy machine may let the release through first; then
        the shortcut is tried again."""
        for _ in range(10):
            since = self.app.mark()
            proc = self.start_tapdeck("shortcut", "CTRL+SHIFT+Z")
            self.app.wait_for("key", since=since, key="Z", timeout=20)
            proc.kill()
            proc.wait()
            time.sleep(1.5)  # the app repeats a key held for 0.6 s
            if len(self.app.seen("key", since=since, key="Z")) > 1:
                return
        self.fail("tapdeck was never killed with its keys down")

    def test_the_run_after_a_killed_one_lets_go_of_what_it_held(self):
        self.app.focus("entry", "")
        self.shortcut_killed_while_held()
        since = self.app.mark()
        self.assertEqual(run_tapdeck(self.desk, "key", "B", timeout=20).returncode, 0)
        typed = self.app.wait_for("key", since=since, key="b")
        self.assertEqual(typed["modifiers"], [])
        # Z is up again: it repeats no more.
        time.sleep(0.3)
        settled = self.app.mark()
        time.sleep(1.0)
        self.assertEqual(self.app.seen("key", since=settled), [])


class GnomeStalledTest(StalledCompositorContract, unittest.TestCase):
    DESKTOP = GnomeDesktop
    LIMIT_S = MUTTER_LIMIT_S

    def test_a_run_that_fails_delivers_nothing_later(self):
        """mutter is stopped at points spread over a key stroke's run; every
        run either reports the key that the app saw or fails, and what a
        failed run sent is never delivered once mutter goes on."""
        self.app.focus("entry", "")
        started = time.monotonic()
        self.assertEqual(run_tapdeck(self.desk, "key", "B", timeout=20).returncode, 0)
        duration = time.monotonic() - started
        failed = 0
        for step in range(8):
            since = self.app.mark()
            proc = self.start_tapdeck("key", "B")
            time.sleep(duration * step / 8)
            with self.desk.frozen():
                stopped = time.monotonic()
                out, _ = proc.communicate(timeout=self.LIMIT_S + 10)
                elapsed = time.monotonic() - stopped
                time.sleep(0.3)  # what mutter sent before it stopped
                resumed = self.app.mark()
            time.sleep(1.5)  # mutter works through what was queued
            with self.subTest(step=step):
                self.assertLess(elapsed, self.LIMIT_S)
                if proc.returncode == 0:
                    self.assertTrue(out)
                    self.app.wait_for("key", since=since, key="b")
                else:
                    failed += 1
                    self.assertEqual((proc.returncode, out), (1, ""))
                    self.assertEqual(self.app.seen("key", since=resumed), [])
        self.assertGreater(failed, 0)


if __name__ == "__main__":
    unittest.main()
