/*
 * Draws a capsule button by hand on top of QAbstractButton, which supplies the press and click
 * behaviour. Setters store what the caller asked for, and updateContent() derives the image,
 * displayed title and image position from it, then calls updateColors() for the fill and border.
 * Hover, press, enabled and appearance changes go straight to updateColors(), since they leave the
 * content alone. sizeHint() and paintEvent() both take their width from naturalWidth(), so the
 * space asked for matches what is drawn.
 */
#include "KorvaneApp/Widgets/PillButton.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "UI/Accessibility.h"
#include "UI/SymbolImage.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace korvane {

namespace {

const DynamicColor& toneColor(PillButton::Tone tone) {
    switch (tone) {
    case PillButton::Tone::primary:
        return Brand::onAccent();
    case PillButton::Tone::destructive:
        return Brand::danger();
    default:
        return Brand::ink();
    }
}

} // namespace

PillButton::Metrics PillButton::metrics(Size size) {
    // The values follow the field order of Metrics. The width padding is the total for both sides:
    // a small pill's 20 leaves 10 at each end, because the content is drawn centred.
    return size == Size::small ? Metrics{24, 20, 24, 12, 11} : Metrics{28, 26, 28, 13, 12};
}

PillButton::PillButton(const std::string& title, std::optional<std::string> symbol, Tone tone, Size size,
                       QWidget* parent)
    : QAbstractButton(parent)
    , tone_(tone)
    , size_(size)
    , text_(title)
    , symbol_(std::move(symbol))
    , hover_(this, [this](bool hovering) {
        bool was = hovering_;
        hovering_ = hovering;
        if (was != hovering) {
            updateColors();
        }
    }) {
    controlSize_ = size == Size::small ? ControlSize::small : ControlSize::regular;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setFocusRingOutline(*this, FocusRingOutline::capsule());
    setAttribute(Qt::WA_Hover, false);
    updateContent();
}

PillButton::~PillButton() = default;

void PillButton::setTitle(const std::string& title) {
    if (title == text_) {
        return;
    }
    text_ = title;
    updateContent();
}

void PillButton::setTone(Tone tone) {
    tone_ = tone;
    updateContent();
}

void PillButton::setSymbol(std::optional<std::string> symbol) {
    symbol_ = std::move(symbol);
    updateContent();
}

void PillButton::setGlyph(std::optional<Image> glyph) {
    glyph_ = std::move(glyph);
    updateContent();
}

void PillButton::setImageTrailing(bool trailing) {
    if (imageTrailing_ == trailing) {
        return;
    }
    imageTrailing_ = trailing;
    updateContent();
}

void PillButton::setControlSize(ControlSize size) {
    // Kept exactly as given, while size_ knows two steps: after mini, controlSize() still answers
    // mini though the pill uses the small metrics.
    controlSize_ = size;
    Size mapped = (size == ControlSize::small || size == ControlSize::mini) ? Size::small : Size::regular;
    if (mapped != size_) {
        size_ = mapped;
        updateContent();
    }
}

void PillButton::setHighlighted(bool highlighted) {
    // setDown() goes through none of the mouse or key handlers below, so the colours have to be
    // followed up here.
    setDown(highlighted);
    followDown();
}

QColor PillButton::titleColor() const {
    return toneColor(tone_).resolve(this);
}

void PillButton::updateContent() {
    Metrics m = metrics(size_);
    // A glyph wins over a symbol. symbol_ is left in place, so clearing the glyph brings the
    // symbol's image back.
    if (glyph_) {
        image_ = glyph_;
    } else if (symbol_) {
        image_ = SymbolImage::named(*symbol_, m.symbolSize, FontWeight::medium());
    } else {
        image_.reset();
    }
    const bool trailing = imageTrailing_ && image_ && !text_.empty();
    // The gap between image and title is a space inside the drawn text: "Save" becomes " Save"
    // after a leading image and "Save " before a trailing one. It is therefore measured along with
    // the title, and no gap is added elsewhere.
    displayedTitle_ = image_ && !text_.empty() ? (trailing ? text_ + " " : " " + text_) : text_;
    // Dropped whenever the text or size may have changed; otherwise naturalWidth() would go on
    // answering with the width of the former title.
    titleAdvance_.reset();
    imagePosition_ = !image_         ? ImagePosition::noImage
                     : text_.empty() ? ImagePosition::imageOnly
                     : trailing      ? ImagePosition::imageTrailing
                                     : ImagePosition::imageLeading;
    // The button's own text stays the caller's title: it is what assistive technology reads,
    // and an icon-only pill has none of its own.
    QAbstractButton::setText(QString::fromStdString(text_));
    // An empty title leaves the accessible name as it is, so a name the caller gave an icon-only
    // pill survives later updates.
    if (!text_.empty()) {
        setAccessibleName(QString::fromStdString(text_));
    }
    updateGeometry();
    updateColors();
}

void PillButton::setOutlined(bool outlined) {
    if (outlined_ == outlined) {
        return;
    }
    outlined_ = outlined;
    updateColors();
}

