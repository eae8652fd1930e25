/*
 * Builds a static page: one centred plain-text label in a column on the widget itself, both with
 * fixed object names by which they can be found.
 */
#include "gui/pages/goals.h"

#include <QLabel>
#include <QVBoxLayout>

#include "gui/palette.h"
#include "gui/style.h"

namespace lumivane {

GoalsPage::GoalsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("goals_page"));
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(QStringLiteral("Goals \u2014 coming soon"), this);
    label->setObjectName(QStringLiteral("goals_placeholder"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(style::text(palette::PLACEHOLDER_TEXT, 14, 400));
    column->addWidget(label);
}

} // namespace lumivane
