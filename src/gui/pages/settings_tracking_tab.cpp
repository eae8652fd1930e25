#include "gui/pages/settings_tracking_tab.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "database/dashboard.h"
#include "gui/elided_label.h"
#include "gui/pages/settings_controls.h"
#include "gui/pages/settings_exclusion_dialog.h"
#include "gui/pages/settings_store.h"
#include "gui/palette.h"
#include "gui/style.h"
#include "utils/formatting.h"

namespace lumivane::settings {
namespace {

constexpr const char* kIntervalKey = "tracking_interval_seconds";
constexpr const char* kPauseKey = "paused_until";
constexpr const char* kExcludedKey = "excluded_applications";

QString button_style(const QString& background, const char* color, int px, int weight, const QString& border, int pad_v,
                     int pad_h, const QString& hover) {
    return QStringLiteral("QPushButton { background: %1; color: %2; font-size: %3px; font-weight: %4;"
                          " border: 1px solid %5; border-radius: 6px; padding: %6px %7px; }"
                          " QPushButton:hover { %8 }")
        .arg(background, QLatin1String(color))
        .arg(px)
        .arg(weight)
        .arg(border)
        .arg(pad_v)
        .arg(pad_h)
        .arg(hover);
}

QPushButton* make_button(const QString& text, const QString& style, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

// A card's heading: a title above a line of description, taking the row's free width.
QVBoxLayout* heading(QBoxLayout* row, const QString& title, const QString& description, QWidget* parent) {
    auto* block = new QVBoxLayout();
    block->setSpacing(2);
    block->addWidget(style::label(title, palette::TEXT_PRIMARY, 15, 700, parent));
    QLabel* desc = style::label(description, palette::TEXT_MUTED, 12, 400, parent);
    desc->setWordWrap(true);
    block->addWidget(desc);
    row->addLayout(block, 1);
    return block;
}

// The text entries of the exclusion list, in their stored order; anything else in the list
// (the file may hold numbers there) excludes nothing and is left alone.
std::vector<QString> excluded_names(const SettingsValue& list) {
    std::vector<QString> names;
    if (!list.is_array()) {
        return names;
    }
    for (const SettingsValue& entry : list) {
        if (entry.is_string()) {
            names.push_back(QString::fromStdString(entry.get<std::string>()));
        }
    }
    return names;
}

// The segment a stored interval selects: only a whole number can (a truth value or a text
// selects none).
QVariant segment_value(const SettingsValue& stored) {
    const std::optional<int> seconds = sample_interval_setting(stored);
    return seconds ? QVariant(*seconds) : QVariant();
}

} // namespace

QString interval_text(const SettingsValue& stored) {
    const int seconds = sample_interval_setting(stored).value_or(kDefaultSampleIntervalSeconds);
    return QStringLiteral("%1 seconds").arg(seconds);
}

QString pause_status_text(std::optional<double> remaining_seconds) {
    if (!remaining_seconds) {
        return QStringLiteral("\u23F8\uFE0F Tracking Paused");
    }
    if (std::isinf(*remaining_seconds)) {
        return QStringLiteral("\u23F8\uFE0F Paused (Until Resumed)");
    }
    const auto whole = static_cast<long long>(std::max(0.0, std::floor(*remaining_seconds)));
    return QStringLiteral("\u23F8\uFE0F Paused (%1 remaining)")
        .arg(QString::fromStdString(format_duration_live(whole)));
}

TrackingTab::TrackingTab(const PageContext& context, const Desktop& desktop, TrackingProbe probe, QWidget* parent)
    : QWidget(parent), m_context(context), m_desktop(desktop), m_probe(std::move(probe)) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settings_tracking_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; border: none; }"
                       "QScrollBar:vertical { background: %1; width: 6px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 30px; }"
                       "QScrollBar::handle:vertical:hover { background: %3; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                       " { height: 0; border: none; background: none; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(QLatin1String(palette::BG), QLatin1String(palette::CARD_BORDER), QLatin1String(palette::TEXT_MUTED)));
    page->addWidget(scroll);

    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("settings_tracking_content"));
    content->setStyleSheet(QStringLiteral("background: transparent;")); // the content and all in it
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 10, 0);
    column->setSpacing(24);
    column->addWidget(build_status_card(content));
    column->addWidget(build_interval_card(content));
    column->addWidget(build_pause_card(content));
    column->addWidget(build_excluded_card(content));
    column->addStretch(1);
    scroll->setWidget(content);

    update_pause_ui();
    render_excluded_apps_list();
}

