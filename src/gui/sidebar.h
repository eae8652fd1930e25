#pragma once

// The main window's navigation column: the brand row, one entry per page, the quote card
// and the Settings entry at the bottom.

#include <QColor>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <iterator>
#include <vector>

class QLabel;
class QVariantAnimation;

namespace lumivane::detail {

using NavigateCallback = std::function<void(int index)>;

struct NavItem {
    const char* label;
    const char* glyph; // UTF-8
};

// The upper entries in page-stack order; Settings follows them with the next index.
inline constexpr NavItem NAV_ITEMS[] = {
    {"Dashboard", "\u2302"}, {"Timeline", "\u25D4"}, {"Applications", "\u229E"},
    {"Insights", "\u25C8"},  {"Goals", "\u25CE"},    {"Reports", "\u25F7"},
};
inline constexpr NavItem SETTINGS_ITEM = {"Settings", "\u2699"};
inline constexpr int kNavItemCount = static_cast<int>(std::size(NAV_ITEMS));

// Fill and outline of an entry; `hover` is the hover animation's value (0..1).
QColor nav_button_fill(bool active, bool pressed, double hover);
QColor nav_button_outline(bool active, double hover);

class NavButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    static constexpr int kHoverMs = 150;

    NavButton(const QString& text, const QString& icon_char, int index, NavigateCallback callback,
              QWidget* parent = nullptr);

    void set_active(bool active);
    bool is_active() const { return m_active; }
    bool is_hovered() const { return m_hovered; }
    bool is_pressed() const { return m_pressed; }
    int index() const { return m_index; }
    double hover_value() const { return m_hover_value; }
    QLabel* icon_label() const { return m_icon; }
    QLabel* text_label() const { return m_label; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void apply_style();

    int m_index;
    NavigateCallback m_callback;
    bool m_active = false;
    bool m_hovered = false;
    bool m_pressed = false;
    double m_hover_value = 0.0;
    QVariantAnimation* m_hover_anim = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_label = nullptr;
};

class QuoteCard : public QWidget {
    Q_OBJECT
public:
    explicit QuoteCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class Sidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 185;

    // `logo_path` empty: the asset lumivane_logo.png.
    explicit Sidebar(NavigateCallback navigate_callback, QWidget* parent = nullptr,
                     std::filesystem::path logo_path = {});

    void set_active(int index);
    const std::vector<NavButton*>& buttons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // On a screen too short for the whole column (1280 x 720 at the interface scale), the
    // quote card steps aside instead of the Settings entry being drawn over it.
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<NavButton*> m_buttons;
    QuoteCard* m_quote = nullptr;
};

} // namespace lumivane::detail
