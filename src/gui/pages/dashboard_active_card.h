#pragma once

// The live card of the Dashboard page: the application in use now with its icon, a
// category badge and the elapsed time; or the paused state; or that nothing is active.

#include <QString>

#include <optional>
#include <string>

#include "gui/pages/dashboard_card.h"
#include "models/dashboard.h"

namespace lumivane {
class ElidedLabel;
class SettingsManager;
} // namespace lumivane

namespace lumivane::dashboard {

// The badge of a category of get_app_category ("Other" for any unknown name).
struct BadgeLook {
    QString text;
    QString style;
};
BadgeLook category_badge(const std::string& category);
BadgeLook paused_badge();

class ActiveCard : public Card {
    Q_OBJECT
public:
    enum class State { Initial, Paused, Idle, Active };

    ActiveCard(SettingsManager& settings, IconLookup icons, QWidget* parent = nullptr);

    // Paused wins over everything, then idle without an application, else active.
    void update_data(const std::optional<ActiveAppStatus>& active);

    State state() const { return m_state; }
    ElidedLabel* app_label() const { return m_app_label; }
    QLabel* elapsed_label() const { return m_elapsed_label; }
    QLabel* category_badge_label() const { return m_category_badge; }
    QLabel* icon_label() const { return m_app_icon_label; }

private:
    void set_icon(const QString& app_name);
    void set_icon_holder(const QString& text, const QString& style);

    SettingsManager& m_settings;
    IconLookup m_icons;
    QLabel* m_app_icon_label;
    ElidedLabel* m_app_label;
    QLabel* m_category_badge;
    QLabel* m_elapsed_label;
    // The category whose look the badge shows; the paused marker equals no category.
    std::optional<std::string> m_last_category;
    State m_state = State::Initial;
};

} // namespace lumivane::dashboard
