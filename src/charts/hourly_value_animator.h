#pragma once

// The hourly chart's own value tweener: the first values appear at once, equal values do
// nothing, other values glide there in one OutCubic transition whose last frame delivers
// exactly the new values.

#include <QObject>

#include <functional>
#include <vector>

class QVariantAnimation;

namespace lumivane {

class HourlyValueAnimator : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const std::vector<double>&)>;

    HourlyValueAnimator(Callback callback, int duration_ms, QObject* parent = nullptr);

    void animate_to(const std::vector<double>& new_values);

    // The values last handed to the callback.
    const std::vector<double>& history() const { return m_old_values; }

private:
    void on_progress(double progress);

    Callback m_callback;
    int m_duration_ms;
    QVariantAnimation* m_anim = nullptr;
    std::vector<double> m_old_values;
    std::vector<double> m_from;
    std::vector<double> m_target;
};

} // namespace lumivane
