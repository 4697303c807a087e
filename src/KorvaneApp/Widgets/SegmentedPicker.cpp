/*
 * Measures and draws a row of segments and passes input on, while SegmentedPickerModel decides
 * what is selected, hovered or pressed. Mouse, arrow keys and accessibility presses go to the
 * model, whose events come back to move the thumb, restyle the segments or run the action. Setters
 * that change a segment's size measure again and end in layoutSegments, which places the segments
 * and sets the thumb down without a slide. The thumb's resting place is in thumbFrame_; during a
 * slide the animation holds where it is now.
 */
#include "KorvaneApp/Widgets/SegmentedPicker.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "UI/Accessibility.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace korvane {

// One segment: an image and a label in a centred row. It never takes mouse events itself, so
// every click reaches the picker.
class SegmentedPicker::Segment : public QWidget {
public:
    // The index is fixed for life, which holds because setSegmentCount adds and removes at the end
    // only. The picker is the parent, so Qt deletes the segments left when it goes.
    Segment(SegmentedPicker* owner, int index)
        : QWidget(owner)
        , owner_(owner)
        , index_(index) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        imageView_ = new ImageView();
        text_ = new Label();
        text_->setLineBreakMode(Label::LineBreakMode::byTruncatingTail);
        text_->setAlignment(Label::Alignment::center);
        text_->setHorizontalCompressionResistance(250);
        // The segment answers for its image and label through the traits below, so neither is an
        // element of its own.
        Accessibility::setElement(imageView_, false);
        Accessibility::setElement(text_, false);
        row_ = new QWidget(this);
        row_->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QHBoxLayout(row_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(5);
        layout->addWidget(imageView_, 0, Qt::AlignVCenter);
        layout->addWidget(text_, 0, Qt::AlignVCenter);
        Accessibility::setElement(row_, false);

        AccessibilityTraits traits;
        traits.role = QAccessible::RadioButton;
        // The traits ask the segment and the model when they are called, so a new label or
        // selection needs no new closures. A segment without a label goes by its image's
        // description.
        traits.label = [this] {
            if (!label_.empty()) {
                return label_;
            }
            return image_ ? image_->accessibilityDescription() : std::string();
        };
        traits.enabled = [this] { return owner_->model().isSegmentUsable(index_); };
        traits.checked = [this] { return owner_->model().isSelectedHere(index_); };
        traits.value = [this] { return owner_->model().accessibilityValue(index_); };
        traits.press = [this] {
            owner_->activateSegment(index_);
            return true;
        };
        Accessibility::setTraits(this, std::move(traits));
        // Qt keeps a child hidden when it is added to a parent already on screen, as when the
        // segment count grows later.
        show();
    }

    // Brings the child views in line with label_ and image_, which the picker's setters write
    // directly. The row is laid out again because its size hint may have changed.
    void apply(const Font& font, const DynamicColor& color, bool pressedBackground) {
        imageView_->setImage(image_);
        // A hidden view takes no room in the row and no spacing either, so a lone label or image
        // stays centred.
        imageView_->setVisible(image_.has_value());
        imageView_->setTint(color);
        text_->setText(label_);
        text_->setVisible(!label_.empty());
        text_->setFont(font);
        text_->setTextColor(color);
        pressedBackground_ = pressedBackground;
        layoutRow();
        update();
    }

    // Centres the row and keeps at least 4 free on each side: a hint of 70 in a width of 60 gets
    // 52, starting at 4, and the label has to truncate. Below a width of 8 the row has none.
    void layoutRow() {
        QSize hint = row_->sizeHint();
        int maxWidth = std::max(0, width() - 8);
        int w = std::min(hint.width(), maxWidth);
        row_->setGeometry((width() - w) / 2, (height() - hint.height()) / 2, w, hint.height());
    }

    SegmentedPicker* owner_;
    int index_;
    std::string label_;
    std::optional<Image> image_;
    double fixedWidth_ = 0;
    ImageView* imageView_;
    Label* text_;
    QWidget* row_;
    bool pressedBackground_ = false;

protected:
    void resizeEvent(QResizeEvent*) override { layoutRow(); }
    void paintEvent(QPaintEvent*) override {
        if (!pressedBackground_) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Brand::ink().withAlpha(0.06).resolve(this));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
};

