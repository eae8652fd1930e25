#pragma once

// The Insights page's cards: the card frame with its shadow, the stat card with an optional
// application icon, the summary figure and the category card.

#include <QLabel>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

#include "gui/pages/dashboard_card.h"

namespace lumivane {
class ElidedLabel;
}

namespace lumivane::insights {

// The page's card: the shared card frame with a soft drop shadow.
class Card : public dashboard::Card {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);
};

// A figure with a title, an optional application icon and a sub-line.
class StatCard : public Card {
    Q_OBJECT
public:
    static constexpr int ICON_SIZE = 24;

    StatCard(const QString& title, IconLookup icons, QWidget* parent = nullptr);

    // With an application name, its icon beside the value (hidden while there is none).
    void set_val(const QString& text, const QString& app_name = {});
    void set_sub(const QString& text, bool is_green = false);

    QLabel* title_label() const { return m_title; }
    QLabel* icon_label() const { return m_icon; }
    ElidedLabel* value_label() const { return m_value; }
    QLabel* sub_label() const { return m_sub; }
    const QString& current_app() const { return m_current_app; }

private:
    IconLookup m_icons;
    QString m_current_app;
    QLabel* m_title;
    QLabel* m_icon;
    ElidedLabel* m_value;
    QLabel* m_sub;
};

// One figure of the productivity summary: a value over an upper-case caption.
class MetricBlock : public QWidget {
    Q_OBJECT
public:
    explicit MetricBlock(QWidget* parent = nullptr);
    void set_data(const QString& value, const QString& caption);

    ElidedLabel* value_label() const { return m_value; }
    QLabel* caption_label() const { return m_caption; }

private:
    ElidedLabel* m_value;
    QLabel* m_caption;
};

// One category's time and share, with its icon, drawn only when the category changes.
class CategoryCard : public Card {
    Q_OBJECT
public:
    static constexpr int WIDTH = 145;
    static constexpr int HEIGHT = 96;
    static constexpr int ICON_SIZE = 18;

    explicit CategoryCard(const QString& name = {}, QWidget* parent = nullptr);

    void set_category(const QString& name, std::int64_t seconds, std::int64_t pct);
    void set_data(std::int64_t seconds, std::int64_t pct);

    const QString& category() const { return m_category; }
    // How many times the icon was drawn, for the reuse tests.
    int icon_renders() const { return m_icon_renders; }
    QLabel* icon_label() const { return m_icon; }
    QLabel* name_label() const { return m_name; }
    QLabel* duration_label() const { return m_duration; }
    QLabel* share_label() const { return m_share; }

private:
    void take_category(const QString& name);

    QString m_category;
    int m_icon_renders = 0;
    QLabel* m_icon;
    QLabel* m_name;
    QLabel* m_duration;
    QLabel* m_share;
};

} // namespace lumivane::insights