QWidget* TrackingTab::build_status_card(QWidget* parent) {
    auto* card = new Card(parent);
    QVBoxLayout* rows = card_column(card, 20, 0);
    m_kv_track = new KVRow(QStringLiteral("Tracking Status"), QStringLiteral("\u2014"), card);
    m_kv_ext = new KVRow(QStringLiteral("Extension Status"), QStringLiteral("\u2014"), card);
    m_kv_app = new KVRow(QStringLiteral("Current Application"), QStringLiteral("\u2014"), card);
    m_kv_win = new KVRow(QStringLiteral("Current Window"), QStringLiteral("\u2014"), card);
    m_kv_upd = new KVRow(QStringLiteral("Last Update"), QStringLiteral("\u2014"), card);
    // The daemon's interval: a daemon started without --interval (as the dashboard and the
    // service start it) samples at the stored choice.
    m_kv_int =
        new KVRow(QStringLiteral("Tracking Interval"), interval_text(m_context.settings.get(kIntervalKey)), card);
    for (KVRow* row : {m_kv_track, m_kv_ext, m_kv_app, m_kv_win, m_kv_upd, m_kv_int}) {
        if (row != m_kv_track) {
            add_separator(rows);
        }
        rows->addWidget(row);
    }
    return card;
}

QWidget* TrackingTab::build_interval_card(QWidget* parent) {
    auto* card = new Card(parent);
    QVBoxLayout* rows = card_column(card, 16, 0);
    m_interval = new SegmentedControl(
        {{QStringLiteral("1s"), 1}, {QStringLiteral("3s"), 3}, {QStringLiteral("5s"), 5}, {QStringLiteral("10s"), 10}},
        segment_value(m_context.settings.get(kIntervalKey)),
        [this](const QVariant& value) { on_interval_changed(value.toInt()); }, card);
    m_interval->setFixedWidth(240);
    rows->addWidget(new ControlRow(QStringLiteral("Polling Interval"), m_interval,
                                   QStringLiteral("Frequency at which the daemon fetches new window states."), card));
    return card;
}

QWidget* TrackingTab::build_pause_card(QWidget* parent) {
    auto* card = new Card(parent);
    QVBoxLayout* column = card_column(card, 20, 14);

    auto* header = new QHBoxLayout();
    heading(header, QStringLiteral("Pause Tracking"),
            QStringLiteral("Temporarily suspend session tracking across all applications."), card);
    m_pause_status_lbl = style::label(QString(), palette::TEXT_PRIMARY, 13, 600, card);
    header->addWidget(m_pause_status_lbl);
    column->addLayout(header);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    const QString choice_style = button_style(
        QLatin1String(palette::CARD), palette::TEXT_PRIMARY, 13, 500, QLatin1String(palette::CARD_BORDER), 8, 14,
        QStringLiteral("background: %1; border-color: %2;")
            .arg(QLatin1String(palette::CARD_LIGHTER), QLatin1String(palette::ACCENT)));
    const std::pair<QString, std::optional<int>> choices[] = {
        {QStringLiteral("\u23F1 15 min"), 15},
        {QStringLiteral("\u23F1 30 min"), 30},
        {QStringLiteral("\u23F1 1 hour"), 60},
        {QStringLiteral("\u267E Until resumed"), std::nullopt},
    };
    for (const auto& [text, minutes] : choices) {
        QPushButton* button = make_button(text, choice_style, card);
        connect(button, &QPushButton::clicked, this, [this, m = minutes] { on_pause_requested(m); });
        buttons->addWidget(button, 1);
        m_pause_buttons.push_back(button);
    }
    m_resume_btn = make_button(QStringLiteral("\u25B6 Resume Tracking"),
                               button_style(QLatin1String(palette::RESUME), palette::WHITE, 13, 600,
                                            QLatin1String(palette::RESUME_DEEP), 8, 16,
                                            QStringLiteral("background: %1;").arg(QLatin1String(palette::RESUME_DEEP))),
                               card);
    connect(m_resume_btn, &QPushButton::clicked, this, &TrackingTab::on_resume_requested);
    buttons->addWidget(m_resume_btn, 1);
    column->addLayout(buttons);
    return card;
}

QWidget* TrackingTab::build_excluded_card(QWidget* parent) {
    auto* card = new Card(parent);
    QVBoxLayout* column = card_column(card, 20, 16);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    heading(header, QStringLiteral("Excluded Applications"),
            QStringLiteral("Applications in this list will never be tracked."), card);
    m_add_app_btn = make_button(
        QStringLiteral("+ Add Application"),
        button_style(QLatin1String(palette::ACCENT), palette::WHITE, 13, 600, QLatin1String(palette::ACCENT_SOFT), 8,
                     16, QStringLiteral("background: %1;").arg(QLatin1String(palette::ACCENT_SOFT))),
        card);
    connect(m_add_app_btn, &QPushButton::clicked, this, &TrackingTab::on_add_excluded_app);
    header->addWidget(m_add_app_btn);
    column->addLayout(header);
    add_separator(column);

    m_excluded_list_layout = new QVBoxLayout();
    m_excluded_list_layout->setSpacing(8);
    column->addLayout(m_excluded_list_layout);
    return card;
}

