"""What `paneprobe --list` tells on every desktop: the windows paneprobe
could follow, topmost first, each line's id one that `paneprobe ID` follows
and its frame and visibility the ones paneprobe's first line gives; a window
hidden the desktop's way listed as not visible. Mixed into a follow test's
binding (follow_contract.py), which adds raise_window(window), HIDDEN (the
way of HIDINGS that hides the window) and APP_TOLD (false where the desktop
tells no application id)."""

import json
import time

from follow_contract import PANEPROBE

FRAME = ("x", "y", "width", "height")


class ListContract:
    HIDDEN = "minimized"
    APP_TOLD = True

    def list_windows(self):
        done = self.desk.run([PANEPROBE, "--list"], capture_output=True, text=True, timeout=20)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertTrue(done.stdout == "" or done.stdout.endswith("\n"))
        return [json.loads(line) for line in done.stdout.splitlines()]

    def listed(self, *windows):
        """Each window's line, in the list's order, once all of them are listed."""
        ids = [w.id for w in windows]
        return [line for line in self.list_windows() if line["id"] in ids]

    def wait_for_listing(self, check, *windows):
        """The windows' lines once they pass the check and two listings in a
        row agree: a window manager may animate a window it raises or hides."""
        deadline = time.monotonic() + 10
        last = None
        while True:
            lines = self.listed(*windows)
            if (check(lines) and lines == last) or time.monotonic() > deadline:
                return lines
            last = lines
            time.sleep(0.2)

    def test_lists_the_followed_windows_top_first(self):
        first = self.open_window("listed first")
        second = self.open_window("listed second")
        for raised, other in ((first, second), (second, first)):
            self.raise_window(raised)
            lines = self.wait_for_listing(
                lambda lines: [w["id"] for w in lines] == [raised.id, other.id] and
                lines[0]["focused"], first, second)
            self.assertEqual([w["id"] for w in lines], [raised.id, other.id], lines)
            self.assertEqual([w["focused"] for w in lines], [True, False])
        for line, title in zip(lines, ("listed second", "listed first")):
            self.assertEqual(line["title"], title)
            self.assertGreater(line["pid"], 0)
            self.assertTrue(line["visible"])
            if self.APP_TOLD:
                self.assertNotEqual(line["app"], "")
            followed = self.follow(line["id"])
            state = json.loads(followed.next(5) or "null")
            self.assertEqual(state, {"found": True, "visible": line["visible"],
                                     **{k: line[k] for k in FRAME}})

    def test_a_hidden_window_is_listed_not_visible(self):
        window = self.open_window("listed hidden")
        self.hide(window, self.HIDDEN)
        lines = self.wait_for_listing(lambda lines: lines and not lines[0]["visible"], window)
        self.assertEqual(len(lines), 1, lines)
        self.assertFalse(lines[0]["visible"])
        self.follow(window.id).wait_for_state(self, found=True, visible=False,
                                              **{k: lines[0][k] for k in FRAME})
