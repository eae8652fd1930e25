#include "gui/pages/settings.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

#include "gui/pages/settings_about_tab.h"
#include "gui/pages/settings_advanced_tab.h"
#include "gui/pages/settings_controls.h"
#include "gui/pages/settings_data_tab.h"
#include "gui/pages/settings_general_tab.h"
#include "gui/pages/settings_tasks.h"
#include "gui/pages/settings_tracking_tab.h"
#include "gui/palette.h"
#include "gui/style.h"
#include "utils/logging.h"

namespace lumivane {

using namespace settings;

namespace {

// Whether the widget is the one its window shows: neither it nor a parent below the window is
// hidden (as the pages of a stack other than the current one are), whether the window is shown.
bool shown_in_window(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (w->isHidden()) {
            return false;
        }
    }
    return true;
}

} // namespace

const std::vector<QString>& SettingsPage::tab_names() {
    static const std::vector<QString> names = {QStringLiteral("General"), QStringLiteral("Tracking"),
                                               QStringLiteral("Data"), QStringLiteral("Advanced"),
                                               QStringLiteral("About")};
    return names;
}

SettingsPage::SettingsPage(const PageContext& context, Desktop desktop, std::optional<Platform> platform,
                           QWidget* parent)
    : QWidget(parent), m_context(context), m_desktop(std::move(desktop)),
      m_platform(platform ? std::move(*platform) : system_platform(context.clock)) {
    setObjectName(QStringLiteral("settings_page"));
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("settings_status_timer"));
    connect(m_timer, &QTimer::timeout, this, &SettingsPage::update_extension_status);
    m_tasks = new TaskRunner(this);
    connect(m_tasks, &TaskRunner::finished, this, &SettingsPage::on_task_finished);
    build();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(48, 48, 48, 48);
    column->setSpacing(24);

    auto* header = new QVBoxLayout();
    header->setSpacing(4);
    header->addWidget(style::label(QStringLiteral("Settings"), palette::TEXT_PRIMARY, 22, 700, this));
    header->addWidget(style::label(QStringLiteral("Configure your tracking preferences and database options"),
                            palette::TEXT_SECONDARY, 13, 400, this));
    column->addLayout(header);

    // The row never makes the window wider than a small screen: there the last tab is cut.
    auto* tab_strip = new QWidget(this);
    tab_strip->setMinimumWidth(1);
    auto* tab_row = new QHBoxLayout(tab_strip);
    tab_row->setContentsMargins(0, 0, 0, 0);
    tab_row->setSpacing(12);
    for (const QString& name : tab_names()) {
        auto* button = new FilterBtn(name, [this](const QString& category) { on_tab_clicked(category); }, tab_strip);
        tab_row->addWidget(button);
        m_tabs.push_back(button);
    }
    tab_row->addStretch(1);
    column->addWidget(tab_strip);

    m_stack = new QStackedWidget(this);
    m_general = new GeneralTab(m_context.settings, m_desktop, m_platform.startup, m_stack);
    m_tracking = new TrackingTab(m_context, m_desktop, m_platform.tracking, m_stack);
    m_data = new DataTab(m_desktop, m_context.clock, *m_tasks, m_stack);
    m_advanced = new AdvancedTab(m_context.settings, m_desktop, *m_tasks, m_stack);
    m_about = new AboutTab(m_desktop, m_stack);
    for (QWidget* tab : std::initializer_list<QWidget*>{m_general, m_tracking, m_data, m_advanced, m_about}) {
        m_stack->addWidget(tab);
    }
    column->addWidget(m_stack, 1);

    on_tab_clicked(QStringLiteral("Tracking"));
}

void SettingsPage::set_repository(std::shared_ptr<DashboardRepository> repository) {
    m_repository = std::move(repository);
    m_tracking->set_repository(m_repository);
    m_data->set_repository(m_repository);
    m_advanced->set_repository(m_repository);
}

void SettingsPage::refresh_data() {
    refresh_data_tab();
    // A reload while another page is shown (the fan-out after a reset or an import) leaves the
    // poll off, since no hide event would come to stop it. A window hidden in the tray still
    // shows this page, so the poll goes on there.
    if (!shown_in_window(this)) {
        return;
    }
    m_timer->start(kStatusIntervalMs); // a running timer starts over
    update_extension_status();
}

void SettingsPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer->stop();
}

FilterBtn* SettingsPage::tab_button(const QString& name) const {
    const auto& names = tab_names();
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? nullptr : m_tabs[static_cast<std::size_t>(it - names.begin())];
}

void SettingsPage::on_tab_clicked(const QString& category) {
    const auto& names = tab_names();
    const auto it = std::find(names.begin(), names.end(), category);
    if (it == names.end()) {
        return;
    }
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        m_tabs[i]->set_active(names[i] == category);
    }
    const int index = static_cast<int>(it - names.begin());
    m_stack->setCurrentIndex(index);
    fade_widget(m_stack->widget(index));
}

void SettingsPage::fade_widget(QWidget* widget) {
    // One fade at a time: the one still running stops and takes its effect with it.
    if (m_page_fade_anim) {
        m_page_fade_anim->stop();
        if (m_fade_target) {
            m_fade_target->setGraphicsEffect(nullptr);
        }
    }
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect); // replaces (and deletes) any effect it had
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(kFadeMs);
    connect(anim, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    connect(anim, &QVariantAnimation::finished, widget, [widget, effect] {
        if (widget->graphicsEffect() == effect) {
            widget->setGraphicsEffect(nullptr); // paints without an effect again
        }
    });
    m_page_fade_anim = anim;
    m_fade_target = widget;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void SettingsPage::update_extension_status() {
    m_tracking->update_status();
}

void SettingsPage::refresh_data_tab() {
    m_data->refresh();
}

void SettingsPage::on_task_finished(const TaskOutcome& outcome) {
    log_debug((outcome.ok ? "Finished: " : "Failed: ") + outcome.title.toStdString());
    if (outcome.data_changed) {
        refresh_data_tab();
        emit data_reset_requested(); // the main window reloads every page before this returns
    }
    m_desktop.inform(this, outcome.ok ? Notice::Information : Notice::Warning, outcome.title, outcome.text);
}

} // namespace lumivane
