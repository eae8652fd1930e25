#include "gui/pages/goals.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lumivane {

GoalsPage::GoalsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("goals_page"));
    auto* column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    auto* label = new QLabel(QStringLiteral("Goals \u2014 coming soon"), this);
    label->setObjectName(QStringLiteral("goals_placeholder"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #8ea1bd; font-size: 14px; font-weight: 400; background: transparent;"));
    column->addWidget(label);
}

} // namespace lumivane
