// What the extension writes and when, driven through stand-ins for the shell.
import {FocusTracker, MIN_WRITE_GAP_MS, REFRESH_SECONDS, appIdentifier, windowStateText} from
    '../../extension/src/tracker.js';
import {assert, assertEqual, run, test} from './harness.js';
import {FakeApp, FakeClock, FakeDisplay, FakeSessionMode, FakeTimer, FakeWindow, FakeWindowTracker} from './fakes.js';

// The daemon's reader: a JSON object with string app and title; a timestamp in the
// ISO-8601 form it reads, here always UTC with "Z".
function readAsDaemon(text) {
    const value = JSON.parse(text);
    assert(typeof value === 'object' && value !== null && !Array.isArray(value), 'top level is an object');
    assertEqual(Object.keys(value), ['app', 'title', 'timestamp'], 'members');
    assert(typeof value.app === 'string' && typeof value.title === 'string', 'app and title are strings');
    assert(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,6})?Z$/.test(value.timestamp),
        `timestamp ${value.timestamp} is UTC ISO-8601 with Z`);
    return value;
}

function setUp() {
    const shell = {
        display: new FakeDisplay(),
        windowTracker: new FakeWindowTracker(),
        sessionMode: new FakeSessionMode(),
        timer: new FakeTimer(),
        clock: new FakeClock('2026-03-14T09:26:53.589Z'),
        writes: [],
        errors: [],
    };
    shell.tracker = new FocusTracker({
        display: shell.display,
        windowTracker: shell.windowTracker,
        sessionMode: shell.sessionMode,
        timer: shell.timer,
        write: text => {
            if (shell.failWith)
                throw new Error(shell.failWith);
            shell.writes.push(readAsDaemon(text));
        },
        now: () => shell.clock.now(),
        logError: message => shell.errors.push(message),
    });
    shell.window = new FakeWindow({title: 'Inbox — "Mail" 📬', wmClass: 'Evolution'});
    shell.windowTracker.apps.set(shell.window, new FakeApp('org.gnome.Evolution.desktop'));
    return shell;
}

test('a focused window is written at once, with a stamp from the clock', () => {
    const s = setUp();
    s.tracker.start();
    assertEqual(s.writes, [], 'writes before anything has the focus');
    s.display.focus(s.window);
    assertEqual(s.writes, [{app: 'org.gnome.Evolution.desktop', title: 'Inbox — "Mail" 📬',
        timestamp: '2026-03-14T09:26:53.589Z'}], 'writes');
});

test('the window already focused at start is written', () => {
    const s = setUp();
    s.display.focus_window = s.window;
    s.tracker.start();
    assertEqual(s.writes.map(w => w.app), ['org.gnome.Evolution.desktop'], 'apps written');
});

test('while the focus stays, every refresh writes a fresh stamp', () => {
    const s = setUp();
    s.tracker.start();
    s.display.focus(s.window);
    assertEqual([...s.timer.intervals.values()], [REFRESH_SECONDS * 1000], 'timer period');
    assert(REFRESH_SECONDS > 0 && REFRESH_SECONDS <= 5, 'period well inside the daemon\'s 10-second time-out');
    for (let i = 0; i < 3; i++) {
        s.clock.advance(REFRESH_SECONDS);
        s.timer.fire();
    }
    assertEqual(s.writes.map(w => w.timestamp), ['2026-03-14T09:26:53.589Z', '2026-03-14T09:26:56.589Z',
        '2026-03-14T09:26:59.589Z', '2026-03-14T09:27:02.589Z'], 'stamps');
});

test('a title change rewrites at once; a title change of a window left behind does not', () => {
    const s = setUp();
    s.tracker.start();
    s.display.focus(s.window);
    s.clock.advance(1);
    s.window.setTitle('Drafts');
    assertEqual(s.writes.map(w => [w.title, w.timestamp]), [['Inbox — "Mail" 📬', '2026-03-14T09:26:53.589Z'],
        ['Drafts', '2026-03-14T09:26:54.589Z']], 'writes');

    const terminal = new FakeWindow({title: '~', wmClass: 'org.gnome.Terminal'});
    s.clock.advance(1);
    s.display.focus(terminal);
    s.window.setTitle('Sent');
    assertEqual(s.writes.map(w => w.title), ['Inbox — "Mail" 📬', 'Drafts', '~'], 'titles');
    assertEqual(s.window.handlerCount, 0, 'handlers left on the old window');
});

test('a change of the focused application rewrites at once', () => {
    const s = setUp();
    const window = new FakeWindow({title: 'Loading', wmClass: 'firefox'});
    s.windowTracker.apps.set(window, new FakeApp('window:7'));
    s.tracker.start();
    s.display.focus(window);
    s.clock.advance(1);
    s.windowTracker.apps.set(window, new FakeApp('firefox-esr.desktop'));
    s.windowTracker.emit('notify::focus-app');
    assertEqual(s.writes.map(w => w.app), ['firefox', 'firefox-esr.desktop'], 'apps');
});

test('with no window focused nothing is written, however long', () => {
    const s = setUp();
    s.tracker.start();
    s.display.focus(s.window);
    s.display.focus(null);
    for (let i = 0; i < 5; i++) {
        s.clock.advance(REFRESH_SECONDS);
        s.timer.fire();
    }
    assertEqual(s.writes.length, 1, 'writes');
    s.display.focus(s.window);
    assertEqual(s.writes.map(w => w.timestamp), ['2026-03-14T09:26:53.589Z', '2026-03-14T09:27:08.589Z'],
        'stamps after the focus came back');
});

