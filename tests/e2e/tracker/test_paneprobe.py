"""End-to-end tests of paneprobe on a private X server with real GTK windows."""

import os
import random
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import unittest

from desktop import Desktop, stop_process

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from follow_contract import PANEPROBE, FollowContract, Window  # noqa: E402
from lines import NOT_FOUND, StateLines, state_line  # noqa: E402

# Set (to the valgrind program) when the binary is not built with sanitizers.
VALGRIND = os.environ.get("VALGRIND", "")
FIXTURE = os.path.join(HERE, "fixture_window.py")
RAW_FIXTURE = os.path.join(HERE, "raw_window.py")
PYTHON = "/usr/bin/python3"


class Fixture:
    """A GTK window in its own process, driven line by line."""

    def __init__(self, test, desk, *args):
        self.proc = desk.spawn([PYTHON, FIXTURE, *args], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
        test.addCleanup(stop_process, self.proc)
        words = self.proc.stdout.readline().split()
        if words[:1] != ["id"]:
            raise RuntimeError("fixture window did not start")
        self.id = int(words[1])

    def do(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        self.proc.stdout.readline()


class RawFixture:
    """A bare X window and an empty container window, driven like Fixture."""

    def __init__(self, test, desk, *args):
        self.proc = desk.spawn([PYTHON, RAW_FIXTURE, *args], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
        test.addCleanup(stop_process, self.proc)
        words = self.proc.stdout.readline().split()
        if words[:1] != ["id"]:
            raise RuntimeError("raw fixture window did not start")
        self.id, self.container = int(words[1]), int(words[3])

    do = Fixture.do


def follow(test, desk, window_id):
    proc = desk.spawn([PANEPROBE, str(window_id)], stdout=subprocess.PIPE, bufsize=0)
    test.addCleanup(stop_process, proc)
    return StateLines(proc)


def frame_extents(desk, window_id):
    out = desk.run(["xprop", "-id", str(window_id), "_NET_FRAME_EXTENTS"],
                   capture_output=True, text=True).stdout
    return [int(v) for v in out.split("=")[1].split(",")]


def set_property(desk, window_id, name, format_, value):
    desk.run(["xprop", "-id", str(window_id), "-f", name, format_, "-set", name, value],
             check=True)


def remove_property(desk, window_id, name):
    desk.run(["xprop", "-id", str(window_id), "-remove", name], check=True)


def set_opacity(desk, window_id, value):
    set_property(desk, window_id, "_NET_WM_WINDOW_OPACITY", "32c", str(value))


def parent_of(desk, window_id):
    out = desk.run(["xwininfo", "-children", "-id", str(window_id)],
                   capture_output=True, text=True).stdout
    line = next(l for l in out.splitlines() if "Parent window id:" in l)
    return int(line.split(":")[1].split()[0], 16)


class MemoryChecked:
    """paneprobe under valgrind when there is one: it never exits by itself, so
    the leak check runs when it is terminated at the end of the test."""

    def __init__(self, test, window_id):
        self.test = test
        self.log = None
        self.argv = [PANEPROBE, str(window_id)]
        if VALGRIND:
            self.log = os.path.join(tempfile.mkdtemp(prefix="paneprobe-vg-"), "log")
            self.argv = [VALGRIND, "--leak-check=full", "--log-file=" + self.log,
                         "--suppressions=" + os.path.join(HERE, "valgrind.supp")] + self.argv
        # valgrind needs a while to start the program
        self.first_line_timeout = 10.0 if VALGRIND else 2.0

    def check(self, proc):
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=20)
        proc.stdout.close()
        if not self.log:
            return
        with open(self.log) as f:
            report = f.read()
        shutil.rmtree(os.path.dirname(self.log))
        self.test.assertIn("ERROR SUMMARY: 0 errors", report, report)
        for kind in ("definitely lost", "indirectly lost"):
            self.test.assertNotRegex(report, kind + r": [1-9]", report)


class ArgumentErrorTest(unittest.TestCase):
    def test_rejected_arguments(self):
        usage, invalid = b"usage: paneprobe <window-id>\n", b"invalid window id\n"
        cases = [([], usage), (["1", "2"], usage), (["0"], invalid), ([""], invalid),
                 (["42 "], invalid), (["0x2A"], invalid), (["4294967296"], invalid),
                 (["-1"], invalid)]
        for args, message in cases:
            with self.subTest(args=args):
                done = subprocess.run([PANEPROBE, *args], capture_output=True, timeout=5,
                                      env={"DISPLAY": ":31999"})
                self.assertEqual(done.returncode, 2)
                self.assertEqual(done.stderr, message)
                self.assertEqual(done.stdout, b"")


class WindowManagerTest(FollowContract, unittest.TestCase):
    """Under openbox: bounds include the frame the user sees."""

    DESKTOP = Desktop
    DESKTOP_OPTIONS = {"accessibility": False}
    HIDINGS = ("transparent", "kept_above", "minimized", "unmapped")
    FRAME_KEPT_WHILE_HIDDEN = ("transparent", "kept_above", "minimized")
    FRAME_KEPT_WHEN_SHOWN = HIDINGS

    def open_window(self, title):
        fixture = Fixture(self, self.desk, "--at", "100", "120", "--size", "300", "200",
                          "--title", title)
        left, right, top, bottom = frame_extents(self.desk, fixture.id)
        self.assertGreater(top, 0, "openbox decorates normal windows")
        fixture.extents = left + right, top + bottom
        return Window(fixture.id, (100, 120, 300 + left + right, 200 + top + bottom), fixture)

    def move(self, window, x, y):
        window.handle.do(f"move {x} {y}")

    def resize(self, window, width, height):
        across, down = window.handle.extents
        window.handle.do(f"resize {width - across} {height - down}")

    def hide(self, window, way):
        if way == "transparent":
            set_opacity(self.desk, window.id, 0)
        elif way == "kept_above":
            self.wmctrl(window, "add,above")
        else:
            window.handle.do({"minimized": "iconify", "unmapped": "hide"}[way])

    def show(self, window, way):
        if way == "transparent":
            remove_property(self.desk, window.id, "_NET_WM_WINDOW_OPACITY")
        elif way == "kept_above":
            self.wmctrl(window, "remove,above")
        else:
            window.handle.do({"minimized": "deiconify", "unmapped": "show"}[way])

    def wmctrl(self, window, change):
        self.desk.run(["wmctrl", "-i", "-r", str(window.id), "-b", change], check=True)

    def close(self, window):
        window.handle.do("quit")

    def test_half_transparent_is_still_visible(self):
        window = Fixture(self, self.desk, "--at", "50", "60")
        lines = follow(self, self.desk, window.id)
        shown = lines.wait_for_state(self, found=True, visible=True)
        set_opacity(self.desk, window.id, 0x7FFFFFFF)
        lines.assert_quiet(self, 0.5)
        set_opacity(self.desk, window.id, 0)
        lines.wait_for_state(self, **dict(shown, visible=False))
        window.do("quit")

    def test_opacity_of_the_frame_counts(self):
        window = Fixture(self, self.desk, "--at", "50", "60")
        lines = follow(self, self.desk, window.id)
        lines.wait_for_state(self, found=True, visible=True)
        frame = parent_of(self.desk, window.id)
        self.assertNotEqual(frame, window.id)
        set_opacity(self.desk, frame, 0)
        lines.wait_for_state(self, found=True, visible=False)
        set_opacity(self.desk, frame, 0xFFFFFFFF)
        lines.wait_for_state(self, found=True, visible=True)
        window.do("quit")

    def test_window_types_on_other_layers_are_not_visible(self):
        cases = {"normal": True, "utility": True, "dock": False, "desktop": False,
                 "notification": False}
        windows = {kind: Fixture(self, self.desk, "--type", kind) for kind in cases}
        for kind, visible in cases.items():
            with self.subTest(kind=kind):
                lines = follow(self, self.desk, windows[kind].id)
                lines.wait_for_state(self, found=True, visible=visible)
                lines.proc.terminate()
        for window in windows.values():
            window.do("quit")

    def test_window_ids_that_name_no_window(self):
        gone = Fixture(self, self.desk)
        gone.do("quit")
        gone.proc.wait(timeout=5)
        for window_id in (4294967295, gone.id):
            with self.subTest(window_id=window_id):
                lines = follow(self, self.desk, window_id)
                self.assertEqual(lines.next(2.0), NOT_FOUND)
                lines.assert_quiet(self, 1.0)
                self.assertIsNone(lines.proc.poll())
                lines.proc.terminate()


class NoWindowManagerTest(unittest.TestCase):
    """Without a window manager the window's own rectangle is what shows."""

    def test_exact_client_rectangle(self):
        with Desktop(window_manager=False, accessibility=False) as desk:
            window = Fixture(self, desk, "--at", "100", "120", "--size", "300", "200")
            memory = MemoryChecked(self, window.id)
            lines = StateLines(desk.spawn(memory.argv, stdout=subprocess.PIPE, bufsize=0))
            self.assertEqual(lines.next(memory.first_line_timeout),
                             state_line(True, True, 100, 120, 300, 200))
            window.do("move 5 6")
            lines.wait_for(self, state_line(True, True, 5, 6, 300, 200))
            window.do("hide")
            lines.wait_for(self, state_line(True, False, 5, 6, 300, 200))
            window.do("show")
            lines.wait_for(self, state_line(True, True, 5, 6, 300, 200))
            window.do("quit")
            lines.wait_for(self, NOT_FOUND)
            lines.assert_quiet(self, 0.3)
            memory.check(lines.proc)


class ChangesOutsideTheWindowTest(unittest.TestCase):
    """paneprobe learns of changes from X events and asks the server only about
    what they say changed: each kind of change must still show at once, also
    those made to other windows than the one followed."""

    @classmethod
    def setUpClass(cls):
        # No window manager: every request below takes effect as made.
        cls.desk = Desktop(window_manager=False, accessibility=False)
        cls.desk.start()

    @classmethod
    def tearDownClass(cls):
        cls.desk.stop()

    def start(self, typed=True):
        window = RawFixture(self, self.desk, "--at", "100", "120", "--size", "300", "200",
                            "--container", "500", "400", "400", "300")
        if typed:
            # With a type, override-redirect no longer matters, so nothing is
            # read at every poll that could hide a missed event.
            set_property(self.desk, window.id, "_NET_WM_WINDOW_TYPE", "32a",
                         "_NET_WM_WINDOW_TYPE_NORMAL")
        lines = follow(self, self.desk, window.id)
        lines.wait_for(self, state_line(True, True, 100, 120, 300, 200))
        return window, lines

    def test_ancestors_moved_unmapped_and_left(self):
        window, lines = self.start()
        window.do("into-container 10 20")
        lines.wait_for(self, state_line(True, True, 510, 420, 300, 200))
        # The window stays where it is in its parent: only the parent says it moved.
        window.do("container-move 50 60")
        lines.wait_for(self, state_line(True, True, 60, 80, 300, 200))
        window.do("container-unmap")
        lines.wait_for(self, state_line(True, False, 60, 80, 300, 200))
        window.do("container-map")
        lines.wait_for(self, state_line(True, True, 60, 80, 300, 200))
        window.do("to-root 7 8")
        lines.wait_for(self, state_line(True, True, 7, 8, 300, 200))
        # The old parent is no longer followed, and the window still is.
        window.do("container-move 0 0")
        lines.assert_quiet(self, 0.3)
        window.do("move 9 8")
        lines.wait_for(self, state_line(True, True, 9, 8, 300, 200))

    def test_property_changes(self):
        window, lines = self.start()
        cases = [
            ("_NET_FRAME_EXTENTS", "32c", "1,2,3,4", state_line(True, True, 99, 117, 303, 207)),
            ("_NET_WM_WINDOW_OPACITY", "32c", "0", state_line(True, False, 100, 120, 300, 200)),
            ("_NET_WM_STATE", "32a", "_NET_WM_STATE_HIDDEN",
             state_line(True, False, 100, 120, 300, 200)),
        ]
        for name, format_, value, changed in cases:
            with self.subTest(property=name):
                set_property(self.desk, window.id, name, format_, value)
                lines.wait_for(self, changed)
                remove_property(self.desk, window.id, name)
                lines.wait_for(self, state_line(True, True, 100, 120, 300, 200))
        set_property(self.desk, window.id, "_NET_WM_WINDOW_TYPE", "32a",
                     "_NET_WM_WINDOW_TYPE_DOCK")
        lines.wait_for(self, state_line(True, False, 100, 120, 300, 200))
        set_property(self.desk, window.id, "_NET_WM_WINDOW_TYPE", "32a",
                     "_NET_WM_WINDOW_TYPE_NORMAL")
        lines.wait_for(self, state_line(True, True, 100, 120, 300, 200))

    def test_a_new_window_with_the_old_id(self):
        window, lines = self.start()
        window.do("unmap")
        lines.wait_for(self, state_line(True, False, 100, 120, 300, 200))
        # Unmapped, it goes with no other news than its destruction.
        window.do("destroy")
        lines.wait_for(self, NOT_FOUND)
        window.do("create 30 40 50 60")
        lines.wait_for(self, state_line(True, True, 30, 40, 50, 60))
        window.do("move 31 41")
        lines.wait_for(self, state_line(True, True, 31, 41, 50, 60))

    def test_override_redirect_changed_on_a_mapped_window(self):
        # X sends no event for this; a window without a type is on another
        # layer once it is override-redirect.
        window, lines = self.start(typed=False)
        window.do("override 1")
        lines.wait_for(self, state_line(True, False, 100, 120, 300, 200))
        window.do("override 0")
        lines.wait_for(self, state_line(True, True, 100, 120, 300, 200))


def start_xvfb(display, screen):
    """Xvfb on display ":N"; returns the process once it accepts clients, or None."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(["Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp",
                             "-noreset", "-displayfd", str(write_fd)], pass_fds=(write_fd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        ready = pipe.readline().strip()
    if not ready:
        stop_process(proc)
        return None
    return proc


def start_xvfb_on_rare_display(screen):
    """Other tests' servers take the lowest free display numbers, and one of
    them could take ours while it is down; a random high number stays ours."""
    for _ in range(20):
        display = ":%d" % random.randrange(500, 5000)
        number = display[1:]
        if os.path.exists("/tmp/.X%s-lock" % number) or os.path.exists(
                "/tmp/.X11-unix/X" + number):
            continue
        proc = start_xvfb(display, screen)
        if proc:
            return proc, display
    raise RuntimeError("no free display for Xvfb")


def root_window_id(display):
    out = subprocess.run(["xwininfo", "-root"], env={"DISPLAY": display}, capture_output=True,
                         text=True, timeout=10).stdout
    return int(out.split("Window id:")[1].split()[0], 16)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class LostServerTest(unittest.TestCase):
    """The X server dies or stops under paneprobe, or never answers; a server that
    comes up again on the display is followed again."""

    def setUp(self):
        self.procs = []

    def tearDown(self):
        for proc in reversed(self.procs):
            stop_process(proc)

    def test_reports_lost_server_once_and_reconnects(self):
        xvfb, display = start_xvfb_on_rare_display("1280x1024x24")
        self.procs.append(xvfb)
        # The root window has the same id on every Xvfb, so it can be followed
        # across servers; its size tells which server answered.
        root = root_window_id(display)
        # Typed, the root needs no request at any poll once it is known: the
        # server's end must show in the plain read for events.
        subprocess.run(["xprop", "-root", "-f", "_NET_WM_WINDOW_TYPE", "32a", "-set",
                        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"],
                       env={"DISPLAY": display}, check=True, timeout=10)
        memory = MemoryChecked(self, root)
        probe = subprocess.Popen(memory.argv, env={"DISPLAY": display}, stdout=subprocess.PIPE,
                                 bufsize=0)
        self.procs.append(probe)
        lines = StateLines(probe)
        self.assertEqual(lines.next(memory.first_line_timeout),
                         state_line(True, True, 0, 0, 1280, 1024))

        xvfb.send_signal(signal.SIGKILL)
        xvfb.wait()
        lines.wait_for(self, NOT_FOUND, timeout=2.0)
        cpu_before = cpu_seconds(probe.pid)
        lines.assert_quiet(self, 1.0)
        self.assertIsNone(probe.poll(), "paneprobe survives the lost server")
        # Retrying once per poll costs next to nothing; a busy loop would burn ~1 s.
        self.assertLess(cpu_seconds(probe.pid) - cpu_before, 0.3)

        revived = start_xvfb(display, "800x600x24")
        self.assertIsNotNone(revived, "a new server on the same display")
        self.procs.append(revived)
        lines.wait_for(self, state_line(True, True, 0, 0, 800, 600), timeout=3.0)
        memory.check(probe)

    def test_stopped_server_counts_as_lost_within_a_second_and_is_followed_again(self):
        xvfb, display = start_xvfb_on_rare_display("1280x1024x24")
        self.procs.append(xvfb)
        # Without a type, every poll asks the server for the root's attributes.
        root = root_window_id(display)
        probe = subprocess.Popen([PANEPROBE, str(root)], env={"DISPLAY": display},
                                 stdout=subprocess.PIPE, bufsize=0)
        self.procs.append(probe)
        lines = StateLines(probe)
        self.assertEqual(lines.next(2.0), state_line(True, True, 0, 0, 1280, 1024))

        xvfb.send_signal(signal.SIGSTOP)
        try:
            lines.wait_for(self, NOT_FOUND, timeout=2.5)
            # Attempts to connect again go on without a line while the server sleeps.
            lines.assert_quiet(self, 1.0)
        finally:
            xvfb.send_signal(signal.SIGCONT)
        lines.wait_for(self, state_line(True, True, 0, 0, 1280, 1024), timeout=3.0)

    def test_tcp_display_that_never_answers_is_not_found(self):
        listener = socket.socket()
        self.addCleanup(listener.close)
        for number in random.sample(range(500, 5000), 20):
            try:
                listener.bind(("127.0.0.1", 6000 + number))
                break
            except OSError:
                continue
        listener.listen(8)  # connections are queued, never greeted
        display = "127.0.0.1:%d" % (listener.getsockname()[1] - 6000)
        probe = subprocess.Popen([PANEPROBE, "1"], env={"DISPLAY": display},
                                 stdout=subprocess.PIPE, bufsize=0)
        self.procs.append(probe)
        lines = StateLines(probe)
        self.assertEqual(lines.next(2.5), NOT_FOUND)
        lines.assert_quiet(self, 0.5)
        self.assertIsNone(probe.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
