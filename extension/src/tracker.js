// What the extension writes and when. This module touches no shell or GObject API of its
// own: the shell's objects come in as arguments, so gjs tests can drive it with stand-ins.

// Seconds between rewrites while the focus stays: the daemon reads every 3 seconds and
// counts a sample older than 10 seconds as none, so a stamp is never more than about
// 4 seconds old when it is read.
export const REFRESH_SECONDS = 3;

// The least time between two writes, so a title that changes many times a second does not
// rewrite the file as often; the daemon reads it only every few seconds.
export const MIN_WRITE_GAP_MS = 1000;

// The id the shell gives a window it knows no application for ("window:12"); it changes
// from run to run, so the window's class stands in for it.
const WINDOW_APP_ID = /^window:\d+$/;

function text(value) {
    return typeof value === 'string' ? value : '';
}

// The application identifier for a window: the desktop-entry id when the shell knows
// one, else the window's class (empty when it has none; the daemon records "Unknown").
export function appIdentifier(app, window) {
    const id = app ? text(app.get_id()) : '';
    if (id !== '' && !WINDOW_APP_ID.test(id))
        return id;
    const wmClass = text(window.get_wm_class());
    if (wmClass !== '')
        return wmClass;
    return window.get_wm_class_instance ? text(window.get_wm_class_instance()) : '';
}

// UTC ISO-8601 with "Z", milliseconds included.
export function formatTimestamp(date) {
    return date.toISOString();
}

// The whole text of current_window.json for one sample.
export function windowStateText(app, title, date) {
    return `${JSON.stringify({app, title, timestamp: formatTimestamp(date)})}\n`;
}

// Follows the focused window and writes its state through `write(text)`: at once on every
// change of focus, of the focused window's title or of its application, and every
// REFRESH_SECONDS while it keeps the focus. Writes are at least MIN_WRITE_GAP_MS apart: a
// burst of changes (a title that counts progress) is written once, with the latest state,
// when the gap is over. While the screen is locked or no window has the focus nothing is
// written, so the file's stamp goes stale and the daemon ends the open session at its last
// sample.
//
//   display:       has `focus_window` and emits 'notify::focus-window' (global.display)
//   windowTracker: get_window_app(window), emits 'notify::focus-app' (Shell.WindowTracker)
//   sessionMode:   has `isLocked` and emits 'updated' (Main.sessionMode)
//   timer:         add(milliseconds, callback) -> id, remove(id); the callback returns true
//                  to run again
//   write(text):   replaces the file; may throw
//   now():         the current Date
//   logError(message): reports a failed write (only when the message changes)
export class FocusTracker {
    constructor({display, windowTracker, sessionMode, timer, write, now, logError}) {
        this._display = display;
        this._windowTracker = windowTracker;
        this._sessionMode = sessionMode;
        this._timer = timer;
        this._write = write;
        this._now = now ?? (() => new Date());
        this._logError = logError ?? (() => {});
        this._handlers = [];
        this._window = null;
        this._windowHandlers = [];
        this._refreshId = null;
        this._pendingId = null;
        this._lastWriteMs = null;
        this._lastError = null;
    }

    start() {
        if (this._refreshId !== null)
            return;
        this._listen(this._display, 'notify::focus-window', () => this._focusChanged());
        this._listen(this._windowTracker, 'notify::focus-app', () => this.update());
        if (this._sessionMode)
            this._listen(this._sessionMode, 'updated', () => this.update());
        this._refreshId = this._timer.add(REFRESH_SECONDS * 1000, () => {
            this.update();
            return true;
        });
        this._focusChanged();
    }

    stop() {
        if (this._refreshId === null)
            return;
        this._timer.remove(this._refreshId);
        this._refreshId = null;
        this._cancelPending();
        for (const [object, id] of this._handlers)
            object.disconnect(id);
        this._handlers = [];
        this._forgetWindow();
        this._lastWriteMs = null;
    }

    // Writes the focused window's state now, or when the gap since the last write is over;
    // nothing while locked or while nothing has the focus.
    update() {
        if (this._window === null || this._sessionMode?.isLocked) {
            this._cancelPending();
            return;
        }
        const now = this._now();
        const elapsed = this._lastWriteMs === null ? Infinity : now.getTime() - this._lastWriteMs;
        // A negative time means the clock was set back: no reason to wait.
        if (elapsed >= MIN_WRITE_GAP_MS || elapsed < 0) {
            this._cancelPending();
            this._writeState(now);
        } else if (this._pendingId === null) {
            this._pendingId = this._timer.add(MIN_WRITE_GAP_MS - elapsed, () => {
                this._pendingId = null;
                this.update();
                return false;
            });
        }
    }

    _writeState(now) {
        const window = this._window;
        const app = appIdentifier(this._windowTracker.get_window_app(window), window);
        const title = text(window.get_title());
        this._lastWriteMs = now.getTime();
        try {
            this._write(windowStateText(app, title, now));
            this._lastError = null;
        } catch (e) {
            const message = `${e.message ?? e}`;
            if (message !== this._lastError)
                this._logError(message);
            this._lastError = message;
        }
    }

    _cancelPending() {
        if (this._pendingId !== null)
            this._timer.remove(this._pendingId);
        this._pendingId = null;
    }

    _listen(object, signal, callback) {
        this._handlers.push([object, object.connect(signal, callback)]);
    }

    _focusChanged() {
        const window = this._display.focus_window ?? null;
        if (window !== this._window) {
            this._forgetWindow();
            this._window = window;
            if (window !== null) {
                for (const signal of ['notify::title', 'notify::wm-class'])
                    this._windowHandlers.push(window.connect(signal, () => this.update()));
            }
        }
        this.update();
    }

    _forgetWindow() {
        if (this._window !== null) {
            for (const id of this._windowHandlers)
                this._window.disconnect(id);
        }
        this._window = null;
        this._windowHandlers = [];
    }
}
