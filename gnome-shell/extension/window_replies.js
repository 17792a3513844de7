/* The replies of org.desktophands.Windows, kept between calls.
 *
 * A GLib.Variant built from JavaScript values is a tree of small native
 * objects, each with a JavaScript wrapper that only the garbage collector
 * frees; the collector does not count them, so a reply built on every call
 * grew the shell by kilobytes per call until it ran. Each window's struct is
 * built once and kept until the window changes; each reply is one array
 * around kept structs, kept until anything changes. A flood of calls then
 * answers the same immutable variant again and again.
 */
'use strict';

const { GLib } = imports.gi;

var WINDOW = '(tus(iiii)(iiii)bbdubus)';
const WINDOW_TYPE = new GLib.VariantType(WINDOW);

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
    return new GLib.Variant(WINDOW, [
        window.get_stable_sequence(), window.get_pid() > 0 ? window.get_pid() : 0,
        window.get_title() || '',
        rectOf(window.get_frame_rect()), rectOf(window.get_buffer_rect()),
        window.minimized, showingOf(window), opacityOf(window), window.get_layer(),
        window.has_focus(), window.get_client_type(), window.get_wm_class() || '',
    ]);
}

// Bottom to top, as the compositor stacks them.
function stackedWindows() {
    return global.get_window_actors().map(actor => actor.meta_window).filter(w => w);
}

function replyOf(structs) {
    return GLib.Variant.new_tuple([GLib.Variant.new_array(WINDOW_TYPE, structs)]);
}

var WindowReplies = class {
    constructor() {
        this._structs = new Map();  // MetaWindow → its struct
        this._replies = new Map();  // 'all', 'focused' or a window's id → the reply
        this._none = replyOf([]);
    }

    // Every window, top first.
    all() {
        return this._kept('all', () => replyOf(stackedWindows().reverse().map(w => this._struct(w))));
    }

    // The window of this id, or none (not kept: any number may be asked).
    one(id) {
        const kept = this._replies.get(id);
        if (kept)
            return kept;
        const window = stackedWindows().find(w => w.get_stable_sequence() === id);
        return window ? this._kept(id, () => replyOf([this._struct(window)])) : this._none;
    }

    focused() {
        const window = global.display.focus_window;
        return window ? this._kept('focused', () => replyOf([this._struct(window)])) : this._none;
    }

    // This window changed: its struct and every reply are built again.
    forget(window) {
        this._structs.delete(window);
        this._replies.clear();
    }

    forgetAll() {
        this._structs.clear();
        this._replies.clear();
    }

    _kept(key, build) {
        let reply = this._replies.get(key);
        if (!reply) {
            reply = build();
            this._replies.set(key, reply);
        }
        return reply;
    }

    _struct(window) {
        let struct = this._structs.get(window);
        if (!struct) {
            struct = describe(window);
            this._structs.set(window, struct);
        }
        return struct;
    }
};
