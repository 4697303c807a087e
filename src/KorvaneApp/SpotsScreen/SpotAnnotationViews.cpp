/*
 * Draws the map's photo pins and the round views for clusters of them. Painting is split because a
 * child widget covers its parent: paintEvent draws the shadow and disc, the photo child lies
 * above, and a layer on top draws ring, count, badge and title. configure() turns the annotation's
 * data into a photo source and texts. For a pin it continues through applySelectionStyle() to
 * layoutParts(), which stores the rectangles that painting and hit testing read; a selection
 * change enters halfway, at applySelectionStyle().
 */
#include "KorvaneApp/SpotsScreen/SpotAnnotationViews.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/Locale.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <functional>

namespace korvane {

namespace {

// Measuring, eliding and painting a title must pass the same selected flag, or the pill is sized
// for one font and drawn in another.
QFont titleFont(bool selected) {
    return Brand::font(selected ? 12 : 11, FontWeight::medium()).qfont();
}
QFont countFont() {
    return Brand::monoFont(12, FontWeight::medium()).qfont();
}
QFont badgeFont() {
    return Brand::monoFont(10, FontWeight::medium()).qfont();
}

QString grouped(std::int64_t value) {
    return QString::fromStdString(Text::Locale::current().groupedInteger(value));
}

// A pill's size for its text: the text plus 7 on each side, no wider than the limit.
QSizeF pillSize(const QString& text, const QFont& font, double maxWidth) {
    // The advance is rounded up so that a text below the limit is not elided by a fraction: 30.2
    // becomes 31, plus 14 is 45, and paintPill gets 31 back for the text.
    const QFontMetricsF metrics(font);
    const double width = std::min(std::ceil(metrics.horizontalAdvance(text)) + 14, maxWidth);
    const double height = std::max(std::ceil(metrics.ascent() + metrics.descent()) + 4, 16.0);
    return {width, height};
}

void paintPill(QPainter& painter, const QWidget* widget, const QRectF& rect, const QString& text,
               const QFont& font, bool inverted) {
    // Pills up to 16 high get fully round ends; a title pill, 18 high, stops at a radius of 8.
    const double radius = std::min(rect.height() / 2, 8.0);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, inverted ? Brand::ink().resolve(widget)
                                    : Brand::surface().withAlpha(0.92).resolve(widget));
    if (!inverted) {
        painter.setPen(QPen(Brand::border().resolve(widget), 0.5));
        painter.drawPath(path);
    }
    painter.setFont(font);
    painter.setPen(inverted ? Brand::background().resolve(widget) : Brand::ink().resolve(widget));
    // Takes off the 7 on each side that pillSize added; the two numbers must change together.
    const QRectF field = rect.adjusted(7, 0, -7, 0);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, field.width());
    painter.drawText(field, Qt::AlignCenter, shown);
}

void paintHalo(QPainter& painter, const QWidget* widget, const QRectF& rect, bool selected) {
    // A soft shadow under the disc, then the disc.
    const int rings = selected ? 10 : 8;
    const double fall = selected ? 6 : 4;
    // The rings overlap, so their faint alphas add up toward the middle and fade at the rim. With
    // 8 rings each has alpha 6 (255 * 0.2 / 8, truncated), and the widest reaches 4 beyond the
    // disc before the downward shift.
    for (int i = rings; i > 0; --i) {
        QColor shadow(0, 0, 0, static_cast<int>(255 * (selected ? 0.25 : 0.2) / rings));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shadow);
        painter.drawEllipse(rect.translated(0, fall).adjusted(-i * 0.5, -i * 0.5, i * 0.5, i * 0.5));
    }
    // The pen is still off from the loop, so the disc gets no outline.
    painter.setBrush(selected ? Brand::accent().resolve(widget) : QColor(Qt::white));
    painter.drawEllipse(rect);
}

void paintRing(QPainter& painter, const QRectF& photo) {
    painter.setPen(QPen(Qt::white, 3));
    // Without a brush the middle stays clear and the photo shows through. The inset of 1.5 is half
    // the pen's width, which keeps the stroke inside the photo's edge.
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(photo.adjusted(1.5, 1.5, -1.5, -1.5));
}

} // namespace

