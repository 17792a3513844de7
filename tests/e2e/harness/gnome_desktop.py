"""A private headless GNOME (mutter) desktop for end-to-end tests.

mutter runs headless as a native Wayland compositor without Xwayland, on one
virtual monitor, with a private session bus (its RemoteDesktop and
ScreenCast services live there), PipeWire (the ScreenCast streams) and the
accessibility bus. mutter alone has no panel or shell: windows are placed by
mutter itself. Everything is torn down by PID, as in desktop.py.

    with GnomeDesktop() as desk:
        desk.spawn(["gtk3-app"])            # a native Wayland window

desk.env holds WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS and
XDG_SESSION_TYPE=wayland; GDK_BACKEND is wayland. desk.screenshot(path)
saves a PNG of the monitor (there is no X server to `import` from).
"""

import os
import subprocess
import sys
import tempfile

from desktop import Desktop, DesktopError, _wait_for, kill_tree

RESOLUTION = "1280x1024"
WAYLAND_SOCKET = "wayland-0"


class GnomeDesktop(Desktop):
    name = "gnome"
    compositor = "mutter"
    reads_held_input = False
    # GNOME's default keymap gives the thirteenth function key the symbol
    # XF86Tools, as it does for a physical F13 key.
    f13_keysym = "Tools"
    # mutter alone tells no window's place (our GNOME Shell extension does):
    # a smart click finds nothing to place and clicks the point.
    places_elements = False

    def __init__(self, accessibility=True, resolution=RESOLUTION, seat_holder=True,
                 accessibility_switch=True):
        """seat_holder: keep a pointer and a keyboard on the seat
        (mutter_seat_holder.py), as a real desktop's physical devices do.
        accessibility_switch=False leaves org.a11y.Status IsEnabled (and the
        user's setting toolkit-accessibility) off."""
        super().__init__(window_manager=True, accessibility=accessibility, audio=False,
                         accessibility_switch=accessibility_switch)
        self.resolution = resolution
        self.seat_holder = seat_holder

    def start(self):
        self.tmp = tempfile.mkdtemp(prefix="gnome-desktop-")
        for var in ("NO_AT_BRIDGE", "GTK_A11Y", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER",
                    "WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK", "AT_SPI_BUS_ADDRESS",
                    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "I3SOCK",
                    "PIPEWIRE_REMOTE"):
            self.env.pop(var, None)
        self.env["DESKTOP_HARNESS_ID"] = self.tmp
        self.env["XDG_RUNTIME_DIR"] = os.path.join(self.tmp, "run")
        self.env["HOME"] = os.path.join(self.tmp, "home")
        self.env["GDK_BACKEND"] = "wayland"
        self.env["GSK_RENDERER"] = "cairo"  # no GL without a GPU
        self.env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        # mutter reads its settings through GSettings; a private keyfile keeps
        # the machine's dconf out of the tests.
        self.env["GSETTINGS_BACKEND"] = "keyfile"
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        os.makedirs(self.env["HOME"])
        try:
            self._start_dbus()
            if self.accessibility:
                self._start_accessibility()
            self._start_pipewire()
            self._start_mutter()
        except BaseException:
            self.stop()
            raise

    def app_env(self):
        # mutter alone reports no window positions: a fullscreen window's
        # content starts at the screen's origin.
        return {"FIXTURE_FULLSCREEN": "1"}

    def app_origin(self, app):
        width = int(self.resolution.split("x")[0])
        _wait_for(lambda: app.geometry()["window"]["width"] == width, 10,
                  "the fixture window to go fullscreen")
        return 0, 0

    # -- services --------------------------------------------------------
    def _start_pipewire(self):
        with open(os.path.join(self.tmp, "pipewire.log"), "w") as log:
            self._procs.append(("pipewire", subprocess.Popen(
                ["pipewire"], stdout=subprocess.DEVNULL, stderr=log, env=self.env)))
            socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "pipewire-0")
            _wait_for(lambda: os.path.exists(socket), 10, "pipewire")
            # The session manager links the ScreenCast stream's nodes.
            self._procs.append(("wireplumber", subprocess.Popen(
                ["wireplumber"], stdout=subprocess.DEVNULL, stderr=log, env=self.env)))

    def stop_pipewire(self):
        """Takes the ScreenCast streams' server away: mutter refuses new sessions."""
        for name, proc in self._procs:
            if name in ("wireplumber", "pipewire") and proc.poll() is None:
                kill_tree(proc.pid)
                proc.wait(timeout=2)

    def _start_mutter(self):
        with open(os.path.join(self.tmp, "mutter.log"), "w") as log:
            proc = subprocess.Popen(
                ["mutter", "--headless", "--wayland", "--no-x11", "--wayland-display",
                 WAYLAND_SOCKET, "--virtual-monitor", self.resolution],
                stdout=subprocess.DEVNULL, stderr=log, env=self.env)
        self._procs.append(("mutter", proc))
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], WAYLAND_SOCKET)

        def ready():
            if proc.poll() is not None:
                raise DesktopError("mutter exited: " + self.mutter_log()[-2000:])
            return os.path.exists(socket) and self._remote_desktop_ready()

        _wait_for(ready, 30, "mutter")
        self.env["WAYLAND_DISPLAY"] = WAYLAND_SOCKET
        self.env["XDG_SESSION_TYPE"] = "wayland"
        if self.seat_holder:
            self._start_seat_holder()

    def _start_seat_holder(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mutter_seat_holder.py")
        holder = self.spawn(["/usr/bin/python3", script], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE)
        if holder.stdout.readline().strip() != b"ready":
            raise DesktopError("the seat holder did not start")

    def _remote_desktop_ready(self):
        reply = self._dbus_send("--dest=org.gnome.Mutter.RemoteDesktop",
                                "/org/gnome/Mutter/RemoteDesktop",
                                "org.freedesktop.DBus.Properties.Get",
                                "string:org.gnome.Mutter.RemoteDesktop",
                                "string:SupportedDeviceTypes")
        return reply.returncode == 0

    def toolkit_accessibility(self):
        """The user's setting org.gnome.desktop.interface toolkit-accessibility
        ("true" or "false"), from the desktop's private settings."""
        return self.run(["gsettings", "get", "org.gnome.desktop.interface",
                         "toolkit-accessibility"], capture_output=True, text=True,
                        timeout=20, check=True).stdout.strip()

    def screenshot(self, path, connector="Meta-0"):
        """A PNG of the monitor, pointer included (for looking at by hand)."""
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mutter_screenshot.py")
        self.run(["/usr/bin/python3", script, path, connector], timeout=30, check=True)

    def mutter_log(self):
        try:
            with open(os.path.join(self.tmp, "mutter.log")) as f:
                return f.read()
        except (OSError, TypeError):
            return ""


def main(argv):
    command = argv[1:] if argv[:1] == ["--"] else argv
    if not command:
        print("usage: gnome_desktop.py -- cmd args...", file=sys.stderr)
        return 2
    with GnomeDesktop() as desk:
        return desk.spawn(command).wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
