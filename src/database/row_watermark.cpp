#include "database/row_watermark.h"

#include <array>
#include <atomic>
#include <fstream>
#include <limits>
#include <system_error>

#include "database/dashboard_internal.h"
#include "database/read_statements.h"

namespace lumivane::dashboard_detail {
namespace {

std::atomic<std::uint64_t> g_rows_rewritten{0};

std::uint32_t big_endian_32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// The header of a write-ahead log: magic, format, page size, checkpoint number, two salts and
// a checksum, big-endian 32-bit numbers.
std::optional<std::uint32_t> log_lineage(const std::filesystem::path& log) {
    std::ifstream in(log, std::ios::binary);
    std::array<char, 32> header{};
    if (!in.read(header.data(), header.size())) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
    if ((big_endian_32(bytes) | 1u) != 0x377f0683u) {
        return std::nullopt;
    }
    return big_endian_32(bytes + 16) - big_endian_32(bytes + 12);
}

} // namespace

void note_rows_rewritten() {
    g_rows_rewritten.fetch_add(1);
}

RowWatermark::FileStamp RowWatermark::stamp_of(const std::filesystem::path& file) {
    FileStamp stamp;
    stamp.identity = file_identity(file);
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(file, ec);
    if (!ec) {
        stamp.written = written;
    }
    const auto size = std::filesystem::file_size(file, ec);
    stamp.size = ec ? 0 : size;
    std::filesystem::path log = file;
    log += "-wal";
    stamp.log = log_lineage(log);
    return stamp;
}

bool RowWatermark::same_file(const FileStamp& before, const FileStamp& now) {
    if (now.identity != before.identity) {
        return false;
    }
    if (now.written == before.written && now.size == before.size) {
        return true;
    }
    // Written: by a checkpoint only while the same log stood beside it throughout.
    return before.log && before.log == now.log;
}

const RowWatermark::Reading& RowWatermark::sync(sqlite::Connection& db, const std::filesystem::path& file) {
    // The counter first: a reset that ends while the ids are read is seen at the next sync. The
    // file's stamp and its schema before the rows: a change after them shows at the next sync.
    const std::uint64_t generation = g_rows_rewritten.load();
    const FileStamp stamp = stamp_of(file);
    const std::int64_t schema = db.query_int(statements::kSchemaVersion);

    sqlite::Statement ids = statements::prepare(db, statements::kRowIdsSync);
    ids.bind(1, m_reading.last);
    const bool any = ids.step();
    const auto text_or_null = [&](int column) {
        return !any || ids.is_null(column) ? std::nullopt : std::optional<std::string>(ids.column_text(column));
    };
    Reading now{m_reading.file, generation, any ? ids.column_int64(0) : 0, 0};
    std::optional<std::string> last_start = text_or_null(1);
    const std::int64_t min_id = any ? ids.column_int64(2) : 0;
    if (!any || ids.is_null(3)) {
        now.open_since = std::numeric_limits<std::int64_t>::max();
    } else if (const auto open = read_timestamp_micros(ids.column_text_view(3))) {
        now.open_since = *open - kMicrosPerSecond;
    } else {
        now.open_since = std::numeric_limits<std::int64_t>::min();
    }
    // The row last seen with the largest id still there as it was: a file replaced by another
    // (an older copy, or a new database) whose ids have since grown past it has other rows.
    const std::optional<std::string> since_start = text_or_null(4);
    const bool same_last_row = m_reading.last == 0 || (since_start && since_start == m_last_start);

    const bool same = m_synced && generation == m_reading.generation && same_file(m_stamp, stamp) &&
                      schema == m_schema && min_id == m_min_id && now.last >= m_reading.last && same_last_row;
    std::optional<std::int64_t> count;
    if (!same) {
        ++now.file;
    } else if (m_count) {
        count = m_count;
        if (now.last > m_reading.last) {
            sqlite::Statement added = db.prepare(statements::kNewRowCount);
            added.bind(1, m_reading.last).bind(2, now.last);
            added.step();
            *count += added.column_int64(0);
        }
    }

    m_synced = true;
    m_reading = now;
    m_stamp = stamp;
    m_schema = schema;
    m_min_id = min_id;
    m_last_start = std::move(last_start);
    m_count = count;
    return m_reading;
}

std::int64_t RowWatermark::count(sqlite::Connection& db) {
    if (!m_count) {
        sqlite::Statement all = db.prepare(statements::kRowCount);
        all.step();
        m_count = all.column_int64(0);
    }
    return *m_count;
}

bool KeptSince::current() const {
    return m_synced && g_rows_rewritten.load() == m_reading.generation;
}

} // namespace lumivane::dashboard_detail
