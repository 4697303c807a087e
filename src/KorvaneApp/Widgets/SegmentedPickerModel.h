#pragma once

#include "Concurrency/Event.h"

#include <functional>
#include <optional>
#include <vector>

namespace korvane {

// What a segmented picker does, without drawing it: which segment is selected, what a click,
// an arrow key or an accessibility press chooses, how the segments are coloured and where
// they lie. The picker widget feeds it the pointer, the keys and Qt's enabled state, and
// draws what it answers.
class SegmentedPickerModel {
public:
    // Only momentary tracking behaves differently; the others all select one.
    enum class TrackingMode { selectOne, selectAny, momentary, momentaryAccelerator };
    enum class Distribution { fit, fill, fillEqually, fillProportionally };
    // How a segment's label and image are coloured; the first that applies wins.
    enum class Tint {
        disabled,  // the picker or the segment is disabled
        strong,    // selected here, or pressed
        secondary, // not under the pointer
        hovered,   // under the pointer
    };

    int segmentCount() const { return static_cast<int>(segmentsOn_.size()); }
    // A negative count is 0; dropping the selected segment clears the selection.
    void setSegmentCount(int count);
    bool isSegmentEnabled(int index) const;
    // Indexes outside the list are ignored.
    void setSegmentEnabled(int index, bool enabled);

    // The picker's own enabled state; the widget follows Qt's, which a disabled parent turns off.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    TrackingMode trackingMode() const { return trackingMode_; }
    void setTrackingMode(TrackingMode mode) { trackingMode_ = mode; }
    bool isMomentary() const { return trackingMode_ == TrackingMode::momentary; }

    int selectedSegment() const { return selectedSegment_; }
    // Setting the selection in code never sends the action.
    void setSelectedSegment(int index);

    std::optional<int> pressed() const { return pressed_; }
    std::optional<int> hovered() const { return hovered_; }
    bool isTrackingPress() const { return pressOrigin_.has_value(); }

    // Told after every change of the selection, with the previous value.
    Event<int> onSelectionChange;
    // Told when the pressed or hovered segment or an enabled state changed how segments look.
    Event<> onRestyle;
    // The action, sent on a user's choice only.
    Event<> onAction;

    // A user's choice of segment `index` (a click, an arrow key or an accessibility press).
    void activate(int index);
    // The arrow keys: -1 left, +1 right.
    void step(int direction);

    // A left-button press on the segment under the pointer (none: outside every segment);
    // answers whether the press is tracked until its release.
    bool press(std::optional<int> index);
    // A drag of the tracked press: the segment is marked pressed only while under the pointer.
    void drag(std::optional<int> index);
    // The release of the tracked press: chooses the segment when released on it.
    void release(std::optional<int> index);
    // Hover: moves over a segment, or none; moves during a press are drags, not hover.
    void pointerMoved(std::optional<int> index);
    void pointerLeft();

    // Selected here: the selected segment, when the tracking is not momentary.
    bool isSelectedHere(int index) const;
    Tint tint(int index) const;
    bool showsPressedBackground(int index) const;
    bool isThumbVisible() const;
    // The opacity of the whole picker.
    double alpha() const { return enabled_ ? 1.0 : 0.5; }
    // Accessibility: a segment is usable when both it and the picker are enabled; its value is
    // 1 for the selected segment and 0 for the others, none when momentary.
    bool isSegmentUsable(int index) const;
    std::optional<int> accessibilityValue(int index) const;

    // Geometry. Natural widths come from the content measured by the widget.
    struct Frame {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Frame&) const = default;
        bool contains(double px, double py) const;
    };
    // A segment's natural width: its fixed width when set, else its content plus `padding`.
    static double naturalWidth(double labelWidth, double imageWidth, double fixedWidth, double padding);
    // The width the picker needs (2 points of margin each side).
    static double fittingWidth(const std::vector<double>& naturalWidths, Distribution distribution);
    // The segments' frames in a picker of this size, from x = 2 inside a 2-point margin.
    static std::vector<Frame> frames(const std::vector<double>& naturalWidths, Distribution distribution,
                                     double width, double height);
    // The first segment whose frame, grown by 2 points above and below, holds the point.
    static std::optional<int> segmentAt(const std::vector<Frame>& frames, double x, double y);

private:
    void setPressed(std::optional<int> index);
    void setHovered(std::optional<int> index);
    void restyle();
    void sendAction();

    std::vector<bool> segmentsOn_;
    bool enabled_ = true;
    TrackingMode trackingMode_ = TrackingMode::selectOne;
    int selectedSegment_ = -1;
    std::optional<int> pressed_;
    std::optional<int> hovered_;
    std::optional<int> pressOrigin_;
};

} // namespace korvane
