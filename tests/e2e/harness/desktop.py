"""A private headless desktop for end-to-end tests, demos and benchmarks.

Brings up, on demand: Xvfb on a free display, a private D-Bus session bus,
the AT-SPI accessibility bus (its switch turned on so toolkits publish their
trees, or left off as on a desktop without a screen reader), openbox, and a private PulseAudio server whose null sink monitor is
the default source. Everything started is remembered by PID and torn down,
with its descendants, by stop() -- also when a test fails or the harness is
interrupted.

Usage from Python:

    with Desktop(audio=True) as desk:
        proc = desk.spawn(["./paneprobe", "123"], stdout=subprocess.PIPE)

Usage from the shell (runs one command inside a fresh desktop):

    python3 tests/e2e/harness/desktop.py [--no-wm] [--no-a11y] [--audio] -- cmd args...
"""

import argparse
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

NULL_SINK = "vsink"
SCREEN = "1280x1024x24"


class DesktopError(RuntimeError):
    pass


def _children_of(pid):
    kids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces and parentheses; the ppid follows the last ')'.
        fields = stat[stat.rfind(")") + 2:].split()
        if len(fields) > 1 and int(fields[1]) == pid:
            kids.append(int(entry))
    return kids


def _descendants(pid):
    found, todo = [], [pid]
    while todo:
        for kid in _children_of(todo.pop()):
            found.append(kid)
            todo.append(kid)
    return found


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[-1][0] != "Z"
    except OSError:
        return False


def kill_tree(pid, grace=1.0):
    """Stops pid and everything it started (children that were reparented
    before we look are gone from the tree, which is why services are started
    with --nofork / --daemonize=no)."""
    victims = _descendants(pid) + [pid]
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for victim in victims:
            try:
                os.kill(victim, sig)
            except (ProcessLookupError, PermissionError):
                pass
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline and any(_alive(v) for v in victims):
            time.sleep(0.02)
        if not any(_alive(v) for v in victims):
            return


def stop_process(proc):
    """Stops a process a test started, with what it started, and closes its pipes."""
    if proc.poll() is None:
        kill_tree(proc.pid)
    proc.wait()
    for stream in (proc.stdin, proc.stdout, proc.stderr):
        if stream:
            stream.close()


def _marked_processes(marker):
    """PIDs of processes whose environment carries marker: the services that
    D-Bus activation double-forks away from our process tree."""
    needle = marker.encode()
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            continue
    return pids


def _wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return
        time.sleep(0.02)
    raise DesktopError(f"timed out waiting for {what}")


