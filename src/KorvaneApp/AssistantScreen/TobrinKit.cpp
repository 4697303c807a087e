/*
 * Supplies the small widgets and shared look the assistant screen is assembled from: colours and
 * fonts, the glyph, a column, buttons, chips, clickable views, menu items and a read-only text
 * view. Colours come from Brand as DynamicColor and are resolved against an appearance when
 * painting, so the custom-painted buttons only need a repaint when it changes, while the text view
 * has to rewrite its document. Optional closures handed in by the owner carry clicks and menu
 * choices out. Layout rests on size policies: widgets that may not grow are kept at the leading
 * edge by the column, others fill it.
 */
#include "KorvaneApp/AssistantScreen/TobrinKit.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/Resources.h"
#include "UI/SymbolImage.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace korvane {

// ---- palette and fonts

const DynamicColor& TobrinPalette::ink() {
    return Brand::assistantText();
}
const DynamicColor& TobrinPalette::inkSecondary() {
    return Brand::assistantTextSecondary();
}
const DynamicColor& TobrinPalette::inkTertiary() {
    return Brand::assistantTextTertiary();
}
const DynamicColor& TobrinPalette::accent() {
    return Brand::assistantAccent();
}
const DynamicColor& TobrinPalette::onAccent() {
    return Brand::assistantOnAccent();
}
const DynamicColor& TobrinPalette::accentInk() {
    return Brand::assistantAccentText();
}
const DynamicColor& TobrinPalette::surface() {
    return Brand::assistantBackground();
}
const DynamicColor& TobrinPalette::canvas() {
    return Brand::assistantFill();
}
const DynamicColor& TobrinPalette::raised() {
    return Brand::assistantSurface();
}
const DynamicColor& TobrinPalette::line() {
    return Brand::assistantBorder();
}
const DynamicColor& TobrinPalette::lineStrong() {
    return Brand::assistantBorderStrong();
}

// The closure picks the raised colour in a dark appearance and the canvas colour otherwise. It
// runs at each resolve, so the one shared static follows a change of appearance without being
// rebuilt.
const DynamicColor& TobrinPalette::bubble() {
    static const DynamicColor colour([](AppearanceName appearance) {
        const auto match = Appearance::bestMatch(appearance, {AppearanceName::light, AppearanceName::dark});
        return match == AppearanceName::dark ? raised().resolve(appearance) : canvas().resolve(appearance);
    });
    return colour;
}

// Each use defines one accessor whose font is built at the first call and then shared, so the
// returned reference stays valid for callers that keep it.
#define KORVANE_TOBRIN_FONT(name, maker, size, weight)                                                       \
    const Font& TobrinFont::name() {                                                                         \
        static const Font font = Brand::maker(size, FontWeight::weight());                                   \
        return font;                                                                                         \
    }

KORVANE_TOBRIN_FONT(body, font, 14, regular)
KORVANE_TOBRIN_FONT(title, font, 13, medium)
KORVANE_TOBRIN_FONT(small, font, 12, regular)
KORVANE_TOBRIN_FONT(smallMedium, font, 12, medium)
KORVANE_TOBRIN_FONT(caption, font, 11, regular)
KORVANE_TOBRIN_FONT(mono, monoFont, 11.5, regular)
KORVANE_TOBRIN_FONT(monoSmall, monoFont, 10.5, medium)

#undef KORVANE_TOBRIN_FONT

// ---- glyph and helpers

const std::optional<Image>& tobrinGlyphImage() {
    // The lambda runs once and its outcome is kept for the life of the process, the fallback
    // included: an image file that appears later is not picked up.
    static const std::optional<Image> glyph = []() -> std::optional<Image> {
        if (auto folder = Resources::folder("images")) {
            const auto file = std::filesystem::path(*folder) / "tobrin-glyph.svg";
            QImageReader reader(QString::fromStdString(file.string()));
            // Read at 64 pixels for a 16 point image, four pixels to the point, so that it stays
            // sharp on dense screens and when TobrinGlyphView draws it larger.
            reader.setScaledSize(QSize(64, 64));
            const QImage image = reader.read();
            // A missing file or a Qt without an SVG reader both end as a null image here, and the
            // symbol below takes over.
            if (!image.isNull()) {
                Image out =
                    Image::drawn(QSizeF(16, 16), true, [image](QPainter& painter, const QRectF& rect) {
                        painter.setRenderHint(QPainter::SmoothPixmapTransform);
                        painter.drawImage(rect, image);
                    });
                out.setAccessibilityDescription("Tobrin");
                return out;
            }
        }
        auto fallback = SymbolImage::named("sparkles", 13);
        if (fallback) {
            fallback->setAccessibilityDescription("Tobrin");
        }
        return fallback;
    }();
    return glyph;
}

