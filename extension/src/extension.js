// Lumivane's companion extension: hands the focused window to the tracking daemon through
// current_window.json. The decisions live in tracker.js; this file only wires in the shell.
import GLib from 'gi://GLib';
import Shell from 'gi://Shell';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {FocusTracker} from './tracker.js';
import {defaultStatePath, writeFileAtomically} from './state_file.js';

// Whole seconds go through timeout_add_seconds, which the shell can batch with other wake-ups.
const glibTimer = {
    add: (ms, callback) => ms % 1000 === 0
        ? GLib.timeout_add_seconds(GLib.PRIORITY_DEFAULT, ms / 1000, callback)
        : GLib.timeout_add(GLib.PRIORITY_DEFAULT, ms, callback),
    remove: id => GLib.source_remove(id),
};

export default class LumivaneExtension extends Extension {
    enable() {
        // Read once per enable: the shell's environment does not change while it runs.
        const path = defaultStatePath();
        this._tracker = new FocusTracker({
            display: global.display,
            windowTracker: Shell.WindowTracker.get_default(),
            sessionMode: Main.sessionMode,
            timer: glibTimer,
            write: text => writeFileAtomically(path, text),
            now: () => new Date(),
            logError: message => console.warn(`Lumivane: cannot write ${path}: ${message}`),
        });
        this._tracker.start();
    }

    disable() {
        this._tracker?.stop();
        this._tracker = null;
    }
}
