#pragma once

// A card of an earlier dashboard: a title, a value and a subtitle.

#include <QWidget>

class QLabel;

namespace lumivane::widgets {

class MetricCard : public QWidget {
    Q_OBJECT
public:
    MetricCard(const QString& title, const QString& value, const QString& subtitle, QWidget* parent = nullptr);

    // Replaces the value and the subtitle; the title stays.
    void set_content(const QString& value, const QString& subtitle);

private:
    QLabel* m_value;
    QLabel* m_subtitle;
};

} // namespace lumivane::widgets
