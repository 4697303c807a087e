/*
 * Loads and paints the tone graph of one picture. setKey takes a histogram from the shared cache
 * at once, or spawns load, which fetches the picture, bins it, stores the result and repaints. The
 * two meet in key_: a load whose key is no longer the wanted one ends without storing or showing
 * its result. paintEvent draws what histogram_ holds at that moment, and only the background while
 * it is empty.
 */
#include "KorvaneApp/LibraryScreen/PhotoHistogramView.h"

#include "KorvaneApp/LibraryScreen/PhotoHistogramViewRules.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/RemoteImageLoading.h"
#include "UI/Accessibility.h"
#include "UI/DynamicColor.h"

#include <QPainter>
#include <QPainterPath>

namespace korvane {

namespace {

const DynamicColor& lumaStyleLine() {
    static const DynamicColor color(DynamicColor::hex(0x525252), DynamicColor::hex(0xB8B8B8));
    return color;
}

QColor lumaStyleArea(AppearanceName appearance) {
    static const DynamicColor base(DynamicColor::hex(0xE5E5E5), DynamicColor::hex(0x262626));
    return blendColor(base.resolve(appearance), lumaStyleLine().resolve(appearance), 0.35);
}

// Runs from the baseline up along the points and back down, so that the curve becomes a closed
// shape to fill. The points must go from left to right.
QPainterPath areaPath(const std::vector<QPointF>& points, double left, double right, double baseline) {
    QPainterPath path;
    path.moveTo(left, baseline);
    for (const QPointF& p : points) {
        path.lineTo(p);
    }
    path.lineTo(right, baseline);
    path.closeSubpath();
    return path;
}

} // namespace

PhotoHistogramView::PhotoHistogramView(Style style, QWidget* parent, RemoteImagePipeline& pipeline)
    : QWidget(parent)
    , style_(style)
    , pipeline_(pipeline) {
    AccessibilityTraits traits;
    traits.role = QAccessible::Graphic;
    Accessibility::setTraits(this, traits);
    setAccessibleName(QStringLiteral("Histogram"));
}

void PhotoHistogramView::setKey(std::optional<std::string> key) {
    // Setting the same key again leaves a running load and a finished graph alone.
    if (key == key_) {
        return;
    }
    key_ = std::move(key);
    if (task_) {
        task_->cancel();
    }
    task_.reset();
    const PhotoHistogram* cached = key_ ? HistogramCache::shared().find(*key_) : nullptr;
    // The pointer leads into the cache, where a later store can evict the entry, so the view keeps
    // its own copy.
    histogram_ = cached ? std::optional<PhotoHistogram>(*cached) : std::nullopt;
    update();
    if (!key_ || cached) {
        return;
    }
    const auto url = remoteImageAddress(key_);
    if (!url) {
        return;
    }
    // load takes both strings by value, so its coroutine holds copies of its own across the waits.
    task_ = lifetime_.spawn([this, address = *url, wanted = *key_]() { return load(address, wanted); });
}

Async<void> PhotoHistogramView::load(std::string url, std::string key) {
    auto picture = co_await pipeline_.image(url, pictureSize);
    std::optional<PhotoHistogram> histogram;
    if (picture) {
        histogram = co_await computeHistogram(*picture, bins);
    }
    // setKey may have run during either wait. If A was loading when B was set, A's result is
    // dropped here and cannot replace B's graph.
    if (key_ != key || !histogram) {
        co_return;
    }
    // The cache gets its copy before the move below empties the local one.
    HistogramCache::shared().store(key, *histogram);
    histogram_ = std::move(histogram);
    update();
}

void PhotoHistogramView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppearanceName appearance = Appearance::effective(this);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 6, 6);
    // Everything painted from here on, the curves included, is cut to the rounded corners.
    painter.setClipPath(clip);
    const QColor background = style_ == Style::luma
                                  ? Brand::dynamicColor(0xF5F5F5, 0x1A1A1A).resolve(appearance)
                                  : QColor(255, 255, 255, 15);
    painter.fillRect(rect(), background);
    if (!histogram_) {
        return;
    }
    // Bins rise from the bottom edge: the plot is 4 points in at the top and the bottom.
    const double left = 0;
    const double right = width();
    const double baseline = height() - 4.0;
    const double plotHeight = height() - 8.0;
    const auto curve = [&](const std::vector<double>& values) {
        // The curve is asked for with baseline 0, so it comes back as heights, which are then
        // flipped because Qt's y grows downward. In a view 56 high the baseline is 52 and the plot
        // 48: a value of 0.25 gives sqrt(0.25) * 48 = 24, so y is 28.
        auto points = histogramCurve(values, left, right - left, 0, plotHeight);
        for (QPointF& p : points) {
            p.setY(baseline - p.y());
        }
        return points;
    };
    const auto fillArea = [&](const std::vector<double>& values, const QColor& color) {
        const auto points = curve(values);
        if (points.size() >= 2) {
            painter.fillPath(areaPath(points, left, right, baseline), color);
        }
    };
    const auto strokeLine = [&](const std::vector<double>& values, const QColor& color) {
        const auto points = curve(values);
        if (points.size() < 2) {
            return;
        }
        QPainterPath path(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            path.lineTo(points[i]);
        }
        QPen pen(color, 1);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(path, pen);
    };
    if (style_ == Style::channels) {
        // The white is translucent, so tones where the channels overlap come out lighter. Luma
        // follows them so that it lies on top.
        const QColor channel(255, 255, 255, 26);
        fillArea(histogram_->red, channel);
        fillArea(histogram_->green, channel);
        fillArea(histogram_->blue, channel);
        QColor accent = Brand::accent().resolve(appearance);
        accent.setAlphaF(0.22f);
        fillArea(histogram_->luma, accent);
        strokeLine(histogram_->luma, QColor(255, 255, 255, 140));
        return;
    }
    // The area goes first; the other way round it would cover the lower half of the line.
    fillArea(histogram_->luma, lumaStyleArea(appearance));
    strokeLine(histogram_->luma, lumaStyleLine().resolve(appearance));
}

} // namespace korvane
