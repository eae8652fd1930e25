#include "gui/elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextDocument>

#include <algorithm>

namespace lumivane {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // A label in a box (a style with a border) would otherwise move its text in by half an
    // "x" that the room worked out here does not leave, and lose the text's last pixels.
    setIndent(0);
    set_full_text(text);
}

void ElidedLabel::set_full_text(const QString& text) {
    if (text == m_full_text && !text.isEmpty()) {
        return;
    }
    m_full_text = text;
    updateGeometry();
    update_elision();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    return {fm.horizontalAdvance(m_full_text) + m.left() + m.right() + 2 * margin(),
            fm.height() + m.top() + m.bottom() + 2 * margin()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const QMargins m = contentsMargins();
    const int shortest = fm.horizontalAdvance(m_full_text.left(1) + QChar(0x2026));
    return {std::min(shortest, sizeHint().width()) + m.left() + m.right() + 2 * margin(),
            fm.height() + m.top() + m.bottom() + 2 * margin()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    update_elision();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        update_elision();
    }
}

void ElidedLabel::update_elision() {
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(m_full_text, Qt::ElideRight, std::max(room, 0));
    if (shown != text()) {
        setText(shown);
    }
    // A tooltip that looks like markup is shown as rich text: such a text is escaped, so
    // the tooltip shows it as it is.
    QString tip;
    if (shown != m_full_text) {
        tip = Qt::mightBeRichText(m_full_text) ? Qt::convertFromPlainText(m_full_text, Qt::WhiteSpaceNoWrap)
                                               : m_full_text;
    }
    if (toolTip() != tip) {
        setToolTip(tip);
    }
}

} // namespace lumivane
