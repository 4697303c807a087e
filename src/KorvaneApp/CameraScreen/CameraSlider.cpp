/*
 * Maps the positions of an integer Qt slider to whole numbers, snapped to evenly spread marks once
 * a mark count is set. The setters block the slider's signals, so onChange fires for the user's
 * moves and not for values the program sets. Call setLimits before setTickMarks, because the tick
 * interval is worked out from the limits in force at that moment.
 */
#include "KorvaneApp/CameraScreen/CameraSlider.h"

#include <QSignalBlocker>
#include <algorithm>
#include <climits>
#include <cmath>

namespace korvane {

namespace {

int sliderInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

double cameraSliderMark(double value, double min, double max, std::int64_t count) {
    if (count <= 0 || !(min < max)) {
        return value;
    }
    if (count == 1) {
        return (min + max) / 2;
    }
    // From 0 to 10 with 5 marks the spacing is 2.5: value 7 gives index 2.8, rounded to 3, and so
    // the mark 7.5, which cameraSliderValue turns into 8.
    const double spacing = (max - min) / static_cast<double>(count - 1);
    const double index = std::clamp(std::round((value - min) / spacing), 0.0, static_cast<double>(count - 1));
    return min + index * spacing;
}

std::int64_t cameraSliderValue(double position) {
    return static_cast<std::int64_t>(std::round(position));
}

CameraSlider::CameraSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
    connect(this, &QSlider::valueChanged, this, &CameraSlider::changed);
}

void CameraSlider::setLimits(std::int64_t min, std::int64_t max) {
    const QSignalBlocker block(this);
    setRange(sliderInt(min), sliderInt(max));
}

void CameraSlider::setCurrent(std::int64_t value) {
    const QSignalBlocker block(this);
    setValue(sliderInt(value));
}

void CameraSlider::setTickMarks(std::int64_t count) {
    tickMarks_ = std::max<std::int64_t>(count, 0);
    if (tickMarks_ < 2) {
        setTickPosition(QSlider::NoTicks);
        return;
    }
    setTickPosition(QSlider::TicksBelow);
    // Subtracted as doubles, since the full int range would overflow an int.
    const double spacing = (static_cast<double>(maximum()) - minimum()) / static_cast<double>(tickMarks_ - 1);
    const int interval = static_cast<int>(std::clamp(std::round(spacing), 1.0, static_cast<double>(INT_MAX)));
    setTickInterval(interval);
    setSingleStep(interval);
    setPageStep(interval);
}

void CameraSlider::changed(int position) {
    const std::int64_t value =
        cameraSliderValue(cameraSliderMark(position, minimum(), maximum(), tickMarks_));
    if (value != position) {
        // Blocked so that moving the handle onto its mark does not call changed() again.
        const QSignalBlocker block(this);
        setValue(sliderInt(value));
    }
    onChange(value);
}

} // namespace korvane
