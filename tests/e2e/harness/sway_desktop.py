"""A private headless sway desktop for end-to-end tests, beside the Xvfb one.

sway runs with the headless wlroots backend and the pixman renderer (no GPU,
no input devices of its own) and starts Xwayland. sway refuses to run as
root, so it, its session bus, the accessibility bus and every process
started through spawn()/run() run as an unprivileged user (nobody, 65534)
with a private 0700 XDG_RUNTIME_DIR. Everything is torn down by PID, as in
desktop.py.

    with SwayDesktop() as desk:
        desk.spawn(["gtk3-app"])            # a native Wayland window
        desk.spawn(["app"], env={"GDK_BACKEND": "x11"})  # an Xwayland window

desk.env holds WAYLAND_DISPLAY, SWAYSOCK and DISPLAY (Xwayland);
desk.swaymsg(...) asks sway over its IPC socket.
"""

import contextlib
import glob
import json
import os
import subprocess
import sys
import tempfile
import time

from desktop import Desktop, DesktopError, _wait_for

USER_ID = 65534
RESOLUTION = "1280x1024"


def _as_user(argv):
    if os.geteuid() != 0:
        return list(argv)
    return ["setpriv", f"--reuid={USER_ID}", f"--regid={USER_ID}", "--clear-groups", "--",
            *argv]


