#pragma once

// The dialog in which the user picks an application to exclude from tracking: the recorded
// names not yet excluded, filtered by a search text, and the search text itself as a name of
// its own, so an application that was never recorded can be excluded too. It changes
// nothing; its result is the chosen name.

#include <QDialog>
#include <QString>

#include <optional>
#include <set>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace lumivane::settings {

// One entry of the list: what it shows, and the name that choosing it yields (empty for the
// entry that says nothing matches, which can be neither selected nor activated).
struct ExclusionEntry {
    QString text;
    QString name;

    bool selectable() const { return !name.isEmpty(); }
    friend bool operator==(const ExclusionEntry&, const ExclusionEntry&) = default;
};

// The entries for the candidates `apps` (already filtered) and the search text as typed.
// `excluded` holds the excluded names case-folded.
std::vector<ExclusionEntry> exclusion_entries(const std::vector<QString>& apps, const QString& query,
                                              const std::set<std::string>& excluded);

class AddExcludedAppDialog : public QDialog {
    Q_OBJECT
public:
    // `detected_apps`: the recorded display names in the order to offer them;
    // `already_excluded`: the current exclusion list.
    AddExcludedAppDialog(const std::vector<QString>& detected_apps, const std::vector<QString>& already_excluded,
                         QWidget* parent = nullptr);

    // The chosen name; none while nothing is chosen.
    const std::optional<QString>& selected_app() const { return m_selected_app; }
    // The candidates: the recorded names that are not excluded.
    const std::vector<QString>& candidates() const { return m_all_apps; }

    QLineEdit* search_box() const { return m_search_box; }
    QListWidget* list_widget() const { return m_list_widget; }
    QPushButton* add_button() const { return m_add_btn; }
    QPushButton* cancel_button() const { return m_cancel_btn; }

private:
    void filter_list(const QString& query);
    void populate_list(const std::vector<QString>& apps, const QString& query);
    void on_selection_changed();
    void on_item_double_clicked(QListWidgetItem* item);
    void on_add_clicked();

    std::optional<QString> m_selected_app;
    std::set<std::string> m_already_excluded; // case-folded
    std::vector<QString> m_all_apps;
    QLineEdit* m_search_box = nullptr;
    QListWidget* m_list_widget = nullptr;
    QPushButton* m_cancel_btn = nullptr;
    QPushButton* m_add_btn = nullptr;
};

} // namespace lumivane::settings