// What is drawn over the photo view: its ring, the count, the badge and the title.
class SpotPaintedLayer : public QWidget {
public:
    SpotPaintedLayer(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent)
        , paint_(std::move(paint)) {
        // The layer covers the whole view, so mouse events have to pass through it to reach the
        // view.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

std::optional<RemoteImageSource> spotCoverSource(const SpotPin& pin) {
    if (!pin.cover) {
        return std::nullopt;
    }
    RemoteImageSource source;
    // A cover without an address still passes on its blurhash, rotation and aspect; just the url
    // is left unset.
    if (!pin.cover->url.empty()) {
        source.url = pin.cover->url;
    }
    source.blurhash = pin.cover->blurhash;
    source.rotation = pin.cover->rotation;
    source.aspect = pin.cover->aspect;
    return source;
}

SpotAnnotationView::SpotAnnotationView(MapAnnotation* annotation, std::string cellKind)
    : MapAnnotationView(annotation, std::move(cellKind))
    , photo_(new RemoteImageView(this)) {
    photo_->setEmptyColor(Brand::surface());
    photo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The callback keeps a bare pointer to the view. That holds because the layer is the view's
    // child and is destroyed with it. The layer must also exist before configure() runs, as
    // layoutParts() uses it.
    layer_ = new SpotPaintedLayer(this, [this](QPainter& painter) { paintOver(painter); });
    setAccessibleDescription("button");
    configure();
}

void SpotAnnotationView::setAnnotation(MapAnnotation* annotation) {
    // The base goes first, because configure() reads the annotation back through annotation().
    MapAnnotationView::setAnnotation(annotation);
    configure();
}

void SpotAnnotationView::prepareForDisplay() {
    MapAnnotationView::prepareForDisplay();
    configure();
}

void SpotAnnotationView::prepareForReuse() {
    MapAnnotationView::prepareForReuse();
    // Without a pin, applySelectionStyle() returns at once, so a selection change on a view
    // waiting for reuse restyles nothing. Clearing the source keeps the old photo from carrying
    // over to the next pin.
    pin_.reset();
    photo_->setSource(std::nullopt);
}

void SpotAnnotationView::setSelected(bool selected, bool animated) {
    MapAnnotationView::setSelected(selected, animated);
    // Selection changes size, priority and colours but not the data, so the photo source and texts
    // are left alone.
    applySelectionStyle();
}

void SpotAnnotationView::configure() {
    auto* spot = dynamic_cast<SpotAnnotation*>(annotation());
    if (!spot) {
        return;
    }
    pin_ = spot->pin;
    photo_->setSource(spotCoverSource(*pin_));
    std::optional<std::int64_t> count;
    // A spot shows a number when it stands for more than one; the user's photo cells show their
    // photo count even when it is 1.
    if (const auto* kind = std::get_if<SpotPin::Spot>(&pin_->kind); kind && kind->spotCount > 1) {
        count = kind->spotCount;
    } else if (std::holds_alternative<SpotPin::Shots>(pin_->kind)) {
        count = pin_->photoCount;
    }
    const QString text = count ? grouped(*count) : QString();
    // The count goes to one place: the middle of the disc without a cover, the badge with one. A
    // cover without a count leaves an empty badge text, which layoutParts() turns into no badge.
    countText_ = pin_->cover ? QString() : text;
    badgeText_ = pin_->cover ? std::optional<QString>(text) : std::nullopt;
    titleText_ = std::holds_alternative<SpotPin::Shots>(pin_->kind)
                     ? std::nullopt
                     : std::optional<QString>(QString::fromStdString(pin_->title));
    applySelectionStyle();
}

void SpotAnnotationView::applySelectionStyle() {
    if (!pin_) {
        return;
    }
    const bool selected = isSelected();
    const auto* spot = std::get_if<SpotPin::Spot>(&pin_->kind);
    // The selected pin ranks first, then merged spots, then the rest, including photo cells.
    setDisplayPriority(selected ? 1000 : (spot && spot->spotCount > 1 ? 750 : 250));
    const std::string identifier = selected ? std::string() : std::string("spots");
    // Selection takes the pin out of the "spots" identifier the others share. The comparison
    // avoids setting the same value again on every restyle.
    if (clusteringIdentifier() != identifier) {
        setClusteringIdentifier(identifier);
    }
    setZPriority(selected ? 1000 : 500);
    setAccessibleName(QString::fromStdString(pin_->accessibilityLabel(selected, Text::Locale::current())));
    layoutParts();
}

// Stores the geometry in view coordinates. The title's band is reserved above the disc as well as
// below, so the disc's centre is the view's centre and the offset can stay zero. An unselected pin
// with a title pill 80 wide becomes 80 by 86: disc at x 19, y 22, title from y 68 to 86.
void SpotAnnotationView::layoutParts() {
    const bool selected = isSelected();
    const double d = selected ? 56 : 42;
    const double h = selected ? d + 6 : d;
    double labelWidth = 0;
    double band = 0;
    const bool hasTitle = titleText_.has_value();
    if (hasTitle) {
        labelWidth = pillSize(*titleText_, titleFont(selected), titleMaxWidth).width();
        band = 22;
    }
    const double width = std::max(h, labelWidth);
    resize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(h + 2 * band)));
    setCenterOffset({0, 0});
    // The radius covers the disc alone; the title does not count.
    setCollisionRadius(h / 2);
    halo_ = QRectF((width - h) / 2, band, h, h);
    // The selected disc is 62 wide and the inset of 3 leaves a photo of 56, which is d, so the
    // radius of d / 2 keeps it round.
    photoFrame_ = selected ? halo_.adjusted(3, 3, -3, -3) : halo_;
    photo_->setGeometry(photoFrame_.toRect());
    photo_->setCornerRadius(d / 2);
    layer_->setGeometry(rect());
    // The layer must stay above the photo, or the photo would hide the ring and the count.
    layer_->raise();
    layer_->update();
    if (badgeText_ && !badgeText_->isEmpty()) {
        const QSizeF size = pillSize(*badgeText_, badgeFont(), badgeMaxWidth);
        // The badge hangs over the photo's right edge but is held inside the view. Unselected
        // without a title, a badge 20 wide would start at 28 and is pulled back to 22, ending at
        // 42.
        const double x = std::min(photoFrame_.right() - size.width() / 2 - 4, width - size.width());
        badge_ = QRectF(x, photoFrame_.top() - 2, size.width(), size.height());
    } else {
        badge_.reset();
    }
    if (hasTitle) {
        title_ = QRectF((width - labelWidth) / 2, h + band + 4, labelWidth, 18);
    } else {
        title_.reset();
    }
    update();
}

