"""tapdeck on the Wayland desktops when the compositor hangs (SIGSTOP) in
the middle of a command, or after a run that was killed outright. A result
line means that the compositor took the events: one that does not answer
within tapdeck's bound fails the command, soon and without a line, as an X
server does (test_lost_server.py). On GNOME a failed run leaves nothing
queued that mutter would still deliver once it goes on. KWin keeps a dead
fake input client's keys down: the next run lets go of them."""

import subprocess
import threading
import time
import unittest

from gnome_desktop import GnomeDesktop
from kde_desktop import KdeDesktop, kwin_available
from sway_desktop import SwayDesktop
from tapdeck_run import TAPDECK, AppOnDesktop, run_tapdeck

# tapdeck waits 1 s for a Wayland compositor's answer; the rest is slack
# for a busy machine.
WAYLAND_LIMIT_S = 4.0
# mutter gets one deadline for all of a run's calls.
MUTTER_LIMIT_S = 9.0


class MutterCallWatch:
    """dbus-monitor on the desktop's session bus: the input calls of the
    remote desktop sessions, each with the time the bus passed it on and
    whether mutter answered it."""

    def __init__(self, desk):
        self.proc = desk.spawn(
            ["dbus-monitor", "--session", "--profile",
             "type='method_call',interface='org.gnome.Mutter.RemoteDesktop.Session'",
             "type='method_return'"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.calls = []  # (member, time.time() of the bus, (sender, serial))
        self.answers = set()  # the (caller, serial) of each call answered
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "mc":
                self.calls.append((fields[-1], float(fields[1]), (fields[3], fields[2])))
            elif fields[0] == "mr" and len(fields) > 5:
                self.answers.add((fields[4], fields[5]))

    def mark(self):
        return len(self.calls)

    def wait_for_answer(self, member, since, timeout=20):
        """Returns once mutter has answered a `member` call made after mark `since`."""
        deadline = time.monotonic() + timeout
        while not any(m == member and call in self.answers for m, _, call in self.calls[since:]):
            if time.monotonic() > deadline:
                raise AssertionError(f"no answer to {member} within {timeout}s")
            time.sleep(0.001)

    def called_before(self, member, when, since):
        return any(m == member and at < when for m, at, _ in self.calls[since:])

    def close(self):
        self.proc.kill()
        self.proc.wait()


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

    def test_a_click_that_fails_delivers_nothing_later(self):
        """mutter stops as soon as it has taken tapdeck's pointer motion,
        before the button goes down: the click fails within the bound, and once
        mutter goes on nothing of it arrives (a run that reports a failure
        must not click after all)."""
        x, y = self.centre("area")
        watch = MutterCallWatch(self.desk)
        self.addCleanup(watch.close)
        time.sleep(0.5)  # the monitor is in place
        for attempt in range(4):
            time.sleep(0.6)  # out of the double-click time of the last try
            since, calls = self.app.mark(), watch.mark()
            proc = self.start_tapdeck("click", x + attempt, y)
            watch.wait_for_answer("NotifyPointerMotionAbsolute", since=calls)
            with self.desk.frozen():
                stopped, stopped_at = time.monotonic(), time.time()
                out, _ = proc.communicate(timeout=self.LIMIT_S + 20)
                elapsed = time.monotonic() - stopped
            time.sleep(1.5)  # mutter works through what was queued
            # tapdeck pauses 30 ms between the motion and the button; a
            # busy machine may stop mutter only after the button went.
            if watch.called_before("NotifyPointerButton", stopped_at, since=calls):
                continue
            self.assertEqual((proc.returncode, out), (1, ""))
            self.assertEqual(self.app.seen("press", since=since), [])
            self.assertLess(elapsed, self.LIMIT_S)
            return
        self.fail("mutter never stopped before the button went down")


if __name__ == "__main__":
    unittest.main()
