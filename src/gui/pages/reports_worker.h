#pragma once

// Computes the Reports page's reports on a thread of its own, so a long range never holds
// up the window. One report is computed at a time; a request made meanwhile waits, and a
// newer one replaces it. Results reach the interface thread, tagged with their range.
//
// The repository's caches and the settings manager are not made for two threads, so the
// worker reads through a repository of its own, with a copy of the settings that each
// request brings along (the exclusions as they stood when the page asked).

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "models/dashboard.h"
#include "models/read_status.h"
#include "utils/local_time.h"
#include "utils/time.h"

namespace lumivane {
class SettingsManager;
}

namespace lumivane::reports {

// The arguments of one load_reports_data call.
struct ReportRange {
    int days = 7;
    std::optional<Date> start_date;
    std::optional<Date> end_date;

    friend bool operator==(const ReportRange&, const ReportRange&) = default;
};

struct ReportRequest {
    ReportRange range;
    bool with_first_day = false; // also look up the first stored day
    std::shared_ptr<const SettingsManager> settings;
    std::uint64_t serial = 0; // given back with the result
};

struct ReportOutcome {
    ReadResult<std::optional<ReportsData>> report;
    bool first_day_read = false;   // the first stored day was asked for and read
    std::optional<Date> first_day; // its UTC date; none in an empty database
};

class ReportWorker : public QObject {
    Q_OBJECT
public:
    // Runs on the worker thread.
    using Compute = std::function<ReportOutcome(const ReportRequest&)>;
    // Runs on the thread that owns the worker, in the order the requests were made.
    using Deliver = std::function<void(const ReportRequest&, const ReportOutcome&)>;

    ReportWorker(Compute compute, Deliver deliver, QObject* parent = nullptr);
    // Waits for a report under way; results not delivered yet are dropped.
    ~ReportWorker() override;

    // Asks for a report. It is computed even when one of the same range is under way: the
    // stored rows may have changed since that one read them (a reset, an import).
    void request(ReportRequest request);

private:
    void run();

    Compute m_compute;
    Deliver m_deliver;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<ReportRequest> m_pending;
    bool m_stop = false;
    std::thread m_thread; // started by the first request
};

// The program's computation: a repository of the worker's own on `database_path`, with the
// request's settings and `clock`.
ReportWorker::Compute repository_compute(std::filesystem::path database_path, Clock clock);

} // namespace lumivane::reports
