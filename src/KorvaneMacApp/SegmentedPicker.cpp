/*
 * Draws and runs a row of segments with a rounded thumb behind the selected one. Layout, hit
 * testing and the thumb all take their rectangles from segmentFrame, so they agree. Clicks, arrow
 * keys and the accessibility press end in activateSegment, which selects and sends the action;
 * setSelectedSegment alone sends none. Setters that change a segment's content refresh the
 * segments and lay them out again, which puts the thumb in place at once, while a new selection
 * may slide it.
 */
#include "KorvaneMacApp/SegmentedPicker.h"

#include "KorvaneMacApp/Brand.h"
#include "KorvaneMacApp/FocusRing.h"
#include "UI/Accessibility.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SystemColor.h"

#include <QEvent>
#include <QFontMetricsF>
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
        // The segment itself is the accessibility element, so its image, label and row are kept
        // out of the tree and not read a second time.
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
        // These closures read the picker's and segment's state when asked, so they need no update
        // when the selection or label changes.
        traits.label = [this] {
            if (!label_.empty()) {
                return label_;
            }
            return image_ ? image_->accessibilityDescription() : std::string();
        };
        traits.enabled = [this] { return owner_->isEnabled() && isOn_; };
        traits.checked = [this] { return !owner_->isMomentary() && owner_->selectedSegment() == index_; };
        traits.value = [this]() -> std::optional<int> {
            if (owner_->isMomentary()) {
                return std::nullopt;
            }
            return owner_->selectedSegment() == index_ ? 1 : 0;
        };
        // Goes through the same path as a click, and reports the press as handled even if
        // activateSegment turns it down.
        traits.press = [this] {
            owner_->activateSegment(index_);
            return true;
        };
        Accessibility::setTraits(this, std::move(traits));
        // A child made after its parent is already on screen stays hidden in Qt until it is shown.
        show();
    }

    // Takes its font and colour from the picker, which alone knows the selection, hover and press.
    // Setting label_ or image_ has no visible effect until this runs.
    void apply(const Font& font, const DynamicColor& color, bool pressedBackground) {
        imageView_->setImage(image_);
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

    // Centres the row and leaves at least 4 points on each side. In a segment 60 wide, a row that
    // wants 70 gets 52 at x 4, and the label truncates; one that wants 30 gets 30 at x 15.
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
    // Zero or less means the width is measured from the content.
    double fixedWidth_ = 0;
    bool isOn_ = true;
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

// The padding covers both sides of a segment together, since segmentWidths adds it once.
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
        // Regular leaves the switch and takes the values at the end, as would a value that is not
        // in the list.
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
                  setHovered(std::nullopt);
              }
          },
          [this](QPointF at) {
              // While a press is tracked the pointer's moves are drags, not hover.
              if (!pressOrigin_) {
                  setHovered(segmentIndex(at));
              }
          }) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The thumb is painted by the picker itself, so each animation frame needs a repaint.
    thumbAnimations_.onFrame = [this] { update(); };
    updateFocusPolicy();
    updateAccessibility();
}

SegmentedPicker::SegmentedPicker(const std::vector<std::string>& labels, TrackingMode mode,
                                 std::function<void(SegmentedPicker&)> action, QWidget* parent)
    : SegmentedPicker(parent) {
    // The segments must exist first, because setLabel ignores an index out of range.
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
    // A repaint is enough: no segment's frame depends on the style.
    update();
}

void SegmentedPicker::setTrackingMode(TrackingMode mode) {
    trackingMode_ = mode;
    updateAccessibility();
}

void SegmentedPicker::setSegmentDistribution(Distribution distribution) {
    distribution_ = distribution;
    // Tells the parent layout that the wanted size may differ; the next call places the segments
    // within the present width.
    updateGeometry();
    layoutSegments();
}

// Adds and removes at the end, so the remaining segments keep their index, label and image. A
// negative count is taken as zero.
void SegmentedPicker::setSegmentCount(int count) {
    int n = std::max(0, count);
    while (static_cast<int>(segments_.size()) > n) {
        delete segments_.back();
        segments_.pop_back();
    }
    while (static_cast<int>(segments_.size()) < n) {
        segments_.push_back(new Segment(this, static_cast<int>(segments_.size())));
    }
    // With segment 2 selected, going from three segments to two leaves nothing selected.
    if (selectedSegment_ >= n) {
        setSelectedSegment(-1);
    }
    refreshSegments();
    layoutSegments();
}

