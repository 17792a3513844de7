/* Desktop hands windows: the shell's windows over D-Bus for tapdeck and paneprobe.
 *
 * Service org.desktophands.Windows, object /org/desktophands/Windows, on the
 * shell's own session-bus connection. A window's id is mutter's stable
 * sequence number: it counts up from 1 for every window the shell manages and
 * is never reused while the shell runs.
 *
 * Every window is the struct (tus(iiii)(iiii)bbdubu):
 *   id, pid (0 when unknown), title,
 *   frame (x, y, width, height: the window as the user sees it, without shadows),
 *   buffer (x, y, width, height: the whole surface, client-side shadows included),
 *   minimized, showing (shown on the active workspace and not minimized),
 *   opacity (0..1), layer (mutter's stack layer: 0 desktop, 1 bottom, 2 normal,
 *   4 top/dock, 7 override-redirect), focused, client type (0 Wayland, 1 X11).
 */
'use strict';

const { Gio, GLib, Meta } = imports.gi;

const BUS_NAME = 'org.desktophands.Windows';
const OBJECT_PATH = '/org/desktophands/Windows';
const WINDOW = '(tus(iiii)(iiii)bbdubu)';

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

function rectOf(rect) {
    return [rect.x, rect.y, rect.width, rect.height];
}

function opacityOf(window) {
    const actor = window.get_compositor_private();
    return actor ? actor.opacity / 255 : 1;
}

function showingOf(window) {
    const workspace = global.workspace_manager.get_active_workspace();
    return !window.minimized && window.showing_on_its_workspace() &&
        window.located_on_workspace(workspace);
}

function describe(window) {
    return [
        window.get_stable_sequence(), window.get_pid() > 0 ? window.get_pid() : 0,
        window.get_title() || '',
        rectOf(window.get_frame_rect()), rectOf(window.get_buffer_rect()),
        window.minimized, showingOf(window), opacityOf(window), window.get_layer(),
        window.has_focus(), window.get_client_type(),
    ];
}

// Bottom to top, as the compositor stacks them.
function stackedWindows() {
    return global.get_window_actors().map(actor => actor.meta_window).filter(w => w);
}

class WindowsService {
    constructor() {
        this._dbus = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._handlers = [];
        this._windowHandlers = new Map();
    }

    GetWindows() {
        return new GLib.Variant(`(a${WINDOW})`, [stackedWindows().reverse().map(describe)]);
    }

    GetWindow(id) {
        const found = stackedWindows().filter(w => w.get_stable_sequence() === id);
        return new GLib.Variant(`(a${WINDOW})`, [found.map(describe)]);
    }

    GetFocusedWindow() {
        const window = global.display.focus_window;
        return new GLib.Variant(`(a${WINDOW})`, [window ? [describe(window)] : []]);
    }

    start() {
        this._dbus.export(Gio.DBus.session, OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
        this._connect(global.display, 'window-created', (d, w) => this._watch(w, 'created'));
        this._connect(global.display, 'restacked', () => this._dbus.emit_signal('Restacked', null));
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
    }

    _connect(object, signal, callback) {
        this._handlers.push([object, object.connect(signal, callback)]);
    }

    _emit(window, change) {
        this._dbus.emit_signal('WindowChanged',
            new GLib.Variant('(ts)', [window.get_stable_sequence(), change]));
    }

    _emitAll(change) {
        stackedWindows().forEach(w => this._emit(w, change));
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
