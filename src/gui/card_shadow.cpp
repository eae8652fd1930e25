#include "gui/card_shadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumivane {
namespace {

// One pass of a box blur of radius `r` along rows (step 1) or columns (step = line length)
// of an 8-bit image; three passes come close to a Gaussian.
void box_pass(uchar* data, int lines, int length, int line_stride, int step, int r) {
    std::vector<int> source(static_cast<std::size_t>(length));
    const int window = 2 * r + 1;
    for (int line = 0; line < lines; ++line) {
        uchar* first = data + static_cast<std::ptrdiff_t>(line) * line_stride;
        for (int i = 0; i < length; ++i) {
            source[static_cast<std::size_t>(i)] = first[static_cast<std::ptrdiff_t>(i) * step];
        }
        const auto at = [&](int i) { return i < 0 || i >= length ? 0 : source[static_cast<std::size_t>(i)]; };
        int sum = 0;
        for (int i = -r; i <= r; ++i) {
            sum += at(i);
        }
        for (int i = 0; i < length; ++i) {
            first[static_cast<std::ptrdiff_t>(i) * step] = static_cast<uchar>(sum / window);
            sum += at(i + r + 1) - at(i - r);
        }
    }
}

} // namespace

CardShadowEffect::CardShadowEffect(double blur_radius, const QColor& color, const QPointF& offset, double corner_radius,
                                   QObject* parent)
    : QGraphicsEffect(parent), m_blur(blur_radius), m_color(color), m_offset(offset), m_corner(corner_radius) {}

QRectF CardShadowEffect::boundingRectFor(const QRectF& rect) const {
    return rect.united(rect.translated(m_offset).adjusted(-m_blur, -m_blur, m_blur, m_blur));
}

QImage CardShadowEffect::shadow_image(const QSizeF& size, double device_pixel_ratio, double blur_radius,
                                      double corner_radius, const QColor& color) {
    const QSizeF logical(size.width() + 2 * blur_radius, size.height() + 2 * blur_radius);
    const QSize pixels(static_cast<int>(std::ceil(logical.width() * device_pixel_ratio)),
                       static_cast<int>(std::ceil(logical.height() * device_pixel_ratio)));
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(device_pixel_ratio, device_pixel_ratio);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(blur_radius, blur_radius, size.width(), size.height()), corner_radius, corner_radius);
    }
    // Three box passes of a third of the radius each way spread about as far as the radius.
    const int r = std::max(1, static_cast<int>(std::lround(blur_radius * device_pixel_ratio / 3)));
    for (int pass = 0; pass < 3; ++pass) {
        box_pass(mask.bits(), mask.height(), mask.width(), static_cast<int>(mask.bytesPerLine()), 1, r);
        box_pass(mask.bits(), mask.width(), mask.height(), 1, static_cast<int>(mask.bytesPerLine()), r);
    }
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* in = mask.constScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            const int a = in[x] * color.alpha() / 255;
            line[x] = qRgba(color.red() * a / 255, color.green() * a / 255, color.blue() * a / 255, a);
        }
    }
    out.setDevicePixelRatio(device_pixel_ratio);
    return out;
}

void CardShadowEffect::draw(QPainter* painter) {
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    const double ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    if (m_cached.isNull() || source.size() != m_cached_size || ratio != m_cached_ratio) {
        m_cached = shadow_image(source.size(), ratio, m_blur, m_corner, m_color);
        m_cached_size = source.size();
        m_cached_ratio = ratio;
    }
    painter->drawImage(source.topLeft() + m_offset - QPointF(m_blur, m_blur), m_cached);
    drawSource(painter);
}

} // namespace lumivane