// Does not check the range: an index without a segment, such as -1, is stored and hides the thumb.
void SegmentedPicker::setSelectedSegment(int index) {
    if (index == selectedSegment_) {
        return;
    }
    int previous = selectedSegment_;
    selectedSegment_ = index;
    // Slides only from an earlier selection; the first one appears in place.
    moveThumb(previous >= 0 && motionAllowed(this));
    refreshSegments();
}

void SegmentedPicker::setLabel(const std::string& label, int segment) {
    if (segment < 0 || segment >= segmentCount()) {
        return;
    }
    segments_[static_cast<std::size_t>(segment)]->label_ = label;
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

// A width above zero fixes the segment's wanted width; zero or less goes back to measuring. The
// fill distributions may still stretch or shrink it.
void SegmentedPicker::setWidth(double width, int segment) {
    if (segment < 0 || segment >= segmentCount()) {
        return;
    }
    segments_[static_cast<std::size_t>(segment)]->fixedWidth_ = width;
    updateGeometry();
    layoutSegments();
}

void SegmentedPicker::setEnabled(bool enabled, int segment) {
    if (segment < 0 || segment >= segmentCount()) {
        return;
    }
    segments_[static_cast<std::size_t>(segment)]->isOn_ = enabled;
    refreshSegments();
}

// Tells the segment's own state, not the whole control's, so callers here test controlOn_ as well.
// An index out of range counts as disabled.
bool SegmentedPicker::isEnabled(int segment) const {
    return segment >= 0 && segment < segmentCount() && segments_[static_cast<std::size_t>(segment)]->isOn_;
}

void SegmentedPicker::setFont(std::optional<Font> font) {
    storedFont_ = std::move(font);
    refreshSegments();
    updateGeometry();
    layoutSegments();
}

// A font that was set wins over the control size; without one the size picks it.
Font SegmentedPicker::labelFont() const {
    return storedFont_ ? *storedFont_ : Brand::font(metrics(storedSize_).fontSize, FontWeight::medium());
}

void SegmentedPicker::setControlSize(ControlSize size) {
    storedSize_ = size;
    refreshSegments();
    updateGeometry();
    layoutSegments();
}

// A press already being tracked is not ended here, but its release sends nothing, because
// activateSegment tests controlOn_.
void SegmentedPicker::setEnabled(bool enabled) {
    controlOn_ = enabled;
    if (!enabled) {
        clearFocus();
    }
    updateFocusPolicy();
    refreshSegments();
    update();
}

void SegmentedPicker::updateFocusPolicy() {
    // Clicks may give it focus; Tab reaches it only with full keyboard access.
    if (!controlOn_) {
        setFocusPolicy(Qt::NoFocus);
    } else {
        setFocusPolicy(AccessibilitySettings::fullKeyboardAccess() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

// The width each segment wants, before any stretching. Text of 31.2 and an image of 14 with the
// gap of 5 make 50.2, rounded up to 51, and the padding is added to that.
std::vector<double> SegmentedPicker::segmentWidths() const {
    QFontMetricsF fm(labelFont().qfont());
    int padding = metrics(storedSize_).padding;
    std::vector<double> widths;
    for (const Segment* s : segments_) {
        if (s->fixedWidth_ > 0) {
            widths.push_back(s->fixedWidth_);
            continue;
        }
        double text = s->label_.empty() ? 0 : fm.horizontalAdvance(QString::fromStdString(s->label_));
        double image = s->image_ ? s->image_->size().width() : 0;
        // Must match the row's spacing of 5, and counts only when both text and image take up
        // room.
        double gap = text > 0 && image > 0 ? 5 : 0;
        widths.push_back(std::ceil(text + image + gap) + padding);
    }
    return widths;
}

// For the equal and proportional distributions every segment is counted as wide as the widest.
// Widths of 40, 60 and 50 give 3 x 60 + 4 = 184 there, and 150 + 4 = 154 otherwise. The 4 is the
// inset of 2 at either end that segmentFrame leaves.
QSize SegmentedPicker::fittingSize() const {
    auto widths = segmentWidths();
    double width = 0;
    if (distribution_ == Distribution::fillEqually || distribution_ == Distribution::fillProportionally) {
        double widest = 0;
        for (double w : widths) {
            widest = std::max(widest, w);
        }
        width = widest * static_cast<double>(widths.size());
    } else {
        for (double w : widths) {
            width += w;
        }
    }
    return {static_cast<int>(std::ceil(width + 4)), metrics(storedSize_).height};
}

// With a picker 304 wide, 300 is shared out. Widths of 40, 60 and 50 become 80, 120 and 100 when
// filling, so segment 1 starts at 82; filling equally makes each 100 and it starts at 102. Other
// distributions keep the wanted widths. The test of the sum avoids a division by zero.
QRectF SegmentedPicker::segmentFrame(int index) const {
    if (index < 0 || index >= segmentCount()) {
        return {};
    }
    auto widths = segmentWidths();
    double inner = width() - 4;
    double sum = 0;
    for (double w : widths) {
        sum += w;
    }
    double x = 2;
    for (int i = 0; i <= index; ++i) {
        double w = widths[static_cast<std::size_t>(i)];
        if ((distribution_ == Distribution::fill || distribution_ == Distribution::fillProportionally) &&
            sum > 0) {
            w = inner * w / sum;
        } else if (distribution_ == Distribution::fillEqually) {
            w = inner / static_cast<double>(widths.size());
        }
        if (i == index) {
            return {x, 2, w, static_cast<double>(height() - 4)};
        }
        x += w;
    }
    return {};
}

// The frames are stretched by 2 up and down, so the strips above and below a segment belong to it.
// The 2 points at the left end belong to none. A point on the border of two segments goes to the
// first.
std::optional<int> SegmentedPicker::segmentIndex(QPointF point) const {
    for (int i = 0; i < segmentCount(); ++i) {
        if (segmentFrame(i).adjusted(0, -2, 0, 2).contains(point)) {
            return i;
        }
    }
    return std::nullopt;
}

void SegmentedPicker::layoutSegments() {
    for (int i = 0; i < segmentCount(); ++i) {
        // Widgets need whole coordinates; the thumb keeps the fractional frame.
        segments_[static_cast<std::size_t>(i)]->setGeometry(segmentFrame(i).toRect());
    }
    // Follows the new geometry at once and ends a running slide, whose target may be out of date.
    moveThumb(false);
}

void SegmentedPicker::moveThumb(bool animated) {
    // Momentary pickers and a selection without a segment have no thumb.
    if (isMomentary() || selectedSegment_ < 0 || selectedSegment_ >= segmentCount()) {
        thumbVisible_ = false;
        thumbAnimations_.remove("frame");
        update();
        return;
    }
    QRectF target = segmentFrame(selectedSegment_);
    thumbRadius_ = target.height() / 2;
    // A hidden thumb has no place to slide from, so it appears at the target.
    if (!animated || !thumbVisible_ || thumbFrame_ == target) {
        thumbFrame_ = target;
        thumbVisible_ = true;
        thumbAnimations_.remove("frame");
        update();
        return;
    }
    // Read before thumbFrame_ is overwritten: a selection changed in mid-slide goes on from where
    // the thumb is seen, not from the old target.
    QRectF from = thumbFrame();
    Animation slide;
    slide.keyPath = "frame";
    slide.from = {from.x(), from.y(), from.width(), from.height()};
    slide.to = {target.x(), target.y(), target.width(), target.height()};
    slide.duration = thumbDuration;
    slide.curve = thumbCurve;
    // Already the end position, which thumbFrame returns once the animation gives no value.
    thumbFrame_ = target;
    thumbVisible_ = true;
    thumbAnimations_.add("frame", slide);
}

// Where the thumb is drawn now: the animated x, y, width and height if there are any, else the
// resting frame.
QRectF SegmentedPicker::thumbFrame() const {
    if (auto v = thumbAnimations_.presentation("frame"); v && v->size() == 4) {
        return {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    }
    return thumbFrame_;
}

// The order of the tests sets the precedence: disabled beats selected and pressed, and those beat
// hover. An empty pressed_ or hovered_ equals no index.
DynamicColor SegmentedPicker::segmentColor(int index) const {
    bool selectedHere = !isMomentary() && index == selectedSegment_;
    if (!controlOn_ || !isEnabled(index)) {
        return SystemColor::tertiaryLabel();
    }
    if (selectedHere || pressed_ == index) {
        return Brand::ink();
    }
    if (hovered_ != index) {
        return Brand::inkSecondary();
    }
    return Brand::ink().withAlpha(0.78);
}

// The selected segment already has the thumb behind it, so a press on it adds no background.
bool SegmentedPicker::showsPressedBackground(int index) const {
    bool selectedHere = !isMomentary() && index == selectedSegment_;
    return pressed_ == index && !selectedHere;
}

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
    traits.enabled = [this] { return controlOn_; };
    Accessibility::setTraits(this, std::move(traits));
    for (Segment* s : segments_) {
        // Copies the traits the segment's constructor set and changes the role alone, which keeps
        // the closures. The constructor must therefore have set them before this runs.
        AccessibilityTraits t = *Accessibility::traits(s);
        t.role = isMomentary() ? QAccessible::Button : QAccessible::RadioButton;
        Accessibility::setTraits(s, std::move(t));
    }
}

void SegmentedPicker::activateSegment(int index) {
    if (!controlOn_ || index < 0 || index >= segmentCount() || !isEnabled(index)) {
        return;
    }
    if (isMomentary()) {
        // The segment is selected just while the action runs, so the action can read which one was
        // pressed.
        setSelectedSegment(index);
        sendAction();
        setSelectedSegment(-1);
        return;
    }
    // Activating the segment that is already selected sends nothing.
    if (index != selectedSegment_) {
        setSelectedSegment(index);
        sendAction();
    }
}

void SegmentedPicker::sendAction() {
    if (action_) {
        auto action = action_; // the action may replace itself
        action(*this);
    }
}

// Moves to the next enabled segment in the step's direction and stops at the ends without
// wrapping. From segment 0 with segment 1 disabled, a step of 1 activates segment 2. If none is
// found, the selection stays.
void SegmentedPicker::stepSelection(int step) {
    if (!controlOn_ || segmentCount() == 0) {
        return;
    }
    if (isMomentary()) {
        // A momentary picker has no selection to step from: left activates the first segment and
        // right the last, if enabled.
        activateSegment(step < 0 ? 0 : segmentCount() - 1);
        return;
    }
    int i = selectedSegment_;
    if (i < 0 || i >= segmentCount()) {
        // Starts just outside the row, so the first step lands on the last segment going left or
        // on segment 0 going right.
        i = step < 0 ? segmentCount() : -1;
    }
    while (true) {
        i += step;
        if (i < 0 || i >= segmentCount()) {
            return;
        }
        if (isEnabled(i)) {
            activateSegment(i);
            return;
        }
    }
}

void SegmentedPicker::setPressed(std::optional<int> index) {
    // Pointer moves call this often; the segments are refreshed only on a change.
    if (pressed_ != index) {
        pressed_ = index;
        refreshSegments();
    }
}

void SegmentedPicker::setHovered(std::optional<int> index) {
    if (hovered_ != index) {
        hovered_ = index;
        refreshSegments();
    }
}

void SegmentedPicker::mousePressEvent(QMouseEvent* event) {
    if (!controlOn_ || event->button() != Qt::LeftButton) {
        return;
    }
    auto index = segmentIndex(event->position());
    if (!index || !isEnabled(*index)) {
        return;
    }
    // pressOrigin_ stays until the release, while pressed_ comes and goes as the pointer leaves
    // the segment and returns. Nothing is activated yet.
    pressOrigin_ = index;
    setPressed(index);
}

void SegmentedPicker::mouseMoveEvent(QMouseEvent* event) {
    // Qt sends the press's drags here until the release: the pressed segment is marked only
    // while the pointer is on it.
    if (!pressOrigin_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    setPressed(segmentIndex(event->position()) == pressOrigin_ ? pressOrigin_ : std::nullopt);
}

void SegmentedPicker::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressOrigin_) {
        return;
    }
    int origin = *pressOrigin_;
    bool inside = segmentIndex(event->position()) == origin;
    // The press is cleared before activation, so the action finds the picker at rest. Releasing
    // outside the segment cancels the click.
    pressOrigin_.reset();
    setPressed(std::nullopt);
    if (inside) {
        activateSegment(origin);
    }
}

void SegmentedPicker::keyPressEvent(QKeyEvent* event) {
    if (!controlOn_) {
        // Lets the key travel on to the parent widget.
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
    bool handled = QWidget::event(event);
    if (Appearance::affects(event)) {
        // Hands the segments their colours again, since the old ones may have been resolved for
        // the former appearance.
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
                                 {AppearanceName::darkAqua, AppearanceName::vibrantDark})
        .has_value();
}

QColor SegmentedPicker::fillColor() const {
    return style_ == Style::track ? Brand::controlFill().resolve(this) : QColor(0, 0, 0, 0);
}

// The track style has an opaque thumb; the other lays a faint white or black over whatever is
// behind.
QColor SegmentedPicker::thumbFillColor() const {
    bool dark = isDarkForThumb();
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

QPainterPath SegmentedPicker::focusRingPath() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    return path;
}

// Paints from back to front: track, shadow, thumb, focus ring. The segments are child widgets, so
// Qt draws their text and images over all of this.
void SegmentedPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(alphaValue());
    // Half a point inwards, so the border of width 1 lies wholly inside the widget.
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
            // Three layers, each with a third of the alpha, from the largest to the smallest. They
            // overlap near the thumb, so the shadow is darkest there and fades outwards. The layer
            // for 3 reaches 1.5 to the sides, 1 up and 2 down.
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
    paintFocusRing(p, *this, focusRingPath());
}

} // namespace korvane
