#pragma once

#include <QWidget>

namespace lumivane {

// The Goals entry's page: a placeholder line, no data and no repository.
class GoalsPage : public QWidget {
    Q_OBJECT
public:
    explicit GoalsPage(QWidget* parent = nullptr);
};

} // namespace lumivane
