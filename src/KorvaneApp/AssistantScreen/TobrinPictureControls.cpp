/*
 * Draws the small controls that accompany a picture: action pills, round glass buttons, a compare
 * switch, a model chip and a tag. The buttons and the switch paint themselves from their current
 * state, so a setter that changes the look must also ask for a repaint. The switch owns the
 * selection and pushes it down to its segments, whose clicks come back to it as an index. The chip
 * and the tag have no paint code here and are put together from a surface and a label.
 */
#include "KorvaneApp/AssistantScreen/TobrinPictureControls.h"

#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace korvane {

// Each glass colour is built on the first call and then shared, so the returned reference stays
// valid for later callers.
const DynamicColor& TobrinGlass::fill() {
    static const DynamicColor colour(QColor::fromRgbF(11 / 255.0, 11 / 255.0, 13 / 255.0, 0.62));
    return colour;
}

const DynamicColor& TobrinGlass::stroke() {
    static const DynamicColor colour(QColor::fromRgbF(1, 1, 1, 0.16));
    return colour;
}

const DynamicColor& TobrinGlass::ink() {
    static const DynamicColor colour(QColor::fromRgbF(11 / 255.0, 11 / 255.0, 13 / 255.0, 1));
    return colour;
}

// ---- action pill

TobrinActionPill::TobrinActionPill(std::string text, std::optional<std::string> symbol, Tone tone,
                                   QWidget* parent)
    : QAbstractButton(parent)
    , tone_(tone)
    , hover_(this, [this](bool hovering) {
        // The background and the border both depend on the hover flag, so each change needs a
        // repaint.
        hovering_ = hovering;
        update();
    }) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(28);
    setCursor(Qt::PointingHandCursor);
    text_ = std::move(text);
    symbol_ = std::move(symbol);
    // The image is kept beside the symbol's name so that painting and measuring need no lookup. It
    // is empty when the pill has no symbol, and it must be renewed whenever the symbol changes.
    image_ = symbol_ ? SymbolImage::named(*symbol_, 11, FontWeight::medium()) : std::nullopt;
    setAccessibleName(QString::fromStdString(text_));
}

void TobrinActionPill::setContent(std::string text, std::optional<std::string> symbol) {
    if (text == text_ && symbol == symbol_) {
        return;
    }
    text_ = std::move(text);
    symbol_ = std::move(symbol);
    image_ = symbol_ ? SymbolImage::named(*symbol_, 11, FontWeight::medium()) : std::nullopt;
    setAccessibleName(QString::fromStdString(text_));
    // The width depends on the text and the image. Under the fixed size policy, a layout would
    // keep the old width if it were not told that the hint has changed.
    updateGeometry();
    update();
}

// Adds 24 to the width of the content and rounds up so that the title is not cut: a content width
// of 61.3 gives 85.3 and so 86. The height repeats the fixed 28 of the constructor.
QSize TobrinActionPill::sizeHint() const {
    return {int(std::ceil(TobrinPill::contentWidth(text_, image_) + 24)), 28};
}

QColor TobrinActionPill::titleColor() const {
    return (tone_ == Tone::primary ? TobrinPalette::accentInk() : TobrinPalette::ink()).resolve(this);
}

// A primary pill starts from the accent at 16 percent and a secondary one from transparent, then
// the hover or press tint goes on top. Both flags are combined with the enabled state because the
// hover flag can still be set while the pill is disabled.
QColor TobrinActionPill::backgroundColor() const {
    const bool enabled = isEnabled();
    const AppearanceName appearance = Appearance::effective(this);
    const QColor base = tone_ == Tone::primary ? TobrinPalette::accent().withAlpha(0.16).resolve(appearance)
                                               : QColor(Qt::transparent);
    return interactionTint(base, enabled && hovering_, enabled && isDown(), appearance);
}

QColor TobrinActionPill::borderColor() const {
    if (tone_ == Tone::primary) {
        return Qt::transparent;
    }
    return (isEnabled() && hovering_ ? TobrinPalette::lineStrong() : TobrinPalette::line()).resolve(this);
}

// Only a secondary pill hands over a border. For a primary one the optional stays empty, so the
// transparent colour from borderColor is not used here.
void TobrinActionPill::paintEvent(QPaintEvent*) {
    const QColor ink = titleColor();
    std::optional<QColor> border;
    if (tone_ == Tone::secondary) {
        border = borderColor();
    }
    TobrinPill::paint(*this, alphaValue(), backgroundColor(), border, image_, ink, ink, text_);
}

bool TobrinActionPill::event(QEvent* event) {
    TobrinPill::follow(*this, event);
    // The base class must still receive the event, since clicks, key presses and painting are
    // dispatched from there.
    return QAbstractButton::event(event);
}

// ---- glass button

TobrinGlassButton::TobrinGlassButton(const std::string& symbol, const std::string& label, QWidget* parent)
    : QAbstractButton(parent)
    , image_(SymbolImage::named(symbol, 11, FontWeight::semibold())) {
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QString::fromStdString(label));
    setAccessibleName(QString::fromStdString(label));
}

void TobrinGlassButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen of width 1 is centred on the outline, so the half-point inset keeps the whole stroke
    // inside the widget. The radius of 14 exceeds half of the remaining 27, which makes the shape
    // a circle.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(TobrinGlass::stroke().resolve(this), 1));
    painter.setBrush(TobrinGlass::fill().resolve(this));
    painter.drawRoundedRect(r, 14, 14);
    if (image_) {
        // The symbol keeps its own size and is centred. A symbol without an image leaves just the
        // empty glass.
        const QSizeF size = image_->size();
        image_->paint(
            painter,
            QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()),
            Qt::white);
    }
}

// ---- compare switch

