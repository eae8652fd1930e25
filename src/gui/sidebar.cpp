#include "gui/sidebar.h"

#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <filesystem>

#include "gui/palette.h"
#include "utils/paths.h"

namespace lumivane::detail {
namespace {

constexpr int kQuoteGap = 12; // between the quote card and Settings

QString label_style(const char* color, int pixel_size, int weight) {
    return QStringLiteral("color: %1; font-size: %2px; font-weight: %3; background: transparent; border: none;")
        .arg(QLatin1String(color))
        .arg(pixel_size)
        .arg(weight);
}

QColor accent(int alpha) {
    QColor c(palette::ACCENT);
    c.setAlpha(alpha);
    return c;
}

} // namespace

QColor nav_button_fill(bool active, bool pressed, double hover) {
    if (active) {
        return pressed ? QColor(palette::NAV_PRESSED_BG) : QColor(palette::NAV_ACTIVE_BG);
    }
    const int alpha = static_cast<int>(255 * hover);
    return pressed ? QColor(14, 21, 32, alpha) : QColor(18, 27, 40, alpha);
}

QColor nav_button_outline(bool active, double hover) {
    if (active) {
        return accent(45);
    }
    QColor c(palette::TEXT_SECONDARY);
    c.setAlpha(static_cast<int>(15.3 * hover));
    return c;
}

// ---------------------------------------------------------------------------

NavButton::NavButton(const QString& text, const QString& icon_char, int index, NavigateCallback callback,
                     QWidget* parent)
    : QWidget(parent), m_index(index), m_callback(std::move(callback)), m_hover_anim(new QVariantAnimation(this)) {
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(14);
    m_icon = new QLabel(icon_char, this);
    m_icon->setTextFormat(Qt::PlainText);
    m_icon->setFixedWidth(24);
    m_icon->setAlignment(Qt::AlignCenter);
    m_label = new QLabel(text, this);
    m_label->setTextFormat(Qt::PlainText);
    row->addWidget(m_icon);
    row->addWidget(m_label);
    row->addStretch(1);

    m_hover_anim->setStartValue(0.0);
    m_hover_anim->setEndValue(1.0);
    m_hover_anim->setDuration(kHoverMs);
    m_hover_anim->setEasingCurve(QEasingCurve::Linear);
    connect(m_hover_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_hover_value = v.toDouble();
        update();
    });
    apply_style();
}

void NavButton::apply_style() {
    const char* text_color = palette::TEXT_SECONDARY;
    const char* glyph_color = palette::TEXT_MUTED;
    if (m_active) {
        text_color = palette::TEXT_PRIMARY;
        glyph_color = palette::ACCENT;
    } else if (m_hovered) {
        text_color = palette::TEXT_PRIMARY;
        glyph_color = palette::TEXT_SECONDARY;
    }
    m_icon->setStyleSheet(label_style(glyph_color, 20, 400));
    m_label->setStyleSheet(label_style(text_color, 12, 500));
}

void NavButton::set_active(bool active) {
    if (active == m_active) {
        return;
    }
    m_active = active;
    apply_style();
    update();
}

void NavButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    apply_style();
    m_hover_anim->stop();
    m_hover_anim->setDirection(QAbstractAnimation::Forward);
    m_hover_anim->start();
    QWidget::enterEvent(event);
}

void NavButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    m_pressed = false;
    apply_style();
    m_hover_anim->stop();
    // Backward runs from the end, so the fade-out always starts from full strength.
    m_hover_anim->setDirection(QAbstractAnimation::Backward);
    m_hover_anim->start();
    QWidget::leaveEvent(event);
}

void NavButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    update();
    event->accept();
    // Navigate on the press: a release outside the entry still counts.
    if (m_callback) {
        m_callback(m_index);
    }
}

void NavButton::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressed) {
        m_pressed = false;
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

void NavButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(nav_button_outline(m_active, m_hover_value));
    pen.setWidthF(1.0);
    painter.setPen(pen);
    painter.setBrush(nav_button_fill(m_active, m_pressed, m_hover_value));
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 8, 8);
    if (m_active) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(palette::ACCENT));
        painter.drawRoundedRect(QRectF(3, 11, 3, height() - 22), 1.5, 1.5);
    }
}

// ---------------------------------------------------------------------------

QuoteCard::QuoteCard(QWidget* parent) : QWidget(parent) {
    setFixedHeight(120);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 25);
    column->setSpacing(6);
    auto* glyph = new QLabel(QStringLiteral("\u275D"), this);
    glyph->setTextFormat(Qt::PlainText);
    glyph->setStyleSheet(label_style(palette::ACCENT, 24, 700));
    auto* text = new QLabel(QStringLiteral("Focus is the\nfoundation of\nmeaningful progress."), this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setStyleSheet(label_style(palette::TEXT_SECONDARY, 11, 500));
    column->addWidget(glyph);
    column->addWidget(text);
    column->addStretch(1);
}

void QuoteCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();

    QPen border(QColor(255, 255, 255, 8));
    border.setWidthF(1.0);
    painter.setPen(border);
    painter.setBrush(QColor(255, 255, 255, 4));
    painter.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 12, 12);

    const double y = h - 22;
    QLinearGradient ray(0, y, w, y);
    ray.setColorAt(0.0, accent(0));
    ray.setColorAt(0.3, accent(30));
    ray.setColorAt(0.5, accent(200));
    ray.setColorAt(0.7, accent(30));
    ray.setColorAt(1.0, accent(0));
    QPen ray_pen(QBrush(ray), 1.5);
    painter.setPen(ray_pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(15, y), QPointF(w - 15, y));

    const QPointF centre(w / 2, y);
    const struct {
        double radius;
        int alpha;
    } discs[] = {{12, 20}, {7, 60}, {3, 180}, {1.5, 255}};
    painter.setPen(Qt::NoPen);
    for (const auto& disc : discs) {
        QRadialGradient glow(centre, disc.radius);
        glow.setColorAt(0.0, accent(disc.alpha));
        glow.setColorAt(1.0, accent(0));
        painter.setBrush(glow);
        painter.drawEllipse(centre, disc.radius, disc.radius);
    }
}

// ---------------------------------------------------------------------------

Sidebar::Sidebar(NavigateCallback navigate_callback, QWidget* parent, std::filesystem::path logo_path)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Everything inside lies on the sidebar's own painted background.
    setStyleSheet(QStringLiteral("background: transparent;"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 18, 10, 14);
    column->setSpacing(3);

    auto* brand = new QWidget(this);
    brand->setObjectName(QStringLiteral("sidebar_brand"));
    auto* brand_column = new QVBoxLayout(brand);
    brand_column->setContentsMargins(8, 0, 8, 12);
    brand_column->setSpacing(0);
    auto* brand_row = new QHBoxLayout();
    brand_row->setContentsMargins(0, 0, 0, 0);
    brand_row->setSpacing(10);

    auto* logo = new QLabel(brand);
    logo->setObjectName(QStringLiteral("sidebar_logo"));
    if (logo_path.empty()) {
        logo_path = get_asset_path("lumivane_logo.png");
    }
    QPixmap pixmap;
    std::error_code ec;
    if (std::filesystem::exists(logo_path, ec)) {
        pixmap.load(QString::fromStdString(logo_path.string()));
    }
    if (!pixmap.isNull()) {
        // Scaled for the screen's pixel ratio so the logo stays sharp under the interface scale.
        const qreal ratio = devicePixelRatioF();
        const int side = static_cast<int>(std::lround(26 * ratio));
        QPixmap scaled = pixmap.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        logo->setPixmap(scaled);
    } else {
        logo->setTextFormat(Qt::PlainText);
        logo->setText(QStringLiteral("\u25C9"));
        logo->setStyleSheet(label_style(palette::ACCENT, 18, 400));
    }
    auto* name = new QLabel(QStringLiteral("Lumivane"), brand);
    name->setObjectName(QStringLiteral("sidebar_name"));
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(label_style(palette::TEXT_PRIMARY, 16, 800));
    brand_row->addWidget(logo);
    brand_row->addWidget(name);
    brand_row->addStretch(1);
    brand_column->addLayout(brand_row);
    brand_column->addSpacing(12);
    auto* divider = new QFrame(brand);
    divider->setObjectName(QStringLiteral("sidebar_divider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QLatin1String(palette::SIDEBAR_BORDER)));
    brand_column->addWidget(divider);
    column->addWidget(brand);

    column->addSpacing(12);
    auto add_button = [&](const NavItem& item, int index) {
        auto* button =
            new NavButton(QString::fromUtf8(item.label), QString::fromUtf8(item.glyph), index, navigate_callback, this);
        button->setObjectName(QStringLiteral("nav_button_%1").arg(index));
        m_buttons.push_back(button);
        column->addWidget(button);
    };
    for (int i = 0; i < kNavItemCount; ++i) {
        add_button(NAV_ITEMS[i], i);
    }
    column->addStretch(1);
    m_quote = new QuoteCard(this);
    m_quote->setObjectName(QStringLiteral("quote_card"));
    column->addWidget(m_quote);
    column->addSpacing(kQuoteGap);
    add_button(SETTINGS_ITEM, kNavItemCount);

    set_active(0);
}

void Sidebar::set_active(int index) {
    for (NavButton* button : m_buttons) {
        button->set_active(button->index() == index);
    }
}

void Sidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The column may come up to the gap above Settings short: the layout then takes it from
    // the gaps and nothing overlaps (1366 x 768 at the interface scale is 11 px short).
    int needed = layout()->minimumSize().height() - kQuoteGap;
    if (m_quote->isHidden()) {
        needed += m_quote->height() + layout()->spacing();
    }
    m_quote->setVisible(height() >= needed);
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(palette::SIDEBAR_BG));
    painter.fillRect(QRect(width() - 1, 0, 1, height()), QColor(palette::SIDEBAR_BORDER));
}

} // namespace lumivane::detail
