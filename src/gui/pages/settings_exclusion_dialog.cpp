/*
 * Lets the user pick one application name from a list that narrows while typing. Each change of
 * the search text runs filter_list(), which passes the matching candidates to populate_list(), and
 * that rebuilds the items from exclusion_entries(). An item carries the name it yields under
 * Qt::UserRole; selecting it copies that name into m_selected_app, and the add button or a double
 * click accepts the dialog. Names are compared in case-folded form but returned in the spelling
 * listed or typed.
 */
#include "gui/pages/settings_exclusion_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

#include "gui/palette.h"
#include "utils/app_names.h"

namespace lumivane::settings {
namespace {

// The result serves only as a key for comparing and searching; it is never shown or returned to
// the user.
std::string folded(const QString& text) {
    return detail::fold_case(text.toStdString());
}

QString trimmed(const QString& text) {
    return QString::fromStdString(detail::trim_text(text.toStdString()));
}

// All nine colours are given in one arg() call and fill %1 to %9 in that order, so a marker may
// appear many times, but moving an argument recolours every rule that uses its number.
QString style_sheet() {
    return QStringLiteral(R"(
QDialog { background-color: %1; border: 1px solid %2; }
QLabel { color: %3; }
QLineEdit {
    background-color: %4; color: %3; border: 1px solid %2; border-radius: 8px;
    padding: 8px 12px; font-size: 13px;
}
QLineEdit:focus { border-color: %5; }
QListWidget {
    background-color: %6; color: %3; border: 1px solid %2; border-radius: 8px; padding: 4px;
}
QListWidget::item { padding: 10px 14px; border-radius: 6px; font-size: 13px; font-weight: 500; }
QListWidget::item:hover { background-color: %4; }
QListWidget::item:selected { background-color: %5; color: %7; font-weight: 600; }
QPushButton {
    background-color: %6; color: %3; border: 1px solid %2; border-radius: 6px;
    padding: 8px 18px; font-size: 13px; font-weight: bold;
}
QPushButton:hover { background-color: %4; border-color: %5; }
QPushButton#primaryBtn { background-color: %5; color: %7; border: 1px solid %8; }
QPushButton#primaryBtn:hover { background-color: %8; }
QPushButton#primaryBtn:disabled { background-color: %2; color: %9; border: 1px solid %2; }
)")
        .arg(palette::BG, palette::CARD_BORDER, palette::TEXT_PRIMARY, palette::CARD_LIGHTER, palette::ACCENT,
             palette::CARD, palette::WHITE, palette::ACCENT_SOFT, palette::TEXT_MUTED);
}

// Entries no wider than the list's view: one with a long name ends in "…" there (the view's
// elide mode) instead of widening the list and scrolling it sideways.
class ViewWidthDelegate : public QStyledItemDelegate {
public:
    // The list is also the delegate's parent, so the delegate is destroyed with it and m_list
    // stays valid for as long as the delegate lives.
    explicit ViewWidthDelegate(QListWidget* list) : QStyledItemDelegate(list), m_list(list) {}

    // Caps the width and keeps the height: in a viewport 400 wide, a hint of 600 becomes 400 and
    // one of 200 stays. The viewport is measured because the list's own width includes the frame
    // and the vertical scroll bar.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(std::min(size.width(), m_list->viewport()->width()));
        return size;
    }

private:
    QListWidget* m_list;
};

QLabel* plain_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

} // namespace

// The custom entry, if there is one, comes first, followed by `apps` in their given order. With
// `apps` holding "Editor" and nothing excluded, the query " edit " gives an entry for adding
// "edit" and then "Editor", while "EDITOR" gives "Editor" alone, because the whole name matches
// apart from case.
std::vector<ExclusionEntry> exclusion_entries(const std::vector<QString>& apps, const QString& query,
                                              const std::set<std::string>& excluded) {
    std::vector<ExclusionEntry> entries;
    const QString q = trimmed(query);
    if (!q.isEmpty()) {
        const std::string key = folded(q);
        const bool listed =
            std::any_of(apps.begin(), apps.end(), [&](const QString& app) { return folded(app) == key; });
        // A name already on offer or already excluded is not suggested again. The entry yields the
        // trimmed text in the case the user typed, not the folded key.
        if (!listed && excluded.count(key) == 0) {
            entries.push_back({QStringLiteral("\u2795 Add custom application \"%1\"").arg(q), q});
        }
    }
    if (apps.empty() && q.isEmpty()) {
        // The empty name makes selectable() false, which populate_list() turns into an item that
        // cannot be chosen.
        entries.push_back({QStringLiteral("No matching applications found"), {}});
        return entries;
    }
    for (const QString& app : apps) {
        entries.push_back({app, app});
    }
    return entries;
}