SegmentedPicker::Metrics SegmentedPicker::metrics(ControlSize size) {
    switch (size) {
    case ControlSize::small:
        return {24, 12, 20};
    case ControlSize::mini:
        return {20, 11, 20};
    case ControlSize::large:
    case ControlSize::extraLarge:
        return {32, 13.5, 24};
    case ControlSize::regular:
        // Regular leaves the switch for the last return, so the function has a value for any size.
        break;
    }
    return {28, 12.5, 24};
}

SegmentedPicker::SegmentedPicker(QWidget* parent)
    : QWidget(parent)
    , thumbAnimations_(this)
    , hover_(
          this, {.mouseMoved = true},
          [this](bool hovering) {
              if (!hovering) {
                  model_.pointerLeft();
              }
          },
          [this](QPointF at) { model_.pointerMoved(segmentIndex(at)); }) {
    // The height stays that of the control size. The width may differ from the hint, and
    // segmentFrames works with the real one.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    thumbAnimations_.onFrame = [this] { update(); };
    model_.onSelectionChange.subscribe(lifetime_, [this](int previous) {
        // A negative previous index means there was no selection to slide from, so the thumb
        // appears in place.
        moveThumb(previous >= 0 && motionAllowed(this));
        refreshSegments();
    });
    model_.onRestyle.subscribe(lifetime_, [this] { refreshSegments(); });
    model_.onAction.subscribe(lifetime_, [this] {
        if (action_) {
            auto action = action_; // the action may replace itself
            action(*this);
        }
    });
    // Made inside a disabled parent, the picker starts disabled without a change event.
    followEnabledState();
    updateFocusPolicy();
    setFocusRingOutline(*this, FocusRingOutline::capsule());
    updateAccessibility();
}

// The other constructor runs first, so the model's events are connected before anything is set.
// The count comes before the labels, since setLabel ignores an index that has no segment yet.
SegmentedPicker::SegmentedPicker(const std::vector<std::string>& labels, TrackingMode mode,
                                 std::function<void(SegmentedPicker&)> action, QWidget* parent)
    : SegmentedPicker(parent) {
    setSegmentCount(static_cast<int>(labels.size()));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        setLabel(labels[i], static_cast<int>(i));
    }
    setTrackingMode(mode);
    action_ = std::move(action);
}

SegmentedPicker::~SegmentedPicker() = default;

void SegmentedPicker::setStyle(Style style) {
    style_ = style;
    update();
}

void SegmentedPicker::setTrackingMode(TrackingMode mode) {
    model_.setTrackingMode(mode);
    // The role each segment reports depends on the mode.
    updateAccessibility();
}

void SegmentedPicker::setSegmentDistribution(Distribution distribution) {
    distribution_ = distribution;
    updateGeometry();
    layoutSegments();
}

// Changes the row at its end only, so the segments that stay keep their index, label, image and
// width: going from 3 to 5 adds 3 and 4. A negative count is taken as 0.
void SegmentedPicker::setSegmentCount(int count) {
    int n = std::max(0, count);
    while (static_cast<int>(segments_.size()) > n) {
        delete segments_.back();
        segments_.pop_back();
    }
    while (static_cast<int>(segments_.size()) < n) {
        segments_.push_back(new Segment(this, static_cast<int>(segments_.size())));
    }
    // The model is told once segments_ has its new size, because its events lead back to
    // refreshSegments and moveThumb, which read that vector.
    model_.setSegmentCount(n);
    refreshSegments();
    layoutSegments();
}

void SegmentedPicker::setSelectedSegment(int index) {
    model_.setSelectedSegment(index);
}

void SegmentedPicker::setLabel(const std::string& label, int segment) {
    if (segment < 0 || segment >= segmentCount()) {
        return;
    }
    segments_[static_cast<std::size_t>(segment)]->label_ = label;
    // The views get the new text first; then the parent layout hears of the new size hint, and the
    // segments are placed at once within the present width instead of waiting for a resize.
    refreshSegments();
    updateGeometry();
    layoutSegments();
}

std::string SegmentedPicker::label(int segment) const {
    return segment >= 0 && segment < segmentCount() ? segments_[static_cast<std::size_t>(segment)]->label_
                                                    : "";
}

