#pragma once

// The frame that every card of the Dashboard page shares, and the small label helpers its
// cards use. Labels that show data are plain text, so a window title or an application
// name that looks like markup shows as it is.

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QString>

#include "gui/page_context.h"

namespace lumivane::dashboard {

// "color: …; font-size: …px; font-weight: …; background: transparent; border: none;"
QString label_style(const QString& color, int pixel_size, int weight);

// A transparent plain-text label with the given colour, pixel size and weight.
QLabel* styled_label(const QString& text, const QString& color, int pixel_size, int weight, QWidget* parent = nullptr);

// Letter spacing in em of the label's pixel size (style sheets have no such property).
void set_letter_spacing(QLabel* label, double em, int pixel_size);

// Sets a style sheet only when it differs: the live card restyles every second otherwise.
void set_style(QWidget* widget, const QString& style);

// A colour of the palette (or any "#rrggbb") at an opacity, as style-sheet text.
QString rgba(const char* hex, double opacity);

// The card frame: background CARD, a 1 px CARD_BORDER border, radius 14; CARD_LIGHTER
// under the pointer. The style is selected by the object name, so it stays off the labels.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);
};

} // namespace lumivane::dashboard
