/* Who may ask the shell for its windows.
 *
 * Titles, process ids and focus are as private as GNOME's own
 * org.gnome.Shell.Introspect, which answers only an allow-list of bus names
 * unless the shell runs in unsafe mode. Our callers own no well-known name:
 * they are told apart by their program, the file /proc/<pid>/exe of the
 * process that opened the bus connection (the pid as the bus daemon saw it,
 * GetConnectionUnixProcessID), compared with each answered program by device
 * and inode, so that a link or a second path to the same file counts and a
 * copy does not. A connection is judged at its first call and keeps that
 * answer while it lasts: one bus round trip per client, not per call.
 * Unsafe mode (Looking Glass, Flags) answers everyone, as it does for GNOME.
 */
'use strict';

const { Gio, GLib } = imports.gi;

var ACCESS_DENIED = 'org.freedesktop.DBus.Error.AccessDenied';
const REFUSAL = 'org.desktophands.Windows answers only tapdeck and paneprobe installed with ' +
    'the desktop-hands extension, and the programs named in DESKTOP_HANDS_CALLERS in ' +
    "GNOME Shell's environment";

// Past this many connections judged and still kept, the judgements are
// dropped and made again: clients that vanish unseen cannot grow the shell.
const MOST_KEPT = 256;

function fileId(path) {
    try {
        const info = Gio.File.new_for_path(path).query_info(Gio.FILE_ATTRIBUTE_ID_FILE,
            Gio.FileQueryInfoFlags.NONE, null);
        return info.get_attribute_string(Gio.FILE_ATTRIBUTE_ID_FILE);
    } catch (e) {
        return null;
    }
}

var CallerCheck = class {
    // programs: the absolute paths of the programs answered.
    constructor(connection, programs) {
        this._connection = connection;
        this._programs = programs;
        this._judged = new Map();   // unique bus name → whether it may ask
        this._waiting = new Map();  // unique bus name → [invocation, answer] pairs
        this._subscription = connection.signal_subscribe('org.freedesktop.DBus',
            'org.freedesktop.DBus', 'NameOwnerChanged', '/org/freedesktop/DBus', null,
            Gio.DBusSignalFlags.NONE, (...args) => this._nameChanged(args[5]));
    }

    // Calls answer(invocation) for a caller that may ask; refuses the others.
    handle(invocation, answer) {
        if (global.context.unsafe_mode) {
            answer(invocation);
            return;
        }
        const sender = invocation.get_sender();
        const judged = this._judged.get(sender);
        if (judged === true)
            answer(invocation);
        else if (judged === false)
            invocation.return_dbus_error(ACCESS_DENIED, REFUSAL);
        else if (this._waiting.has(sender))
            this._waiting.get(sender).push([invocation, answer]);
        else
            this._judge(sender, [[invocation, answer]]);
    }

    destroy() {
        this._connection.signal_unsubscribe(this._subscription);
        for (const sender of [...this._waiting.keys()])
            this._settle(sender, false);
        this._judged.clear();
    }

    _judge(sender, waiting) {
        this._waiting.set(sender, waiting);
        this._connection.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'GetConnectionUnixProcessID',
            new GLib.Variant('(s)', [sender]), new GLib.VariantType('(u)'),
            Gio.DBusCallFlags.NONE, -1, null, (connection, result) => {
                let allowed = false;
                try {
                    const [pid] = connection.call_finish(result).deepUnpack();
                    allowed = this._isAnswered(pid);
                } catch (e) {
                    // The caller is gone, or the bus cannot tell: no answer.
                }
                this._settle(sender, allowed);
            });
    }

    _isAnswered(pid) {
        const caller = fileId(`/proc/${pid}/exe`);
        return caller !== null && this._programs.some(path => fileId(path) === caller);
    }

    _settle(sender, allowed) {
        const waiting = this._waiting.get(sender);
        if (!waiting)
            return;
        this._waiting.delete(sender);
        if (this._judged.size >= MOST_KEPT)
            this._judged.clear();
        this._judged.set(sender, allowed);
        for (const [invocation, answer] of waiting) {
            if (allowed)
                answer(invocation);
            else
                invocation.return_dbus_error(ACCESS_DENIED, REFUSAL);
        }
    }

    _nameChanged(parameters) {
        const [name, oldOwner_, newOwner] = parameters.deepUnpack();
        if (!newOwner)
            this._judged.delete(name);
    }
};
