#pragma once

// The Timeline page: today's sessions as a feed grouped by the local hour in which they
// started, newest first, joined per application unless "Detailed Sessions" is on; three
// chips sum up the day; the feed grows by pages with "Show More". A reload whose feed has
// the same structure only advances the newest row in place.

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "gui/page_context.h"
#include "gui/pages/timeline_feed.h"
#include "models/dashboard.h"
#include "models/read_status.h"

class QPropertyAnimation;
class QScrollArea;
class QVBoxLayout;

namespace lumivane {

class AnimatedToggleSwitch;
class DashboardRepository;
class ElidedLabel;
class ReadStatusCard;

namespace timeline {

class TimelineEntryRow;

// A small card with a glyph, a caption and one value.
class SummaryChip : public QFrame {
    Q_OBJECT
public:
    SummaryChip(const QString& icon_char, const QString& caption, QWidget* parent = nullptr);
    void set_value(const QString& text);
    QLabel* value_label() const;

private:
    ElidedLabel* m_value;
};

} // namespace timeline

class TimelinePage : public QWidget {
    Q_OBJECT
public:
    // The page asks the context's icon lookup for its cards' icons.
    explicit TimelinePage(const PageContext& context, QWidget* parent = nullptr);
    ~TimelinePage() override;

    void set_repository(std::shared_ptr<DashboardRepository> repository);
    // Loads today's sessions and shows them: in place when only the newest one has moved
    // on, else by rebuilding the feed (always when `force`).
    void refresh_data(bool force = false);
    // Back to the first page size; the next reload rebuilds the feed.
    void reset_pagination();

    // The parts of the page, for its tests and the main window's.
    QScrollArea* scroll_area() const { return m_scroll; }
    QPushButton* back_to_top_button() const { return m_back_to_top_btn; }
    AnimatedToggleSwitch* detailed_toggle() const { return m_detailed_toggle; }
    timeline::SummaryChip* sessions_chip() const { return m_chip_sessions; }
    timeline::SummaryChip* longest_chip() const { return m_chip_longest; }
    timeline::SummaryChip* most_used_chip() const { return m_chip_most_used; }
    QWidget* empty_state() const { return m_empty_state; }
    // Shown in place of the feed while the database cannot be read.
    QLabel* status_label() const;
    bool showing_status() const;
    QWidget* show_more_container() const { return m_show_more_container; }
    QPushButton* show_more_button() const { return m_show_more_btn; }
    int limit() const { return m_limit; }
    // The feed's hour headers and rows, top to bottom.
    std::vector<QWidget*> entry_widgets() const;
    timeline::TimelineEntryRow* first_session_row() const { return m_first_session_row; }
    // How many times the feed's structure was rebuilt.
    int rebuild_count() const { return m_rebuilds; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void on_scroll(int value);
    void scroll_to_top();
    void on_show_more_clicked();
    void on_toggle_detailed(bool checked);
    void update_summary(const std::vector<TimelineSession>& sessions);
    void rebuild(const std::vector<TimelineSession>& sessions, std::span<const TimelineSession> shown);
    struct FeedEntry;
    std::vector<FeedEntry> build_feed(std::span<const TimelineSession> shown);
    void clear_feed(const std::vector<FeedEntry>& next);
    void place_back_to_top();

    IconLookup m_icons;
    std::shared_ptr<DashboardRepository> m_repository;

    QScrollArea* m_scroll = nullptr;
    QPushButton* m_back_to_top_btn = nullptr;
    AnimatedToggleSwitch* m_detailed_toggle = nullptr;
    timeline::SummaryChip* m_chip_sessions = nullptr;
    timeline::SummaryChip* m_chip_longest = nullptr;
    timeline::SummaryChip* m_chip_most_used = nullptr;
    QVBoxLayout* m_feed_layout = nullptr;
    // What the feed shows, in order: a header's hour or a row's session, and its widget.
    struct FeedEntry {
        QWidget* widget = nullptr;
        bool is_header = false;
        DateTime hour_start;
        timeline::SessionKey key;
    };
    std::vector<FeedEntry> m_feed;
    QWidget* m_empty_state = nullptr;
    ReadStatusCard* m_status_card = nullptr;
    ReadStatus m_last_status;
    QWidget* m_show_more_container = nullptr;
    QPushButton* m_show_more_btn = nullptr;
    int m_limit = timeline::kPageSize;
    std::optional<timeline::StructureSignature> m_last_structure_sig;
    timeline::TimelineEntryRow* m_first_session_row = nullptr;
    QPropertyAnimation* m_scroll_anim = nullptr;
    int m_rebuilds = 0;
};

} // namespace lumivane
