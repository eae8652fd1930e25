#include "gui/style.h"

#include <QColor>
#include <QFont>
#include <QLabel>

#include "gui/palette.h"

namespace lumivane::style {

QString rgba(const char* hex, double opacity) {
    const QColor c{QLatin1String(hex)};
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(opacity);
}

QString text(const QString& color, int pixel_size, int weight) {
    return QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent; border: none;")
        .arg(color)
        .arg(pixel_size)
        .arg(weight);
}

QString text(const char* color, int pixel_size, int weight) {
    return text(QLatin1String(color), pixel_size, weight);
}

QString muted_text(int pixel_size, int weight) {
    return text(palette::TEXT_MUTED, pixel_size, weight);
}

QString secondary_text(int pixel_size, int weight) {
    return text(palette::TEXT_SECONDARY, pixel_size, weight);
}

QLabel* label(const QString& content, const char* color, int pixel_size, int weight, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(content);
    label->setStyleSheet(text(color, pixel_size, weight));
    return label;
}

QLabel* caption(const QString& content, const char* color, int pixel_size, int weight, double em, QWidget* parent) {
    QLabel* caption = label(content, color, pixel_size, weight, parent);
    set_letter_spacing(caption, em, pixel_size);
    return caption;
}

void set_letter_spacing(QLabel* label, double em, int pixel_size) {
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, em * pixel_size);
    label->setFont(font);
}

void set_caption_spacing(QLabel* label, double em, int pixel_size) {
    constexpr double kWordExtraEm = 0.25;
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, em * pixel_size);
    font.setWordSpacing((kWordExtraEm + em) * pixel_size);
    label->setFont(font);
}

void set_if_changed(QWidget* widget, const QString& style) {
    if (widget->styleSheet() != style) {
        widget->setStyleSheet(style);
    }
}

QString card(const QString& object_name, int radius, bool hover) {
    QString sheet = QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                        .arg(object_name, QLatin1String(palette::CARD), QLatin1String(palette::CARD_BORDER))
                        .arg(radius);
    if (hover) {
        sheet += QStringLiteral("QFrame#%1:hover { background: %2; }")
                     .arg(object_name, QLatin1String(palette::CARD_LIGHTER));
    }
    return sheet;
}

QString pill(const Pill& look) {
    return QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: %4px;"
                          " font-size: %5px; font-weight: %6; padding: %7px %8px;")
        .arg(look.color, look.background, look.border)
        .arg(look.radius)
        .arg(look.font_px)
        .arg(look.weight)
        .arg(look.pad_v)
        .arg(look.pad_h);
}

QString tinted_pill(const char* hex, double background_opacity, double border_opacity, int radius, int font_px,
                    int weight, int pad_v, int pad_h) {
    return pill(Pill{QLatin1String(hex), rgba(hex, background_opacity), rgba(hex, border_opacity), radius, font_px,
                     weight, pad_v, pad_h});
}

QString link_button(const char* color, int pixel_size, int weight) {
    return QStringLiteral("QPushButton { color: %1; font-size: %2px; font-weight: %3;"
                          " background: transparent; border: none; text-decoration: none; }"
                          "QPushButton:hover { color: %4; text-decoration: underline; }")
        .arg(QLatin1String(color))
        .arg(pixel_size)
        .arg(weight)
        .arg(QLatin1String(palette::WHITE));
}

} // namespace lumivane::style
