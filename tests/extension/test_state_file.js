// Where current_window.json goes and how it is replaced.
import GLib from 'gi://GLib';
import Gio from 'gi://Gio';

import {STATE_FILE_NAME, dataDir, defaultStatePath, writeFileAtomically} from '../../extension/src/state_file.js';
import {assert, assertEqual, assertThrows, run, test} from './harness.js';

function withTempDir(body) {
    const dir = GLib.dir_make_tmp('lumivane-extension-XXXXXX');
    try {
        return body(dir);
    } finally {
        GLib.spawn_command_line_sync(`rm -rf ${GLib.shell_quote(dir)}`);
    }
}

function listDir(dir) {
    const names = [];
    const children = Gio.File.new_for_path(dir).enumerate_children('standard::name', Gio.FileQueryInfoFlags.NONE, null);
    for (let info = children.next_file(null); info !== null; info = children.next_file(null))
        names.push(info.get_name());
    return names.sort();
}

function readText(path) {
    const [, bytes] = GLib.file_get_contents(path);
    return new TextDecoder().decode(bytes);
}

function fileInfo(path) {
    return Gio.File.new_for_path(path).query_info('unix::inode,unix::mode', Gio.FileQueryInfoFlags.NONE, null);
}

test('the data folder follows XDG_DATA_HOME like the daemon', () => {
    const home = '/home/ana';
    const cases = [
        [null, '/home/ana/.local/share/lumivane'],
        ['', '/home/ana/.local/share/lumivane'],
        ['/srv/data', '/srv/data/lumivane'],
        ['~/data', '/home/ana/data/lumivane'],
        ['~', '/home/ana/lumivane'],
        ['~bob/data', '~bob/data/lumivane'],
        ['relative/share', 'relative/share/lumivane'],
    ];
    for (const [value, expected] of cases)
        assertEqual(dataDir(name => name === 'XDG_DATA_HOME' ? value : null, home), expected, `XDG_DATA_HOME=${value}`);
});

test('the default file is current_window.json in the data folder of this process', () => {
    withTempDir(dir => {
        const saved = GLib.getenv('XDG_DATA_HOME');
        GLib.setenv('XDG_DATA_HOME', dir, true);
        try {
            assertEqual(defaultStatePath(), `${dir}/lumivane/${STATE_FILE_NAME}`, 'path');
            assertEqual(STATE_FILE_NAME, 'current_window.json', 'file name');
        } finally {
            if (saved === null)
                GLib.unsetenv('XDG_DATA_HOME');
            else
                GLib.setenv('XDG_DATA_HOME', saved, true);
        }
    });
});

test('a write creates the missing folders and leaves only the file, readable by its owner alone', () => {
    withTempDir(dir => {
        const path = `${dir}/share/lumivane/current_window.json`;
        writeFileAtomically(path, '{"app":"é","title":"t"}\n');
        assertEqual(readText(path), '{"app":"é","title":"t"}\n', 'content');
        assertEqual(listDir(`${dir}/share/lumivane`), ['current_window.json'], 'folder content');
        assertEqual(fileInfo(path).get_attribute_uint32('unix::mode') & 0o777, 0o600, 'file mode');
        assertEqual(fileInfo(`${dir}/share/lumivane`).get_attribute_uint32('unix::mode') & 0o777, 0o700,
            'folder mode');
    });
});

test('a rewrite replaces the file in one step: an open reader keeps the whole old text', () => {
    withTempDir(dir => {
        const path = `${dir}/current_window.json`;
        const old = `{"app":"old","title":"${'x'.repeat(100000)}"}`;
        writeFileAtomically(path, old);
        const inodeBefore = fileInfo(path).get_attribute_uint64('unix::inode');
        const reader = Gio.File.new_for_path(path).read(null);
        writeFileAtomically(path, '{"app":"new","title":""}');
        const bytes = reader.read_bytes(200000, null);
        reader.close(null);
        assertEqual(new TextDecoder().decode(bytes.toArray()), old, 'text the open reader sees');
        assertEqual(readText(path), '{"app":"new","title":""}', 'new content');
        assert(fileInfo(path).get_attribute_uint64('unix::inode') !== inodeBefore, 'a new file took the old one\'s place');
        assertEqual(listDir(dir), ['current_window.json'], 'folder content');
    });
});

test('a write that cannot finish throws and leaves no temporary file', () => {
    withTempDir(dir => {
        const path = `${dir}/current_window.json`;
        GLib.mkdir_with_parents(`${path}/occupied`, 0o700);
        assertThrows(() => writeFileAtomically(path, '{}'), 'write over a folder');
        assertEqual(listDir(dir), ['current_window.json'], 'folder content');
        GLib.file_set_contents(`${dir}/plain`, 'x');
        assertThrows(() => writeFileAtomically(`${dir}/plain/current_window.json`, '{}'), 'write below a file');
    });
});

await run();
