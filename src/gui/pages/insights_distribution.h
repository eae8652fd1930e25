#pragma once

// The Insights page's usage-distribution row: an application's name, a painted progress
// line of its share, and its time with the share.

#include <QLabel>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace lumivane {
class ElidedLabel;
}

namespace lumivane::insights {

// The filled width of a progress line `width` wide at `percent` (clamped to 0..100):
// the whole part of percent / 100 × width.
int progress_fill_width(int percent, double width);

class HorizontalProgress : public QWidget {
    Q_OBJECT
public:
    explicit HorizontalProgress(QWidget* parent = nullptr);
    void set_pct(std::int64_t pct); // clamped to 0..100
    int pct() const { return m_pct; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_pct = 0;
};

class AppRow : public QWidget {
    Q_OBJECT
public:
    explicit AppRow(QWidget* parent = nullptr);

    // The share is drawn clamped to 0..100; the text shows it as given.
    void set_data(const QString& name, std::int64_t seconds, std::int64_t pct);

    ElidedLabel* name_label() const { return m_name; }
    HorizontalProgress* progress() const { return m_progress; }
    QLabel* duration_label() const { return m_duration; }

private:
    ElidedLabel* m_name;
    HorizontalProgress* m_progress;
    QLabel* m_duration;
};

} // namespace lumivane::insights
