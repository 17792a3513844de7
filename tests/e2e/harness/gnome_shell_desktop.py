"""A private headless GNOME Shell desktop for end-to-end tests, beside the
Xvfb and sway ones.

gnome-shell 43 runs headless on Wayland (`--headless --wayland --no-x11
--virtual-monitor`), with our window extension (gnome-shell/extension)
enabled. It needs a system bus (it asks logind and others there, and copes
with their absence): a second private dbus-daemon stands in for it. Settings
come from a private keyfile (GSETTINGS_BACKEND=keyfile) that enables the
extension and a small test-only one that closes the overview shown at start.
PipeWire runs for mutter's screen cast (remote desktop input). Everything is
torn down by PID, as in desktop.py.

The extension answers only the tapdeck and paneprobe installed with it and
the programs named in DESKTOP_HANDS_CALLERS in the shell's environment: the
harness names the binaries under test (TAPDECK, PANEPROBE) and this Python
interpreter, which its own questions and the fixture apps use; `callers`
names others. Any other client (gdbus) is refused, as on a user's desktop,
unless the test turns on the shell's unsafe mode (act("SetUnsafeMode", ...)).

    with GnomeShellDesktop() as desk:
        desk.spawn(["gtk3-app"])
        desk.windows()          # the extension's GetWindows, as dicts
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

from desktop import Desktop, DesktopError, _wait_for

RESOLUTION = "1280x1024"
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
EXTENSION_DIR = os.path.join(SOURCE_ROOT, "gnome-shell", "extension")
EXTENSION_UUID = "desktop-hands@desktop-hands"
BUS_NAME = "org.desktophands.Windows"
OBJECT_PATH = "/org/desktophands/Windows"
HELPER_UUID = "harness-no-overview@desktop-hands"
HELPER_BUS = "org.desktophands.Harness"
# Test-only: closes the overview shown at start and lets tests act on windows
# as a user would (move, resize, minimize, opacity, always on top, close)
# through org.desktophands.Harness.
HELPER = """
const { Gio, GLib } = imports.gi;
const Main = imports.ui.main;
const IFACE = `<node><interface name="org.desktophands.Harness">
  <method name="MoveResize"><arg type="t" direction="in"/><arg type="i" direction="in"/>
    <arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <method name="Minimize"><arg type="t" direction="in"/></method>
  <method name="Unminimize"><arg type="t" direction="in"/></method>
  <method name="SetOpacity"><arg type="t" direction="in"/><arg type="u" direction="in"/></method>
  <method name="MakeAbove"><arg type="t" direction="in"/></method>
  <method name="UnmakeAbove"><arg type="t" direction="in"/></method>
  <method name="Activate"><arg type="t" direction="in"/></method>
  <method name="Close"><arg type="t" direction="in"/></method>
  <method name="SetUnsafeMode"><arg type="b" direction="in"/></method>
</interface></node>`;
function windowOf(id) {
    const found = global.get_window_actors().map(a => a.meta_window)
        .filter(w => w.get_stable_sequence() === id);
    if (!found.length)
        throw new Error('no window ' + id);
    return found[0];
}
const harness = {
    MoveResize(id, x, y, w, h) { windowOf(id).move_resize_frame(true, x, y, w, h); },
    Minimize(id) { windowOf(id).minimize(); },
    Unminimize(id) { windowOf(id).unminimize(); },
    SetOpacity(id, opacity) { windowOf(id).get_compositor_private().opacity = opacity; },
    MakeAbove(id) { windowOf(id).make_above(); },
    UnmakeAbove(id) { windowOf(id).unmake_above(); },
    Activate(id) { windowOf(id).activate(global.get_current_time()); },
    Close(id) { windowOf(id).delete(global.get_current_time()); },
    SetUnsafeMode(on) { global.context.unsafe_mode = on; },
};
function init() {
    return {
        enable() {
            if (Main.layoutManager._startingUp)
                Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
            else
                Main.overview.hide();
            this._dbus = Gio.DBusExportedObject.wrapJSObject(IFACE, harness);
            this._dbus.export(Gio.DBus.session, '/org/desktophands/Harness');
            Gio.bus_own_name_on_connection(Gio.DBus.session, 'org.desktophands.Harness',
                Gio.BusNameOwnerFlags.NONE, null, null);
        },
        disable() {},
    };
}
"""
CALLERS_VARIABLE = "DESKTOP_HANDS_CALLERS"
FIELDS = ("id", "pid", "title", "frame", "buffer", "minimized", "showing", "opacity", "layer",
          "focused", "client_type", "app_id")


def gnome_shell_available():
    """None when gnome-shell can run here; otherwise why not."""
    for program in ("gnome-shell", "dbus-daemon", "gdbus", "pipewire", "wireplumber"):
        if shutil.which(program) is None:
            return f"{program} is not installed"
    return None


class GnomeShellDesktop(Desktop):
    name = "gnome-shell"
    compositor = "gnome-shell"
    reads_held_input = False
    f13_keysym = "Tools"

    def __init__(self, accessibility=True, resolution=RESOLUTION, pipewire=True, callers=(),
                 keyboard_layout=None):
        """keyboard_layout: the session's XKB layout (e.g. "de") as the
        user's input sources (org.gnome.desktop.input-sources), which the
        shell hands to mutter; GNOME's default is "us"."""
        super().__init__(window_manager=True, accessibility=accessibility, audio=False)
        self.resolution = resolution
        self.keyboard_layout = keyboard_layout
        self.pipewire = pipewire
        under_test = [os.environ.get(name) for name in ("TAPDECK", "PANEPROBE")]
        self.callers = [os.path.realpath(sys.executable),
                        *[os.path.abspath(p) for p in (*under_test, *callers) if p]]

    def start(self):
        self.tmp = tempfile.mkdtemp(prefix="gnome-shell-desktop-")
        for var in ("NO_AT_BRIDGE", "GTK_A11Y", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER",
                    "WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK", "AT_SPI_BUS_ADDRESS",
                    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "GDK_BACKEND", "I3SOCK",
                    "DBUS_SYSTEM_BUS_ADDRESS", "GSETTINGS_BACKEND", "XDG_DATA_HOME",
                    "XDG_CONFIG_HOME"):
            self.env.pop(var, None)
        self.env["DESKTOP_HARNESS_ID"] = self.tmp
        self.env["XDG_RUNTIME_DIR"] = self._dir("run", 0o700)
        self.env["HOME"] = self._dir("home", 0o755)
        self.env["XDG_CONFIG_HOME"] = self._dir("home/.config", 0o755)
        self.env["XDG_DATA_HOME"] = self._dir("home/.local/share", 0o755)
        self.env["GSETTINGS_BACKEND"] = "keyfile"
        self.env["GSK_RENDERER"] = "cairo"  # no GL without a GPU
        self.env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        try:
            self._install_extensions()
            self.env["DBUS_SESSION_BUS_ADDRESS"] = self._bus("session")
            self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self._bus("system")
            if self.accessibility:
                self._start_accessibility()
            if self.pipewire:
                self._start_pipewire()
            self._start_shell()
        except BaseException:
            self.stop()
            raise

    def _dir(self, name, mode):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, mode=mode, exist_ok=True)
        os.chmod(path, mode)
        return path

    def _install_extensions(self):
        extensions = self._dir("home/.local/share/gnome-shell/extensions", 0o755)
        shutil.copytree(EXTENSION_DIR, os.path.join(extensions, EXTENSION_UUID))
        helper = os.path.join(extensions, HELPER_UUID)
        os.makedirs(helper)
        with open(os.path.join(helper, "extension.js"), "w") as f:
            f.write(HELPER)
        with open(os.path.join(helper, "metadata.json"), "w") as f:
            json.dump({"uuid": HELPER_UUID, "name": "harness", "description": "test only",
                       "shell-version": ["43"]}, f)
        settings = self._dir("home/.config/glib-2.0/settings", 0o755)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write("[org/gnome/shell]\n"
                    f"enabled-extensions=['{EXTENSION_UUID}', '{HELPER_UUID}']\n"
                    "disable-user-extensions=false\n"
                    "welcome-dialog-last-shown-version='999'\n"
                    "[org/gnome/desktop/interface]\n"
                    "enable-animations=false\n")
            if self.keyboard_layout:
                f.write("[org/gnome/desktop/input-sources]\n"
                        f"sources=[('xkb', '{self.keyboard_layout}')]\n")

    # -- helpers for tests -----------------------------------------------
    def restart_compositor(self):
        """Ends the shell as a crash would and starts it again with the
        extension: mutter numbers its windows from 1 again."""
        self.end_service(self.compositor)
        for var in ("WAYLAND_DISPLAY", "DISPLAY"):
            self.env.pop(var, None)
        run = self.env["XDG_RUNTIME_DIR"]
        for name in os.listdir(run):
            if name.startswith("wayland-"):
                os.remove(os.path.join(run, name))
        self._start_shell()

    def gdbus_call(self, method, *args):
        """One method of the extension through gdbus, a client it does not
        answer (outside unsafe mode): the finished process."""
        return self.run(["gdbus", "call", "--session", "--dest", BUS_NAME, "--object-path",
                         OBJECT_PATH, "--method", f"{BUS_NAME}.{method}", *args],
                        capture_output=True, text=True, timeout=10)

    def act(self, method, *args):
        """One of the test-only actions (HELPER): MoveResize, Minimize,
        Unminimize, SetOpacity, MakeAbove, UnmakeAbove, Activate, Close on a
        window, SetUnsafeMode on the shell; args as gdbus reads them."""
        out = self.run(["gdbus", "call", "--session", "--dest", HELPER_BUS, "--object-path",
                        "/org/desktophands/Harness", "--method", f"{HELPER_BUS}.{method}",
                        *[str(a) for a in args]], capture_output=True, text=True, timeout=10)
        if out.returncode != 0:
            raise DesktopError(f"{method} failed: " + out.stderr.strip())

    def windows(self):
        """The extension's windows, top first, as dicts (FIELDS)."""
        script = ("import sys, json\nfrom gi.repository import Gio\n"
                  "bus = Gio.bus_get_sync(Gio.BusType.SESSION)\n"
                  f"reply = bus.call_sync('{BUS_NAME}', '{OBJECT_PATH}', '{BUS_NAME}',"
                  " 'GetWindows', None, None, 0, 5000, None)\n"
                  "print(json.dumps(reply.unpack()[0]))\n")
        out = self.run(["/usr/bin/python3", "-c", script], capture_output=True, text=True,
                       timeout=10)
        if out.returncode != 0:
            raise DesktopError("GetWindows failed: " + out.stderr.strip())
        return [dict(zip(FIELDS, w)) for w in json.loads(out.stdout)]

    def window_titled(self, title):
        return next((w for w in self.windows() if w["title"] == title), None)

    # -- services --------------------------------------------------------
    def _bus(self, name):
        config = os.path.join(self.tmp, f"{name}-bus.conf")
        socket_dir = self._dir(f"{name}-bus", 0o755)
        with open(config, "w") as f:
            # The session bus's rules, listening in our own directory.
            f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"'
                    ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                    "<busconfig><type>session</type>"
                    "<include ignore_missing=\"yes\">/usr/share/dbus-1/session.conf</include>"
                    f"<listen>unix:dir={socket_dir}</listen>"
                    "<auth>EXTERNAL</auth>"
                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                    "<standard_session_servicedirs/></busconfig>\n")
        proc = subprocess.Popen(
            ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
             "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self._procs.append((f"dbus-daemon-{name}", proc))
        address = proc.stdout.readline().decode().strip()
        if not address:
            raise DesktopError(f"the {name} dbus-daemon did not report its address")
        return address

    def _start_pipewire(self):
        self.spawn(["pipewire"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "pipewire-0")
        _wait_for(lambda: os.path.exists(socket), 10, "pipewire")
        self.spawn(["wireplumber"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _start_shell(self):
        log = open(os.path.join(self.tmp, "gnome-shell.log"), "w")
        proc = self.spawn(["gnome-shell", "--headless", "--wayland", "--no-x11",
                           "--virtual-monitor", self.resolution],
                          stdout=log, stderr=subprocess.STDOUT,
                          env={"XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
                               CALLERS_VARIABLE: ":".join(self.callers)})
        log.close()

        def ready():
            if proc.poll() is not None:
                raise DesktopError("gnome-shell exited: " + self.shell_log()[-3000:])
            return self._extension_answers()

        _wait_for(ready, 60, "gnome-shell and its window extension")
        sockets = [n for n in os.listdir(self.env["XDG_RUNTIME_DIR"])
                   if n.startswith("wayland-") and not n.endswith(".lock")]
        if not sockets:
            raise DesktopError("gnome-shell made no Wayland socket")
        self.env["WAYLAND_DISPLAY"] = sorted(sockets)[0]
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.env["XDG_CURRENT_DESKTOP"] = "GNOME"
        self.env["GDK_BACKEND"] = "wayland"

    def _extension_answers(self):
        try:
            self.windows()
            return True
        except DesktopError:
            return False

    def shell_log(self):
        try:
            with open(os.path.join(self.tmp, "gnome-shell.log")) as f:
                return f.read()
        except OSError:
            return ""


def main(argv):
    command = argv[1:] if argv[:1] == ["--"] else argv
    if not command:
        print("usage: gnome_shell_desktop.py -- cmd args...", file=sys.stderr)
        return 2
    with GnomeShellDesktop() as desk:
        return desk.spawn(command).wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
