#pragma once

// The figures of one local day that every range figure of the analytics is made of, and
// the builder that makes them from the rows of the range query in one pass. A day is
// exactly 24 hours from its midnight at the offset of the call. Because every length is in
// whole microseconds and every row is cut at the day's bounds, a range's union is exactly
// the sum of its days' unions; rows that touch several days are counted once through
// `rows_started`.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/dashboard_internal.h"

namespace lumivane::dashboard_detail {

// One application in one day.
struct AppDay {
    std::uint32_t app_id;      // in the naming table that named the day's rows
    const std::string* name;   // its display name, in that table
    std::int64_t micros;       // union of its rows' clips to the day
    std::int64_t rows;         // its stored rows that overlap the day
    std::int64_t rows_started; // of those, the rows that start within the day
    std::int64_t latest_end;   // latest end of its clips
};

struct DayFigures {
    std::int64_t start = 0;           // midnight, microseconds since the epoch
    std::int64_t micros = 0;          // union of every row's clip to the day
    std::int64_t rows = 0;            // stored rows that overlap the day
    std::int64_t rows_started = 0;    // of those, the rows that start within the day
    std::int64_t merged_sessions = 0; // sessions of at least one whole second after merge_consecutive_sessions
    std::array<std::int64_t, 24> hour_micros{}; // the union within each hour of the day
    std::vector<AppDay> apps;                   // in the order in which the query gives their first row
    bool settled = true;                        // no row of the day moves with the current time
};

// A day without a row is a null pointer.
using DayPtr = std::shared_ptr<const DayFigures>;

// The figures of `count` consecutive days from the midnight `first_start` (microseconds),
// from the rows of a range query over those days in ascending order. Only the few days
// that rows are still arriving for are held open, so a year costs the memory of a day.
class DayBuilder {
public:
    DayBuilder(std::int64_t first_start, std::int64_t count);
    ~DayBuilder();
    DayBuilder(const DayBuilder&) = delete;
    DayBuilder& operator=(const DayBuilder&) = delete;

    void add(const ParsedRow& row);
    // Every day's figures in order (null for a day without rows); ends the builder.
    std::vector<DayPtr> finish();
    std::int64_t rows_read() const { return m_rows_read; }

private:
    struct OpenDay;
    void close_days_before(std::int64_t index);

    std::int64_t m_first_start;
    std::int64_t m_count;
    std::vector<std::shared_ptr<DayFigures>> m_done;
    std::vector<std::unique_ptr<OpenDay>> m_open; // by day index, only the ones still open
    std::int64_t m_closed = 0;                    // days before this index are done
    std::int64_t m_rows_read = 0;
};

// ---- Sums over consecutive days ----
const DayFigures& or_empty(const DayPtr& day);

// Stored rows that overlap the days: each counted once, in the first of them it touches.
std::int64_t rows_over(const std::vector<DayPtr>& days);

// One application over consecutive days, in the order of first appearance.
struct AppRange {
    const std::string* name;
    std::int64_t micros;      // union over the days (the sum of the days' unions)
    std::int64_t day_seconds; // sum of the days' unions, each in whole seconds
    std::int64_t rows;        // stored rows that overlap the days, each once
    std::int64_t latest_end;
};
std::vector<AppRange> apps_over(const std::vector<DayPtr>& days);

} // namespace lumivane::dashboard_detail
