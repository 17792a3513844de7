"""A private headless KDE Plasma (KWin) Wayland desktop for end-to-end tests.

KWin runs with its virtual backend (llvmpipe) on a private session bus with
the AT-SPI bus on, under a private HOME and XDG directories. The installed
kwin_wayland carries a file capability that a container may lack
("Operation not permitted"): the harness runs a copy without it, still named
kwin_wayland, from its temporary directory.

KWin offers its fake input and window management protocols only to a client
that a .desktop file names (Exec=<the client's absolute path>,
X-KDE-Wayland-Interfaces=...). The harness writes one for each tool it is
given into the private ~/.local/share/applications before KWin starts, as
the installed package does for the system.

    with KdeDesktop(tools=[tapdeck]) as desk:
        desk.spawn(["gtk3-app"])     # native Wayland: GTK 3, GTK 4, Qt 5

KWin draws title bars and borders around the windows of toolkits that
leave their decorations to it (GTK 3 and GTK 4 without a header bar, Qt 5),
as on every real Plasma desktop, with the decoration installed there
(Breeze, package kwin-style-breeze; without it Aurorae, when its QML
modules are installed; else none). KdeDesktop(decorations=False) turns them
off for every window by a window rule. What a window got is asked of KWin, never assumed: desk.client_area(pid)
is where its content is, desk.title_bar(pid) how high KWin's title bar is.

desk.env holds WAYLAND_DISPLAY and the toolkits' Wayland switches;
desk.windows() lists KWin's windows (through a KWin script, as KWin sees
them: frame and buffer geometry, pid, caption, active, minimized, stacking
order); desk.window_info(uuid) asks KWin about one window.
Everything is torn down by PID, as in desktop.py.
"""

import contextlib
import itertools
import json
import os
import shutil
import subprocess
import sys
import tempfile

from desktop import Desktop, DesktopError, _wait_for

RESOLUTION = (1280, 1024)
KWIN = "/usr/bin/kwin_wayland"
INTERFACES = "org_kde_kwin_fake_input,org_kde_plasma_window_management"


def kwin_available():
    """Why KWin cannot run here, or None when it can."""
    if not os.path.exists(KWIN):
        return f"{KWIN} is not installed (package kwin-wayland)"
    return None


def authorization_entry(tool):
    """The .desktop text that lets `tool` (an absolute path) use KWin's
    restricted interfaces."""
    name = os.path.basename(tool)
    return ("[Desktop Entry]\n"
            "Type=Application\n"
            f"Name={name}\n"
            f"Exec={tool}\n"
            "NoDisplay=true\n"
            f"X-KDE-Wayland-Interfaces={INTERFACES}\n")


