#pragma once

// The figures of past days, kept across calls so that a reload reads only what can have
// changed: today's rows and any day a write touched.
//
// A kept day is known to be unchanged through the rows' ids (database/row_watermark.h): at
// every call the rows added since the last call are read and every kept day they touch is
// computed again, and whatever the ids show to be removed or replaced drops every kept day.
// A day is kept only once nothing in it can move: it is over, no row in it is open or has
// an end that cannot be read, and it ends before the earliest open row starts (an open row
// grows, and closing it is an update, not an insert).

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "database/dashboard_internal.h"
#include "database/day_figures.h"
#include "database/query_cache.h"
#include "database/row_watermark.h"
#include "database/unbounded_rows.h"
#include "models/read_status.h"

namespace lumivane::dashboard_detail {

// The kept days of one exclusion list, with the naming table their rows were named with.
class KeptDays {
public:
    explicit KeptDays(SettingsValue exclusions) : m_exclusions(std::move(exclusions)) {}

    const SettingsValue& exclusions() const { return m_exclusions; }
    NamingTable& naming() { return m_naming; }

    // Brings the kept days up to date with the rows as `rows` found them, as the header
    // describes. Throws sqlite::Error.
    void sync(sqlite::Connection& db, const RowWatermark::Reading& rows);
    // The kept figures of the day that starts at `start` (null for a day without rows), or
    // nothing when the day must be computed.
    const DayPtr* find(std::int64_t start) const;
    // Keeps a day computed after the last sync when it can no longer change (`now` is the
    // call's instant).
    void keep(std::int64_t start, const DayPtr& day, std::int64_t now);
    std::size_t size() const { return m_days.size(); }

private:
    void forget_touched(std::int64_t start, std::int64_t end);

    SettingsValue m_exclusions;
    NamingTable m_naming;
    std::map<std::int64_t, DayPtr> m_days; // by day start
    KeptSince m_rows;
};

// The repository's state shared by its calls: the query cache, the kept days and the rows
// they were kept from. Calls may come from several threads (a page computes long reports on a
// worker); every use of the state holds `mutex`, and long computations let go of it between
// chunks of days.
struct RepositoryState {
    explicit RepositoryState(std::filesystem::path file) : database(std::move(file)) {}

    const std::filesystem::path database;
    std::mutex mutex;
    QueryCache cache;
    std::array<ReadStatus, kOperations> last_status; // of each operation's last read, so a failure is logged once
    // The kept days of the two most recent exclusion lists, the current one first, so that
    // adding an exclusion and removing it again does not read the year twice.
    std::vector<std::shared_ptr<KeptDays>> kept;
    // Kept across a reset, so that the file versions it hands out never repeat.
    RowWatermark rows;
    UnboundedRows unbounded;
    // The number of today's sessions at the last read of them, so the next read makes room at once.
    std::size_t today_sessions = 0;

    // The kept days of `exclusions`, made when missing. Holds `mutex`.
    std::shared_ptr<KeptDays> kept_for(const SettingsValue& exclusions);
    void clear();
};

// The figures of `count` consecutive days from the midnight `first_start`: the kept ones
// as they are, the others read from `db` in chunks (and kept where they can). The days
// refer to names in the returned owner's naming table. Throws sqlite::Error.
struct Days {
    std::shared_ptr<KeptDays> owner;
    std::vector<DayPtr> days;
};
Days day_figures(RepositoryState& state, SettingsManager& settings, sqlite::Connection& db, std::int64_t first_start,
                 std::int64_t count, const DateTime& now);

// The rows that overlap [from, to) by ascending start, read with the kept naming table;
// holds the state's lock while it lives. Throws sqlite::Error.
class RowScan {
public:
    RowScan(RepositoryState& state, SettingsManager& settings, sqlite::Connection& db, std::int64_t from,
            std::int64_t to, const DateTime& now);
    const ParsedRow* next() { return m_query.next(); }

private:
    // The state's unbounded rows, brought up to date with the file.
    static const UnboundedRows& synced_unbounded(RepositoryState& state, sqlite::Connection& db);

    std::unique_lock<std::mutex> m_lock;
    std::shared_ptr<KeptDays> m_kept;
    RowReader m_reader;
    RangeQuery m_query;
};

} // namespace lumivane::dashboard_detail
