/*
 * Paints the sun's path over a day as a dashed curve above a horizon line, with the golden hours
 * in the accent colour, a dot for the present moment and the sunrise and sunset times below.
 * setDay stores the day and asks for a repaint; paintEvent then works everything out afresh from
 * day_ and now. timeWindow fixes the span of time and plotRect the area, and curve, dot and labels
 * share the one horizontal scale these give. Each paint also records what it drew in curveAbove_,
 * golden_ and horizon_.
 */
#include "KorvaneApp/SpotsScreen/SunArcView.h"

#include "KorvaneApp/Spots/SunPlanRows.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "Text/Locale.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <chrono>

namespace korvane {

namespace {

double seconds(SunInstant a, SunInstant b) {
    return std::chrono::duration<double>(b - a).count();
}

// A negative s moves back in time; fractions finer than the clock's tick are cut off.
SunInstant plus(SunInstant at, double s) {
    return at + std::chrono::duration_cast<SunInstant::duration>(std::chrono::duration<double>(s));
}

} // namespace

SunArcView::SunArcView(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The spoken description is replaced along with the day, falling back to a plain name without one.
void SunArcView::setDay(std::optional<SunDay> day) {
    day_ = std::move(day);
    setAccessibleName(day_ ? QString::fromStdString(sunPathDescription(*day_)) : QString("Sun path"));
    update();
}

// Adds a twentieth of the daylight at both ends: sunrise at 06:00 and sunset at 18:00 give 05:24
// to 18:36. When either is missing or they are out of order, the whole day is used.
SunArcView::Window SunArcView::timeWindow(const SunDay& day) {
    if (day.sunrise && day.sunset && *day.sunrise < *day.sunset) {
        const double daylight = seconds(*day.sunrise, *day.sunset);
        return {plus(*day.sunrise, -0.05 * daylight), plus(*day.sunset, 0.05 * daylight)};
    }
    return {day.start, day.end};
}

// Leaves 20 at each side, 10 above and 18 below for the times, so 300 by 120 gives a plot of 260
// by 92. The minimum of 1 keeps a tiny widget from producing a negative size.
QRectF SunArcView::plotRect() const {
    return QRectF(20, 10, std::max(width() - 40.0, 1.0), std::max(height() - 10.0 - 18.0, 1.0));
}

void SunArcView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        update();
    }
}

