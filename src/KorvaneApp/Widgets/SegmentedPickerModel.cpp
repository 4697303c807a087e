/*
 * Turns pointer, arrow-key and accessibility input into one selected segment, and derives colours
 * and geometry from the resulting state. A press records its origin, drags are compared with it,
 * and the release clears it and ends in activate, as does a step of the arrow keys. The action is
 * sent only from activate, so code that calls setSelectedSegment directly changes the selection
 * without it. The query methods compute their answers from the current state on each call, so
 * onRestyle carries no data. The geometry functions are static and share one layout: segments side
 * by side inside a 2-point margin.
 */
#include "KorvaneApp/Widgets/SegmentedPickerModel.h"

#include <algorithm>
#include <cmath>

namespace korvane {

void SegmentedPickerModel::setSegmentCount(int count) {
    int n = std::max(0, count);
    // Only added segments start enabled; the kept ones retain their flags. Shrinking from 5 to 3
    // and growing back to 5 therefore enables segments 3 and 4 again.
    segmentsOn_.resize(static_cast<std::size_t>(n), true);
    if (selectedSegment_ >= n) {
        setSelectedSegment(-1);
    }
}

bool SegmentedPickerModel::isSegmentEnabled(int index) const {
    return index >= 0 && index < segmentCount() && segmentsOn_[static_cast<std::size_t>(index)];
}

void SegmentedPickerModel::setSegmentEnabled(int index, bool enabled) {
    if (index < 0 || index >= segmentCount()) {
        return;
    }
    segmentsOn_[static_cast<std::size_t>(index)] = enabled;
    restyle();
}

void SegmentedPickerModel::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    restyle();
}

// The index is stored without a range check. One outside the list counts as no selection for step
// and isThumbVisible.
void SegmentedPickerModel::setSelectedSegment(int index) {
    if (index == selectedSegment_) {
        return;
    }
    int previous = selectedSegment_;
    // Stored before the event, so a listener that asks selectedSegment() gets the new value and
    // has the old one as its argument.
    selectedSegment_ = index;
    onSelectionChange(previous);
}

void SegmentedPickerModel::activate(int index) {
    if (!enabled_ || !isSegmentEnabled(index)) {
        return;
    }
    // From no selection, pressing segment 2 reports two changes: previous -1, then, after the
    // action, previous 2. Being back at -1 is what lets the same segment fire again on the next
    // press.
    if (isMomentary()) {
        // The action reads the pressed segment; no selection remains afterwards.
        setSelectedSegment(index);
        sendAction();
        setSelectedSegment(-1);
        return;
    }
    if (index != selectedSegment_) {
        setSelectedSegment(index);
        sendAction();
    }
}

void SegmentedPickerModel::sendAction() {
    onAction();
}

void SegmentedPickerModel::step(int direction) {
    if (!enabled_ || segmentCount() == 0) {
        return;
    }
    if (isMomentary()) {
        // A stepper: left is the first button, right the last.
        activate(direction < 0 ? 0 : segmentCount() - 1);
        return;
    }
    // With nothing selected the walk starts just outside the list, so the first segment
    // tried is the first (right) or the last (left). It never wraps around.
    int i = selectedSegment_;
    if (i < 0 || i >= segmentCount()) {
        i = direction < 0 ? segmentCount() : -1;
    }
    // With four segments, 1 disabled and 0 selected, a step of +1 skips 1 and activates 2. The
    // loop ends because i moves by direction on each pass, so it relies on -1 or +1.
    while (true) {
        i += direction;
        if (i < 0 || i >= segmentCount()) {
            return;
        }
        if (isSegmentEnabled(i)) {
            activate(i);
            return;
        }
    }
}

bool SegmentedPickerModel::press(std::optional<int> index) {
    // A refused press records no origin, so with no other press pending the drag and release that
    // follow do nothing.
    if (!enabled_ || !index || !isSegmentEnabled(*index)) {
        return false;
    }
    pressOrigin_ = index;
    setPressed(index);
    return true;
}

void SegmentedPickerModel::drag(std::optional<int> index) {
    if (!pressOrigin_) {
        return;
    }
    // Leaving the origin clears the pressed mark but keeps the origin, so dragging back marks the
    // segment again.
    setPressed(index == pressOrigin_ ? pressOrigin_ : std::nullopt);
}

void SegmentedPickerModel::release(std::optional<int> index) {
    if (!pressOrigin_) {
        return;
    }
    int origin = *pressOrigin_;
    // Tracking ends before activate runs, so listeners called from there already see
    // isTrackingPress() as false.
    pressOrigin_.reset();
    setPressed(std::nullopt);
    // An empty index never equals the origin, so a release outside every segment chooses nothing.
    // activate checks the enabled flags again, which drops a segment disabled during the press.
    if (index == origin) {
        activate(origin);
    }
}

