#include "charts/hourly_value_animator.h"

#include <QEasingCurve>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace lumivane {

HourlyValueAnimator::HourlyValueAnimator(Callback callback, int duration_ms, QObject* parent)
    : QObject(parent), m_callback(std::move(callback)), m_duration_ms(duration_ms) {}

void HourlyValueAnimator::animate_to(const std::vector<double>& new_values) {
    if (m_old_values.empty()) {
        m_old_values = new_values;
        m_callback(new_values);
        return;
    }
    const std::size_t length = std::max(m_old_values.size(), new_values.size());
    std::vector<double> from = m_old_values;
    std::vector<double> target = new_values;
    from.resize(length, 0.0);
    target.resize(length, 0.0);
    if (from == target) {
        return;
    }
    if (m_anim != nullptr) {
        m_anim->stop();
        delete m_anim;
        m_anim = nullptr;
    }
    m_from = std::move(from);
    m_target = std::move(target);
    m_anim = new QVariantAnimation(this);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(m_duration_ms);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { on_progress(value.toDouble()); });
    m_anim->start();
}

void HourlyValueAnimator::on_progress(double progress) {
    std::vector<double> values;
    if (progress >= 1.0) {
        // Exactly the target, so a later call with the same values finds nothing to do.
        values = m_target;
    } else {
        values.resize(m_target.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = m_from[i] + (m_target[i] - m_from[i]) * progress;
        }
    }
    m_old_values = values;
    m_callback(values);
}

} // namespace lumivane
