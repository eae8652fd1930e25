#include "gui/toast.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/palette.h"
#include "gui/style.h"

namespace lumivane::detail {
namespace {

QPropertyAnimation* make_animation(QObject* target, const QByteArray& property, int duration_ms,
                                   QEasingCurve::Type easing, QObject* parent) {
    auto* anim = new QPropertyAnimation(target, property, parent);
    anim->setDuration(duration_ms);
    anim->setEasingCurve(easing);
    return anim;
}

} // namespace

ToastPopup::ToastPopup(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("refresh_toast"));
    setAttribute(Qt::WA_StyledBackground, true);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFixedWidth(kWidth);
    setStyleSheet(QStringLiteral("#refresh_toast { background-color: %1; border: 1px solid %2; border-radius: 12px; }"
                                 "QLabel { background: transparent; border: none; }")
                      .arg(style::rgba(palette::TOAST_BG, 0.96), style::rgba(palette::GREEN, 0.34)));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(2);
    m_title = new QLabel(QStringLiteral("Dashboard refreshed"), this);
    m_title->setObjectName(QStringLiteral("toast_title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px; font-weight: 700;").arg(QLatin1String(palette::TEXT_PRIMARY)));
    m_message = new QLabel(QStringLiteral("Your dashboard has been updated."), this);
    m_message->setObjectName(QStringLiteral("toast_message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(
        QStringLiteral("color: %1; font-size: 10px; font-weight: 500;").arg(QLatin1String(palette::TOAST_TEXT)));
    column->addWidget(m_title);
    column->addWidget(m_message);

    m_opacity_effect = new QGraphicsOpacityEffect(this);
    m_opacity_effect->setOpacity(0.0);
    setGraphicsEffect(m_opacity_effect);

    m_fade_in = make_animation(m_opacity_effect, "opacity", kFadeInMs, QEasingCurve::OutCubic, this);
    m_move_in = make_animation(this, "geometry", kFadeInMs, QEasingCurve::OutCubic, this);
    m_fade_out = make_animation(m_opacity_effect, "opacity", kFadeOutMs, QEasingCurve::InCubic, this);
    m_move_out = make_animation(this, "geometry", kFadeOutMs, QEasingCurve::InCubic, this);
    connect(m_fade_out, &QPropertyAnimation::finished, this, &QWidget::hide);

    m_hide_timer = new QTimer(this);
    m_hide_timer->setSingleShot(true);
    connect(m_hide_timer, &QTimer::timeout, this, &ToastPopup::hide_with_animation);

    hide();
}

void ToastPopup::stop_animations() {
    m_fade_in->stop();
    m_move_in->stop();
    m_fade_out->stop();
    m_move_out->stop();
}

void ToastPopup::show_message(const QString& title, const QString& message, int timeout_ms) {
    stop_animations();
    m_title->setText(title);
    m_message->setText(message);
    adjustSize();
    show();
    raise();

    const QRect final_geometry = geometry();
    const QRect start_geometry = final_geometry.translated(0, -10);
    setGeometry(start_geometry);
    m_opacity_effect->setOpacity(0.0);

    m_fade_in->setStartValue(0.0);
    m_fade_in->setEndValue(1.0);
    m_move_in->setStartValue(start_geometry);
    m_move_in->setEndValue(final_geometry);
    m_fade_in->start();
    m_move_in->start();
    m_hide_timer->start(timeout_ms);
}

void ToastPopup::hide_with_animation() {
    if (!isVisible()) {
        return;
    }
    m_hide_timer->stop();
    stop_animations();
    const QRect current = geometry();
    m_fade_out->setStartValue(m_opacity_effect->opacity());
    m_fade_out->setEndValue(0.0);
    m_move_out->setStartValue(current);
    m_move_out->setEndValue(current.translated(0, -8));
    m_fade_out->start();
    m_move_out->start();
}

} // namespace lumivane::detail