void TrackingTab::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
}

void TrackingTab::update_status() {
    const TrackingObservation seen = observe_tracking(m_probe, m_context.settings.is_tracking_paused());
    const TrackingStatusRows rows = tracking_status_rows(seen, kThisPlatform);
    const auto show = [](KVRow* row, const StatusCell& cell) {
        row->set_value(QString::fromStdString(cell.text), QLatin1String(cell.color));
    };
    show(m_kv_track, rows.tracking);
    show(m_kv_ext, rows.extension);
    show(m_kv_app, rows.application);
    show(m_kv_win, rows.window);
    show(m_kv_upd, rows.last_update);
    update_pause_ui();
}

void TrackingTab::update_pause_ui() {
    SettingsManager& settings = m_context.settings;
    const bool paused = settings.is_tracking_paused();
    const QString text = paused ? pause_status_text(settings.get_pause_remaining_seconds())
                                : QStringLiteral("\U0001F7E2 Tracking Active");
    m_pause_status_lbl->setText(text);
    style::set_if_changed(m_pause_status_lbl, style::text(paused ? palette::ORANGE : palette::GREEN, 13, 600));
    m_resume_btn->setVisible(paused);
}

void TrackingTab::on_pause_requested(std::optional<int> minutes) {
    save_setting(m_context.settings, m_desktop, this, kPauseKey, [&] {
        return m_context.settings.pause_tracking(minutes ? std::optional<double>(*minutes) : std::nullopt);
    });
    update_pause_ui();
}

void TrackingTab::on_resume_requested() {
    save_setting(m_context.settings, m_desktop, this, kPauseKey, [&] { return m_context.settings.resume_tracking(); });
    update_pause_ui();
}

void TrackingTab::on_interval_changed(int seconds) {
    SettingsManager& settings = m_context.settings;
    if (save_setting(settings, m_desktop, this, kIntervalKey, [&] { return settings.set(kIntervalKey, seconds); })) {
        m_kv_int->set_value(interval_text(seconds));
        return;
    }
    m_interval->select(segment_value(settings.get(kIntervalKey)));
}

void TrackingTab::render_excluded_apps_list() {
    // The Remove button being clicked may be one of the rows: they go once control is back in
    // the event loop.
    while (QLayoutItem* item = m_excluded_list_layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const std::vector<QString> names = excluded_names(m_context.settings.get_excluded_applications());
    QWidget* card = m_excluded_list_layout->parentWidget();
    if (names.empty()) {
        QLabel* empty = style::label(QStringLiteral("No applications excluded."), palette::TEXT_MUTED, 13, 400, card);
        empty->setStyleSheet(empty->styleSheet() + QStringLiteral(" font-style: italic; padding: 6px 0px;"));
        m_excluded_list_layout->addWidget(empty);
        return;
    }
    const QString remove_style =
        button_style(QStringLiteral("transparent"), palette::RED, 12, 600, style::rgba(palette::RED, 0.4), 4, 12,
                     QStringLiteral("background: %1; border-color: %2;")
                         .arg(style::rgba(palette::RED, 0.15), QLatin1String(palette::RED)));
    for (const QString& name : names) {
        auto* row = new QWidget(card);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        // A long name ends in "…" rather than widening the window.
        auto* title = new ElidedLabel(name, row);
        title->setStyleSheet(style::text(palette::TEXT_PRIMARY, 14, 600));
        line->addWidget(title, 1);
        QPushButton* remove = make_button(QStringLiteral("Remove"), remove_style, row);
        const std::string app = name.toStdString();
        connect(remove, &QPushButton::clicked, this, [this, app] { on_remove_excluded_app(app); });
        line->addWidget(remove);
        m_excluded_list_layout->addWidget(row);
    }
}

void TrackingTab::on_add_excluded_app() {
    std::vector<QString> detected;
    if (m_repository) {
        try {
            for (const std::string& name : m_repository->get_all_detected_applications().value) {
                detected.push_back(QString::fromStdString(name));
            }
        } catch (const std::exception&) {
            detected.clear(); // a name can still be typed in
        }
    }
    AddExcludedAppDialog dialog(detected, excluded_names(m_context.settings.get_excluded_applications()), this);
    if (dialog.exec() != QDialog::Accepted || !dialog.selected_app() || dialog.selected_app()->isEmpty()) {
        return;
    }
    const std::string name = dialog.selected_app()->toStdString();
    save_setting(m_context.settings, m_desktop, this, kExcludedKey,
                 [&] { return m_context.settings.add_excluded_application(name); });
    render_excluded_apps_list();
}

void TrackingTab::on_remove_excluded_app(const std::string& app_name) {
    save_setting(m_context.settings, m_desktop, this, kExcludedKey,
                 [&] { return m_context.settings.remove_excluded_application(app_name); });
    render_excluded_apps_list();
}

} // namespace lumivane::settings
