#pragma once

// The recurring looks of the dashboard as style-sheet text, built from the palette: text,
// captions, cards, pills and buttons. Widgets take their look from here rather than
// assembling style strings of their own; what only one widget has stays with it, in
// palette colours.

#include <QString>

class QLabel;
class QWidget;

namespace lumivane::style {

// A palette colour (or any "#rrggbb") at an opacity: "rgba(r, g, b, opacity)".
QString rgba(const char* hex, double opacity);

// Text in a colour, pixel size and weight, on a transparent ground without a border:
// "color: …; font-size: …px; font-weight: …; background: transparent; border: none;".
QString text(const QString& color, int pixel_size, int weight = 400);
QString text(const char* color, int pixel_size, int weight = 400);
// The same in TEXT_MUTED, and in TEXT_SECONDARY.
QString muted_text(int pixel_size, int weight = 400);
QString secondary_text(int pixel_size, int weight = 400);

// A plain-text label with the look of text(): window titles and names that look like markup
// show as they are.
QLabel* label(const QString& text, const char* color, int pixel_size, int weight, QWidget* parent = nullptr);
// A caption: a label whose letters are spaced by `em` of its pixel size (style sheets have
// no letter spacing, so it is set on the font).
QLabel* caption(const QString& text, const char* color, int pixel_size, int weight, double em,
                QWidget* parent = nullptr);
void set_letter_spacing(QLabel* label, double em, int pixel_size);
// The spacing of a caption in capitals: the letter spacing as above, and a word space widened
// with it (by a quarter em and the letter spacing once more), since capitals with only the
// font's own word space read as one word ("TOTALSCREEN TIME").
void set_caption_spacing(QLabel* label, double em, int pixel_size);

// Sets a style sheet only when it differs: a widget restyled every second otherwise
// re-polishes every second.
void set_if_changed(QWidget* widget, const QString& style);

// The card frame, selected by the frame's object name so it stays off the labels inside:
// CARD with a 1 px CARD_BORDER border and the radius, CARD_LIGHTER under the pointer when
// `hover` (the frame needs Qt::WA_Hover).
QString card(const QString& object_name, int radius, bool hover);

// A pill: text in a rounded box with a 1 px border.
struct Pill {
    QString color;
    QString background;
    QString border;
    int radius;
    int font_px;
    int weight;
    int pad_v;
    int pad_h;
};
QString pill(const Pill& look);
// The tinted form: text in `hex`, background and border the same colour at the opacities.
QString tinted_pill(const char* hex, double background_opacity, double border_opacity, int radius, int font_px,
                    int weight, int pad_v, int pad_h);

// A button that is only its text: `color`, WHITE and underlined under the pointer.
QString link_button(const char* color, int pixel_size, int weight);

} // namespace lumivane::style
