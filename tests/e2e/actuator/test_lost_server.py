"""tapdeck when its X server dies or freezes in the middle of a key stroke,
and the run after one that was killed outright. Each test has an X server of
its own (no window manager, no accessibility bus), since some kill it."""

import os
import signal
import subprocess
import time
import unittest

from tapdeck_run import TAPDECK, Desktop, XState

# A server that does not answer within this long counts as lost (tapdeck's bound
# is 1 s); the rest is slack for a busy machine.
LOST_SERVER_LIMIT_S = 3.0


class LostServer(unittest.TestCase):
    def setUp(self):
        self.desk = Desktop(window_manager=False, accessibility=False)
        self.desk.start()
        self.x = XState(self.desk.display)
        self.server = next(proc for name, proc in self.desk._procs if name == "Xvfb")

    def tearDown(self):
        self.x.close()
        if self.server.poll() is None:
            os.kill(self.server.pid, signal.SIGCONT)
        self.desk.stop()

    def start_tapdeck(self, *args):
        return self.desk.spawn([TAPDECK, *args], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)

    def start_mid_keystroke(self, keys, count):
        """Starts `tapdeck shortcut keys` and returns it once it holds `count`
        keys: the key stroke has begun and its key-up has not been posted. The
        keys are held for 30 ms; a busy machine may let a run slip past
        unseen, and then it is tried again."""
        for _ in range(5):
            proc = self.start_tapdeck("shortcut", keys)
            while proc.poll() is None:
                if len(self.x.keys_down()) >= count:
                    return proc
            proc.communicate()
        self.fail("never saw tapdeck hold its keys")

    def finish(self, proc, timeout=LOST_SERVER_LIMIT_S):
        out, err = proc.communicate(timeout=timeout)
        return proc.returncode, out, err

    def test_server_killed_mid_keystroke_fails_without_a_line(self):
        proc = self.start_mid_keystroke("CTRL+SHIFT+A", 3)
        self.x.display = None  # Xlib would exit this process once the server is gone
        self.server.kill()
        self.server.wait()
        self.assertEqual(self.finish(proc), (1, "", ""))

    def test_server_killed_after_the_keystroke_keeps_the_line_earned(self):
        proc = self.start_mid_keystroke("CTRL+SHIFT+A", 3)
        while self.x.keys_down():
            pass
        # The key-up has been answered by now; tapdeck waits 50 ms before the line.
        time.sleep(0.02)
        self.x.display = None
        self.server.kill()
        self.server.wait()
        self.assertEqual(self.finish(proc),
                         (0, '{"action":"shortcut","method":"shortcut","focused":null}\n', ""))

    def test_sigterm_ends_tapdeck_while_the_server_is_frozen(self):
        proc = self.start_mid_keystroke("CTRL+SHIFT+A", 3)
        os.kill(self.server.pid, signal.SIGSTOP)
        proc.send_signal(signal.SIGTERM)
        start = time.monotonic()
        status, out, _ = self.finish(proc)
        elapsed = time.monotonic() - start
        os.kill(self.server.pid, signal.SIGCONT)
        self.assertEqual((status, out), (-signal.SIGTERM, ""))
        self.assertLess(elapsed, LOST_SERVER_LIMIT_S)

    def test_next_run_releases_what_a_killed_run_held_and_gives_back_its_spare_keycode(self):
        self.assertEqual(self.x.keycodes_typing("F13"), [], "the Xvfb keymap has no F13")
        for _ in range(5):
            click = self.start_tapdeck("click", "40", "50")
            while click.poll() is None and 1 not in self.x.pointer()[2]:
                pass
            if click.poll() is None:
                break
            click.communicate()
        click.kill()
        click.wait()
        self.assertEqual(self.x.pointer()[2], [1])
        proc = self.start_mid_keystroke("CTRL+SHIFT+F13", 3)
        proc.kill()
        proc.wait()
        self.assertEqual(len(self.x.keys_down()), 3)
        self.assertEqual(len(self.x.keycodes_typing("F13")), 1)

        status, out, err = self.finish(self.start_tapdeck("scroll", "40", "50", "-1"), 10)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(self.x.held(), ([], []))
        self.assertEqual(self.x.keycodes_typing("F13"), [])


if __name__ == "__main__":
    unittest.main()
