#pragma once

// The small notification that slides in at the top right of the main window and fades out
// on its own. It never takes a click: what lies beneath stays usable.

#include <QFrame>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;

namespace lumivane::detail {

class ToastPopup : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kFadeInMs = 220;
    static constexpr int kFadeOutMs = 200;

    explicit ToastPopup(QWidget* parent = nullptr);

    void show_message(const QString& title, const QString& message, int timeout_ms = 3000);
    void hide_with_animation();

    QLabel* title_label() const { return m_title; }
    QLabel* message_label() const { return m_message; }
    QGraphicsOpacityEffect* opacity_effect() const { return m_opacity_effect; }
    QTimer* hide_timer() const { return m_hide_timer; }

private:
    void stop_animations();

    QGraphicsOpacityEffect* m_opacity_effect = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QPropertyAnimation* m_fade_in = nullptr;
    QPropertyAnimation* m_fade_out = nullptr;
    QPropertyAnimation* m_move_in = nullptr;
    QPropertyAnimation* m_move_out = nullptr;
    QTimer* m_hide_timer = nullptr;
};

} // namespace lumivane::detail