TobrinGlassSegment::TobrinGlassSegment(std::string text, double height, QWidget* parent)
    : QAbstractButton(parent)
    , text_(std::move(text))
    , height_(height) {
    setFixedHeight(int(height));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QString::fromStdString(text_));
}

// Changes the look only and reports nothing; the switch does the reporting in its select method.
void TobrinGlassSegment::setOn(bool on) {
    if (on == isOn_) {
        return;
    }
    isOn_ = on;
    update();
}

QSize TobrinGlassSegment::sizeHint() const {
    // Must measure with the same font that paintEvent sets, or the text would no longer fit its
    // segment. The extra 20 leaves 10 on each side of the centred text.
    const QFontMetricsF metrics(Brand::font(12, FontWeight::medium()).qfont());
    return {int(std::ceil(metrics.horizontalAdvance(QString::fromStdString(text_)) + 20)), int(height_)};
}

void TobrinGlassSegment::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The selected segment is a white capsule with dark text. The others paint no background, so
    // the glass of the switch shows through behind their white text.
    if (isOn_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    painter.setFont(Brand::font(12, FontWeight::medium()).qfont());
    painter.setPen(isOn_ ? TobrinGlass::ink().resolve(this) : QColor(Qt::white));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::fromStdString(text_));
}

TobrinCompareSwitch::TobrinCompareSwitch(const std::vector<std::string>& texts, int selected,
                                         const std::string& label, QWidget* parent)
    : QWidget(parent)
    , selected_(selected) {
    auto* row = new QHBoxLayout(this);
    // Margins of 2 above and below a segment of 22 add up to the fixed height of 26 set further
    // down.
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The switch is the parent and so deletes the segments; the vector merely points at them.
        auto* segment = new TobrinGlassSegment(texts[i], 22, this);
        // The index is copied into the handler, because the loop variable is gone by the time of a
        // click.
        const int index = int(i);
        connect(segment, &QAbstractButton::clicked, this, [this, index] { select(index); });
        segments_.push_back(segment);
        row->addWidget(segment, 1);
    }
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString::fromStdString(label));
    // The first selection is set directly, since select would return early for the index already
    // stored, and onSelect is not fired during construction. An index outside the range leaves
    // every segment off.
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        segments_[i]->setOn(int(i) == selected_);
    }
}

void TobrinCompareSwitch::select(int index) {
    // This check also bounds the arrow keys: Left on segment 0 asks for -1 and is dropped, so the
    // selection does not wrap around.
    if (index < 0 || index >= int(segments_.size()) || index == selected_) {
        return;
    }
    // The index and the segments are updated before the report, so a handler that reads the switch
    // finds the new selection.
    selected_ = index;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        segments_[i]->setOn(int(i) == selected_);
    }
    onSelect(index);
}

void TobrinCompareSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(TobrinGlass::stroke().resolve(this), 1));
    painter.setBrush(TobrinGlass::fill().resolve(this));
    // The radius of 13 is half the height, which gives the switch round ends.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
}

void TobrinCompareSwitch::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // At either end the key is still used up although nothing moves, so it does not travel on
        // to the parent. Other keys go to the base class.
        select(selected_ + (event->key() == Qt::Key_Left ? -1 : 1));
        return;
    }
    QWidget::keyPressEvent(event);
}

// A click between the segments stays with the switch.
void TobrinCompareSwitch::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

// The base class would ignore the release, and Qt would then offer it to the parent widget.
void TobrinCompareSwitch::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// ---- model chip and tag

TobrinModelChip::TobrinModelChip(const std::string& modelLabel, QWidget* parent)
    : QWidget(parent)
    , label_(makeSingleLineLabel(modelLabel, Brand::font(11.5, FontWeight::medium()),
                                 TobrinPalette::inkSecondary())) {
    auto* surface = new SurfaceView;
    surface->setFillColor(TobrinPalette::canvas());
    surface->setStrokeColor(TobrinPalette::line());
    surface->setCornerRadius(11);
    pinSubview(this, surface);
    // The row belongs to no widget yet. The symbol and the label get their parent when the surface
    // takes over the layout below.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(9, 0, 9, 0);
    row->setSpacing(5);
    auto* symbol = new ImageView;
    symbol->setImage(SymbolImage::named("wand.and.stars", 10, FontWeight::medium()));
    symbol->setTint(TobrinPalette::inkSecondary());
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(label_, 0, Qt::AlignVCenter);
    surface->setLayout(row);
    setFixedHeight(22);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The chip as a whole carries the full sentence for assistive tools, while the visible label
    // holds the model's name alone.
    setAccessibleName(QString::fromStdString(
        TobrinTexts::format("chat.picture.madeWith %@", {TobrinTexts::Argument(modelLabel)})));
}

TobrinTagView::TobrinTagView(const std::string& text, bool onGlass, QWidget* parent)
    : QWidget(parent)
    , label_(makeSingleLineLabel(text, Brand::monoFont(10, FontWeight::medium()),
                                 onGlass ? DynamicColor(QColor(Qt::white)) : TobrinPalette::inkSecondary())) {
    auto* surface = new SurfaceView;
    surface->setCornerRadius(5);
    // On glass the tag has a fill and no stroke, elsewhere a stroke and no fill. The label's
    // colour is chosen by the same flag in the initialiser above, so the two choices must stay in
    // step.
    if (onGlass) {
        surface->setFillColor(TobrinGlass::fill());
        surface->setStrokeColor(std::nullopt);
    } else {
        surface->setFillColor(std::nullopt);
        surface->setStrokeColor(TobrinPalette::lineStrong());
    }
    pinSubview(this, surface);
    pinSubview(surface, label_, 2, 5, 2, 5);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace korvane
