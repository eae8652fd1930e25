#include "gui/read_status_card.h"

#include <QLabel>
#include <QVBoxLayout>

#include "gui/palette.h"
#include "gui/style.h"

namespace lumivane {

ReadStatusCard::ReadStatusCard(QWidget* parent) : QFrame(parent), m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("readStatusCard"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_Hover, true);
    setStyleSheet(style::card(QStringLiteral("readStatusCard"), 14, true));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setStyleSheet(style::text(palette::RED, 13, 600));
    layout->addWidget(m_label);
    hide();
}

void ReadStatusCard::set_status(const ReadStatus& status) {
    if (status.ok()) {
        hide();
        return;
    }
    m_label->setText(QString::fromStdString(status.message));
    show();
}

} // namespace lumivane
