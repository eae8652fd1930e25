#pragma once

// What the two older cards share: their column of labels and the label looks, chosen by
// each label's object name ("metricTitle", "metricValue", "metricSubtitle", "activeDuration").

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace lumivane::widgets {

// Names `card` "metricCard", gives it the label looks and a vertical layout with margins
// 22 and 20 and a spacing of 10, and returns that layout.
QVBoxLayout* setup_metric_card(QWidget* card);

// A plain-text label (names and window titles show as they are) with an object name.
// "metricTitle" labels show their text in capitals with a letter spacing of 0.06 em.
QLabel* add_metric_label(QVBoxLayout* layout, const QString& object_name, const QString& text, bool word_wrap);

} // namespace lumivane::widgets
