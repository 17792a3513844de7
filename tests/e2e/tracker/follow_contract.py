"""What paneprobe reports of a followed window on every desktop: the frame
the user sees when it appears, moves and resizes; hidden by each way the
desktop has to hide a window and shown again; not found once closed or when
the id names no window; an Xwayland window by its X11 id where there is
Xwayland. Each desktop's test module binds the contract: its harness
desktop (DESKTOP, DESKTOP_OPTIONS) and its own way of making a window, of
naming it by id and of acting on it."""

import os
import subprocess

from desktop import stop_process
from gtk_window import spawn_gtk_window
from lines import NOT_FOUND, StateLines

PANEPROBE = os.environ["PANEPROBE"]


class Window:
    """A window a test opened: the id paneprobe follows it by, its frame
    (x, y, width, height) and what the binding acts on it through."""

    def __init__(self, window_id, frame, handle=None):
        self.id = window_id
        self.frame = tuple(frame)
        self.handle = handle


def frame_fields(frame):
    return dict(zip(("x", "y", "width", "height"), frame))


class FollowContract:
    """Mixed into a TestCase. The binding provides:
      open_window(title) -> Window, a native window placed by the desktop
      move(window, x, y) and resize(window, width, height): of the frame;
        MOVE_KEEPS_SIZE false where a move may change the size,
        RESIZE_KEEPS_PLACE false where a resize may move the frame
      HIDINGS: the ways the desktop hides a window, in the order tried;
        hide(window, way) and show(window, way)
      FRAME_KEPT_WHILE_HIDDEN: the ways under which the frame is reported
        unchanged while hidden; FRAME_KEPT_WHEN_SHOWN: and once shown again
      close(window)
      open_x11_window(title) -> Window, on a desktop with Xwayland.
    The harness desktop's restart_compositor(), where it has one, restarts
    the compositor under the same name for its clients."""

    DESKTOP = None
    DESKTOP_OPTIONS = {}
    MOVE_KEEPS_SIZE = True
    RESIZE_KEEPS_PLACE = True
    HIDINGS = ()
    FRAME_KEPT_WHILE_HIDDEN = ()
    FRAME_KEPT_WHEN_SHOWN = ()

    @classmethod
    def setUpClass(cls):
        cls.desk = cls.DESKTOP(**cls.DESKTOP_OPTIONS)
        cls.desk.start()

    @classmethod
    def tearDownClass(cls):
        cls.desk.stop()

    def follow(self, window_id, program=PANEPROBE):
        proc = self.desk.spawn([program, str(window_id)], stdout=subprocess.PIPE, bufsize=0)
        self.addCleanup(stop_process, proc)
        return StateLines(proc)

    def open_gtk_window(self, title, backend=None):
        """The plain GTK window (harness/gtk_window.py), closed at the end of the test."""
        proc = spawn_gtk_window(self.desk, title, backend)
        self.addCleanup(stop_process, proc)
        return proc

    def test_follows_a_window_through_its_life(self):
        window = self.open_window("tracked native")
        lines = self.follow(window.id)
        lines.wait_for_state(self, found=True, visible=True, **frame_fields(window.frame))
        self.move(window, 200, 150)
        moved = frame_fields((200, 150) + window.frame[2:])
        if not self.MOVE_KEEPS_SIZE:
            del moved["width"], moved["height"]
        lines.wait_for_state(self, found=True, visible=True, **moved)
        window.frame = (200, 150) + window.frame[2:]
        self.resize(window, 500, 400)
        resized = frame_fields((200, 150, 500, 400))
        if not self.RESIZE_KEEPS_PLACE:
            del resized["x"], resized["y"]
        state = lines.wait_for_state(self, found=True, visible=True, **resized)
        frame = window.frame = tuple(state[k] for k in ("x", "y", "width", "height"))
        lines.assert_quiet(self, 0.5)
        for way in self.HIDINGS:
            with self.subTest(hidden=way):
                kept = frame_fields(frame) if way in self.FRAME_KEPT_WHILE_HIDDEN else {}
                self.hide(window, way)
                lines.wait_for_state(self, found=True, visible=False, **kept)
                kept = frame_fields(frame) if way in self.FRAME_KEPT_WHEN_SHOWN else {}
                self.show(window, way)
                lines.wait_for_state(self, found=True, visible=True, **kept)
        self.close(window)
        lines.wait_for(self, NOT_FOUND)
        lines.assert_quiet(self, 0.5)
        self.assertIsNone(lines.proc.poll(), "paneprobe keeps polling")

    def test_an_id_that_names_no_window(self):
        lines = self.follow(987654)
        lines.wait_for(self, NOT_FOUND)
        lines.assert_quiet(self, 0.5)

    def test_an_xwayland_window_by_its_x11_id(self):
        if not self.desk.xwayland:
            self.skipTest(f"no Xwayland on this desktop ({self.desk.name})")
        window = self.open_x11_window("tracked xwayland")
        lines = self.follow(window.id)
        lines.wait_for_state(self, found=True, visible=True, **frame_fields(window.frame))
        if "minimized" in self.HIDINGS:
            self.hide(window, "minimized")
            lines.wait_for_state(self, found=True, visible=False)
        self.close(window)
        lines.wait_for(self, NOT_FOUND)

    def test_a_stopped_compositor_is_no_vanished_window(self):
        window = self.open_window("tracked while the compositor stops")
        lines = self.follow(window.id)
        lines.wait_for_state(self, found=True, visible=True, **frame_fields(window.frame))
        with self.desk.frozen():
            lines.assert_quiet(self, 5.0)
        self.move(window, 210, 160)
        lines.wait_for_state(self, found=True, visible=True, x=210, y=160)

    def test_a_restarted_compositor_numbers_other_windows(self):
        if not hasattr(self.desk, "restart_compositor"):
            self.skipTest(f"{self.desk.name} cannot restart under the same name for its clients")
        first = self.open_window("followed before the restart")
        lines = self.follow(first.id)
        lines.wait_for_state(self, found=True, visible=True)
        self.desk.restart_compositor()
        lines.wait_for(self, NOT_FOUND, timeout=30)
        # The new compositor counts from 1 again: open windows until one
        # takes the followed id.
        for count in range(12):
            other = self.open_window(f"opened after the restart {count}")
            if other.id >= first.id:
                break
        self.assertEqual(other.id, first.id, "no window took the followed id")
        self.move(other, 230, 170)
        lines.assert_quiet(self, 2.0)