void SegmentedPicker::setImage(std::optional<Image> image, int segment) {
    if (segment < 0 || segment >= segmentCount()) {
        return;
    }
    segments_[static_cast<std::size_t>(segment)]->image_ = std::move(image);
    refreshSegments();
    updateGeometry();
    layoutSegments();
}

void SegmentedPicker::setWidth(double width, int segment) {
    if (segment < 0 || segment >= segmentCount()) {
        return;
    }
    segments_[static_cast<std::size_t>(segment)]->fixedWidth_ = width;
    // Only the measure changes, so the segments need no restyling.
    updateGeometry();
    layoutSegments();
}

void SegmentedPicker::setEnabled(bool enabled, int segment) {
    model_.setSegmentEnabled(segment, enabled);
}

void SegmentedPicker::setFont(std::optional<Font> font) {
    storedFont_ = std::move(font);
    refreshSegments();
    updateGeometry();
    layoutSegments();
}

// An override wins over the control size. segmentWidths measures with this same font, so the
// measured and the drawn text agree.
Font SegmentedPicker::labelFont() const {
    return storedFont_ ? *storedFont_ : Brand::font(metrics(storedSize_).fontSize, FontWeight::medium());
}

void SegmentedPicker::setControlSize(ControlSize size) {
    storedSize_ = size;
    refreshSegments();
    updateGeometry();
    layoutSegments();
}

void SegmentedPicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Qt sends this to a child when a parent is enabled or disabled too, so both cases come
    // through here.
    if (event->type() == QEvent::EnabledChange) {
        followEnabledState();
    }
}

void SegmentedPicker::followEnabledState() {
    bool enabled = QWidget::isEnabled();
    // The model goes first: the focus policy and the opacity below are both read from it.
    model_.setEnabled(enabled);
    if (!enabled) {
        clearFocus();
    }
    updateFocusPolicy();
    // The whole picker fades, its segments' labels and images with it.
    if (model_.alpha() < 1) {
        if (!fade_) {
            // Made on the first fade and owned by the widget from setGraphicsEffect on.
            fade_ = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(fade_);
        }
        fade_->setOpacity(model_.alpha());
    } else if (fade_) {
        // fade_ is a QPointer and turns null with the deletion, so the next fade makes a new
        // effect. Without one, Qt paints the picker directly and not through an offscreen image.
        setGraphicsEffect(nullptr); // deletes it
    }
    update();
}

