#pragma once

// A drop shadow for an opaque card with rounded corners. QGraphicsDropShadowEffect renders
// the card into a pixmap and blurs it at every repaint of anything inside the card, which
// costs tens of milliseconds per frame for a card that holds an animated chart. The shadow
// of an opaque rounded rectangle depends only on its size, so this effect blurs it once per
// size and scale and then draws the card directly over the kept image.

#include <QColor>
#include <QGraphicsEffect>
#include <QImage>
#include <QPointF>
#include <QSize>

namespace lumivane {

class CardShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    CardShadowEffect(double blur_radius, const QColor& color, const QPointF& offset, double corner_radius,
                     QObject* parent = nullptr);

    QRectF boundingRectFor(const QRectF& rect) const override;

    // The shadow image for a card of `size` at `device_pixel_ratio`, `blur_radius` wider
    // on every side; its alpha follows a blurred rounded rectangle scaled by the colour's.
    static QImage shadow_image(const QSizeF& size, double device_pixel_ratio, double blur_radius, double corner_radius,
                               const QColor& color);

protected:
    void draw(QPainter* painter) override;

private:
    double m_blur;
    QColor m_color;
    QPointF m_offset;
    double m_corner;
    QImage m_cached;
    QSizeF m_cached_size;
    double m_cached_ratio = 0;
};

} // namespace lumivane
