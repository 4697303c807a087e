#pragma once

#include "Concurrency/Event.h"

#include <QSlider>
#include <cstdint>

namespace korvane {

// The nearest of `count` tick marks spread evenly from `min` to `max` (the middle for one mark);
// `value` itself without marks.
double cameraSliderMark(double value, double min, double max, std::int64_t count);
// The whole number a slider position stands for: the nearest, halves away from zero.
std::int64_t cameraSliderValue(double position);

// A horizontal slider of whole numbers that tells `onChange` each value the user moves it to.
// With tick marks it only takes the values of its marks.
class CameraSlider : public QSlider {
public:
    explicit CameraSlider(QWidget* parent = nullptr);

    // Held to what the slider can show.
    void setLimits(std::int64_t min, std::int64_t max);
    void setCurrent(std::int64_t value);
    // Marks below the track, and only their values taken; 0 for none.
    void setTickMarks(std::int64_t count);
    std::int64_t tickMarks() const { return tickMarks_; }

    Event<std::int64_t> onChange;

private:
    void changed(int position);

    std::int64_t tickMarks_ = 0;
};

} // namespace korvane