void SegmentedPicker::updateFocusPolicy() {
    // Clicks may give it focus; Tab reaches it unless the desktop keeps Tab to text fields.
    if (!model_.isEnabled()) {
        setFocusPolicy(Qt::NoFocus);
    } else {
        setFocusPolicy(AccessibilitySettings::fullKeyboardAccess() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

// Gives one width per segment, in order. It measures the stored label and image and not the child
// views, so it is right even before refreshSegments has run.
std::vector<double> SegmentedPicker::segmentWidths() const {
    QFontMetricsF fm(labelFont().qfont());
    int padding = metrics(storedSize_).padding;
    std::vector<double> widths;
    for (const Segment* s : segments_) {
        double text = s->label_.empty() ? 0 : fm.horizontalAdvance(QString::fromStdString(s->label_));
        double image = s->image_ ? s->image_->size().width() : 0;
        widths.push_back(SegmentedPickerModel::naturalWidth(text, image, s->fixedWidth_, padding));
    }
    return widths;
}

QSize SegmentedPicker::fittingSize() const {
    double width = SegmentedPickerModel::fittingWidth(segmentWidths(), distribution_);
    // Rounded up so that a fraction is not cut off: 181.2 asks for 182.
    return {static_cast<int>(std::ceil(width)), metrics(storedSize_).height};
}

// Worked out afresh from the present size on each call. Placement, hit testing and the thumb all
// use it, so they agree with one another.
std::vector<SegmentedPickerModel::Frame> SegmentedPicker::segmentFrames() const {
    return SegmentedPickerModel::frames(segmentWidths(), distribution_, width(), height());
}

QRectF SegmentedPicker::segmentFrame(int index) const {
    // Checked before the cast, which would turn -1 into a huge index. Such an index gets an empty
    // rectangle.
    if (index < 0 || index >= segmentCount()) {
        return {};
    }
    auto f = segmentFrames()[static_cast<std::size_t>(index)];
    return {f.x, f.y, f.width, f.height};
}

std::optional<int> SegmentedPicker::segmentIndex(QPointF point) const {
    return SegmentedPickerModel::segmentAt(segmentFrames(), point.x(), point.y());
}

void SegmentedPicker::layoutSegments() {
    auto frames = segmentFrames();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        // The widget lands on whole pixels, while the thumb keeps the fractional frame.
        segments_[i]->setGeometry(QRectF(f.x, f.y, f.width, f.height).toRect());
    }
    // A running slide would still head for a place in the old layout, so the thumb is set down at
    // the new one.
    moveThumb(false);
}

// Hides the thumb, sets it down or slides it, as the model's state and `animated` ask. Whichever
// it is, an old slide must be dropped or replaced, since thumbFrame prefers the animation to
// thumbFrame_.
void SegmentedPicker::moveThumb(bool animated) {
    if (!model_.isThumbVisible()) {
        thumbVisible_ = false;
        thumbAnimations_.remove("frame");
        update();
        return;
    }
    QRectF target = segmentFrame(model_.selectedSegment());
    thumbRadius_ = target.height() / 2;
    // No slide when none is wanted, when a hidden thumb has no place to start from, or when the
    // target is the one it already has.
    if (!animated || !thumbVisible_ || thumbFrame_ == target) {
        thumbFrame_ = target;
        thumbVisible_ = true;
        thumbAnimations_.remove("frame");
        update();
        return;
    }
    // Read before thumbFrame_ changes. In mid-slide this is where the thumb is drawn, so a new
    // choice carries on from there: a slide from x 0 to 100 broken off at 40 starts the next at
    // 40.
    QRectF from = thumbFrame();
    Animation slide;
    slide.keyPath = "frame";
    slide.from = {from.x(), from.y(), from.width(), from.height()};
    slide.to = {target.x(), target.y(), target.width(), target.height()};
    slide.duration = thumbDuration;
    slide.curve = thumbCurve;
    // Holds the end place from the start, so thumbFrame has the right answer as soon as the
    // animation is gone. Until then onFrame asks for the repaints.
    thumbFrame_ = target;
    thumbVisible_ = true;
    thumbAnimations_.add("frame", slide);
}

// The four values are x, y, width and height, in the order moveThumb gave them.
QRectF SegmentedPicker::thumbFrame() const {
    if (auto v = thumbAnimations_.presentation("frame"); v && v->size() == 4) {
        return {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    }
    return thumbFrame_;
}

DynamicColor SegmentedPicker::segmentColor(int index) const {
    switch (model_.tint(index)) {
    case SegmentedPickerModel::Tint::disabled:
        return SystemColor::tertiaryLabel();
    case SegmentedPickerModel::Tint::strong:
        return Brand::ink();
    case SegmentedPickerModel::Tint::secondary:
        return Brand::inkSecondary();
    case SegmentedPickerModel::Tint::hovered:
        break;
    }
    return Brand::ink().withAlpha(0.78);
}

bool SegmentedPicker::showsPressedBackground(int index) const {
    return model_.showsPressedBackground(index);
}

// Restyles the whole row and not one segment, since a new selection changes the look of the old
// segment as well as the new one.
void SegmentedPicker::refreshSegments() {
    Font font = labelFont();
    for (int i = 0; i < segmentCount(); ++i) {
        segments_[static_cast<std::size_t>(i)]->apply(font, segmentColor(i), showsPressedBackground(i));
    }
    updateAccessibility();
}

void SegmentedPicker::updateAccessibility() {
    AccessibilityTraits traits;
    traits.role = QAccessible::Grouping; // a radio group, or a plain group when momentary
    traits.enabled = [this] { return model_.isEnabled(); };
    Accessibility::setTraits(this, std::move(traits));
    for (Segment* s : segments_) {
        // Copies the traits and changes only the role, so the closures from the segment's
        // constructor stay. That constructor always sets traits, which is why they can be
        // dereferenced here.
        AccessibilityTraits t = *Accessibility::traits(s);
        t.role = isMomentary() ? QAccessible::Button : QAccessible::RadioButton;
        Accessibility::setTraits(s, std::move(t));
    }
}

void SegmentedPicker::activateSegment(int index) {
    model_.activate(index);
}

void SegmentedPicker::stepSelection(int step) {
    model_.step(step);
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A point on no segment is passed on as none and not dropped, so the model hears of the
        // press either way. Drags and releases do the same.
        model_.press(segmentIndex(event->position()));
    }
}

void SegmentedPicker::mouseMoveEvent(QMouseEvent* event) {
    // Qt sends the press's drags here until the release.
    if (event->buttons() & Qt::LeftButton) {
        model_.drag(segmentIndex(event->position()));
    }
}

void SegmentedPicker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        model_.release(segmentIndex(event->position()));
    }
}

