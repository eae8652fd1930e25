// Stand-ins for the shell objects that FocusTracker uses, with settable answers.

class Signals {
    constructor() {
        this._handlers = new Map();
        this._nextId = 1;
    }

    connect(signal, callback) {
        const id = this._nextId++;
        this._handlers.set(id, [signal, callback]);
        return id;
    }

    disconnect(id) {
        if (!this._handlers.delete(id))
            throw new Error(`no handler ${id}`);
    }

    emit(signal) {
        for (const [name, callback] of [...this._handlers.values()]) {
            if (name === signal)
                callback(this);
        }
    }

    get handlerCount() {
        return this._handlers.size;
    }
}

export class FakeWindow extends Signals {
    constructor({title = '', wmClass = null, wmClassInstance = null} = {}) {
        super();
        this._title = title;
        this.wmClass = wmClass;
        this.wmClassInstance = wmClassInstance;
    }

    get_title() {
        return this._title;
    }

    get_wm_class() {
        return this.wmClass;
    }

    get_wm_class_instance() {
        return this.wmClassInstance;
    }

    setTitle(title) {
        this._title = title;
        this.emit('notify::title');
    }
}

export class FakeApp {
    constructor(id) {
        this._id = id;
    }

    get_id() {
        return this._id;
    }
}

export class FakeDisplay extends Signals {
    constructor() {
        super();
        this.focus_window = null;
    }

    focus(window) {
        this.focus_window = window;
        this.emit('notify::focus-window');
    }
}

export class FakeWindowTracker extends Signals {
    constructor() {
        super();
        this.apps = new Map();
    }

    get_window_app(window) {
        return this.apps.get(window) ?? null;
    }
}

export class FakeSessionMode extends Signals {
    constructor() {
        super();
        this.isLocked = false;
    }

    setLocked(locked) {
        this.isLocked = locked;
        this.emit('updated');
    }
}

// A timer that runs only when the test fires it.
export class FakeTimer {
    constructor() {
        this.callbacks = new Map();
        this.intervals = new Map();
        this._nextId = 1;
    }

    add(ms, callback) {
        const id = this._nextId++;
        this.callbacks.set(id, callback);
        this.intervals.set(id, ms);
        return id;
    }

    remove(id) {
        if (!this.callbacks.delete(id))
            throw new Error(`no timer ${id}`);
        this.intervals.delete(id);
    }

    // Runs the timers whose interval passes `which` (all when not given).
    fire(which = () => true) {
        for (const [id, callback] of [...this.callbacks]) {
            if (!which(this.intervals.get(id)) || !this.callbacks.has(id))
                continue;
            if (!callback()) {
                this.callbacks.delete(id);
                this.intervals.delete(id);
            }
        }
    }
}

export class FakeClock {
    constructor(iso) {
        this.ms = Date.parse(iso);
    }

    now() {
        return new Date(this.ms);
    }

    advance(seconds) {
        this.ms += seconds * 1000;
    }
}