// Mixes some ink into a colour as feedback: 10 percent while pressed, 5 percent while hovered,
// none otherwise. Pressed wins when both hold. At rest the base comes back untouched.
QColor interactionTint(const QColor& base, bool hovering, bool pressed, const QColor& ink) {
    const double amount = pressed ? 0.1 : hovering ? 0.05 : 0;
    if (amount == 0) {
        return base;
    }
    const QColor converted = base.toRgb();
    // An almost clear base has no colour worth blending into, so the ink itself is returned at the
    // tint's strength: hovering over a clear fill gives ink at 5 percent opacity.
    if (converted.alphaF() < 0.01) {
        QColor tint = ink.toRgb();
        tint.setAlphaF(amount);
        return tint;
    }
    return blendColor(converted, ink.toRgb(), amount);
}

QColor interactionTint(const QColor& base, bool hovering, bool pressed, AppearanceName appearance) {
    return interactionTint(base, hovering, pressed, TobrinPalette::ink().resolve(appearance));
}

// Draws the image turned about its centre in a canvas of the same size, so the layout around it
// does not move; a plus sign becomes a cross. The new image gets the old one's accessibility
// description explicitly.
Image rotated45(const Image& image) {
    Image turned = Image::drawn(image.size(), true, [image](QPainter& painter, const QRectF& rect) {
        painter.save();
        // The painter applies these to a point in reverse order: the centre goes to the origin,
        // the turn happens there, then it goes back. Without the two moves the image would swing
        // around the painter's origin.
        painter.translate(rect.center());
        painter.rotate(45);
        painter.translate(-rect.center());
        image.paint(painter, rect);
        painter.restore();
    });
    turned.setAccessibilityDescription(image.accessibilityDescription());
    return turned;
}

// Fixed and Maximum are the Qt policies without the grow flag, so pills and chips count as hugging
// here, while a TobrinColumn, which is Preferred, does not.
bool hugsHorizontally(const QWidget* view) {
    return !(view->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag);
}

// Puts the view into the container's single grid cell, reusing a grid that is already there. The
// container must have either no layout or a grid, because Qt lets a widget hold only one. Views
// embedded one after another share the cell and overlap.
void embedFilling(QWidget* view, QWidget* container) {
    auto* grid = qobject_cast<QGridLayout*>(container->layout());
    if (!grid) {
        grid = new QGridLayout(container);
        grid->setContentsMargins(0, 0, 0, 0);
    }
    // Aligned, a layout item keeps its own size up to the cell's and is centred in it.
    grid->addWidget(view, 0, 0, Qt::AlignCenter);
}

// ---- glyph view

TobrinGlyphView::TobrinGlyphView(double size, QWidget* parent)
    : ImageView(parent) {
    // With no glyph to be had the view stays empty but still takes its fixed size, so the layout
    // around it is the same either way.
    if (const auto& glyph = tobrinGlyphImage()) {
        const Image base = *glyph;
        Image resized = Image::drawn(QSizeF(size, size), true, [base](QPainter& painter, const QRectF& rect) {
            base.paint(painter, rect);
        });
        resized.setAccessibilityDescription(base.accessibilityDescription());
        setImage(resized);
    }
    setTint(TobrinPalette::accent());
    setFixedSize(int(std::lround(size)), int(std::lround(size)));
    Accessibility::setElement(this, false);
}

// ---- column

TobrinColumn::TobrinColumn(double spacing, QWidget* parent)
    : QWidget(parent)
    , layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(int(std::lround(spacing)));
    layout_->setAlignment(Qt::AlignTop);
    // Fixed vertically, the column takes just the height its content asks for; a taller parent
    // does not stretch the gaps between the views.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

std::vector<QWidget*> TobrinColumn::arrangedSubviews() const {
    std::vector<QWidget*> views;
    for (int i = 0; i < layout_->count(); ++i) {
        if (QWidget* w = layout_->itemAt(i)->widget()) {
            views.push_back(w);
        }
    }
    return views;
}