// Whole on purpose: one painter pass in drawing order (curve, golden hours, horizon, the sun now,
// the times), every step placed by the same samples and scale, and counting what it drew.
void SunArcView::paintEvent(QPaintEvent*) {
    // Reset before the early returns, so a paint without a day doesn't keep the last one's counts.
    curveAbove_ = 0;
    golden_ = 0;
    horizon_ = false;
    if (!day_) {
        return;
    }
    const SunDay& day = *day_;
    const Window window = timeWindow(day);
    const double length = seconds(window.lower, window.upper);
    if (length <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plot = plotRect();
    const double baseline = plot.bottom();
    // About 144 steps, but none shorter than a minute: a window of 13.2 hours is sampled every 330
    // seconds.
    const double step = std::max(length / 144, 60.0);
    std::vector<SunPosition> samples;
    for (double t = 0; t <= length; t += step) {
        samples.push_back(day.position(plus(window.lower, t)));
    }
    // The loop can stop short of the end, so the window's last instant is added by hand.
    samples.push_back(day.position(window.upper));
    // Starting from 10 keeps a low winter sun looking low instead of stretching it to full height,
    // and rules out dividing by zero in point().
    double highest = 10;
    for (const auto& sample : samples) {
        highest = std::max(highest, sample.elevation);
    }
    const auto point = [&](const SunPosition& p) {
        return QPointF(plot.left() + seconds(window.lower, p.at) / length * plot.width(),
                       baseline - p.elevation / highest * (plot.height() - 7));
    };
    // Joins the samples between lo and hi and ends exactly at hi, which seldom falls on a sample.
    const auto stroke = [&](SunInstant lo, SunInstant hi) {
        QPainterPath path;
        bool first = true;
        for (const auto& sample : samples) {
            if (sample.at < lo || sample.at > hi) {
                continue;
            }
            if (first) {
                path.moveTo(point(sample));
            } else {
                path.lineTo(point(sample));
            }
            first = false;
            if (sample.elevation > 0) {
                ++curveAbove_;
            }
        }
        const QPointF end = point(day.position(hi));
        if (first) {
            path.moveTo(end);
        } else {
            path.lineTo(end);
        }
        painter.drawPath(path);
    };

    painter.save();
    // Elevations below zero land under the baseline, and the clip hides that part of the curve. It
    // is lifted before the horizon, the dot and the times are drawn.
    painter.setClipRect(QRectF(0, 0, width(), baseline));
    QPen dashed(SystemColor::tertiaryLabel().resolve(this), 1.5, Qt::CustomDashLine, Qt::RoundCap);
    // Qt measures dashes in pen widths, so dividing by 1.5 gives dashes and gaps of 4.
    dashed.setDashPattern({4 / 1.5, 4 / 1.5});
    painter.setPen(dashed);
    stroke(window.lower, window.upper);
    // The golden hours go through stroke() too and would raise the count, so the curve's own
    // figure is kept here and put back afterwards.
    const int above = curveAbove_;
    painter.setPen(QPen(Brand::accent().resolve(this), 3, Qt::SolidLine, Qt::RoundCap));
    for (const auto& range : {day.morningGoldenHour(), day.eveningGoldenHour()}) {
        if (!range) {
            continue;
        }
        // Trimmed to the window; a golden hour wholly outside it ends up with lo at or past hi and
        // is skipped.
        const SunInstant lo = std::max(window.lower, range->lower);
        const SunInstant hi = std::min(window.upper, range->upper);
        if (lo < hi) {
            stroke(lo, hi);
            ++golden_;
        }
    }
    curveAbove_ = above;
    painter.restore();

    painter.setPen(QPen(Brand::border().resolve(this), 1.5));
    painter.drawLine(QPointF(0, baseline), QPointF(width(), baseline));
    horizon_ = true;

    if (now && day.contains(*now) && *now >= window.lower && *now <= window.upper) {
        const SunPosition at = day.position(*now);
        QPointF centre = point(at);
        // A sun below the horizon rests on the line instead of sinking into the labels. Its colour
        // follows the real elevation, so at -0.5 it is still drawn in the accent colour.
        centre.setY(std::min(centre.y(), baseline));
        const QRectF dot(centre.x() - 7, centre.y() - 7, 14, 14);
        painter.setPen(Qt::NoPen);
        painter.setBrush(at.elevation > -0.833 ? Brand::accent().resolve(this)
                                               : SystemColor::tertiaryLabel().resolve(this));
        painter.drawEllipse(dot);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Brand::background().resolve(this), 2));
        // The ring in the background colour covers 7 to 9 from the centre and parts the dot from
        // the curve behind it.
        painter.drawEllipse(dot.adjusted(-1, -1, 1, 1));
    }

    const QFont font = Brand::monoFont(10, FontWeight::regular()).qfont();
    painter.setFont(font);
    painter.setPen(SystemColor::secondaryLabel().resolve(this));
    const QFontMetricsF metrics(font);
    const auto locale = Text::Locale::current();
    const auto xOf = [&](SunInstant t) {
        return plot.left() + seconds(window.lower, t) / length * plot.width();
    };
    if (day.sunrise) {
        const QString text = QString::fromStdString(SunPlanFormat::time(day.sunrise, day.timeZone, locale));
        // The label starts 4 left of sunrise but never beyond the widget's left edge; the sunset
        // label mirrors this on the right.
        const double x = std::max(xOf(*day.sunrise) - 4, 0.0);
        painter.drawText(QPointF(x, baseline + 4 + metrics.ascent()), text);
    }
    if (day.sunset) {
        const QString text = QString::fromStdString(SunPlanFormat::time(day.sunset, day.timeZone, locale));
        const double w = metrics.horizontalAdvance(text);
        const double x = std::min(xOf(*day.sunset) - w + 4, width() - w);
        painter.drawText(QPointF(x, baseline + 4 + metrics.ascent()), text);
    }
}

} // namespace korvane