void SegmentedPickerModel::pointerMoved(std::optional<int> index) {
    if (!pressOrigin_) {
        setHovered(index);
    }
}

void SegmentedPickerModel::pointerLeft() {
    setHovered(std::nullopt);
}

void SegmentedPickerModel::setPressed(std::optional<int> index) {
    if (pressed_ != index) {
        pressed_ = index;
        restyle();
    }
}

void SegmentedPickerModel::setHovered(std::optional<int> index) {
    if (hovered_ != index) {
        hovered_ = index;
        restyle();
    }
}

void SegmentedPickerModel::restyle() {
    onRestyle();
}

bool SegmentedPickerModel::isSelectedHere(int index) const {
    return !isMomentary() && index == selectedSegment_;
}

SegmentedPickerModel::Tint SegmentedPickerModel::tint(int index) const {
    if (!enabled_ || !isSegmentEnabled(index)) {
        return Tint::disabled;
    }
    // An empty optional never equals an index, so with nothing pressed only the selection can give
    // the strong tint.
    if (isSelectedHere(index) || pressed_ == index) {
        return Tint::strong;
    }
    return hovered_ == index ? Tint::hovered : Tint::secondary;
}

bool SegmentedPickerModel::showsPressedBackground(int index) const {
    return pressed_ == index && !isSelectedHere(index);
}

bool SegmentedPickerModel::isThumbVisible() const {
    return !isMomentary() && selectedSegment_ >= 0 && selectedSegment_ < segmentCount();
}

bool SegmentedPickerModel::isSegmentUsable(int index) const {
    return enabled_ && isSegmentEnabled(index);
}

std::optional<int> SegmentedPickerModel::accessibilityValue(int index) const {
    if (isMomentary()) {
        return std::nullopt;
    }
    return selectedSegment_ == index ? 1 : 0;
}

bool SegmentedPickerModel::Frame::contains(double px, double py) const {
    // Edges count as inside, so a point on the line between two segments goes to the first;
    // a frame without width or height holds nothing.
    if (width <= 0 || height <= 0) {
        return false;
    }
    return px >= x && px <= x + width && py >= y && py <= y + height;
}

double SegmentedPickerModel::naturalWidth(double labelWidth, double imageWidth, double fixedWidth,
                                          double padding) {
    if (fixedWidth > 0) {
        return fixedWidth;
    }
    // The gap applies only between a label and an image. With label 40.2, image 16 and padding 12
    // the content is 61.2, rounded up to 62, which gives 74; the padding itself is not rounded.
    double gap = labelWidth > 0 && imageWidth > 0 ? 5 : 0;
    return std::ceil(labelWidth + imageWidth + gap) + padding;
}

double SegmentedPickerModel::fittingWidth(const std::vector<double>& naturalWidths,
                                          Distribution distribution) {
    double width = 0;
    // Both of these reserve the widest segment's width for each one. Natural widths 30, 50 and 40
    // need 3 * 50 + 4 = 154 here, but 120 + 4 = 124 otherwise.
    if (distribution == Distribution::fillEqually || distribution == Distribution::fillProportionally) {
        double widest = 0;
        for (double w : naturalWidths) {
            widest = std::max(widest, w);
        }
        width = widest * static_cast<double>(naturalWidths.size());
    } else {
        for (double w : naturalWidths) {
            width += w;
        }
    }
    return width + 4;
}

std::vector<SegmentedPickerModel::Frame>
SegmentedPickerModel::frames(const std::vector<double>& naturalWidths, Distribution distribution,
                             double width, double height) {
    double inner = width - 4;
    double sum = 0;
    for (double w : naturalWidths) {
        sum += w;
    }
    std::vector<Frame> result;
    result.reserve(naturalWidths.size());
    double x = 2;
    for (double natural : naturalWidths) {
        double w = natural;
        // Widths 30, 50 and 40 in a picker 244 wide leave 240 inside: these two modes scale them
        // to 60, 100 and 80, fillEqually gives 80 each, and fit keeps them as they are. A sum of 0
        // keeps the natural widths and avoids dividing by zero.
        if ((distribution == Distribution::fill || distribution == Distribution::fillProportionally) &&
            sum > 0) {
            w = inner * natural / sum;
        } else if (distribution == Distribution::fillEqually) {
            w = inner / static_cast<double>(naturalWidths.size());
        }
        result.push_back({x, 2, w, height - 4});
        x += w;
    }
    return result;
}

std::optional<int> SegmentedPickerModel::segmentAt(const std::vector<Frame>& frames, double x, double y) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Frame grown = frames[i];
        // Undoes the vertical margin set by frames, so a click at the very top or bottom of the
        // picker still hits a segment. The side margins hit none.
        grown.y -= 2;
        grown.height += 4;
        if (grown.contains(x, y)) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

} // namespace korvane
