#pragma once

// The Dashboard page's top-applications card: up to five rows of the shown day, each with
// its icon, name, a ratio bar against the longest application and its time, and links to
// the Applications page.

#include <QPushButton>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/pages/dashboard_card.h"
#include "models/dashboard.h"

namespace lumivane {
class ElidedLabel;
}

namespace lumivane::dashboard {

// The filled part of a ratio bar of w × h: none for a bar of at most 1 px or a ratio of at
// most 0.001; otherwise at least as wide as the bar is high, never wider than the bar.
std::optional<QRectF> progress_fill_rect(double width, double height, double ratio);

class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    void set_ratio(double ratio); // clamped to 0 … 1
    double ratio() const { return m_ratio; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_ratio = 0.0;
};

class AppRow : public QWidget {
    Q_OBJECT
public:
    explicit AppRow(IconLookup icons, QWidget* parent = nullptr);

    void set_data(const QString& name, std::int64_t seconds, double ratio);

    QLabel* icon_label() const { return m_icon_label; }
    ElidedLabel* name_label() const { return m_name; }
    QLabel* duration_label() const { return m_duration; }
    ProgressBar* bar() const { return m_bar; }
    const QString& current_app() const { return m_current_row_app; }
    bool hovered() const { return m_hovered; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void show_pixmap(const QPixmap& pixmap);
    void show_dot();

    IconLookup m_icons;
    bool m_hovered = false;
    QLabel* m_icon_label;
    ElidedLabel* m_name;
    ProgressBar* m_bar;
    QLabel* m_duration;
    QString m_current_row_app;
};

class TopAppsCard : public Card {
    Q_OBJECT
public:
    static constexpr int MAX_VISIBLE = 5;

    explicit TopAppsCard(IconLookup icons, QWidget* parent = nullptr);

    // The day's applications, longest first; `day` names the day in the summary and in the
    // line shown when it has none ("today", "yesterday", "on Saturday", ...).
    void update_data(const std::vector<AppUsageSummary>& apps, const QString& day = QStringLiteral("today"));

    QLabel* summary_label() const { return m_summary_label; }
    QLabel* empty_label() const { return m_empty_label; }
    const std::array<AppRow*, MAX_VISIBLE>& rows() const { return m_rows; }
    QWidget* more_container() const { return m_more_container; }
    QPushButton* more_button() const { return m_more_btn; }
    QPushButton* view_all_button() const { return m_view_all_btn; }

signals:
    void view_all_requested();

private:
    QLabel* m_summary_label;
    QLabel* m_empty_label;
    std::array<AppRow*, MAX_VISIBLE> m_rows{};
    QWidget* m_more_container;
    QPushButton* m_more_btn;
    QPushButton* m_view_all_btn;
};

} // namespace lumivane::dashboard