test('while the screen is locked nothing is written; unlocking writes at once', () => {
    const s = setUp();
    s.tracker.start();
    s.display.focus(s.window);
    s.sessionMode.setLocked(true);
    s.clock.advance(REFRESH_SECONDS);
    s.timer.fire();
    s.window.setTitle('Drafts');
    s.display.focus(s.window);
    assertEqual(s.writes.length, 1, 'writes while locked');
    s.clock.advance(60);
    s.sessionMode.setLocked(false);
    assertEqual(s.writes.map(w => [w.title, w.timestamp]), [['Inbox — "Mail" 📬', '2026-03-14T09:26:53.589Z'],
        ['Drafts', '2026-03-14T09:27:56.589Z']], 'writes');
});

test('the application is the desktop-entry id, else the window\'s class', () => {
    const cases = [
        // [app id or null, class, class instance, expected]
        ['org.gnome.Nautilus.desktop', 'org.gnome.Nautilus', null, 'org.gnome.Nautilus.desktop'],
        ['window:1', 'Zenity', 'zenity', 'Zenity'],
        ['window:123', null, 'xterm', 'xterm'],
        [null, 'Gimp-2.10', null, 'Gimp-2.10'],
        ['', 'Code', null, 'Code'],
        ['window:2', null, null, ''],
        [null, null, null, ''],
        ['window:tab', 'X', null, 'window:tab'],
    ];
    for (const [id, wmClass, wmClassInstance, expected] of cases) {
        const window = new FakeWindow({wmClass, wmClassInstance});
        assertEqual(appIdentifier(id === null ? null : new FakeApp(id), window), expected, `app for ${id}/${wmClass}`);
    }
});

test('a window without a title is written with an empty one', () => {
    const s = setUp();
    s.tracker.start();
    s.display.focus(new FakeWindow({title: null, wmClass: 'Xfig'}));
    assertEqual(s.writes.map(w => [w.app, w.title]), [['Xfig', '']], 'writes');
});

test('the file text is one JSON object and a line break', () => {
    const text = windowStateText('a\\b', 'tab\t"q"', new Date(Date.UTC(2026, 0, 2, 3, 4, 5)));
    assertEqual(text, '{"app":"a\\\\b","title":"tab\\t\\"q\\"","timestamp":"2026-01-02T03:04:05.000Z"}\n', 'text');
});

test('a failing write is reported once per distinct error and tracking goes on', () => {
    const s = setUp();
    s.tracker.start();
    s.failWith = 'No space left on device';
    s.display.focus(s.window);
    for (const failWith of ['No space left on device', 'No space left on device', null, 'No space left on device']) {
        s.failWith = failWith;
        s.clock.advance(REFRESH_SECONDS);
        s.timer.fire();
    }
    assertEqual(s.errors, ['No space left on device', 'No space left on device'], 'errors reported');
    assertEqual(s.writes.length, 1, 'writes that succeeded');
});

test('changes within a second of a write are written once, with the latest state, when it is over', () => {
    const s = setUp();
    s.tracker.start();
    s.display.focus(s.window);
    s.clock.advance(0.2);
    s.window.setTitle('10%');
    s.clock.advance(0.3);
    s.window.setTitle('20%');
    assertEqual(s.writes.length, 1, 'writes within the gap');
    assertEqual([...s.timer.intervals.values()], [REFRESH_SECONDS * 1000, MIN_WRITE_GAP_MS - 200], 'timers');
    s.clock.advance(0.5);
    s.timer.fire(ms => ms !== REFRESH_SECONDS * 1000);
    assertEqual(s.writes.map(w => [w.title, w.timestamp]), [['Inbox — "Mail" 📬', '2026-03-14T09:26:53.589Z'],
        ['20%', '2026-03-14T09:26:54.589Z']], 'writes');
    assertEqual(s.timer.callbacks.size, 1, 'timers left');
});

test('a change held back is dropped when the focus goes; a clock set back holds nothing up', () => {
    const s = setUp();
    s.tracker.start();
    s.display.focus(s.window);
    s.clock.advance(0.5);
    s.window.setTitle('Drafts');
    s.display.focus(null);
    assertEqual(s.timer.callbacks.size, 1, 'timers after the focus went');

    s.clock.advance(-3600);
    s.display.focus(s.window);
    assertEqual(s.writes.map(w => [w.title, w.timestamp]), [['Inbox — "Mail" 📬', '2026-03-14T09:26:53.589Z'],
        ['Drafts', '2026-03-14T08:26:54.089Z']], 'writes');
    assertEqual(s.timer.callbacks.size, 1, 'timers');
});

test('stop disconnects everything and ends the refresh', () => {
    const s = setUp();
    s.tracker.start();
    s.display.focus(s.window);
    s.tracker.stop();
    assertEqual([s.display.handlerCount, s.windowTracker.handlerCount, s.sessionMode.handlerCount,
        s.window.handlerCount, s.timer.callbacks.size], [0, 0, 0, 0, 0], 'handlers and timers left');
    s.window.setTitle('after');
    s.display.focus(s.window);
    s.tracker.stop();
    assertEqual(s.writes.length, 1, 'writes');
    s.tracker.start();
    assertEqual(s.writes.map(w => w.title), ['Inbox — "Mail" 📬', 'after'], 'titles after a new start');
});

await run();
