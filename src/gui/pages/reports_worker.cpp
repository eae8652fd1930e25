#include "gui/pages/reports_worker.h"

#include <QMetaObject>
#include <QPointer>

#include <exception>
#include <string>

#include "database/dashboard.h"
#include "utils/settings.h"

namespace lumivane::reports {

ReportWorker::ReportWorker(Compute compute, Deliver deliver, QObject* parent)
    : QObject(parent), m_compute(std::move(compute)), m_deliver(std::move(deliver)) {}

ReportWorker::~ReportWorker() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_pending.reset();
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ReportWorker::request(ReportRequest request) {
    {
        const std::lock_guard lock(m_mutex);
        m_pending = std::move(request);
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { run(); });
        }
    }
    m_wake.notify_one();
}

void ReportWorker::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending; });
        if (m_stop) {
            return;
        }
        ReportRequest request = std::move(*m_pending);
        m_pending.reset();
        lock.unlock();

        ReportOutcome outcome;
        try {
            outcome = m_compute(request);
        } catch (const std::exception& error) {
            outcome.report = {std::nullopt, ReadStatus::could_not_read(error.what())};
        } catch (...) {
            outcome.report = {std::nullopt, ReadStatus::could_not_read("unknown error")};
        }
        // Posted to the worker object's thread; dropped there if the worker is gone by then.
        QMetaObject::invokeMethod(
            this, [this, request = std::move(request), outcome = std::move(outcome)] { m_deliver(request, outcome); },
            Qt::QueuedConnection);

        lock.lock();
    }
}

ReportWorker::Compute repository_compute(std::filesystem::path database_path, Clock clock) {
    // Made and used on the worker thread only.
    struct State {
        std::unique_ptr<SettingsManager> settings;
        std::unique_ptr<DashboardRepository> repository;
    };
    auto state = std::make_shared<State>();
    return [state, path = std::move(database_path), clock = std::move(clock)](const ReportRequest& request) {
        if (!state->settings) {
            state->settings = std::make_unique<SettingsManager>(*request.settings);
        } else {
            *state->settings = *request.settings;
        }
        if (!state->repository) {
            state->repository = std::make_unique<DashboardRepository>(path, *state->settings, clock);
        }
        DashboardRepository& repository = *state->repository;
        const ReportRange& range = request.range;
        ReportOutcome outcome;
        outcome.report = repository.load_reports_data(range.days, range.start_date, range.end_date);
        if (request.with_first_day) {
            const auto stats = repository.get_database_stats();
            outcome.first_day_read = stats.ok();
            outcome.first_day = stats.value.earliest_date;
        }
        return outcome;
    };
}

} // namespace lumivane::reports
