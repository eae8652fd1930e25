#include "gui/pages/dashboard_card.h"

#include "gui/style.h"

namespace lumivane::dashboard {

Card::Card(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("dashCard"));
    setFrameShape(QFrame::NoFrame);
    // The :hover rule makes the style track the pointer entering and leaving.
    setStyleSheet(style::card(QStringLiteral("dashCard"), 14, true));
    setAttribute(Qt::WA_Hover, true);
}

QSize Card::sizeHint() const {
    return {minimumSizeHint().width(), QFrame::sizeHint().height()};
}

} // namespace lumivane::dashboard
