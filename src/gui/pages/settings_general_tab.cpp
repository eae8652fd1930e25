#include "gui/pages/settings_general_tab.h"

#include <QVBoxLayout>

namespace lumivane::settings {

GeneralTab::GeneralTab(const PageContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addStretch(1);
}

} // namespace lumivane::settings
