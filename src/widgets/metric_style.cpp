/*
 * Gives metric cards their layout and label looks. setup_metric_card puts one style sheet on the
 * card, whose rules pick out child labels by object name, and add_metric_label then creates labels
 * with those names.
 */
#include "widgets/metric_style.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/palette.h"
#include "gui/ui_common.h"

namespace lumivane::widgets {
namespace {

constexpr int kTitlePixelSize = 12;

// Built once, on the first call. The four colours fill %1 to %4 together, which leaves %5 as the
// lowest marker for the pixel size.
const QString& metric_style_sheet() {
    static const QString sheet =
        QStringLiteral("QLabel#metricTitle { color: %1; font-size: %5px; font-weight: 600; }"
                       "QLabel#metricValue { color: %2; font-size: 22px; font-weight: 700; }"
                       "QLabel#metricSubtitle { color: %3; font-size: 13px; }"
                       "QLabel#activeDuration { color: %4; font-size: 13px; font-weight: 600; }")
            .arg(QLatin1String(palette::METRIC_TITLE), QLatin1String(palette::METRIC_VALUE),
                 QLatin1String(palette::METRIC_SUBTITLE), QLatin1String(palette::METRIC_ACTIVE_DURATION))
            .arg(kTitlePixelSize);
    return sheet;
}

} // namespace

QVBoxLayout* setup_metric_card(QWidget* card) {
    card->setObjectName(QStringLiteral("metricCard"));
    card->setStyleSheet(metric_style_sheet());
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 20, 22, 20);
    layout->setSpacing(10);
    return layout;
}

QLabel* add_metric_label(QVBoxLayout* layout, const QString& object_name, const QString& text, bool word_wrap) {
    // The parent is the widget the layout is installed on, so the layout must already belong to a
    // card.
    QLabel* label = make_plain_label(text, layout->parentWidget());
    label->setObjectName(object_name);
    label->setWordWrap(word_wrap);
    if (object_name == QLatin1String("metricTitle")) {
        // Style sheets know neither letter spacing nor upper case: the font carries both.
        QFont font = label->font();
        font.setCapitalization(QFont::AllUppercase);
        // Absolute spacing is in pixels: 0.06 * 12 gives 0.72.
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.06 * kTitlePixelSize);
        label->setFont(font);
    }
    layout->addWidget(label);
    return label;
}

} // namespace lumivane::widgets
