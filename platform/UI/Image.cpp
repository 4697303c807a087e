/*
 * Keeps an image as a drawing function with a size in points, and turns it into pixels only when
 * asked. Bitmaps go the same way: `fromQImage` wraps one in a drawing that stretches it over the
 * rectangle. `paint` replays the drawing straight into the painter for ordinary images, while a
 * template goes through `render`, because tinting works on finished pixels.
 */
#include "UI/Image.h"

#include <QPainter>
#include <QRectF>
#include <cmath>

namespace korvane {

Image Image::drawn(QSizeF size, bool isTemplate, Drawing drawing) {
    Image image;
    image.size_ = size;
    image.template_ = isTemplate;
    // Copies of an image share this one constant drawing.
    image.drawing_ = std::make_shared<const Drawing>(std::move(drawing));
    return image;
}

Image Image::fromQImage(const QImage& source, bool isTemplate) {
    // The size is in points: 64 pixels at a ratio of 2 make 32 points.
    double dpr = source.devicePixelRatio() > 0 ? source.devicePixelRatio() : 1.0;
    return drawn(QSizeF(source.width() / dpr, source.height() / dpr), isTemplate,
                 [source](QPainter& p, const QRectF& r) {
                     p.setRenderHint(QPainter::SmoothPixmapTransform);
                     p.drawImage(r, source);
                 });
}

QImage Image::render(double scale, std::optional<QColor> tint) const {
    if (isNull()) {
        return {};
    }
    // Rounded up so no edge is cut off: 10.5 points at scale 1.5 are 15.75, hence 16 pixels.
    QSize pixels(std::max(1, static_cast<int>(std::ceil(size_.width() * scale))),
                 std::max(1, static_cast<int>(std::ceil(size_.height() * scale))));
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished before the pixels are read.
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        (*drawing_)(p, QRectF(QPointF(0, 0), size_));
    }
    if (template_) {
        // A template is only a mask: dark ink is coverage, white ink cuts holes (the tick in
        // a filled disc), and the colour is the tint's.
        QColor t = tint.value_or(QColor(Qt::black)).toRgb();
        QImage straight = out.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < straight.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(straight.scanLine(y));
            for (int x = 0; x < straight.width(); ++x) {
                QRgb px = line[x];
                // Opaque black gives coverage 1, opaque white 0, and black at alpha 128 about 0.5,
                // each multiplied by the tint's own alpha.
                double coverage = qAlpha(px) / 255.0 * (1.0 - qGray(px) / 255.0) * t.alphaF();
                line[x] = qRgba(t.red(), t.green(), t.blue(), static_cast<int>(std::lround(coverage * 255)));
            }
        }
        out = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    out.setDevicePixelRatio(scale);
    return out;
}

void Image::paint(QPainter& painter, const QRectF& target, std::optional<QColor> tint) const {
    if (isNull() || target.isEmpty()) {
        return;
    }
    if (!template_) {
        painter.save();
        painter.translate(target.topLeft());
        painter.scale(target.width() / size_.width(), target.height() / size_.height());
        (*drawing_)(painter, QRectF(QPointF(0, 0), size_));
        painter.restore();
        return;
    }
    double scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The larger stretch decides, so the mask is sharp enough along both axes.
    scale *= std::max(target.width() / size_.width(), target.height() / size_.height());
    QImage mask = render(std::max(1.0, scale), tint);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, mask);
    painter.restore();
}

} // namespace korvane
