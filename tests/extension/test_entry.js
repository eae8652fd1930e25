// Both built forms of the extension, loaded the way their shells load them, with the shell's
// own modules replaced by stand-ins: enable() tracks the focused window into the data
// folder, disable() lets go of everything.
//   LUMIVANE_EXTENSION_ESM, LUMIVANE_EXTENSION_LEGACY: the two built extension folders.
import GLib from 'gi://GLib';

import {assert, assertEqual, run, test} from './harness.js';
import {FakeApp, FakeDisplay, FakeSessionMode, FakeWindow, FakeWindowTracker} from './fakes.js';

const work = GLib.dir_make_tmp('lumivane-extension-XXXXXX');

function builtForm(variable) {
    const dir = GLib.getenv(variable);
    if (!dir || !GLib.file_test(`${dir}/extension.js`, GLib.FileTest.EXISTS))
        throw new Error(`${variable} does not name a built extension`);
    return dir;
}

function readFile(path) {
    return new TextDecoder().decode(GLib.file_get_contents(path)[1]);
}

function writeFile(path, text) {
    GLib.mkdir_with_parents(GLib.path_get_dirname(path), 0o700);
    GLib.file_set_contents(path, text);
}

// Copies a built form, with `replacements` ([from, to] texts) applied to extension.js.
function copyForm(from, to, replacements) {
    for (const name of ['metadata.json', 'extension.js', 'tracker.js', 'state_file.js']) {
        let text = readFile(`${from}/${name}`);
        if (name === 'extension.js') {
            for (const [old, replacement] of replacements) {
                assert(text.includes(old), `extension.js holds ${old}`);
                text = text.replace(old, replacement);
            }
        }
        writeFile(`${to}/${name}`, text);
    }
}

function makeShell(dataHome) {
    GLib.setenv('XDG_DATA_HOME', dataHome, true);
    const shell = {
        display: new FakeDisplay(),
        windowTracker: new FakeWindowTracker(),
        sessionMode: new FakeSessionMode(),
    };
    globalThis.global = {display: shell.display};
    globalThis.lumivaneTestShell = shell;
    return shell;
}

function checkEnableDisable(extension, shell, dataHome) {
    const statePath = `${dataHome}/lumivane/current_window.json`;
    extension.enable();
    const window = new FakeWindow({title: 'Question', wmClass: 'Zenity'});
    shell.windowTracker.apps.set(window, new FakeApp('window:1'));
    shell.display.focus(window);
    const state = JSON.parse(readFile(statePath));
    assertEqual([state.app, state.title], ['Zenity', 'Question'], 'state written');
    const age = Date.now() - Date.parse(state.timestamp);
    assert(age >= 0 && age < 5000, `stamp is fresh (${age} ms old)`);

    extension.disable();
    assertEqual([shell.display.handlerCount, shell.windowTracker.handlerCount, shell.sessionMode.handlerCount,
        window.handlerCount], [0, 0, 0, 0], 'handlers left after disable');
    window.setTitle('Later');
    assertEqual(JSON.parse(readFile(statePath)).title, 'Question', 'title after disable');
}

test('GNOME Shell 45 and later: the default export is the extension', async () => {
    const dir = `${work}/esm`;
    copyForm(builtForm('LUMIVANE_EXTENSION_ESM'), dir, [
        ["'gi://Shell'", "'./fake_shell.js'"],
        ["'resource:///org/gnome/shell/ui/main.js'", "'./fake_main.js'"],
        ["'resource:///org/gnome/shell/extensions/extension.js'", "'./fake_extension.js'"],
    ]);
    writeFile(`${dir}/fake_shell.js`,
        'export default {WindowTracker: {get_default: () => globalThis.lumivaneTestShell.windowTracker}};\n');
    writeFile(`${dir}/fake_main.js`, 'export const sessionMode = globalThis.lumivaneTestShell.sessionMode;\n');
    writeFile(`${dir}/fake_extension.js`, 'export class Extension { constructor(metadata) { this.metadata = metadata; } }\n');
    const metadata = JSON.parse(readFile(`${dir}/metadata.json`));
    assert(metadata['shell-version'].every(v => Number(v) >= 45), 'shell versions of the ES-module form');

    const shell = makeShell(`${work}/esm-data`);
    const module = await import(`file://${dir}/extension.js`);
    const extension = new module.default(metadata);
    assertEqual(extension.metadata.uuid, metadata.uuid, 'metadata reaches the base class');
    checkEnableDisable(extension, shell, `${work}/esm-data`);
});

test('GNOME Shell 43 and 44: init() returns the extension', () => {
    // The older shells find the extension's modules through getCurrentExtension().imports.
    const root = `${work}/legacy-root`;
    copyForm(builtForm('LUMIVANE_EXTENSION_LEGACY'), `${root}/lumivane_under_test`, [
        ['const Shell = imports.gi.Shell;', 'const Shell = imports.fake_shell;'],
    ]);
    writeFile(`${root}/fake_shell.js`,
        'var WindowTracker = {get_default: () => globalThis.lumivaneTestShell.windowTracker};\n');
    writeFile(`${root}/ui/main.js`, 'var sessionMode = globalThis.lumivaneTestShell.sessionMode;\n');
    writeFile(`${root}/misc/extensionUtils.js`,
        'function getCurrentExtension() { return {imports: imports.lumivane_under_test}; }\n');
    const metadata = JSON.parse(readFile(`${root}/lumivane_under_test/metadata.json`));
    assert(metadata['shell-version'].every(v => Number(v) < 45), 'shell versions of the legacy form');

    const shell = makeShell(`${work}/legacy-data`);
    imports.searchPath.unshift(root);
    const extension = imports.lumivane_under_test.extension.init();
    checkEnableDisable(extension, shell, `${work}/legacy-data`);
});

await run(() => GLib.spawn_command_line_sync(`rm -rf ${GLib.shell_quote(work)}`));
