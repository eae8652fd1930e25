#include "gui/empty_state.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/palette.h"
#include "gui/style.h"

namespace lumivane {

QWidget* make_empty_state(const EmptyStateText& text, const QMargins& margins, int spacing, QWidget* parent) {
    auto* empty = new QWidget(parent);
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    const struct {
        const QString& text;
        const char* color;
        int pixel_size;
        int weight;
    } lines[] = {
        {text.symbol, palette::TEXT_MUTED, text.symbol_px, 400},
        {text.title, palette::TEXT_SECONDARY, text.title_px, 500},
        {text.line, palette::TEXT_MUTED, 12, 400},
    };
    for (const auto& line : lines) {
        QLabel* label = style::label(line.text, line.color, line.pixel_size, line.weight, empty);
        // As wide as the page, the text centred in it: a narrow window wraps it.
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    return empty;
}

} // namespace lumivane