AddExcludedAppDialog::AddExcludedAppDialog(const std::vector<QString>& detected_apps,
                                           const std::vector<QString>& already_excluded, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("addExcludedAppDialog"));
    setWindowTitle(QStringLiteral("Add Excluded Application"));
    // CustomizeWindowHint switches off the default title bar buttons, so only the title and the
    // close button named here are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(460, 420);
    for (const QString& name : already_excluded) {
        m_already_excluded.insert(folded(name)); // not trimmed, as the list stores them
    }
    setStyleSheet(style_sheet());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    layout->addWidget(plain_label(QStringLiteral("Select an Application to Exclude"),
                                  QStringLiteral("font-size: 16px; font-weight: bold; background: transparent;"),
                                  this));
    layout->addWidget(plain_label(QStringLiteral("Select from applications previously detected by Lumivane:"),
                                  QStringLiteral("color: %1; font-size: 12px; background: transparent;")
                                      .arg(QLatin1String(palette::TEXT_SECONDARY)),
                                  this));

    m_search_box = new QLineEdit(this);
    m_search_box->setObjectName(QStringLiteral("searchBox"));
    m_search_box->setPlaceholderText(QStringLiteral("\U0001F50D Search applications..."));
    layout->addWidget(m_search_box);

    m_list_widget = new QListWidget(this);
    m_list_widget->setObjectName(QStringLiteral("appList"));
    m_list_widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list_widget->setTextElideMode(Qt::ElideRight);
    m_list_widget->setResizeMode(QListView::Adjust); // entries fitted again when the view narrows
    m_list_widget->setItemDelegate(new ViewWidthDelegate(m_list_widget));
    layout->addWidget(m_list_widget, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch(1);
    m_cancel_btn = new QPushButton(QStringLiteral("Cancel"), this);
    m_add_btn = new QPushButton(QStringLiteral("Add Application"), this);
    m_add_btn->setObjectName(QStringLiteral("primaryBtn"));
    m_add_btn->setEnabled(false);
    // Enter in the search box triggers the default button, which has no effect while it is
    // disabled.
    m_add_btn->setDefault(true);
    buttons->addWidget(m_cancel_btn);
    buttons->addWidget(m_add_btn);
    layout->addLayout(buttons);

    connect(m_search_box, &QLineEdit::textChanged, this, &AddExcludedAppDialog::filter_list);
    connect(m_list_widget, &QListWidget::itemSelectionChanged, this, &AddExcludedAppDialog::on_selection_changed);
    connect(m_list_widget, &QListWidget::itemDoubleClicked, this, &AddExcludedAppDialog::on_item_double_clicked);
    // Rejecting does not clear m_selected_app, so a caller has to check the dialog's result before
    // using selected_app().
    connect(m_cancel_btn, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add_btn, &QPushButton::clicked, this, &AddExcludedAppDialog::on_add_clicked);

    // Needs m_already_excluded to be filled. An excluded "EDITOR" also removes a detected
    // "Editor", and the order of the remaining names is kept.
    for (const QString& app : detected_apps) {
        if (m_already_excluded.count(folded(app)) == 0) {
            m_all_apps.push_back(app);
        }
    }
    populate_list(m_all_apps, QString());
}

void AddExcludedAppDialog::filter_list(const QString& query) {
    // Matches anywhere in the name, ignoring case and outer blanks, so " DIT" finds "Editor". The
    // untouched query is passed on below, because the custom entry needs the case as typed.
    const std::string q = folded(trimmed(query));
    std::vector<QString> matching;
    for (const QString& app : m_all_apps) {
        if (q.empty() || folded(app).find(q) != std::string::npos) {
            matching.push_back(app);
        }
    }
    populate_list(matching, query);
}

void AddExcludedAppDialog::populate_list(const std::vector<QString>& apps, const QString& query) {
    // Clearing resets the list's model, which need not emit itemSelectionChanged; the slot is
    // therefore called directly.
    m_list_widget->clear();
    on_selection_changed(); // every new list forgets an earlier choice
    for (const ExclusionEntry& entry : exclusion_entries(apps, query, m_already_excluded)) {
        // Giving the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(entry.text, m_list_widget);
        item->setData(Qt::UserRole, entry.name);
        item->setToolTip(entry.text); // the whole text, also where the entry is cut short
        if (!entry.selectable()) {
            item->setFlags(Qt::NoItemFlags);
        }
    }
}

void AddExcludedAppDialog::on_selection_changed() {
    // The list is left in its default single-selection mode, so there is at most one item here.
    const QList<QListWidgetItem*> selected = m_list_widget->selectedItems();
    const QListWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
    const QString name =
        item != nullptr && (item->flags() & Qt::ItemIsSelectable) ? item->data(Qt::UserRole).toString() : QString();
    // The button and m_selected_app change together, so the button is enabled exactly when there
    // is a name to return.
    m_add_btn->setEnabled(!name.isEmpty());
    m_selected_app = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

void AddExcludedAppDialog::on_item_double_clicked(QListWidgetItem* item) {
    if (item == nullptr || !(item->flags() & Qt::ItemIsSelectable)) {
        return;
    }
    const QString name = item->data(Qt::UserRole).toString();
    if (!name.isEmpty()) {
        // Stores the name itself instead of relying on the selection signal having arrived before
        // the double click.
        m_selected_app = name;
        accept();
    }
}

void AddExcludedAppDialog::on_add_clicked() {
    // Like the double click, this accepts only with a non-empty name in place.
    if (m_selected_app && !m_selected_app->isEmpty()) {
        accept();
    }
}

} // namespace lumivane::settings