class KdeDesktop(Desktop):
    name = "kde"
    compositor = "kwin_wayland"
    reads_held_input = False
    # KWin types with the session's layout, whose F13 code is a media key.
    f13_keysym = None
    # GTK 4.8 reads Super only from the Super virtual modifier's bit, and KWin
    # 5.27 sends the modifiers of its own keyboard state, where xkbcommon keeps
    # the real Mod4 alone: META+SHIFT+Z reaches GTK 4 with mods_depressed
    # Shift|Mod4 (65), as a physical keyboard's would. Fake input has keys but
    # no modifiers request and KWin offers no virtual keyboard, so tapdeck
    # cannot add the bit (as it does on sway). GTK 3 and Qt read Mod4.
    super_unseen_by = ("gtk4",)

    def __init__(self, tools=(), accessibility=True, resolution=RESOLUTION, seat_holder=None,
                 xwayland=False, decorations=True, keyboard_layout=None):
        """tools: absolute paths of the programs KWin should let use fake
        input and window management (e.g. the build's tapdeck, paneprobe).
        seat_holder: a program that keeps a fake input device on the seat
        until its standard input closes (the build's kwin_seat_holder); by
        default $KWIN_SEAT_HOLDER, if set. A real desktop has its physical
        devices; without them the seat loses its pointer and keyboard
        whenever a client's fake input device goes away. xwayland: KWin
        starts Xwayland, and env gets its DISPLAY (for X11 applications).
        decorations: KWin draws title bars and borders where it can.
        keyboard_layout: the session's XKB layout (e.g. "de"), as Plasma's
        keyboard settings write it (kxkbrc); KWin's default is "us"."""
        super().__init__(window_manager=True, accessibility=accessibility, audio=False)
        self.seat_holder = seat_holder or os.environ.get("KWIN_SEAT_HOLDER")
        self.tools = [os.path.abspath(t) for t in tools]
        if self.seat_holder:
            self.tools.append(os.path.abspath(self.seat_holder))
        self.resolution = resolution
        self.xwayland = xwayland
        self.decorations = decorations
        self.keyboard_layout = keyboard_layout
        self.socket = None
        self._scripts = itertools.count()

    def start(self):
        self.tmp = tempfile.mkdtemp(prefix="kde-desktop-")
        for var in ("NO_AT_BRIDGE", "GTK_A11Y", "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER",
                    "WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK", "I3SOCK", "AT_SPI_BUS_ADDRESS",
                    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "GDK_BACKEND",
                    "QT_QPA_PLATFORM", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            self.env.pop(var, None)
        self.env["DESKTOP_HARNESS_ID"] = self.tmp
        self.env["XDG_RUNTIME_DIR"] = self._dir("run", 0o700)
        self.env["HOME"] = self._dir("home", 0o755)
        self.env["XDG_DATA_HOME"] = self._dir("home/.local/share", 0o755)
        self.env["XDG_CONFIG_HOME"] = self._dir("home/.config", 0o755)
        self.env["XDG_CACHE_HOME"] = self._dir("home/.cache", 0o755)
        self.env["GSK_RENDERER"] = "cairo"  # no GL without a GPU
        self.env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        self.env["GSETTINGS_BACKEND"] = "memory"
        try:
            if not self.decorations:
                self._write_config("kwinrulesrc", _NO_BORDER_RULE)
            if self.keyboard_layout:
                self._write_config("kxkbrc", "[Layout]\nUse=true\n"
                                   f"LayoutList={self.keyboard_layout}\n")
            self.authorize(self.tools)
            self._start_dbus()
            if self.accessibility:
                self._start_accessibility()
            self._start_kwin()
        except BaseException:
            self.stop()
            raise

    def _dir(self, name, mode):
        path = os.path.join(self.tmp, name)
        os.makedirs(path, mode=mode, exist_ok=True)
        os.chmod(path, mode)
        return path

    def _write_config(self, name, text):
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], name), "w") as f:
            f.write(text)

    def authorize(self, tools):
        """Writes the authorization .desktop files of `tools`. KWin reads
        them when a client first asks, so tools may be added later too."""
        apps = self._dir("home/.local/share/applications", 0o755)
        for tool in tools:
            name = "kde-harness-" + os.path.basename(tool) + ".desktop"
            with open(os.path.join(apps, name), "w") as f:
                f.write(authorization_entry(tool))

    # -- services --------------------------------------------------------
    def _start_kwin(self):
        private_kwin = os.path.join(self._dir("bin", 0o755), "kwin_wayland")
        shutil.copyfile(KWIN, private_kwin)  # the copy carries no file capability
        os.chmod(private_kwin, 0o755)
        self.socket = "wayland-kde-" + os.path.basename(self.tmp)
        width, height = self.resolution
        extra = self._xwayland_arguments() if self.xwayland else []
        with open(os.path.join(self.tmp, "kwin.log"), "w") as log:
            proc = subprocess.Popen(
                [private_kwin, "--virtual", "--no-lockscreen", "--no-global-shortcuts",
                 "--width", str(width), "--height", str(height), "--socket", self.socket,
                 *extra],
                stdout=log, stderr=subprocess.STDOUT,
                env=dict(self.env, QT_LOGGING_RULES="kwin_scripting.debug=true"))
        self._procs.append(("kwin_wayland", proc))
        path = os.path.join(self.env["XDG_RUNTIME_DIR"], self.socket)

        def ready():
            if proc.poll() is not None:
                raise DesktopError("kwin_wayland exited: " + self.kwin_log()[-2000:])
            return os.path.exists(path) and self._kwin_on_bus()

        _wait_for(ready, 30, "kwin_wayland")
        self.env["WAYLAND_DISPLAY"] = self.socket
        if self.xwayland:
            self._read_xwayland_display(proc)
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.env["XDG_CURRENT_DESKTOP"] = "KDE"
        self.env["GDK_BACKEND"] = "wayland"
        self.env["QT_QPA_PLATFORM"] = "wayland"
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        if self.seat_holder:
            holder = self.spawn([self.seat_holder], stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE)
            if holder.stdout.readline().strip() != b"ready":
                raise DesktopError("the seat holder did not start")

    def _xwayland_arguments(self):
        """KWin starts the programs it is given once Xwayland runs: this one
        writes the environment KWin gives them (its DISPLAY) and ends."""
        report = os.path.join(self.tmp, "report-env.sh")
        env_file = os.path.join(self.tmp, "kwin.env")
        with open(report, "w") as f:
            f.write(f"#!/bin/sh\nenv > {env_file}.part && mv {env_file}.part {env_file}\n")
        os.chmod(report, 0o755)
        return ["--xwayland", report]

    def _read_xwayland_display(self, proc):
        env_file = os.path.join(self.tmp, "kwin.env")

        def reported():
            if proc.poll() is not None:
                raise DesktopError("kwin_wayland exited: " + self.kwin_log()[-2000:])
            return os.path.exists(env_file)

        _wait_for(reported, 30, "Xwayland under KWin")
        with open(env_file) as f:
            started = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        if not started.get("DISPLAY"):
            raise DesktopError("KWin started no Xwayland")
        self.env["DISPLAY"] = started["DISPLAY"]
        if started.get("XAUTHORITY"):
            self.env["XAUTHORITY"] = started["XAUTHORITY"]

    def _kwin_on_bus(self):
        reply = self._dbus_send("--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.NameHasOwner", "string:org.kde.KWin")
        return reply.returncode == 0 and "true" in reply.stdout

    def kwin_log(self):
        try:
            with open(os.path.join(self.tmp, "kwin.log")) as f:
                return f.read()
        except OSError:
            return ""

    # -- helpers for tests -----------------------------------------------
    def restart_compositor(self):
        """Ends KWin (and its Xwayland) as a crash would and starts it again on
        the same socket: the new KWin numbers its windows from 1 again."""
        self.end_service(self.compositor)
        for var in ("WAYLAND_DISPLAY", "DISPLAY"):
            self.env.pop(var, None)
        for stale in ("kwin.env", "kwin.env.part"):
            with contextlib.suppress(FileNotFoundError):
                os.remove(os.path.join(self.tmp, stale))
        self._start_kwin()

    def windows(self, timeout=5):
        """KWin's windows as dicts: pid, caption, uuid, frame [x, y, w, h]
        (title bar and borders included), buffer [x, y, w, h] (the client's
        surface, a toolkit's own shadow included), active, minimized,
        stacking (higher is on top)."""
        number = next(self._scripts)
        marker = f"KDEHARNESS{number} "
        script = os.path.join(self.tmp, f"windows{number}.js")
        with open(script, "w") as f:
            f.write(_WINDOWS_SCRIPT.replace("MARKER ", marker))
        name = f"harness-windows-{number}"
        self._dbus_send("--dest=org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript",
                        f"string:{script}", f"string:{name}")
        self._dbus_send("--dest=org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start")
        found = []

        def printed():
            for line in self.kwin_log().splitlines():
                if marker in line:
                    found.append(json.loads(line.split(marker, 1)[1]))
                    return True
            return False

        try:
            _wait_for(printed, timeout, "the KWin window list")
        finally:
            self._dbus_send("--dest=org.kde.KWin", "/Scripting",
                            "org.kde.kwin.Scripting.unloadScript", f"string:{name}")
        return found[0]

    def run_script(self, source, keep=False):
        """Runs a KWin script (JavaScript); it is unloaded at once unless keep
        (a script with a timer runs until the desktop stops)."""
        number = next(self._scripts)
        marker = f"KDEHARNESS{number} done"
        script = os.path.join(self.tmp, f"script{number}.js")
        with open(script, "w") as f:
            f.write(source + f'\nprint("{marker}");\n')
        name = f"harness-script-{number}"
        self._dbus_send("--dest=org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript",
                        f"string:{script}", f"string:{name}")
        self._dbus_send("--dest=org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start")
        if keep:
            return
        # KWin reads and runs a started script later, from its event loop:
        # unloading it at once may cancel it on a busy machine.
        try:
            _wait_for(lambda: marker in self.kwin_log(), 10, "a KWin script to run")
        finally:
            self._dbus_send("--dest=org.kde.KWin", "/Scripting",
                            "org.kde.kwin.Scripting.unloadScript", f"string:{name}")

    def window_of(self, pid, timeout=10):
        """The window of process pid, once KWin has placed it."""
        box = {}

        def placed():
            for window in self.windows():
                if window["pid"] == pid:
                    box.update(window)
                    return True
            return False

        _wait_for(placed, timeout, f"a window of process {pid}")
        return box

    def client_area(self, pid):
        """[x, y, w, h] of the content of process pid's window: its surface
        inside the title bar and borders KWin draws, or the frame inside
        the shadow of a toolkit drawing its own decorations."""
        window = self.window_of(pid)
        return client_area(window["frame"], window["buffer"])

    def title_bar(self, pid):
        """How high the title bar KWin draws over process pid's window is
        (0: none)."""
        window = self.window_of(pid)
        return client_area(window["frame"], window["buffer"])[1] - window["frame"][1]

    def app_origin(self, app):
        """A native Wayland window cannot learn its place: the fixture reports
        places relative to its content."""
        return tuple(self.client_area(app.proc.pid)[:2])

    def window_info(self, uuid):
        """org.kde.KWin getWindowInfo of one window, as dbus-send prints it."""
        return self._dbus_send("--dest=org.kde.KWin", "/KWin", "org.kde.KWin.getWindowInfo",
                               f"string:{uuid}").stdout