QString SpotAnnotationView::shownTitle() const {
    if (!titleText_ || !title_) {
        return {};
    }
    // Uses the same font and the same width less 14 as paintPill, so the result matches the title
    // as drawn.
    return QFontMetricsF(titleFont(isSelected()))
        .elidedText(*titleText_, Qt::ElideRight, title_->width() - 14);
}

// The disc is tested by its square, so the corners count as hits too. The empty band above the
// disc and the space beside it do not.
bool SpotAnnotationView::hits(const QPoint& point) const {
    const QPointF at(point);
    if (halo_.contains(at)) {
        return true;
    }
    return title_ && title_->contains(at);
}

void SpotAnnotationView::changeEvent(QEvent* event) {
    MapAnnotationView::changeEvent(event);
    // Colours are resolved while painting, so a repaint is enough and the layout can stay.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        update();
    }
}

void SpotAnnotationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHalo(painter, this, halo_, isSelected());
}

void SpotAnnotationView::paintOver(QPainter& painter) {
    paintRing(painter, photoFrame_);
    if (!countText_.isEmpty()) {
        painter.setFont(countFont());
        painter.setPen(Brand::ink().resolve(this));
        // The count sits in a strip 16 high centred on the photo: for a photo of 42 it starts 13
        // below the top.
        const double d = photoFrame_.height();
        painter.drawText(
            QRectF(photoFrame_.left(), photoFrame_.top() + (d - 16) / 2, photoFrame_.width(), 16),
            Qt::AlignCenter, countText_);
    }
    if (badge_ && badgeText_) {
        paintPill(painter, this, *badge_, *badgeText_, badgeFont(), true);
    }
    if (title_ && titleText_) {
        // A selected title is drawn inverted, like the badge; the pills come after the ring so
        // that they lie over it.
        paintPill(painter, this, *title_, *titleText_, titleFont(isSelected()), isSelected());
    }
}

