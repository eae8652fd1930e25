#pragma once

// The card a page shows in place of its content while the database cannot be read: the
// read status's message, in red, as plain text. Hidden while reads succeed.

#include <QFrame>

#include "models/read_status.h"

class QLabel;

namespace lumivane {

class ReadStatusCard : public QFrame {
    Q_OBJECT
public:
    explicit ReadStatusCard(QWidget* parent = nullptr);

    // Shows the message of a failed read; hides the card after a successful one.
    void set_status(const ReadStatus& status);

    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};

} // namespace lumivane
