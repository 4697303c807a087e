#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Widgets/SegmentedPickerModel.h"
#include "UI/Animation.h"
#include "UI/ControlSize.h"
#include "UI/DynamicColor.h"
#include "UI/Font.h"
#include "UI/HoverTracker.h"
#include "UI/Image.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QGraphicsOpacityEffect;

namespace korvane {

// The kit's segmented control: a row of segments (text, image or both) of which one is
// selected, drawn as a capsule track with a sliding thumb (`track`) or a faint tint (`plain`).
// Momentary tracking turns it into a row of buttons (a previous/next stepper). The action runs
// on a user's choice only, never when the selection is set in code. Its rules live in
// SegmentedPickerModel; the widget measures, draws and passes input on. It is enabled as Qt
// says, so a disabled parent disables and dims it.
class SegmentedPicker : public QWidget {
public:
    enum class Style { track, plain };
    using TrackingMode = SegmentedPickerModel::TrackingMode;
    using Distribution = SegmentedPickerModel::Distribution;

    class Segment;

    explicit SegmentedPicker(QWidget* parent = nullptr);
    SegmentedPicker(const std::vector<std::string>& labels, TrackingMode mode,
                    std::function<void(SegmentedPicker&)> action, QWidget* parent = nullptr);
    ~SegmentedPicker() override;

    Style style() const { return style_; }
    void setStyle(Style style);
    TrackingMode trackingMode() const { return model_.trackingMode(); }
    void setTrackingMode(TrackingMode mode);
    bool isMomentary() const { return model_.isMomentary(); }
    Distribution segmentDistribution() const { return distribution_; }
    void setSegmentDistribution(Distribution distribution);

    int segmentCount() const { return static_cast<int>(segments_.size()); }
    void setSegmentCount(int count);
    int selectedSegment() const { return model_.selectedSegment(); }
    void setSelectedSegment(int index);
    const SegmentedPickerModel& model() const { return model_; }

    void setLabel(const std::string& label, int segment);
    std::string label(int segment) const;
    void setImage(std::optional<Image> image, int segment);
    void setWidth(double width, int segment);
    // Qt's enabled state of the whole picker, and the enabled state of one segment.
    using QWidget::isEnabled;
    using QWidget::setEnabled;
    void setEnabled(bool enabled, int segment);
    bool isEnabled(int segment) const { return model_.isSegmentEnabled(segment); }

    // Font override for every label; the brand medium face at the control size's size when none.
    std::optional<Font> font() const { return storedFont_; }
    void setFont(std::optional<Font> font);
    Font labelFont() const;
    ControlSize controlSize() const { return storedSize_; }
    void setControlSize(ControlSize size);
    // The opacity the whole picker, segments included, is drawn at.
    double alphaValue() const { return model_.alpha(); }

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
    std::optional<int> pressed() const { return model_.pressed(); }
    std::optional<int> hovered() const { return model_.hovered(); }
    // The colour of a segment's label and image, and whether it shows the pressed background.
    DynamicColor segmentColor(int index) const;
    bool showsPressedBackground(int index) const;
    QColor fillColor() const;
    QColor thumbFillColor() const;
    QColor thumbBorderColor() const;
    QColor thumbShadowColor() const;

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
    void changeEvent(QEvent* event) override;

private:
    void refreshSegments();
    void updateAccessibility();
    void layoutSegments();
    void moveThumb(bool animated);
    void followEnabledState();
    void updateFocusPolicy();
    bool isDarkForThumb() const;
    std::vector<SegmentedPickerModel::Frame> segmentFrames() const;

    SegmentedPickerModel model_;
    Style style_ = Style::track;
    Distribution distribution_ = Distribution::fit;
    std::vector<Segment*> segments_;
    QRectF thumbFrame_;
    bool thumbVisible_ = false;
    double thumbRadius_ = 0;
    KeyedAnimations thumbAnimations_;
    std::function<void(SegmentedPicker&)> action_;
    std::optional<Font> storedFont_;
    ControlSize storedSize_ = ControlSize::regular;
    QPointer<QGraphicsOpacityEffect> fade_;
    // So that hover ends before anything its callbacks touch.
    HoverTracker hover_;
    // The model's events are told to the picker while it is whole.
    Lifetime lifetime_;
};

} // namespace korvane