// Brings the column to the given list with as few moves as it can: first it drops views that are
// not in the list, then it walks the list and puts right each index that differs. From A, B, C to
// C, A: B is dropped, C is moved to index 0, and A is then already in place. Views must not be
// null and must appear once.
void TobrinColumn::replaceArrangedSubviews(const std::vector<QWidget*>& views) {
    for (QWidget* current : arrangedSubviews()) {
        if (std::find(views.begin(), views.end(), current) == views.end()) {
            layout_->removeWidget(current);
            current->hide();
            // A dropped view is detached, not deleted. It has no parent afterwards, so whoever
            // made it must keep it for reuse or delete it.
            current->setParent(nullptr);
        }
    }
    for (int i = 0; i < int(views.size()); ++i) {
        QWidget* view = views[std::size_t(i)];
        QLayoutItem* item = i < layout_->count() ? layout_->itemAt(i) : nullptr;
        // A view already in its place is skipped altogether, so an unchanged list costs no
        // relayout and leaves the view's visibility as it is.
        if (item && item->widget() == view) {
            continue;
        }
        // A view that only changes its place leaves its old slot first, so that it never holds two
        // slots and the index below counts correctly.
        if (view->parentWidget() == this) {
            layout_->removeWidget(view);
        }
        // A view that keeps to its width sits at the leading edge, at most as wide as the
        // column; any other fills the column.
        layout_->insertWidget(i, view, 0, hugsHorizontally(view) ? Qt::AlignLeft : Qt::Alignment());
        // A view that was dropped earlier was hidden at that time, and a layout gives a hidden
        // widget no room, so it must be shown when it comes back.
        view->show();
    }
}

// ---- round button

TobrinRoundButton::TobrinRoundButton(Glyph glyph, std::string label, DynamicColor fill,
                                     DynamicColor glyphColor, double side, QWidget* parent)
    : QAbstractButton(parent)
    , fill_(std::move(fill))
    , glyphColor_(std::move(glyphColor))
    , side_(side)
    , hover_(this, [this](bool hovering) {
        hovering_ = hovering;
        update();
    }) {
    configure(std::move(glyph), std::move(label));
    const int edge = int(std::lround(side));
    setFixedSize(edge, edge);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

TobrinRoundButton::~TobrinRoundButton() = default;

void TobrinRoundButton::setFill(DynamicColor fill) {
    fill_ = std::move(fill);
    update();
}

void TobrinRoundButton::setGlyphColor(DynamicColor color) {
    glyphColor_ = std::move(color);
    update();
}

// The border also decides whether the fill responds: backgroundColor tints only a button that has
// a border, so passing none turns off the hover, active and pressed tints too.
void TobrinRoundButton::setBorder(std::optional<DynamicColor> border) {
    border_ = std::move(border);
    update();
}

// The early return spares a rebuild of the image. When the state does change, refresh has to run,
// because the active symbol is a rotated copy and not just a different colour.
void TobrinRoundButton::setActive(bool active) {
    if (active == isActive_) {
        return;
    }
    isActive_ = active;
    refresh();
    update();
}

void TobrinRoundButton::setDimsWhenDisabled(bool dims) {
    dimsWhenDisabled_ = dims;
    update();
}

void TobrinRoundButton::configure(Glyph glyph, std::string label) {
    glyph_ = std::move(glyph);
    label_ = std::move(label);
    refresh();
    setToolTip(QString::fromStdString(label_));
    setAccessibleName(QString::fromStdString(label_));
    update();
}

// Builds the image from the glyph, the side and the active state, so it must run after a change to
// the glyph or that state. For a side of 32 the stop square is round(9.6), which is 10, with
// corners of 2.2, and a symbol is asked for at 13.44. The stop square ignores the active state.
// The counter goes up even when no image results.
void TobrinRoundButton::refresh() {
    ++imageBuilds_;
    if (glyph_.kind == Glyph::Kind::stop) {
        const double e = std::round(side_ * 0.3);
        image_ = Image::drawn(QSizeF(e, e), true, [e](QPainter& painter, const QRectF& rect) {
            QPainterPath path;
            path.addRoundedRect(rect, e * 0.22, e * 0.22);
            painter.fillPath(path, Qt::black);
        });
        return;
    }
    auto symbol = SymbolImage::named(glyph_.name, side_ * 0.42, FontWeight::semibold());
    if (!symbol) {
        // An unknown symbol clears the previous image, so the button shows its fill and border
        // alone instead of a glyph that no longer matches its label.
        image_.reset();
        return;
    }
    symbol->setAccessibilityDescription(label_);
    image_ = isActive_ ? rotated45(*symbol) : *symbol;
}

// Being active looks the same as being hovered, a 5 percent tint, and a press raises it to 10. A
// disabled or borderless button keeps its plain fill.
QColor TobrinRoundButton::backgroundColor() const {
    const bool interactive = border_.has_value() && isEnabled();
    const bool lit = interactive && (hovering_ || isActive_);
    const bool pressed = interactive && isDown();
    const AppearanceName appearance = Appearance::effective(this);
    return interactionTint(fill_.resolve(appearance), lit, pressed, appearance);
}

// While lit, the palette's strong line replaces whatever border colour was set; the set colour
// returns when the pointer leaves and the button is not active. Without a border nothing is drawn
// in either state.
std::optional<QColor> TobrinRoundButton::borderColor() const {
    if (!border_) {
        return std::nullopt;
    }
    const bool lit = isEnabled() && (hovering_ || isActive_);
    return lit ? TobrinPalette::lineStrong().resolve(this) : border_->resolve(this);
}

double TobrinRoundButton::alphaValue() const {
    return isEnabled() || !dimsWhenDisabled_ ? 1.0 : 0.45;
}

QSize TobrinRoundButton::sizeHint() const {
    const int edge = int(std::lround(side_));
    return {edge, edge};
}

void TobrinRoundButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(alphaValue());
    const QRectF r = QRectF(rect());
    const double radius = std::min(r.width(), r.height()) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(r, radius, radius);
    if (auto border = borderColor()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(*border, 1));
        // A pen of width 1 straddles its path, so the path moves in by half to keep the stroke
        // inside the widget. At 32 pixels it runs from 0.5 to 31.5, and the radius drops from 16
        // to 15.5 to match.
        const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(inner, radius - 0.5, radius - 0.5);
    }
    if (image_) {
        const QSizeF size = image_->size();
        const QRectF target(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                            size.width(), size.height());
        image_->paint(painter, target, glyphColor_.resolve(this));
    }
}

