// The file as the extension writes it, read by the real daemon: its session row carries the
// same application and title, escapes and all. Runs without a shell (and without root).
//   LUMIVANE_PROGRAM: the daemon; the sqlite3 program reads its database.
import GLib from 'gi://GLib';
import Gio from 'gi://Gio';

import {windowStateText} from '../../extension/src/tracker.js';
import {dataDir, defaultStatePath, writeFileAtomically} from '../../extension/src/state_file.js';
import {assertEqual, run, test} from './harness.js';

const work = GLib.dir_make_tmp('lumivane-extension-XXXXXX');

function sleep(ms) {
    return new Promise(resolve => GLib.timeout_add(GLib.PRIORITY_DEFAULT, ms, () => {
        resolve();
        return GLib.SOURCE_REMOVE;
    }));
}

function runProgram(argv) {
    const process = Gio.Subprocess.new(argv, Gio.SubprocessFlags.STDOUT_PIPE | Gio.SubprocessFlags.STDERR_PIPE);
    const [, out, err] = process.communicate_utf8(null, null);
    if (!process.get_successful())
        throw new Error(`${argv.join(' ')} failed: ${err}`);
    return out;
}

test('the daemon records the window the extension wrote', async () => {
    GLib.setenv('XDG_DATA_HOME', `${work}/data`, true);
    const database = `${work}/lumivane.db`;
    const app = 'org.gnome.TextEditor.desktop';
    const title = 'Notes — “draft” \\ "quoted"\ttab 📝';
    const write = () => writeFileAtomically(defaultStatePath(), windowStateText(app, title, new Date()));
    write();

    const daemon = Gio.Subprocess.new([GLib.getenv('LUMIVANE_PROGRAM'), '--database', database, '--interval', '1'],
        Gio.SubprocessFlags.STDOUT_PIPE | Gio.SubprocessFlags.STDERR_MERGE);
    let rows = '';
    try {
        // Refreshed as the extension does, until the daemon has the row (at most 15 seconds).
        for (let i = 0; i < 30 && rows === ''; i++) {
            await sleep(500);
            write();
            if (GLib.file_test(database, GLib.FileTest.EXISTS)) {
                rows = runProgram(['sqlite3', '-readonly', '-cmd', '.timeout 2000', '-json', database,
                    'SELECT app_name, window_title FROM app_sessions;']).trim();
            }
        }
    } finally {
        daemon.send_signal(2);
        const [, out] = daemon.communicate_utf8(null, null);
        if (rows === '')
            print(out);
    }
    assertEqual(rows === '' ? [] : JSON.parse(rows), [{app_name: app, window_title: title}], 'session rows');
    assertEqual(dataDir(), `${work}/data/lumivane`, 'data folder');
});

await run(() => GLib.spawn_command_line_sync(`rm -rf ${GLib.shell_quote(work)}`));