SpotClusterAnnotationView::SpotClusterAnnotationView(MapAnnotation* annotation, std::string cellKind)
    : MapAnnotationView(annotation, std::move(cellKind))
    , photo_(new RemoteImageView(this)) {
    setDisplayPriority(750);
    photo_->setEmptyColor(Brand::surface());
    photo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The badge's text and rectangle are read when the layer paints, so a later configure() needs
    // just an update, not a new callback.
    layer_ = new SpotPaintedLayer(this, [this](QPainter& painter) {
        paintRing(painter, QRectF(4, 4, 48, 48));
        paintPill(painter, this, badge_, badgeText_, badgeFont(), true);
    });
    setAccessibleDescription("button");
    configure();
}

void SpotClusterAnnotationView::setAnnotation(MapAnnotation* annotation) {
    MapAnnotationView::setAnnotation(annotation);
    configure();
}

void SpotClusterAnnotationView::prepareForDisplay() {
    MapAnnotationView::prepareForDisplay();
    configure();
}

void SpotClusterAnnotationView::configure() {
    auto* cluster = dynamic_cast<MapClusterAnnotation*>(annotation());
    if (!cluster) {
        return;
    }
    const SpotPin* coverPin = nullptr;
    std::int64_t total = 0;
    // A cluster of the user's own photo cells counts photos, as its cells and the window do.
    bool photos = !cluster->members().empty();
    for (MapAnnotation* member : cluster->members()) {
        auto* spot = dynamic_cast<SpotAnnotation*>(member);
        if (!spot) {
            continue;
        }
        // The pin with the most photos lends its cover, and the first wins a tie: counts 3, 9, 9
        // pick the second. A winner without a cover leaves the photo empty, even if another member
        // has one.
        if (!coverPin || spot->pin.photoCount > coverPin->photoCount) {
            coverPin = &spot->pin;
        }
        total += spot->pin.tally();
        // One spot among the members is enough to make the cluster count spots. Members that are
        // not spot annotations were skipped above and do not affect this.
        photos = photos && std::holds_alternative<SpotPin::Shots>(spot->pin.kind);
    }
    photo_->setSource(coverPin ? spotCoverSource(*coverPin) : std::nullopt);
    badgeText_ = grouped(total);
    resize(56, 56);
    setCenterOffset({0, 0});
    // The photo's 48 plus 4 on each side fills the view's 56. The ring in the constructor and the
    // disc in paintEvent repeat this rectangle, so all three must change together.
    photo_->setGeometry(4, 4, 48, 48);
    photo_->setCornerRadius(24);
    layer_->setGeometry(rect());
    layer_->raise();
    layer_->update();
    const QSizeF size = pillSize(badgeText_, badgeFont(), SpotAnnotationView::badgeMaxWidth);
    // The badge is aligned to the top right corner and grows leftward: at 30 wide it starts at 26.
    badge_ = QRectF(56 - size.width(), 0, size.width(), size.height());
    setAccessibleName(
        (photos ? QString::fromStdString(DisplayFormat::formatPhotoCount(total, Text::Locale::current()))
                : QString::fromStdString(
                      DisplayFormat::formatCount(total, "spot", std::nullopt, Text::Locale::current()))) +
        ". Zoom in to see them");
    update();
}

void SpotClusterAnnotationView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A cluster is painted in the unselected style whatever its selection state.
    paintHalo(painter, this, QRectF(4, 4, 48, 48), false);
}

} // namespace korvane
