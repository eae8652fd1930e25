#pragma once

// The dark theme's named colours. Style sheets take the texts as they are; painting code
// builds a QColor from them (QColor(palette::ACCENT)).

namespace lumivane::palette {

inline constexpr char BG[] = "#0d1117";
inline constexpr char CARD[] = "#141a23";
inline constexpr char CARD_LIGHTER[] = "#171f2a";
inline constexpr char CARD_BORDER[] = "#1c2735";
inline constexpr char TEXT_PRIMARY[] = "#e6edf5";
inline constexpr char TEXT_SECONDARY[] = "#8b9bb4";
inline constexpr char TEXT_MUTED[] = "#566a82";
inline constexpr char WHITE[] = "#ffffff";
inline constexpr char ACCENT[] = "#3b82f6";
inline constexpr char ACCENT_SOFT[] = "#2563eb";
inline constexpr char ACCENT_LIGHT[] = "#60a5fa";
inline constexpr char GREEN[] = "#34d399";
inline constexpr char RED[] = "#ef4444";
inline constexpr char ORANGE[] = "#f59e0b";

// Shades of the accent: the bars' glow outline and the deep end of their gradient.
inline constexpr char ACCENT_PALE[] = "#93c5fd";
inline constexpr char ACCENT_DEEP[] = "#1d4ed8";

// Category badges of the live card (Music, Communication, Utilities).
inline constexpr char PURPLE[] = "#a855f7";
inline constexpr char PINK[] = "#ec4899";
inline constexpr char YELLOW[] = "#eab308";

// The off state of the on/off switch's outline.
inline constexpr char TOGGLE_OUTLINE_OFF[] = "#28394e";
// The Goals page's placeholder line.
inline constexpr char PLACEHOLDER_TEXT[] = "#8ea1bd";
// The refresh toast: its dark green ground and its message.
inline constexpr char TOAST_BG[] = "#0a1c12";
inline constexpr char TOAST_TEXT[] = "#b7f7cf";
// The service dialog's log view.
inline constexpr char LOG_BG[] = "#090d13";
// The tray menu's border and its selected entry.
inline constexpr char MENU_BORDER[] = "#1f293d";
inline constexpr char MENU_SELECTED[] = "#1e293b";

// Main window only: the sidebar.
inline constexpr char SIDEBAR_BG[] = "#0f1419";
inline constexpr char SIDEBAR_BORDER[] = "#1a2332";
inline constexpr char NAV_ACTIVE_BG[] = "#152035";
inline constexpr char NAV_HOVER_BG[] = "#121b28";
inline constexpr char NAV_PRESSED_BG[] = "#111a2c";

// The older card widgets (widgets/), which no page shows.
inline constexpr char METRIC_TITLE[] = "#8ea1bd";
inline constexpr char METRIC_VALUE[] = "#f3f7ff";
inline constexpr char METRIC_SUBTITLE[] = "#aab7cb";
inline constexpr char METRIC_ACTIVE_DURATION[] = "#4f8cff";

// The older Qt Charts bar charts, which no page shows. The axis line is drawn at alpha 40.
inline constexpr char PLOT_AXIS_LINE[] = "#1e2a3a";
inline constexpr char PLOT_AXIS_TITLE[] = "#b6c2d9";
inline constexpr char PLOT_BAR[] = "#6aa9ff";
inline constexpr char PLOT_VALUE_TEXT[] = "#d6e4ff";

// The Settings page's "Resume Tracking" button and its border.
inline constexpr char RESUME[] = "#10b981";
inline constexpr char RESUME_DEEP[] = "#059669";

} // namespace lumivane::palette