# A window rule that forces "no title bar and frame" on every window (the
# user's choice in a window's menu): the toolkits still leave their
# decorations to KWin. KWin told to load no decoration plugin at all makes
# them draw their own instead.
_NO_BORDER_RULE = """[General]
count=1
rules=1

[1]
Description=no title bar and frame
noborder=true
noborderrule=2
wmclassmatch=0
"""


def client_area(frame, buffer):
    """The part of both rectangles: the buffer inside KWin's decorations,
    the frame inside a toolkit's shadow."""
    left, top = max(frame[0], buffer[0]), max(frame[1], buffer[1])
    right = min(frame[0] + frame[2], buffer[0] + buffer[2])
    bottom = min(frame[1] + frame[3], buffer[1] + buffer[3])
    return [left, top, right - left, bottom - top]


_WINDOWS_SCRIPT = """
var found = [];
var windows = workspace.clientList();
for (var i = 0; i < windows.length; i++) {
  var w = windows[i], g = w.frameGeometry, b = w.bufferGeometry;
  found.push({pid: w.pid, caption: w.caption, uuid: w.internalId.toString(),
              frame: [g.x, g.y, g.width, g.height], buffer: [b.x, b.y, b.width, b.height],
              active: w.active, minimized: w.minimized, stacking: w.stackingOrder});
}
print("MARKER " + JSON.stringify(found));
"""


def main(argv):
    tools = []
    while argv[:1] == ["--tool"]:
        tools.append(argv[1])
        argv = argv[2:]
    command = argv[1:] if argv[:1] == ["--"] else argv
    if not command:
        print("usage: kde_desktop.py [--tool PATH]... -- cmd args...", file=sys.stderr)
        return 2
    with KdeDesktop(tools=tools) as desk:
        return desk.spawn(command).wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
