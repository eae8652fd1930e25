#include "gui/read_status_card.h"

#include <QLabel>
#include <QVBoxLayout>

#include "gui/palette.h"

namespace lumivane {

ReadStatusCard::ReadStatusCard(QWidget* parent) : QFrame(parent), m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("readStatusCard"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_Hover, true);
    setStyleSheet(QStringLiteral("QFrame#readStatusCard { background: %1; border: 1px solid %2; border-radius: 14px; }"
                                 "QFrame#readStatusCard:hover { background: %3; }")
                      .arg(QLatin1String(palette::CARD), QLatin1String(palette::CARD_BORDER),
                           QLatin1String(palette::CARD_LIGHTER)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px; font-weight: 600; background: transparent; border: none;")
            .arg(QLatin1String(palette::RED)));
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