void SegmentedPicker::keyPressEvent(QKeyEvent* event) {
    if (!model_.isEnabled()) {
        // An ignored key goes on to the parent widget.
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Left) {
        stepSelection(-1);
    } else if (event->key() == Qt::Key_Right) {
        stepSelection(1);
    } else {
        QWidget::keyPressEvent(event);
    }
}

bool SegmentedPicker::event(QEvent* event) {
    // QWidget takes the event first, and its answer is returned unchanged. The colours are then
    // worked out again: the segments' by refreshSegments, the track's and thumb's in the repaint.
    bool handled = QWidget::event(event);
    if (Appearance::affects(event)) {
        refreshSegments();
        update();
    }
    return handled;
}

void SegmentedPicker::resizeEvent(QResizeEvent*) {
    layoutSegments();
}

bool SegmentedPicker::isDarkForThumb() const {
    return Appearance::bestMatch(Appearance::effective(this),
                                 {AppearanceName::dark, AppearanceName::translucentDark})
        .has_value();
}

QColor SegmentedPicker::fillColor() const {
    // Plain has no track: paintEvent skips it, and the fill is fully transparent.
    return style_ == Style::track ? Brand::controlFill().resolve(this) : QColor(0, 0, 0, 0);
}

QColor SegmentedPicker::thumbFillColor() const {
    bool dark = isDarkForThumb();
    // On a track the thumb is opaque. In plain style it is a tint that lets the background
    // through, 10% white in the dark and 6% black otherwise.
    if (style_ == Style::track) {
        return dark ? DynamicColor::hex(0x343437) : DynamicColor::hex(0xFFFFFF);
    }
    QColor c = dark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(dark ? 0.10f : 0.06f);
    return c;
}

QColor SegmentedPicker::thumbBorderColor() const {
    bool dark = isDarkForThumb();
    QColor c = dark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(dark ? 0.08f : 0.07f);
    return c;
}

QColor SegmentedPicker::thumbShadowColor() const {
    QColor c(Qt::black);
    c.setAlphaF(isDarkForThumb() ? 0.40f : 0.10f);
    return c;
}

void SegmentedPicker::paintEvent(QPaintEvent*) {
    // Qt paints a parent before its children, so the labels and images lie above the thumb.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a unit in on each side keeps the border's 1-wide line inside the widget: 100 by 28
    // becomes 99 by 27, with a corner radius of 13.5.
    QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (style_ == Style::track) {
        p.setPen(QPen(Brand::controlBorder().resolve(this), 1));
        p.setBrush(fillColor());
        p.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
    if (thumbVisible_) {
        QRectF thumb = thumbFrame();
        double r = thumbRadius_;
        if (style_ == Style::track) {
            // A soft shadow half a point below the thumb.
            QColor shadow = thumbShadowColor();
            // Three layers, widest first, each with a third of the shadow's alpha, overlap to
            // darken towards the thumb. Layer 3 spreads 1.5 and is shifted down 0.5, so it shows 1
            // above the thumb and 2 below.
            for (int i = 3; i >= 1; --i) {
                QColor layer = shadow;
                layer.setAlphaF(shadow.alphaF() / 3);
                p.setPen(Qt::NoPen);
                p.setBrush(layer);
                QRectF s = thumb.adjusted(-i * 0.5, -i * 0.5 + 0.5, i * 0.5, i * 0.5 + 0.5);
                p.drawRoundedRect(s, r + i * 0.5, r + i * 0.5);
            }
            p.setPen(QPen(thumbBorderColor(), 0.5));
        } else {
            p.setPen(Qt::NoPen);
        }
        p.setBrush(thumbFillColor());
        p.drawRoundedRect(thumb, r, r);
    }
}

} // namespace korvane