class SwayDesktop(Desktop):
    name = "sway"
    compositor = "sway"
    reads_held_input = False
    # Known gap: after other commands GTK 3 under sway may report no focused
    # element on a smart click (alone, the same click reads the button).
    focus_may_go_unreported = ("gtk3",)
    xwayland = True
    # The virtual keyboard's keymap gives each one a free key.
    most_added_characters = 121

    def __init__(self, accessibility=True, resolution=RESOLUTION, seat_holder=None):
        """seat_holder: a program that keeps a virtual pointer and keyboard on
        the seat until its standard input closes (the build's
        wlroots_seat_holder); by default $WLROOTS_SEAT_HOLDER, if set. A real
        desktop has its physical devices; without them the seat loses its
        pointer and keyboard whenever a client's virtual ones go away."""
        super().__init__(window_manager=True, accessibility=accessibility, audio=False)
        self.resolution = resolution
        self.seat_holder = seat_holder or os.environ.get("WLROOTS_SEAT_HOLDER")

    def start(self):
        self.tmp = tempfile.mkdtemp(prefix="sway-desktop-")
        os.chmod(self.tmp, 0o755)
        for var in ("NO_AT_BRIDGE", "GTK_A11Y", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER",
                    "WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK", "AT_SPI_BUS_ADDRESS",
                    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "GDK_BACKEND", "I3SOCK"):
            self.env.pop(var, None)
        self.env["DESKTOP_HARNESS_ID"] = self.tmp
        self.env["XDG_RUNTIME_DIR"] = self._user_dir("run", 0o700)
        self.env["HOME"] = self._user_dir("home", 0o755)
        self.env["GSK_RENDERER"] = "cairo"  # no GL without a GPU
        self.env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        try:
            self._start_dbus()
            if self.accessibility:
                self._start_accessibility()
            self._start_sway()
        except BaseException:
            self.stop()
            raise

    def _user_dir(self, name, mode):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, mode=mode)
        os.chmod(path, mode)
        if os.geteuid() == 0:
            os.chown(path, USER_ID, USER_ID)
        return path

    # -- helpers for tests -----------------------------------------------
    def spawn(self, argv, **kwargs):
        return super().spawn(_as_user(argv), **kwargs)

    def run(self, argv, timeout=30, **kwargs):
        return super().run(_as_user(argv), timeout=timeout, **kwargs)

    def restart_compositor(self):
        """Ends sway (and its Xwayland) as a crash would and starts it again;
        SWAYSOCK, a link, then leads to the new sway, which numbers its
        containers from 1 again."""
        self.end_service(self.compositor)
        for name in ("sway.env", "sway.env.part"):
            with contextlib.suppress(FileNotFoundError):
                os.remove(os.path.join(self.tmp, name))
        for var in ("WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK", "XDG_SESSION_TYPE"):
            self.env.pop(var, None)
        self._start_sway()

    def swaymsg(self, *args, parse=True):
        out = self.run(["swaymsg", "-r", *args], capture_output=True, text=True, timeout=10)
        if out.returncode != 0 and not out.stdout:
            raise DesktopError("swaymsg failed: " + out.stderr.strip())
        return json.loads(out.stdout) if parse else out.stdout

    def tree(self):
        return self.swaymsg("-t", "get_tree")

    def app_env(self):
        return {"GDK_BACKEND": "wayland"}

    def app_origin(self, app):
        """The app places itself, from sway's tree (fixture_common.py): it
        answers once it has taken the size sway tiled it to."""
        pid = app.proc.pid
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            node = find_window(self.tree(), lambda n: n.get("pid") == pid)
            if node and app.geometry()["window"]["width"] == node["window_rect"]["width"]:
                return 0, 0
            time.sleep(0.05)
        raise DesktopError("the fixture window did not take its tiled size")

    # -- services --------------------------------------------------------
    def _start_dbus(self):
        proc = subprocess.Popen(
            _as_user(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                      "--print-address=1"]),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self._procs.append(("dbus-daemon", proc))
        address = proc.stdout.readline().decode().strip()
        if not address:
            raise DesktopError("dbus-daemon did not report its address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _dbus_send(self, *args):
        return subprocess.run(_as_user(["dbus-send", "--session", "--print-reply", *args]),
                              env=self.env, capture_output=True, text=True, timeout=20)

    def _start_sway(self):
        env_file = os.path.join(self.tmp, "sway.env")
        config = os.path.join(self.tmp, "sway.config")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {self.resolution} position 0 0\n"
                    "xwayland force\n"
                    "focus_follows_mouse no\n"
                    f"exec env > {env_file}.part && mv {env_file}.part {env_file}\n")
        os.chmod(self.tmp, 0o777)  # the config's exec writes the environment here
        env = dict(self.env, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                   WLR_LIBINPUT_NO_DEVICES="1")
        with open(os.path.join(self.tmp, "sway.log"), "w") as log:
            proc = subprocess.Popen(_as_user(["sway", "-c", config]),
                                    stdout=subprocess.DEVNULL, stderr=log, env=env)
        self._procs.append(("sway", proc))

        def ready():
            if proc.poll() is not None:
                raise DesktopError("sway exited: " + self._sway_log_tail())
            return os.path.exists(env_file)

        _wait_for(ready, 20, "sway")
        os.chmod(self.tmp, 0o755)
        with open(env_file) as f:
            started = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        for var in ("WAYLAND_DISPLAY", "SWAYSOCK", "DISPLAY"):
            if var not in started:
                raise DesktopError(f"sway did not set {var}")
            self.env[var] = started[var]
        # sway names its socket after its pid: clients are given a link that
        # restart_compositor() points to the next sway's socket.
        link = os.path.join(self.tmp, "sway-ipc.sock")
        with contextlib.suppress(FileNotFoundError):
            os.remove(link)
        os.symlink(started["SWAYSOCK"], link)
        self.env["SWAYSOCK"] = link
        self.env["XDG_SESSION_TYPE"] = "wayland"
        _wait_for(self._xwayland_ready, 20, "Xwayland")
        if self.seat_holder:
            self._start_seat_holder()
        if os.geteuid() == 0:
            # Xwayland admits only its own user; the tests read it as root.
            self.run(["xhost", "+si:localuser:root"], capture_output=True, timeout=10)

    def _start_seat_holder(self):
        holder = self.spawn([self.seat_holder], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        if holder.stdout.readline().strip() != b"ready":
            raise DesktopError("the seat holder did not start")

    def _xwayland_ready(self):
        out = self.run(["xdpyinfo"], capture_output=True, timeout=10)
        return out.returncode == 0

    def _sway_log_tail(self):
        try:
            with open(os.path.join(self.tmp, "sway.log")) as f:
                return f.read()[-2000:]
        except OSError:
            return ""


def find_window(tree, predicate):
    """The first container of a sway tree (GET_TREE) for which predicate holds."""
    todo = [tree]
    while todo:
        node = todo.pop()
        if node.get("type") in ("con", "floating_con") and predicate(node):
            return node
        todo.extend(node.get("nodes", []))
        todo.extend(node.get("floating_nodes", []))
    return None


def main(argv):
    command = argv[1:] if argv[:1] == ["--"] else argv
    if not command:
        print("usage: sway_desktop.py -- cmd args...", file=sys.stderr)
        return 2
    with SwayDesktop() as desk:
        return desk.spawn(command).wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
