#pragma once

#include "KorvaneCore/sun/SunPlanner.h"

#include <QRectF>
#include <QWidget>
#include <optional>
#include <vector>

namespace korvane {

// One planned day as the sun's elevation over time: a dashed daylight curve, the golden hours in
// the accent, the horizon, sunrise and sunset times under it and a dot for now.
class SunArcView : public QWidget {
public:
    explicit SunArcView(QWidget* parent = nullptr);

    const std::optional<SunDay>& day() const { return day_; }
    void setDay(std::optional<SunDay> day);
    // Not redrawn on its own: the owner asks for a repaint after changing it.
    std::optional<SunInstant> now;

    QSize sizeHint() const override { return {200, 120}; }
    QSize minimumSizeHint() const override { return {0, 120}; }

    struct Window {
        SunInstant lower;
        SunInstant upper;
    };
    static Window timeWindow(const SunDay& day);
    QRectF plotRect() const;
    // What the last paint drew, for the tests: the samples of the daylight curve that stood above
    // the horizon, and the golden stretches.
    int lastCurvePointsAboveHorizon() const { return curveAbove_; }
    int lastGoldenStretches() const { return golden_; }
    bool lastDrewHorizon() const { return horizon_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<SunDay> day_;
    int curveAbove_ = 0;
    int golden_ = 0;
    bool horizon_ = false;
};

} // namespace korvane