class Desktop:
    """An X11 desktop. The class attributes below tell the tests what each
    kind of desktop does differently (each subclass sets its own)."""

    name = "x11"
    # Only an X server tells which keys and buttons are down.
    reads_held_input = True
    # The keysym the thirteenth function key types; None where the session's
    # layout has no such key.
    f13_keysym = "F13"
    # Whether tapdeck can place an application's accessible elements on the
    # screen (it needs the windows' places).
    places_elements = True
    # Toolkits that see the Super key without the super modifier.
    super_unseen_by = ()
    # Toolkits whose focused element may be missing from a smart click's line.
    focus_may_go_unreported = ()
    # How many distinct characters that a US keyboard lacks one text may hold;
    # None where any number can be typed (X11 lends a spare key code to each).
    most_added_characters = None
    # X11 windows from a compositor's Xwayland (besides its native ones).
    xwayland = False
    # The service that takes the input events (see frozen()).
    compositor = "Xvfb"

    def __init__(self, window_manager=True, accessibility=True, audio=False, screen=SCREEN,
                 accessibility_switch=True):
        self.window_manager = window_manager
        self.accessibility = accessibility
        self.accessibility_switch = accessibility_switch
        self.audio = audio
        self.screen = screen
        self.env = dict(os.environ)
        self.display = None
        self.tmp = None
        self._procs = []  # (name, Popen) in start order

    # -- lifecycle -------------------------------------------------------
    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self.tmp = tempfile.mkdtemp(prefix="desktop-")
        for var in ("NO_AT_BRIDGE", "GTK_A11Y", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER",
                    "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS"):
            self.env.pop(var, None)
        self.env["DESKTOP_HARNESS_ID"] = self.tmp
        self.env["XDG_RUNTIME_DIR"] = os.path.join(self.tmp, "run")
        self.env["HOME"] = os.path.join(self.tmp, "home")
        self.env["GDK_BACKEND"] = "x11"
        self.env["GSK_RENDERER"] = "cairo"  # no GL on Xvfb
        self.env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        os.makedirs(self.env["HOME"])
        try:
            self._start_x()
            self._start_dbus()
            if self.accessibility:
                self._start_accessibility()
            if self.window_manager:
                self._start_window_manager()
            if self.audio:
                self._start_pulseaudio()
        except BaseException:
            self.stop()
            raise

    def stop(self):
        for _, proc in reversed(self._procs):
            if proc.poll() is None:
                kill_tree(proc.pid)
            try:
                proc.wait(timeout=2)
            except subprocess.TimeoutExpired:
                pass
            for stream in (proc.stdin, proc.stdout, proc.stderr):
                if stream:
                    stream.close()
        self._procs.clear()
        if self.tmp:
            for pid in _marked_processes("DESKTOP_HARNESS_ID=" + self.tmp):
                kill_tree(pid)
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    # -- helpers for tests -----------------------------------------------
    def spawn(self, argv, **kwargs):
        """Starts a process inside the desktop; it is stopped with the desktop."""
        env = dict(self.env)
        env.update(kwargs.pop("env", {}) or {})
        proc = subprocess.Popen(argv, env=env, **kwargs)
        self._procs.append((argv[0], proc))
        return proc

    def service(self, name):
        """The process of the service started as `name` (e.g. "sway")."""
        return next(proc for service, proc in self._procs if service == name)

    @contextlib.contextmanager
    def frozen(self, name=None):
        """Stops service `name` (by default the compositor) with SIGSTOP for
        the block, as a desktop that hangs, and lets it go on afterwards."""
        proc = self.service(name or self.compositor)
        os.kill(proc.pid, signal.SIGSTOP)
        try:
            yield proc
        finally:
            os.kill(proc.pid, signal.SIGCONT)

    def end_service(self, name):
        """Ends service `name` with what it started, as a crash would, and
        forgets it (a desktop's restart_compositor() then starts it again)."""
        proc = self.service(name)
        kill_tree(proc.pid)
        proc.wait()
        self._procs = [entry for entry in self._procs if entry[1] is not proc]

    def run(self, argv, timeout=30, **kwargs):
        env = dict(self.env)
        env.update(kwargs.pop("env", {}) or {})
        return subprocess.run(argv, env=env, timeout=timeout, **kwargs)

    def app_env(self):
        """What a fixture app needs in its environment to run on this desktop."""
        return {}

    def app_origin(self, app):
        """Where the places a fixture app reports start on the screen, once the
        desktop has placed its window (an X11 app reports root coordinates)."""
        return 0, 0

    def stop_pulseaudio(self):
        """Takes the audio server away, e.g. to test a missing microphone."""
        for name, proc in self._procs:
            if name in ("pulseaudio", "parec") and proc.poll() is None:
                kill_tree(proc.pid)
                proc.wait(timeout=2)

    # -- services --------------------------------------------------------
    def _start_x(self):
        read_fd, write_fd = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=self.env)
        self._procs.append(("Xvfb", proc))
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise DesktopError("Xvfb exited before reporting its display")
                number += chunk
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def _start_dbus(self):
        proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self._procs.append(("dbus-daemon", proc))
        address = proc.stdout.readline().decode().strip()
        if not address:
            raise DesktopError("dbus-daemon did not report its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _dbus_send(self, *args):
        return subprocess.run(["dbus-send", "--session", "--print-reply", *args], env=self.env,
                              capture_output=True, text=True, timeout=20)

    def _start_accessibility(self):
        reply = self._dbus_send("--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        if reply.returncode != 0:
            raise DesktopError("accessibility bus did not start: " + reply.stderr.strip())
        if not self.accessibility_switch:
            return
        for prop in ("IsEnabled", "ScreenReaderEnabled"):
            self._dbus_send("--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                            f"string:{prop}", "variant:boolean:true")

    def accessibility_enabled(self):
        """The accessibility switch (org.a11y.Status IsEnabled) as it is now."""
        reply = self._dbus_send("--dest=org.a11y.Bus", "/org/a11y/bus",
                                "org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status",
                                "string:IsEnabled")
        return reply.stdout.split()[-1] == "true"

    def _start_window_manager(self):
        proc = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=self.env)
        self._procs.append(("openbox", proc))

        def wm_ready():
            out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                 capture_output=True, text=True).stdout
            return "window id" in out

        _wait_for(wm_ready, 10, "the window manager")

    def _start_pulseaudio(self):
        conf = os.path.join(self.tmp, "pulse.pa")
        with open(conf, "w") as f:
            f.write("load-module module-native-protocol-unix auth-anonymous=1\n"
                    f"load-module module-null-sink sink_name={NULL_SINK}\n"
                    f"set-default-sink {NULL_SINK}\n"
                    f"set-default-source {NULL_SINK}.monitor\n")
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "pulse", "native")
        proc = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "-n", "-F", conf, "--exit-idle-time=-1",
             "--disallow-exit", "--log-target=stderr"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        self._procs.append(("pulseaudio", proc))
        _wait_for(lambda: os.path.exists(socket) and self._pactl_ok(), 15, "PulseAudio")
        self.env["PULSE_SERVER"] = "unix:" + socket
        # An idle null sink delivers audio in large blocks; one recorder kept
        # attached makes new recorders get data at once.
        keeper = subprocess.Popen(["parec", "-d", f"{NULL_SINK}.monitor"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  env=self.env)
        self._procs.append(("parec", keeper))

    def _pactl_ok(self):
        return subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0

    def play(self, wav_path, timeout=60):
        """Plays a sound file into the null sink, i.e. into the default microphone."""
        return self.run(["paplay", "-d", NULL_SINK, wav_path], timeout=timeout, check=True)


def main(argv):
    parser = argparse.ArgumentParser(description="Run one command inside a private headless desktop.")
    parser.add_argument("--no-wm", action="store_true", help="no window manager")
    parser.add_argument("--no-a11y", action="store_true", help="no accessibility bus")
    parser.add_argument("--a11y-off", action="store_true",
                        help="accessibility bus running, its switch left off")
    parser.add_argument("--audio", action="store_true", help="a private PulseAudio server")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    with Desktop(window_manager=not args.no_wm, accessibility=not args.no_a11y,
                 audio=args.audio, accessibility_switch=not args.a11y_off) as desk:
        def forward(signum, _frame):
            raise KeyboardInterrupt
        signal.signal(signal.SIGTERM, forward)
        try:
            return desk.spawn(command).wait()
        except KeyboardInterrupt:
            return 130


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
