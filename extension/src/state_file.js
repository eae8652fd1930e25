// Where current_window.json lies and how it is replaced. Plain GLib/Gio, no shell API.
import GLib from 'gi://GLib';
import Gio from 'gi://Gio';

export const STATE_FILE_NAME = 'current_window.json';

// The data folder the daemon uses: "lumivane" in XDG_DATA_HOME when that is set and not
// empty (a leading "~" is the home folder; a relative value is kept as it is), else in
// ~/.local/share.
export function dataDir(getenv = GLib.getenv, home = GLib.get_home_dir()) {
    let base = getenv('XDG_DATA_HOME') ?? '';
    if (base === '')
        base = GLib.build_filenamev([home, '.local', 'share']);
    else if (base === '~' || base.startsWith('~/'))
        base = home + base.slice(1);
    return GLib.build_filenamev([base, 'lumivane']);
}

export function defaultStatePath() {
    return GLib.build_filenamev([dataDir(), STATE_FILE_NAME]);
}

// Replaces the file in one step: the text goes to a temporary file in the same folder,
// which is then renamed over the old one, so a reader sees the old or the new text, never
// half of one. No fsync: the file is rewritten every few seconds and a stale copy after a
// crash does no harm. Throws a GLib error when the file cannot be written.
export function writeFileAtomically(path, content) {
    const dir = GLib.path_get_dirname(path);
    if (GLib.mkdir_with_parents(dir, 0o700) !== 0)
        throw new Error(`Cannot create the folder ${dir}`);
    const pid = new Gio.Credentials().get_unix_pid();
    const temporary = GLib.build_filenamev([dir, `.${GLib.path_get_basename(path)}.${pid}.tmp`]);
    const bytes = new TextEncoder().encode(content);
    const source = Gio.File.new_for_path(temporary);
    try {
        GLib.file_set_contents_full(temporary, bytes, GLib.FileSetContentsFlags.NONE, 0o600);
        source.move(Gio.File.new_for_path(path), Gio.FileCopyFlags.OVERWRITE | Gio.FileCopyFlags.NO_FALLBACK_FOR_MOVE,
            null, null);
    } catch (e) {
        try {
            source.delete(null);
        } catch {
            // Nothing was left behind.
        }
        throw e;
    }
}