void PillButton::updateColors() {
    bool highlighted = isDown();
    double fraction = highlighted ? 0.10 : (hovering_ && isEnabled() ? 0.05 : 0.0);
    // A plain pill has no base colour to blend from, so translucent ink is laid over whatever is
    // behind it: 12 % while pressed, 6 % under the pointer, nothing otherwise. A press takes
    // precedence over hover.
    if (tone_ == Tone::plain) {
        double alpha = highlighted ? 0.12 : (hovering_ && isEnabled() ? 0.06 : 0.0);
        fill_ = alpha > 0 ? Brand::ink().withAlpha(alpha).resolve(this) : QColor(0, 0, 0, 0);
        border_ = outlined_ ? Brand::controlBorder().resolve(this) : QColor(0, 0, 0, 0);
    } else {
        QColor base = (tone_ == Tone::primary ? Brand::accent() : Brand::controlFill()).resolve(this);
        QColor target = tone_ == Tone::primary ? QColor(Qt::black) : Brand::ink().resolve(this);
        fill_ = fraction > 0 ? blendColor(base, target, fraction) : base;
        // The primary border repeats the current fill, so it darkens along with it and shows no
        // separate edge.
        border_ = tone_ == Tone::primary ? fill_ : Brand::controlBorder().resolve(this);
    }
    update();
}

double PillButton::naturalWidth() const {
    // Asked by every layout pass of the window around it, which a batch runs several times a
    // second: the title is measured once for each title and size.
    if (!titleAdvance_) {
        QFontMetricsF fm(Brand::font(metrics(size_).titleSize, FontWeight::medium()).qfont());
        titleAdvance_ = fm.horizontalAdvance(QString::fromStdString(displayedTitle_));
    }
    double width = *titleAdvance_;
    if (image_) {
        width += image_->size().width();
    }
    return width;
}

QSize PillButton::sizeHint() const {
    Metrics m = metrics(size_);
    if (text_.empty() && image_) {
        return {m.iconOnlySide, m.iconOnlySide};
    }
    // Rounded up before the padding is added, so a fractional width is not cut off. A small pill
    // with a title advance of 40.3 and an image 11 wide needs 51.3, which becomes 52 + 20 = 72, at
    // a height of 24.
    return {static_cast<int>(std::ceil(naturalWidth())) + m.widthPadding, m.height};
}

void PillButton::followDown() {
    // Called after the base class has handled an event, when isDown() holds the new state.
    // Comparing it with lastDown_ limits the recolouring to real changes, which matters for the
    // stream of mouse moves.
    if (isDown() != lastDown_) {
        lastDown_ = isDown();
        updateColors();
    }
}

void PillButton::mousePressEvent(QMouseEvent* event) {
    QAbstractButton::mousePressEvent(event);
    followDown();
}

void PillButton::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractButton::mouseReleaseEvent(event);
    followDown();
}

void PillButton::mouseMoveEvent(QMouseEvent* event) {
    QAbstractButton::mouseMoveEvent(event);
    // Dragging a pressed pointer off the button releases it and dragging back presses it again, so
    // a move can change the colours too.
    followDown();
}

void PillButton::keyPressEvent(QKeyEvent* event) {
    QAbstractButton::keyPressEvent(event);
    followDown();
}

void PillButton::keyReleaseEvent(QKeyEvent* event) {
    QAbstractButton::keyReleaseEvent(event);
    followDown();
}

bool PillButton::event(QEvent* event) {
    bool handled = QAbstractButton::event(event);
    // fill_ and border_ hold colours already resolved for one appearance and must be resolved
    // again. The title's colour is resolved at each paint and needs nothing here.
    if (Appearance::affects(event)) {
        updateColors();
    }
    return handled;
}

void PillButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        updateColors();
    }
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(alphaValue());
    // Half a pixel inward on each side keeps the 1-wide border within the widget. A pill 28 high
    // gives bounds of 27 and a radius of 13.5, which makes the ends full half circles.
    QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    double radius = bounds.height() / 2;
    p.setPen(border_.alpha() > 0 ? QPen(border_, 1) : Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(bounds, radius, radius);

    Metrics m = metrics(size_);
    QColor ink = titleColor();
    QFont font = Brand::font(m.titleSize, FontWeight::medium()).qfont();
    QFontMetricsF fm(font);
    double contentWidth = naturalWidth();
    // x is a running position: the image and the title each draw at it and then move it on by
    // their width, so the order of the blocks below decides which comes first.
    double x = (width() - contentWidth) / 2;
    const auto paintImage = [&] {
        QSizeF s = image_->size();
        image_->paint(p, QRectF(QPointF(x, (height() - s.height()) / 2), s), ink);
        x += s.width();
    };
    if (image_ && imagePosition_ != ImagePosition::imageTrailing) {
        paintImage();
    }
    if (!displayedTitle_.empty()) {
        p.setFont(font);
        p.setPen(ink);
        // drawText() expects the baseline, not the top. With a height of 28, a font height of 16
        // and an ascent of 12, it lies at 6 + 12 = 18.
        double baseline = (height() - fm.height()) / 2 + fm.ascent();
        p.drawText(QPointF(x, baseline), QString::fromStdString(displayedTitle_));
        x += fm.horizontalAdvance(QString::fromStdString(displayedTitle_));
    }
    if (image_ && imagePosition_ == ImagePosition::imageTrailing) {
        paintImage();
    }
}

} // namespace korvane