bool TobrinRoundButton::event(QEvent* event) {
    // Qt also sends this event when an ancestor is enabled or disabled, so the cursor stays right
    // in cases where nobody touched the button itself.
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    if (Appearance::affects(event) || event->type() == QEvent::EnabledChange) {
        update();
    }
    return QAbstractButton::event(event);
}

// ---- pill button

TobrinPillButton::TobrinPillButton(const std::string& title, const std::string& symbol, QWidget* parent)
    : QAbstractButton(parent)
    , image_(SymbolImage::named(symbol, 12, FontWeight::medium()))
    , hover_(this, [this](bool hovering) {
        hovering_ = hovering;
        update();
    }) {
    setTitle(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedHeight(32);
    setCursor(Qt::PointingHandCursor);
}

TobrinPillButton::~TobrinPillButton() = default;

void TobrinPillButton::setTitle(const std::string& title) {
    title_ = title;
    setAccessibleName(QString::fromStdString(title));
    // The preferred width depends on the title, and the fixed size policy makes layouts take it as
    // it is, so they have to be told to ask again.
    updateGeometry();
    update();
}

double TobrinPillButton::naturalWidth() const {
    return TobrinPill::contentWidth(title_, image_);
}

// Adds 24 for the padding, which comes to 12 on each side because paint centres the content.
// Rounding up keeps the end of the title from being cut: content of 50.3 gives 74.3 and so a width
// of 75.
QSize TobrinPillButton::sizeHint() const {
    return {int(std::ceil(naturalWidth() + 24)), int(height_)};
}

QColor TobrinPillButton::backgroundColor() const {
    const bool enabled = isEnabled();
    const AppearanceName appearance = Appearance::effective(this);
    return interactionTint(TobrinPalette::raised().resolve(appearance), enabled && hovering_,
                           enabled && isDown(), appearance);
}

QColor TobrinPillButton::borderColor() const {
    return (isEnabled() && hovering_ ? TobrinPalette::lineStrong() : TobrinPalette::line()).resolve(this);
}

void TobrinPillButton::paintEvent(QPaintEvent*) {
    TobrinPill::paint(*this, alphaValue(), backgroundColor(), borderColor(), image_,
                      TobrinPalette::inkSecondary().resolve(this), TobrinPalette::ink().resolve(this),
                      title_);
}

bool TobrinPillButton::event(QEvent* event) {
    TobrinPill::follow(*this, event);
    return QAbstractButton::event(event);
}

// Measures the image and title as TobrinPill::paint lays them out, so font and gap must match
// there. The gap of 4 counts only between an image and a title: a 12 wide image with a 40 wide
// title makes 56, and with an empty title 12.
double TobrinPill::contentWidth(const std::string& title, const std::optional<Image>& image) {
    const QFontMetricsF metrics(TobrinFont::smallMedium().qfont());
    double width = metrics.horizontalAdvance(QString::fromStdString(title));
    if (image) {
        width += image->size().width() + (title.empty() ? 0 : 4);
    }
    return width;
}

void TobrinPill::paint(QAbstractButton& button, double opacity, const QColor& fill,
                       const std::optional<QColor>& border, const std::optional<Image>& image,
                       const QColor& symbolInk, const QColor& titleInk, const std::string& title) {
    QPainter painter(&button);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const QRectF r = QRectF(button.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    painter.setPen(border ? QPen(*border, 1) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawRoundedRect(r, radius, radius);

    const int width = button.width();
    const int height = button.height();
    // Centres image and title as one group. In a button 80 wide with content of 56, x is 12; a 12
    // wide image ends at 24 and the title starts at 28. If the button is narrower than its
    // content, x is negative and both ends are cut alike.
    double x = (width - contentWidth(title, image)) / 2;
    if (image) {
        const QSizeF size = image->size();
        image->paint(painter, QRectF(x, (height - size.height()) / 2, size.width(), size.height()),
                     symbolInk);
        x += size.width() + 4;
    }
    painter.setFont(TobrinFont::smallMedium().qfont());
    painter.setPen(titleInk);
    painter.drawText(QRectF(x, 0, width - x, height), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(title));
}

// Keeps cursor and look in step with the enabled state and the appearance. It does not consume the
// event, so the calling button must still pass it to its base class.
void TobrinPill::follow(QAbstractButton& button, QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        button.setCursor(button.isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    if (Appearance::affects(event) || event->type() == QEvent::EnabledChange) {
        button.update();
    }
}

// ---- chip

namespace {

// The chip's remove mark: a small template image tinted as the chip's tone says.
class ChipRemoveButton final : public QAbstractButton {
public:
    ChipRemoveButton(std::optional<Image> image, DynamicColor tint, QWidget* parent)
        : QAbstractButton(parent)
        , image_(std::move(image))
        , tint_(std::move(tint)) {
        setFixedSize(14, 14);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Without a mark image nothing is drawn, but the button keeps its 14 by 14 area and still
        // takes clicks.
        if (!image_) {
            return;
        }
        QPainter painter(this);
        const QSizeF size = image_->size();
        image_->paint(
            painter,
            QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()),
            tint_.resolve(this));
    }

private:
    std::optional<Image> image_;
    DynamicColor tint_;
};

} // namespace

// Picks one leading item when the content offers several; the order of the checks is the ranking.
// Content that is loading shows the spinner even if it has an image, and a symbol appears only
// when nothing else is there.
TobrinChipView::Leading TobrinChipView::leadingOf(const Content& content) {
    if (content.loading) {
        return Leading::spinner;
    }
    if (content.image) {
        return Leading::image;
    }
    if (content.entityImage) {
        return Leading::picture;
    }
    if (content.symbol) {
        return Leading::symbol;
    }
    return Leading::none;
}

TobrinChipView::TobrinChipView(Content content, std::function<void()> onRemove, std::function<void()> onClick,
                               QWidget* parent)
    : QWidget(parent)
    , content_(std::move(content))
    , leading_(leadingOf(content_))
    , onRemove_(std::move(onRemove))
    , onClick_(std::move(onClick))
    , surface_(new SurfaceView)
    , label_(makeSingleLineLabel(content_.title, TobrinFont::small(), TobrinPalette::ink())) {
    applyTone();
    // The surface goes in before the row is created: Qt stacks later siblings on top, so the fill
    // stays behind the text and the remove button.
    pinSubview(this, surface_);

    auto* row = new QWidget(this);
    auto* stack = new QHBoxLayout(row);
    stack->setContentsMargins(6, 0, 6, 0);
    stack->setSpacing(6);
    addLeading(stack);
    label_->setToolTip(QString::fromStdString(content_.title));
    label_->setHorizontalCompressionResistance(250);
    stack->addWidget(label_, 1, Qt::AlignVCenter);
    addRemoveButton(row, stack);
    pinSubview(this, row);

    setFixedHeight(int(chipHeight));
    setMaximumWidth(int(chipMaximumWidth));
    // Maximum lets the chip shrink below its preferred width but not grow past it. It also makes
    // hugsHorizontally true, so a TobrinColumn sets the chip at the leading edge.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setUpAccessibility();
}

void TobrinChipView::applyTone() {
    surface_->setCornerRadius(8);
    // The neutral case sets no text colour because the label was created with the ink colour; the
    // other tones replace it.
    switch (content_.tone) {
    case Tone::neutral:
        surface_->setFillColor(TobrinPalette::raised());
        surface_->setStrokeColor(TobrinPalette::line());
        break;
    case Tone::accent:
        surface_->setFillColor(TobrinPalette::accent().withAlpha(0.16));
        surface_->setStrokeColor(TobrinPalette::accent().withAlpha(0.4));
        label_->setTextColor(TobrinPalette::accentInk());
        break;
    case Tone::danger:
        surface_->setFillColor(Brand::danger().withAlpha(0.1));
        surface_->setStrokeColor(Brand::danger().withAlpha(0.4));
        label_->setTextColor(Brand::danger());
        break;
    }
}

void TobrinChipView::addLeading(QHBoxLayout* stack) {
    const bool accent = content_.tone == Tone::accent;
    switch (leading_) {
    case Leading::spinner:
        spinner_ = new SpinnerView(12, 2.5, 5, 1.4, 8);
        spinner_->start();
        stack->addWidget(spinner_, 0, Qt::AlignVCenter);
        break;
    case Leading::image: {
        auto* view = new ImageView;
        view->setImage(content_.image);
        view->setFixedSize(18, 18);
        stack->addWidget(view, 0, Qt::AlignVCenter);
        break;
    }
    case Leading::picture: {
        picture_ = new RemoteImageView;
        picture_->setCornerRadius(4);
        const AssistantEntityImage& image = *content_.entityImage;
        RemoteImageView::Source source;
        const QUrl url(QString::fromStdString(image.url));
        // A relative address such as images/a.png parses as valid but has no scheme. It is left
        // out, and the source then carries the blurhash, rotation and aspect without an address.
        if (url.isValid() && !url.scheme().isEmpty()) {
            source.url = image.url;
        }
        source.blurhash = image.blurhash;
        source.rotation = int(image.rotation.value_or(0));
        source.aspect = image.aspectRatio();
        picture_->setSource(source);
        picture_->setFixedSize(18, 18);
        stack->addWidget(picture_, 0, Qt::AlignVCenter);
        break;
    }
    case Leading::symbol: {
        auto* icon = new ImageView;
        auto symbol = SymbolImage::named(*content_.symbol, 11, FontWeight::medium());
        if (symbol) {
            // The symbol beside the title is decoration, so its description is emptied and the
            // title alone speaks for the chip.
            symbol->setAccessibilityDescription({});
        }
        icon->setImage(symbol);
        icon->setTint(accent ? TobrinPalette::accentInk() : TobrinPalette::inkSecondary());
        icon->setFixedSize(int(SymbolImage::side(11)), int(SymbolImage::side(11)));
        Accessibility::setElement(icon, false);
        stack->addWidget(icon, 0, Qt::AlignVCenter);
        break;
    }
    case Leading::none:
        break;
    }
}

void TobrinChipView::addRemoveButton(QWidget* row, QHBoxLayout* stack) {
    // Both the closure and the label are required: a mark without the closure would do nothing,
    // and one without a label would have no name for a screen reader or tooltip.
    if (!onRemove_ || !content_.removeLabel) {
        return;
    }
    const bool accent = content_.tone == Tone::accent;
    auto mark = SymbolImage::named("xmark", 9, FontWeight::semibold());
    if (mark) {
        mark->setAccessibilityDescription(*content_.removeLabel);
    }
    remove_ =
        new ChipRemoveButton(mark, accent ? TobrinPalette::accentInk() : TobrinPalette::inkTertiary(), row);
    remove_->setAccessibleName(QString::fromStdString(*content_.removeLabel));
    remove_->setToolTip(QString::fromStdString(*content_.removeLabel));
    QObject::connect(remove_, &QAbstractButton::clicked, this, [this] { removeTapped(); });
    stack->addWidget(remove_, 0, Qt::AlignVCenter);
}

void TobrinChipView::setUpAccessibility() {
    const std::string title = content_.title;
    AccessibilityTraits traits;
    traits.role = onClick_ ? QAccessible::Button : QAccessible::StaticText;
    traits.label = [title] { return title; };
    // The result tells the caller whether anything ran, so a chip without a click closure, which
    // has the role of static text, reports the press as not handled.
    traits.press = [this] {
        if (!onClick_) {
            return false;
        }
        onClick_();
        return true;
    };
    Accessibility::setTraits(this, std::move(traits));
}

TobrinChipView::~TobrinChipView() = default;

void TobrinChipView::removeTapped() {
    if (onRemove_) {
        onRemove_();
    }
}

QSize TobrinChipView::sizeHint() const {
    const QSize natural = layout() ? layout()->sizeHint() : QWidget::sizeHint();
    return {std::min(natural.width(), int(chipMaximumWidth)), int(chipHeight)};
}

// Runs the closure on the press itself and for whichever mouse button, unlike TobrinClickableView,
// which waits for the left button's release. A left press on the remove mark is taken by that
// button and does not arrive here.
void TobrinChipView::mousePressEvent(QMouseEvent* event) {
    if (onClick_) {
        event->accept();
        onClick_();
        return;
    }
    QWidget::mousePressEvent(event);
}

// ---- clickable view

TobrinClickableView::TobrinClickableView(QWidget* parent)
    : QWidget(parent) {
    AccessibilityTraits traits;
    traits.press = [this] { return accessibilityPress(); };
    Accessibility::setTraits(this, std::move(traits));
}

void TobrinClickableView::setOnClick(std::function<void()> onClick) {
    onClick_ = std::move(onClick);
    // What a click runs, Tab reaches and Space or Return runs too.
    if (onClick_) {
        setCursor(Qt::PointingHandCursor);
        // Tab stops at the view only with full keyboard access on; otherwise it gets focus by a
        // click, and the keys work from then on. The setting is read when the closure is set.
        setFocusPolicy(AccessibilitySettings::fullKeyboardAccess() ? Qt::StrongFocus : Qt::ClickFocus);
    } else {
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
    }
}

void TobrinClickableView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Requiring no modifiers leaves combinations such as Ctrl with Return to the base class, which
    // passes them on to the parent.
    if (onClick() && event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        onClick()();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TobrinClickableView::setMenuItems(std::function<std::vector<TobrinMenuItem*>()> items) {
    menuItems_ = std::move(items);
}

bool TobrinClickableView::accessibilityPress() {
    const auto& click = onClick();
    if (!click) {
        return false;
    }
    click();
    return true;
}

void TobrinClickableView::mousePressEvent(QMouseEvent* event) {
    secondClick_ = false;
    if (onClick()) {
        // Accepting the press is what makes Qt send the matching release to this view, and the
        // click runs on that release. Without a closure the press goes on to the parent.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Qt reports a double click as press, release, double click, release. The first release has
// already run the closure, so the flag set here makes the second one do nothing and the closure
// runs once.
void TobrinClickableView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click: its release is no single click.
    secondClick_ = true;
    if (onClick()) {
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TobrinClickableView::mouseReleaseEvent(QMouseEvent* event) {
    const bool single = !secondClick_;
    secondClick_ = false;
    const auto& click = onClick();
    // The release must be inside the view, so a user can press, drag off and let go to cancel.
    if (click && single && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint())) {
        event->accept();
        click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TobrinClickableView::contextMenuEvent(QContextMenuEvent* event) {
    const auto& items = menuItems();
    // The items are asked for anew at each opening, so they can reflect the current state. An
    // empty list opens no menu and lets the event go on to the parent.
    std::vector<TobrinMenuItem*> list = items ? items() : std::vector<TobrinMenuItem*>{};
    if (list.empty()) {
        QWidget::contextMenuEvent(event);
        return;
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (TobrinMenuItem* item : list) {
        // An item without a parent is handed to the menu and is deleted with it on closing. An
        // item that already has a parent stays with that owner and can be shown again.
        if (!item->parent()) {
            item->setParent(menu);
        }
        menu->addAction(item);
    }
    // Unlike exec, popup returns at once, so the menu must outlive this call; that is why it is on
    // the heap and deletes itself when closed.
    menu->popup(event->globalPos());
    event->accept();
}

// ---- menu item

TobrinMenuItem::TobrinMenuItem(const std::string& title, const std::string& symbol, std::function<void()> run,
                               QObject* parent)
    : QAction(QString::fromStdString(title), parent)
    , run_(std::move(run)) {
    if (auto image = SymbolImage::named(symbol, 13, FontWeight::regular())) {
        // The icon is rendered to pixels, so its ink is resolved here once; an existing item keeps
        // that colour if the appearance changes.
        const QColor tint = TobrinPalette::ink().resolve(Appearance::effective(nullptr));
        setIcon(QIcon(QPixmap::fromImage(image->render(2, tint))));
    }
    setCheckable(false);
    QObject::connect(this, &QAction::triggered, this, [this] { fire(); });
}

void TobrinMenuItem::fire() {
    if (run_) {
        run_();
    }
}

// ---- text view

TobrinTextView::TobrinTextView(QWidget* parent)
    : ReadOnlyTextView(Links::clickable, parent) {
    // The view never follows a link itself: clicks come to `openLink`.
    QObject::connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(url); });
}

// Lets through web and mail links and links without a scheme; others, such as file or javascript,
// are dropped without a message by openLink.
bool TobrinTextView::isPassedOn(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    // A relative link has no scheme; the host resolves it on the service's web host.
    return scheme.isEmpty() || scheme == u"https" || scheme == u"http" || scheme == u"mailto";
}

void TobrinTextView::openLink(const QUrl& url) {
    if (url.isEmpty() || !isPassedOn(url)) {
        return;
    }
    onOpenLink(url);
}

void TobrinTextView::setRendered(TobrinMarkdown::Rendered rendered) {
    // Limited to what has been written, since earlier text may still be waiting for its next step.
    // With 5 blocks written and 3 kept, blocks 0 to 2 stay and writing resumes at block 3; with
    // only 2 written, it resumes at block 2. The count is read before rendered is moved from.
    const std::size_t kept = std::min(rendered.keptBlocks, written_);
    rendered_ = std::move(rendered);
    keepBlocks(kept);
    writeStep();
}

// Colours are fixed in the document when it is written, so a change of appearance needs the whole
// text written again from the kept rendering. Nothing happens before the first setRendered.
void TobrinTextView::rewrite() {
    if (!rendered_) {
        return;
    }
    keepBlocks(0);
    writeStep();
}

// Cuts the document down to its first kept blocks. It relies on each rendered block being exactly
// one text block of the document, so that the index in one is the block number in the other. When
// nothing has been written yet it still clears the document, so writing starts from an empty one.
void TobrinTextView::keepBlocks(std::size_t kept) {
    if (kept >= written_ && written_ > 0) {
        return;
    }
    written_ = kept;
    if (kept == 0) {
        document()->clear();
        return;
    }
    const QTextBlock first = document()->findBlockByNumber(int(kept));
    if (!first.isValid()) {
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(first.position() - 1); // with the line feed that ends the block before it
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// Writes the next portion and leaves the rest for later turns of the event loop, so a long text
// does not hold up input and painting. The count is checked before a block is added, so blocks
// stay whole: were the limit 1000, blocks of 300 characters would go in four at a time.
void TobrinTextView::writeStep() {
    if (!rendered_) {
        return;
    }
    const auto& blocks = rendered_->blocks;
    const std::size_t from = written_;
    std::size_t to = from;
    qsizetype characters = 0;
    while (to < blocks.size() && (to == from || characters < stepCharacters)) {
        for (const auto& run : blocks[to].runs) {
            characters += run.text.size();
        }
        ++to;
    }
    if (to > from) {
        TobrinMarkdown::append(blocks.data() + from, to - from, from, *document(),
                               Appearance::effective(this),
                               TobrinMarkdown::LinkLook{TobrinPalette::accentInk(), true});
        written_ = to;
    }
    updateGeometry();
    // The flag keeps a single timer pending even if setRendered is called again meanwhile. The
    // pending step then goes on from the current written_ and rendered_, so it never adds text
    // from a replaced rendering.
    if (written_ < blocks.size() && !stepAsked_) {
        stepAsked_ = true;
        QTimer::singleShot(0, this, [this] {
            stepAsked_ = false;
            writeStep();
        });
    }
}

// Differences of up to half a pixel are ignored, so tiny shifts do not set off another layout. A
// real change invalidates the size hint, because the height depends on the width; the result says
// whether that happened.
bool TobrinTextView::noteWidth(double width) {
    if (std::abs(width - lastWidth_) <= 0.5) {
        return false;
    }
    lastWidth_ = width;
    updateGeometry();
    return true;
}

QSize TobrinTextView::sizeHint() const {
    // Before the view has a width of its own (a new view, asked while its layout first runs) a
    // height is worth nothing: a long text is laid out only at the width it is shown at.
    if (lastWidth_ <= 0) {
        return {-1, 0};
    }
    QTextDocument* doc = document();
    // Setting the width lays the whole text out again, so it is done only when it differs; layouts
    // may ask for the hint many times at one width.
    if (doc->textWidth() != lastWidth_) {
        doc->setTextWidth(lastWidth_);
    }
    // A width of -1 states no preference, leaving the width to the layout. The height is rounded
    // up so that the last line is not cut.
    return {-1, int(std::ceil(doc->size().height()))};
}

void TobrinTextView::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    // The viewport's width is taken, not the view's own, because that is the room the text really
    // has.
    noteWidth(viewport()->width());
}

bool TobrinTextView::event(QEvent* event) {
    if (Appearance::affects(event)) {
        rewrite();
    }
    return QTextBrowser::event(event);
}

// ---- placeholder field

TobrinPlaceholderField::TobrinPlaceholderField(QWidget* parent)
    : QWidget(parent)
    , label_(new Label) {
    // Mouse events pass through to whatever lies underneath, so the placeholder can cover an input
    // field without keeping clicks from it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pinSubview(this, label_);
}

} // namespace korvane
