/* Desktop hands windows: the shell's windows over D-Bus for tapdeck and paneprobe.
 *
 * Service org.desktophands.Windows, object /org/desktophands/Windows, on the
 * shell's own session-bus connection. A window's id is mutter's stable
 * sequence number: it counts up from 1 for every window the shell manages and
 * is never reused while the shell runs.
 *
 * Every window is the struct (tus(iiii)(iiii)bbdubus):
 *   id, pid (0 when unknown), title,
 *   frame (x, y, width, height: the window as the user sees it, without shadows),
 *   buffer (x, y, width, height: the whole surface, client-side shadows included),
 *   minimized, showing (shown on the active workspace and not minimized),
 *   opacity (0..1), layer (mutter's stack layer: 0 desktop, 1 bottom, 2 normal,
 *   4 top/dock, 7 override-redirect), focused, client type (0 Wayland, 1 X11),
 *   application id (the Wayland app id, or an X11 window's WM_CLASS class).
 *
 * Only tapdeck and paneprobe are answered, others get AccessDenied (callers.js
 * says how they are told apart); the replies are kept between calls
 * (window_replies.js).
 */
'use strict';

const { Gio, GLib } = imports.gi;
const ExtensionUtils = imports.misc.extensionUtils;
const Me = ExtensionUtils.getCurrentExtension();
const { CallerCheck } = Me.imports.callers;
const { WINDOW, WindowReplies, stackedWindows } = Me.imports.window_replies;

const BUS_NAME = 'org.desktophands.Windows';
const OBJECT_PATH = '/org/desktophands/Windows';
const CALLERS_VARIABLE = 'DESKTOP_HANDS_CALLERS';

const INTERFACE = `
<node>
  <interface name="org.desktophands.Windows">
    <method name="GetWindows">
      <arg type="a${WINDOW}" direction="out" name="windows"/>
    </method>
    <method name="GetWindow">
      <arg type="t" direction="in" name="id"/>
      <arg type="a${WINDOW}" direction="out" name="window"/>
    </method>
    <method name="GetFocusedWindow">
      <arg type="a${WINDOW}" direction="out" name="window"/>
    </method>
    <signal name="WindowChanged">
      <arg type="t" name="id"/>
      <arg type="s" name="change"/>
    </signal>
    <signal name="Restacked"/>
  </interface>
</node>`;

// Changes that may change other windows' structs too: a minimized parent
// hides its dialogs, and a window's layer follows the focus and its parent.
const WIDE_CHANGES = new Set(['minimized', 'workspace', 'layer', 'focus']);

// The programs answered (callers.js): tapdeck and paneprobe of the prefix
// the extension is installed in (<prefix>/share/gnome-shell/extensions/<uuid>
// beside <prefix>/bin), and the absolute paths in DESKTOP_HANDS_CALLERS,
// separated by colons (a build tree, the tests').
function answeredPrograms() {
    let prefix = Gio.File.new_for_path(Me.path);
    for (let up = 0; up < 4 && prefix.get_parent(); up++)
        prefix = prefix.get_parent();
    const bin = prefix.get_child('bin');
    const installed = ['tapdeck', 'paneprobe'].map(tool => bin.get_child(tool).get_path());
    const named = (GLib.getenv(CALLERS_VARIABLE) || '').split(':')
        .filter(path => GLib.path_is_absolute(path));
    return installed.concat(named);
}

class WindowsService {
    constructor() {
        this._dbus = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._replies = new WindowReplies();
        this._handlers = [];
        this._windowHandlers = new Map();
    }

    GetWindowsAsync(params, invocation) {
        this._callers.handle(invocation, call => call.return_value(this._replies.all()));
    }

    GetWindowAsync([id], invocation) {
        this._callers.handle(invocation, call => call.return_value(this._replies.one(id)));
    }

    GetFocusedWindowAsync(params, invocation) {
        this._callers.handle(invocation, call => call.return_value(this._replies.focused()));
    }

