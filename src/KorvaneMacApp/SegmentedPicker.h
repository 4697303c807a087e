#pragma once

#include "UI/Animation.h"
#include "UI/ControlSize.h"
#include "UI/DynamicColor.h"
#include "UI/Font.h"
#include "UI/HoverTracker.h"
#include "UI/Image.h"

#include <QPainterPath>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The kit's segmented control: a row of segments (text, image or both) of which one is
// selected, drawn as a capsule track with a sliding thumb (`track`) or a faint tint (`plain`).
// Momentary tracking turns it into a row of buttons (a previous/next stepper). The action runs
// on a user's choice only, never when the selection is set in code.
class SegmentedPicker : public QWidget {
public:
    enum class Style { track, plain };
    enum class TrackingMode { selectOne, selectAny, momentary, momentaryAccelerator };
    enum class Distribution { fit, fill, fillEqually, fillProportionally };

    class Segment;

    explicit SegmentedPicker(QWidget* parent = nullptr);
    SegmentedPicker(const std::vector<std::string>& labels, TrackingMode mode,
                    std::function<void(SegmentedPicker&)> action, QWidget* parent = nullptr);
    ~SegmentedPicker() override;

    Style style() const { return style_; }
    void setStyle(Style style);
    TrackingMode trackingMode() const { return trackingMode_; }
    void setTrackingMode(TrackingMode mode);
    bool isMomentary() const { return trackingMode_ == TrackingMode::momentary; }
    Distribution segmentDistribution() const { return distribution_; }
    void setSegmentDistribution(Distribution distribution);

    int segmentCount() const { return static_cast<int>(segments_.size()); }
    void setSegmentCount(int count);
    int selectedSegment() const { return selectedSegment_; }
    void setSelectedSegment(int index);

    void setLabel(const std::string& label, int segment);
    std::string label(int segment) const;
    void setImage(std::optional<Image> image, int segment);
    void setWidth(double width, int segment);
    void setEnabled(bool enabled, int segment);
    bool isEnabled(int segment) const;

    // Font override for every label; the brand medium face at the control size's size when none.
    std::optional<Font> font() const { return storedFont_; }
    void setFont(std::optional<Font> font);
    Font labelFont() const;
    ControlSize controlSize() const { return storedSize_; }
    void setControlSize(ControlSize size);
    bool isEnabled() const { return controlOn_; }
    void setEnabled(bool enabled);
    double alphaValue() const { return controlOn_ ? 1.0 : 0.5; }

    void setAction(std::function<void(SegmentedPicker&)> action) { action_ = std::move(action); }

    // A user's choice of segment `index` (clicks, arrow keys and accessibility presses).
    void activateSegment(int index);
    // The arrow keys' walk: -1 left, +1 right.
    void stepSelection(int step);

    // Geometry and state, as laid out and drawn.
    std::vector<double> segmentWidths() const;
    QSize fittingSize() const;
    QRectF segmentFrame(int index) const;
    // The segment under `point`, counting 2 points above and below each frame.
    std::optional<int> segmentIndex(QPointF point) const;
    QRectF thumbFrame() const;
    bool isThumbVisible() const { return thumbVisible_; }
    const KeyedAnimations& thumbAnimations() const { return thumbAnimations_; }
    std::optional<int> pressed() const { return pressed_; }
    std::optional<int> hovered() const { return hovered_; }
    // The colour of a segment's label and image, and whether it shows the pressed background.
    DynamicColor segmentColor(int index) const;
    bool showsPressedBackground(int index) const;
    QColor fillColor() const;
    QColor thumbFillColor() const;
    QColor thumbBorderColor() const;
    QColor thumbShadowColor() const;
    QPainterPath focusRingPath() const;

    struct Metrics {
        int height;
        double fontSize;
        int padding;
    };
    static Metrics metrics(ControlSize size);
    static constexpr double thumbDuration = 0.22;
    static constexpr TimingCurve thumbCurve{0.25, 0.9, 0.3, 1.0};

    QSize sizeHint() const override { return fittingSize(); }
    QSize minimumSizeHint() const override { return fittingSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refreshSegments();
    void updateAccessibility();
    void layoutSegments();
    void moveThumb(bool animated);
    void sendAction();
    void setPressed(std::optional<int> index);
    void setHovered(std::optional<int> index);
    void updateFocusPolicy();
    bool isDarkForThumb() const;

    Style style_ = Style::track;
    TrackingMode trackingMode_ = TrackingMode::selectOne;
    Distribution distribution_ = Distribution::fit;
    int selectedSegment_ = -1;
    std::vector<Segment*> segments_;
    QRectF thumbFrame_;
    bool thumbVisible_ = false;
    double thumbRadius_ = 0;
    KeyedAnimations thumbAnimations_;
    std::function<void(SegmentedPicker&)> action_;
    std::optional<Font> storedFont_;
    ControlSize storedSize_ = ControlSize::regular;
    bool controlOn_ = true;
    std::optional<int> pressed_;
    std::optional<int> hovered_;
    std::optional<int> pressOrigin_;
    // Last, so that hover ends before anything its callbacks touch.
    HoverTracker hover_;
};

} // namespace korvane
