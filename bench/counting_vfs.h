/*
 * SQLite's file calls land on a small wrapper whose method table passes them on to the real file,
 * with writes and syncs also added to one process-wide set of totals. Installation registers a
 * copy of the default VFS that differs in its name, its open function and its per-file size.
 * Operations on paths, such as deleting, therefore still run the default's own functions.
 */
#pragma once

// An SQLite VFS that forwards everything to the default one and counts what reaches the
// files: bytes written, write calls and syncs. Registered as the default, so every
// connection the benchmark opens afterwards goes through it.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace lumivane::bench {

struct FileCounts {
    std::int64_t bytes = 0;
    std::int64_t writes = 0;
    std::int64_t syncs = 0;
    std::int64_t log_bytes = 0;      // of `bytes`, into write-ahead logs
    std::int64_t database_bytes = 0; // of `bytes`, into database files (checkpoints, journals' targets)
};

namespace counting_vfs_detail {

inline FileCounts g_counts;
inline sqlite3_vfs* g_real = nullptr;

// `base` must stay first: SQLite only knows the sqlite3_file pointer, and the methods cast it back
// to File.
struct File {
    sqlite3_file base;
    int flags;          // what SQLite opened it as (SQLITE_OPEN_MAIN_DB, SQLITE_OPEN_WAL, ...)
    sqlite3_file* real; // lies right behind this struct
};

inline sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

// Nothing is freed here, because SQLite allocated the block that holds both the wrapper and the
// real file.
inline int x_close(sqlite3_file* f) {
    const int rc = real(f)->pMethods->xClose(real(f));
    return rc;
}
inline int x_read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
    return real(f)->pMethods->xRead(real(f), buf, amount, offset);
}
inline int x_write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
    // Counted before the write is tried, so a failed one counts too. 4,096 bytes to a rollback
    // journal raise `bytes` alone, so the two partial sums can fall short of it.
    g_counts.bytes += amount;
    ++g_counts.writes;
    const int flags = reinterpret_cast<File*>(f)->flags;
    if (flags & SQLITE_OPEN_WAL) {
        g_counts.log_bytes += amount;
    } else if (flags & SQLITE_OPEN_MAIN_DB) {
        g_counts.database_bytes += amount;
    }
    return real(f)->pMethods->xWrite(real(f), buf, amount, offset);
}
inline int x_truncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
inline int x_sync(sqlite3_file* f, int flags) {
    ++g_counts.syncs;
    return real(f)->pMethods->xSync(real(f), flags);
}
inline int x_file_size(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
inline int x_lock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
inline int x_unlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
inline int x_check_reserved_lock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
inline int x_file_control(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
inline int x_sector_size(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int x_device_characteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
// SQLite changes the mapped WAL index directly in memory, so those changes never show in the
// counts.
inline int x_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
inline int x_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
inline void x_shm_barrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
inline int x_shm_unmap(sqlite3_file* f, int delete_flag) { return real(f)->pMethods->xShmUnmap(real(f), delete_flag); }
inline int x_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
inline int x_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), offset, p);
}

// Entries are positional. Version 3 tells SQLite that the shared-memory and fetch methods exist,
// so the real file must supply them as well.
inline const sqlite3_io_methods kMethods = {
    3,          x_close,     x_read,        x_write,          x_truncate,           x_sync,
    x_file_size, x_lock,     x_unlock,      x_check_reserved_lock, x_file_control,  x_sector_size,
    x_device_characteristics, x_shm_map, x_shm_lock, x_shm_barrier, x_shm_unmap,    x_fetch,
    x_unfetch,
};

inline int x_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->flags = flags;
    const int rc = g_real->xOpen(g_real, name, file->real, flags, out_flags);
    // SQLite calls xClose even after a failed open if pMethods is set, so it is set only when the
    // real open set its own.
    file->base.pMethods = file->real->pMethods != nullptr ? &kMethods : nullptr;
    return rc;
}

inline sqlite3_vfs g_vfs;

} // namespace counting_vfs_detail

// Makes the counting VFS the default; call before the first connection is opened. Calls after
// the first change nothing.
inline void install_counting_vfs() {
    using namespace counting_vfs_detail;
    // A second pass would find this VFS as the default and make x_open call itself without end.
    if (g_real != nullptr) {
        return;
    }
    g_real = sqlite3_vfs_find(nullptr);
    if (g_real == nullptr || g_real->iVersion < 3) {
        std::fprintf(stderr, "no usable default VFS\n");
        std::exit(1);
    }
    g_vfs = *g_real;
    // SQLite allocates this many bytes per file: with a 24-byte File and a real size of 120, it
    // reserves 144 and the real file starts at byte 24.
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
    g_vfs.zName = "lumivane-counting";
    g_vfs.xOpen = x_open;
    // SQLite keeps the pointer, not a copy, so g_vfs has to be a global.
    sqlite3_vfs_register(&g_vfs, 1);
}

// Returns a snapshot of running totals; subtract two to measure a step, as 14 syncs after and 10
// before give 4.
inline FileCounts file_counts() { return counting_vfs_detail::g_counts; }

} // namespace lumivane::bench
