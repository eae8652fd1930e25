#pragma once

// The Settings page's General tab: start-up and window behaviour.

#include <QWidget>

#include "gui/page_context.h"

namespace lumivane::settings {

class GeneralTab : public QWidget {
    Q_OBJECT
public:
    explicit GeneralTab(const PageContext& context, QWidget* parent = nullptr);

private:
    PageContext m_context;
};

} // namespace lumivane::settings
