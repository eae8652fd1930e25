#include "gui/pages/dashboard_card.h"

#include <QColor>
#include <QFont>

#include "gui/palette.h"

namespace lumivane::dashboard {

QString label_style(const QString& color, int pixel_size, int weight) {
    return QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent; border: none;")
        .arg(color)
        .arg(pixel_size)
        .arg(weight);
}

QLabel* styled_label(const QString& text, const QString& color, int pixel_size, int weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(label_style(color, pixel_size, weight));
    return label;
}

void set_letter_spacing(QLabel* label, double em, int pixel_size) {
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, em * pixel_size);
    label->setFont(font);
}

void set_style(QWidget* widget, const QString& style) {
    if (widget->styleSheet() != style) {
        widget->setStyleSheet(style);
    }
}

QString rgba(const char* hex, double opacity) {
    const QColor c{QLatin1String(hex)};
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(opacity);
}

Card::Card(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("dashCard"));
    setFrameShape(QFrame::NoFrame);
    // The :hover rule makes the style track the pointer entering and leaving.
    setStyleSheet(QStringLiteral("QFrame#dashCard { background: %1; border: 1px solid %2; border-radius: 14px; }"
                                 "QFrame#dashCard:hover { background: %3; }")
                      .arg(QLatin1String(palette::CARD), QLatin1String(palette::CARD_BORDER),
                           QLatin1String(palette::CARD_LIGHTER)));
    setAttribute(Qt::WA_Hover, true);
}

} // namespace lumivane::dashboard
