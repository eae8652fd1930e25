#pragma once

// A page's empty state: a large symbol in TEXT_MUTED over a headline in TEXT_SECONDARY
// (weight 500) and a line of advice in TEXT_MUTED at 12 px, each centred in the page's width.

#include <QMargins>
#include <QString>

class QWidget;

namespace lumivane {

struct EmptyStateText {
    QString symbol;
    int symbol_px;
    QString title;
    int title_px;
    QString line;
};

QWidget* make_empty_state(const EmptyStateText& text, const QMargins& margins, int spacing, QWidget* parent);

} // namespace lumivane