    start() {
        this._callers = new CallerCheck(Gio.DBus.session, answeredPrograms());
        this._dbus.export(Gio.DBus.session, OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
        this._connect(global.display, 'window-created', (d, w) => this._watch(w, 'created'));
        this._connect(global.display, 'restacked', () => this._restacked());
        this._connect(global.display, 'notify::focus-window', () => this._focusChanged());
        this._connect(global.workspace_manager, 'active-workspace-changed',
            () => this._emitAll('workspace'));
        global.display.list_all_windows().forEach(w => this._watch(w, null));
        this._focused = global.display.focus_window;
    }

    stop() {
        this._handlers.forEach(([object, id]) => object.disconnect(id));
        this._handlers = [];
        for (const window of [...this._windowHandlers.keys()])
            this._unwatch(window);
        if (this._nameId)
            Gio.bus_unown_name(this._nameId);
        this._nameId = 0;
        this._dbus.unexport();
        this._callers.destroy();
        this._replies.forgetAll();
    }

    _connect(object, signal, callback) {
        this._handlers.push([object, object.connect(signal, callback)]);
    }

    _emit(window, change) {
        if (WIDE_CHANGES.has(change))
            this._replies.forgetAll();
        else
            this._replies.forget(window);
        this._dbus.emit_signal('WindowChanged',
            new GLib.Variant('(ts)', [window.get_stable_sequence(), change]));
    }

    _emitAll(change) {
        stackedWindows().forEach(w => this._emit(w, change));
    }

    _restacked() {
        this._replies.forgetAll();
        this._dbus.emit_signal('Restacked', null);
    }

    _focusChanged() {
        const focused = global.display.focus_window;
        if (this._focused && this._windowHandlers.has(this._focused))
            this._emit(this._focused, 'focus');
        if (focused)
            this._emit(focused, 'focus');
        this._focused = focused;
    }

    _watch(window, change) {
        if (this._windowHandlers.has(window))
            return;
        const ids = [];
        const on = (object, signal, what) =>
            ids.push([object, object.connect(signal, () => this._emit(window, what))]);
        on(window, 'position-changed', 'moved');
        on(window, 'size-changed', 'resized');
        on(window, 'notify::minimized', 'minimized');
        on(window, 'workspace-changed', 'workspace');
        on(window, 'notify::title', 'title');
        on(window, 'notify::wm-class', 'app');
        on(window, 'notify::above', 'layer');
        on(window, 'notify::fullscreen', 'layer');
        ids.push([window, window.connect('unmanaged', () => {
            this._emit(window, 'closed');
            this._unwatch(window);
        })]);
        this._windowHandlers.set(window, ids);
        this._watchActor(window);
        if (change)
            this._emit(window, change);
    }

    // A window's actor may come a moment after the window itself.
    _watchActor(window) {
        const actor = window.get_compositor_private();
        const ids = this._windowHandlers.get(window);
        if (!actor) {
            const later = [null, 0];
            later[1] = GLib.idle_add(GLib.PRIORITY_DEFAULT, () => {
                later[1] = 0;
                this._watchActor(window);
                return GLib.SOURCE_REMOVE;
            });
            ids.push(later);
            return;
        }
        for (const signal of ['notify::opacity', 'notify::visible'])
            ids.push([actor, actor.connect(signal, () => this._emit(window, 'shown'))]);
        // The actor covers the buffer, which may change (client-side shadows)
        // with the frame unchanged: no news for followers of the frame.
        ids.push([actor, actor.connect('notify::allocation', () => this._replies.forget(window))]);
        this._emit(window, 'shown');
    }

    _unwatch(window) {
        for (const [object, id] of this._windowHandlers.get(window) || []) {
            if (object)
                object.disconnect(id);
            else if (id)
                GLib.source_remove(id);
        }
        this._windowHandlers.delete(window);
    }
}

class Extension {
    enable() {
        this._service = new WindowsService();
        this._service.start();
    }

    disable() {
        this._service.stop();
        this._service = null;
    }
}

function init() {
    return new Extension();
}
