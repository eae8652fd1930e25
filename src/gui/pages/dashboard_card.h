#pragma once

// The frame that every card of the Dashboard page shares. Labels that show data are plain
// text (style::label), so a window title or an application name that looks like markup
// shows as it is.

#include <QFrame>
#include <QLabel>

#include "gui/page_context.h"

namespace lumivane::dashboard {

// The card frame: background CARD, a 1 px CARD_BORDER border, radius 14; CARD_LIGHTER
// under the pointer. The style is selected by the object name, so it stays off the labels.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);

    // As wide as it needs at least: the row's split decides the rest, so a long name in one
    // card never takes room from the card beside it.
    QSize sizeHint() const override;
};

} // namespace lumivane::dashboard
