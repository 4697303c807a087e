/*
 * Shows the local photos in a recycling grid, for which the view is the model: it makes and
 * configures the tiles, supplies the layout and the footer, and answers the grid's events. Each
 * change goes through the widget-free selection model first, then to the grid, and last to the
 * callbacks set by the owner. Tiles draw themselves and get previews from the cache or from an
 * asynchronous load, whose answer is checked against the tile's key and generation because tiles
 * are reused. The rounded cuts of the pictures are shared by the tiles, and captions are kept
 * until the list changes.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoGridView.h"

#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QToolTip>
#include <QVBoxLayout>
#include <chrono>
#include <memory>

namespace korvane {

namespace {

constexpr double photoCornerRadius = 8;
// A preview that arrives fades in, at an even pace.
constexpr double fadeDuration = 0.15;

// The selection ring, 2 points outside a tile's photo on every side: it reaches into the gap
// between the tiles, beyond the tile's own bounds, so it is a sibling just above the tile.
class LocalTileRing final : public QWidget {
public:
    LocalTileRing() {
        // The ring lies above the tile, so without this it would take presses meant for the grid.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        Accessibility::setElement(this, false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is centred on its path, so the path is inset by half the width, 1.5, and a path
        // radius of 8.5 gives an outer radius of 10: the photo's 8 plus the 2 points the ring
        // stands out.
        painter.setPen(QPen(Brand::accent().resolve(this), 3));
        painter.setBrush(Qt::NoBrush);
        // A border 3 wide inside the ring's edge, its outer corners rounded by 10.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 8.5, 8.5);
    }
};

// One tile: the photo in a 3:4 area, the name and caption below, the badges in the photo's
// corner and the selection ring. It draws itself; the grid takes its mouse events.
class LocalPhotoTile final : public QWidget {
public:
    // The cuts are held by reference and shared with the grid's other tiles, so they have to
    // outlive the tile's painting.
    explicit LocalPhotoTile(LocalTileCuts& cuts, QWidget* parent = nullptr)
        : QWidget(parent)
        , cuts_(cuts)
        , fades_(this) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The ring is the tile's sibling, not its child, so Qt does not delete it along with the tile.
    // If the common parent has already deleted it, the QPointer is null and the delete does
    // nothing.
    ~LocalPhotoTile() override { delete ring_.data(); }

    // Sets the texts and badges only; the picture is handled apart by showKey() and setPicture(),
    // so a changed record with the same preview key keeps its picture.
    void apply(const LocalImageSummary& image, const std::string& caption) {
        image_ = image;
        caption_ = caption;
        // The grid shows it over the name line.
        setToolTip(QString::fromStdString(image.filename));
        QWidget::update();
    }
    // Where the file name is drawn.
    QRect nameRect() const {
        // QRect::bottom() is the last row inside the rectangle, hence the 1 before the gap of 8. A
        // tile 294 wide has a photo 221 high, whose bottom is 220, so the name starts at 229,
        // where paintEvent() draws it.
        return QRect(LocalTileTexts::inset, photoRect().bottom() + 1 + 8, width() - 2 * LocalTileTexts::inset,
                     18);
    }
    // A new preview key: whatever showed before goes.
    void showKey(std::string key) {
        key_ = std::move(key);
        picture_ = QImage();
        scaledFor_ = QSize();
        failed_ = false;
        // A fade still running for the former picture must not carry over to the next one.
        fades_.removeAll();
        QWidget::update();
    }
    const std::string& key() const { return key_; }
    // A null picture means the load failed, and the tile then shows the failure symbol.
    void setPicture(QImage picture, bool animated) {
        failed_ = picture.isNull();
        picture_ = std::move(picture);
        // Forces a new cut at the next paint, even when the tile's size has not changed.
        scaledFor_ = QSize();
        if (animated && !failed_ && !AccessibilitySettings::reduceMotion()) {
            fades_.add("opacity", Animation{"opacity", {0}, {1}, fadeDuration, TimingCurve::linear()});
        }
        QWidget::update();
    }
    void setFailed() {
        failed_ = true;
        QWidget::update();
    }
    void setSelected(bool selected) {
        if (selected_ == selected) {
            return;
        }
        selected_ = selected;
        updateRing();
        QWidget::update();
    }
    // Under a drag selection that will select it: the ring shows before the tile is selected.
    void setHighlighted(bool highlighted) {
        if (highlighted_ == highlighted) {
            return;
        }
        highlighted_ = highlighted;
        updateRing();
        QWidget::update();
    }
    // Prepares the tile for reuse. The raised generation makes a load started earlier miss its
    // check, even if the tile is later given the same photo and so the same key.
    void reset() {
        key_.clear();
        picture_ = QImage();
        scaledFor_ = QSize();
        failed_ = false;
        ++generation_;
    }
    int generation() const { return generation_; }
    LocalTileState state() const { return localTileState(!key_.empty(), !picture_.isNull(), failed_); }
    // Rounds the height as LocalGridMetrics::rowHeight() does, so that photo and caption fit the
    // row.
    QRect photoRect() const {
        const int w = width();
        return QRect(0, 0, w, static_cast<int>(std::round(w * 0.75)));
    }

protected:
    // The ring is a sibling and does not follow the tile by itself, so moves, resizes, showing,
    // hiding and a change of parent each place or hide it again.
    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            updateRing();
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF photo = photoRect();
        QPainterPath clip;
        clip.addRoundedRect(photo, photoCornerRadius, photoCornerRadius);
        // The muted area stands in while there is no picture, both during loading and after a
        // failure.
        if (picture_.isNull()) {
            painter.fillPath(clip, Brand::surfaceMuted().resolve(this));
        }
        if (!picture_.isNull()) {
            // The picture cut to the tile's rounded area once per picture and size; a paint is
            // then a blit.
            const QSize device = (photo.size() * devicePixelRatioF()).toSize();
            // Sizes are compared in device pixels: a photo of 294 by 221 at a ratio of 2 needs a
            // cut of 588 by 442. A move to a screen with another ratio therefore also leads to a
            // new cut.
            if (scaledFor_ != device) {
                scaled_ =
                    cuts_.cut(picture_, device, photoCornerRadius * devicePixelRatioF(), devicePixelRatioF());
                scaledFor_ = device;
            }
            // The fade's opacity is confined to the picture by save and restore; badges, check
            // mark and texts are drawn at full strength.
            painter.save();
            painter.setOpacity(fades_.presentation("opacity", 1.0));
            painter.drawImage(photo.topLeft(), scaled_);
            painter.restore();
        } else if (failed_) {
            static const std::optional<Image> symbol = SymbolImage::named("photo", 23);
            if (symbol) {
                QRectF area(QPointF(), symbol->size());
                area.moveCenter(photo.center());
                symbol->paint(painter, area, SystemColor::tertiaryLabel().resolve(this));
            }
        }
        // Badges, right to left from the corner: the service's first, then RAW before it.
        static const QFont badgeFont = Brand::font(10, FontWeight::semibold()).qfont();
        painter.setFont(badgeFont);
        double right = photo.right() - 8;
        // Draws one pill with 7 points of padding on either side of the text, then moves the right
        // edge past it and a gap of 4. Text 26 wide gives a pill of 40, and the next one ends 44
        // further left. Without the service's badge, RAW takes the corner.
        const auto badge = [&](const QString& text, const QColor& fill, const QColor& ink) {
            const double w = QFontMetricsF(badgeFont).horizontalAdvance(text) + 14;
            const QRectF rect(right - w, photo.top() + 8, w, 18);
            QPainterPath pill;
            pill.addRoundedRect(rect, 9, 9);
            painter.fillPath(pill, fill);
            painter.setPen(ink);
            painter.drawText(rect, Qt::AlignCenter, text);
            right -= w + 4;
        };
        if (image_.remoteStatus == LocalRemoteStatus::present) {
            badge("\u2601 Korvane", Brand::accent().resolve(this), Brand::onAccent().resolve(this));
        }
        if (image_.isRaw) {
            badge("RAW", QColor(0, 0, 0, 150), Qt::white);
        }
        // The check mark follows the real selection only; a drag highlight shows the ring without
        // it.
        if (selected_) {
            const QRectF check(photo.left() + 8, photo.top() + 8, 20, 20);
            painter.setBrush(Brand::accent().resolve(this));
            painter.setPen(QPen(Qt::white, 1.5));
            painter.drawEllipse(check);
            painter.setPen(QPen(Brand::onAccent().resolve(this), 2));
            painter.drawPolyline(
                QPolygonF({check.topLeft() + QPointF(5, 10.5), check.topLeft() + QPointF(8.5, 14),
                           check.topLeft() + QPointF(15, 6.5)}));
        }
        static const QFont nameFont = LocalTileTexts::nameFont().qfont();
        static const QFont captionFont = LocalTileTexts::captionFont().qfont();
        const double inset = LocalTileTexts::inset;
        painter.setPen(SystemColor::label().resolve(this));
        painter.setFont(nameFont);
        // The gap of 8, the name's 18, a gap of 2 and the caption's 16 add up to 44, within the 55
        // points that LocalGridMetrics::captionHeight reserves under the photo.
        const QRectF name(inset, photo.bottom() + 8, width() - 2 * inset, 18);
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                         LocalTileTexts::fitted(image_.filename, LocalTileTexts::nameFont(), width()));
        painter.setPen(SystemColor::secondaryLabel().resolve(this));
        painter.setFont(captionFont);
        painter.drawText(QRectF(inset, name.bottom() + 2, width() - 2 * inset, 16),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         LocalTileTexts::fitted(caption_, LocalTileTexts::captionFont(), width()));
    }

private:
    // Brings the ring in line with the tile's state, place and parent. It is created on first
    // need, so tiles that are never selected or highlighted have none.
    void updateRing() {
        QWidget* parent = parentWidget();
        const bool shown = parent && (selected_ || highlighted_) && isVisible();
        if (!shown) {
            if (ring_) {
                ring_->hide();
            }
            return;
        }
        if (!ring_) {
            ring_ = new LocalTileRing;
        }
        if (ring_->parentWidget() != parent) {
            // QWidget::setParent() hides the widget, so show() has to come after it.
            ring_->setParent(parent);
        }
        // The ring shares the tile's parent, so the photo's rectangle is moved by the tile's
        // position. A photo of 294 by 221 in a tile at (32, 4) gets a ring of 298 by 225 at (30,
        // 2).
        ring_->setGeometry(photoRect().translated(pos()).adjusted(-2, -2, 2, 2));
        ring_->show();
        // Keeps the ring above its tile and the neighbouring ones, whose stacking order changes as
        // tiles are added.
        ring_->raise();
    }

    LocalTileCuts& cuts_;
    // Owned by the tile's parent once it has one, which may delete it before the tile goes; the
    // QPointer then turns null.
    QPointer<LocalTileRing> ring_;
    LocalImageSummary image_;
    std::string caption_;
    std::string key_;
    QImage picture_;
    // Valid only while scaledFor_ equals the photo's present size in device pixels; an empty
    // scaledFor_ marks it as outdated.
    QImage scaled_;
    QSize scaledFor_;
    bool failed_ = false;
    bool selected_ = false;
    bool highlighted_ = false;
    // Counts the tile's reuses, so that a load can tell whether the tile was recycled since it
    // began.
    int generation_ = 0;
    KeyedAnimations fades_;
};

// Under the last row: a spinner while the next page loads, beside the paging text.
class LocalGridFooterView final : public QWidget {
public:
    LocalGridFooterView()
        : spinner_(new SpinnerView(16, 3.5, 7, 1.6, 8))
        , label_(new Label) {
        setObjectName("LocalGridFooter");
        label_->setFont(Brand::textStyleFont(TextStyle::caption1));
        label_->setTextColor(SystemColor::secondaryLabel());
        label_->setAlignment(Label::Alignment::center);
        label_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
        label_->setMaximumNumberOfLines(0);
        spinner_->hide();
        // The footer speaks for its children through its own traits; exposing them as well would
        // have the text read twice.
        Accessibility::setElement(spinner_, false);
        Accessibility::setElement(label_, false);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(spinner_, 0, Qt::AlignVCenter);
        row->addWidget(label_, 0, Qt::AlignVCenter);
        auto* holder = new QWidget;
        holder->setLayout(row);
        auto* outer = new QHBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // Equal stretches on both sides keep spinner and text centred as one group.
        outer->addStretch();
        outer->addWidget(holder);
        outer->addStretch();
        AccessibilityTraits traits;
        traits.role = QAccessible::StaticText;
        // Reads the label when asked, so assistive technology gets the present text without the
        // traits being set again.
        traits.label = [this] { return label_->text(); };
        Accessibility::setTraits(this, std::move(traits));
    }

    // Hides QWidget::update() in this class, so a plain repaint needs the qualified name.
    void update(const std::string& text, bool loadingMore) {
        label_->setText(text);
        setAccessibleName(QString::fromStdString(text));
        // Visibility is set before the spinner starts, because a hidden spinner stops.
        spinner_->setVisible(loadingMore);
        // Still under reduce motion, as the kit's spinner keeps itself.
        if (loadingMore) {
            spinner_->start();
        } else {
            spinner_->stop();
        }
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // A hidden spinner stops; a footer scrolled back into view turns it again.
        if (spinner_->isVisibleTo(this)) {
            spinner_->start();
        }
    }

private:
    SpinnerView* spinner_;
    Label* label_;
};

// The camera's name comes first; only a photo without one falls back to the caption made from its
// record, the current time, the locale and the time zone.
std::string tileCaption(const LocalImageSummary& image) {
    const auto camera = composeCameraName(image.cameraMake, image.cameraModel);
    if (camera && !camera->empty()) {
        return *camera;
    }
    return LocalPhotosText::tileCaption(image, std::chrono::system_clock::now(), Text::Locale::current(),
                                        Text::TimeZone::current());
}

} // namespace

const Font& LocalTileTexts::nameFont() {
    static const Font font = Brand::font(13, FontWeight::semibold());
    return font;
}

const Font& LocalTileTexts::captionFont() {
    static const Font font = Brand::font(12, FontWeight::regular());
    return font;
}

// Takes the tile's full width and removes the inset on both sides itself, so callers must not
// subtract it. In a tile narrower than the two insets the width is held at 0.
QString LocalTileTexts::fitted(const std::string& text, const Font& font, int tileWidth) {
    return QFontMetricsF(font.qfont())
        .elidedText(QString::fromStdString(text), Qt::ElideRight, std::max(0, tileWidth - 2 * inset));
}

QImage LocalTileCuts::cut(const QImage& picture, QSize device, double radius, double ratio) {
    // QImage copies that share their data have the same cacheKey(), so a tile showing the same
    // picture at the same size reuses the cut made for another.
    const Key key{picture.cacheKey(), device.width(), device.height()};
    if (const QImage* found = cuts_.find(key)) {
        return *found;
    }
    QImage cut(device, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents; the corners outside the clip have to be cleared to stay
    // transparent.
    cut.fill(Qt::transparent);
    QPainter painter(&cut);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    const QRectF area(QPointF(0, 0), QSizeF(device));
    rounded.addRoundedRect(area, radius, radius);
    painter.setClipPath(rounded);
    // Aspect fill: the picture covers the area, centred.
    const QSizeF size = QSizeF(picture.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    // A 600 by 600 picture in an area of 588 by 442 is scaled to 588 by 588 and starts at y = -73,
    // so 73 pixels are lost above and below.
    painter.drawImage(QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                             size.width(), size.height()),
                      picture);
    painter.end();
    // Set only after painting, since the drawing above works in device pixels. From here on the
    // image measures itself in points, which lets the tile draw it at the photo's corner without
    // scaling.
    cut.setDevicePixelRatio(ratio);
    // The cost handed to the cache is the cut's size in bytes, so large tiles weigh more than
    // small ones.
    cuts_.insert(key, cut, static_cast<std::size_t>(cut.sizeInBytes()));
    return cut;
}

LocalPhotoGridView::LocalPhotoGridView(LocalTileImages images, QWidget* parent)
    : QWidget(parent)
    , images_(std::move(images))
    , grid_(new RecyclingGrid(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    grid_->setAccessibleName("Local Photos");
    grid_->setDragSelects(true);
    grid_->setModel(this);
}

LocalPhotoGridView::~LocalPhotoGridView() {
    // The grid is a child widget and is destroyed after this class's own members, so it must let
    // go of the model first.
    grid_->setModel(nullptr);
}

// Columns follow the window's width, not the view's. A view that has no window around it is its
// own window() and uses its own width.
double LocalPhotoGridView::windowWidth() const {
    return window() && window() != this ? window()->width() : width();
}

void LocalPhotoGridView::update(std::vector<LocalImageSummary> images,
                                const std::optional<std::string>& folderId, int totalCount, bool hasNextPage,
                                bool loadingMore) {
    auto changes = model_.update(std::move(images), folderId, {loadingMore, hasNextPage, totalCount});
    // When only the paging state changed, the tiles stay untouched and just the footer is
    // refreshed.
    if (changes.listChanged) {
        captions_.clear();
        std::set<QString> reloaded;
        for (const std::string& id : changes.reloaded) {
            reloaded.insert(QString::fromStdString(id));
        }
        // The grid has to know the new list before it gets the selection, whose positions refer to
        // that list.
        grid_->reloadData(reloaded);
        grid_->setSelectedItems(model_.selection());
    }
    if (changes.scrollToTop) {
        grid_->scrollToOffset(0);
    }
    updateFooter();
}

// An id that is not listed changes nothing and calls nothing. Otherwise model and grid already
// agree when onSelectionChange runs, so the callback can read the new selection.
void LocalPhotoGridView::select(const std::string& imageId) {
    const auto position = model_.select(imageId);
    if (!position) {
        return;
    }
    grid_->setSelectedItems(model_.selection());
    grid_->scrollItemToVisible(*position);
    if (onSelectionChange) {
        onSelectionChange();
    }
}

// Gives the photo's area in global coordinates, without name and caption. There is none for a
// photo that is not listed or has no visible tile at the moment.
std::optional<QRect> LocalPhotoGridView::screenFrame(const std::string& imageId) const {
    for (int i = 0; i < static_cast<int>(model_.images().size()); ++i) {
        if (model_.images()[static_cast<std::size_t>(i)].id != imageId) {
            continue;
        }
        // The cast holds because makeCell() creates nothing but LocalPhotoTile.
        auto* tile = static_cast<LocalPhotoTile*>(grid_->cellOfItem(i));
        if (!tile || !tile->isVisible() || !window()) {
            return std::nullopt;
        }
        const QRect photo = tile->photoRect();
        return QRect(tile->mapToGlobal(photo.topLeft()), photo.size());
    }
    return std::nullopt;
}

void LocalPhotoGridView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a crossed threshold invalidates the layout here: a window going from 1023 to 1024
    // changes from two columns to three, one going from 1100 to 1200 stays at three.
    if (model_.noteColumns(LocalGridMetrics::columns(windowWidth()))) {
        grid_->invalidateLayout();
    }
}

int LocalPhotoGridView::itemCount() const {
    return static_cast<int>(model_.images().size());
}

QString LocalPhotoGridView::keyOfItem(int item) const {
    return QString::fromStdString(model_.images()[static_cast<std::size_t>(item)].id);
}

// Takes the columns from the window but the row height from the viewport. A window of 1280 with a
// viewport of 1000 gives 4 columns of 224.25, photos 168 high and rows of 223.
RecyclingGrid::Layout LocalPhotoGridView::layoutForWidth(int viewportWidth) const {
    RecyclingGrid::Layout layout;
    layout.columns = LocalGridMetrics::columns(windowWidth());
    layout.rowHeight = LocalGridMetrics::rowHeight(viewportWidth, layout.columns);
    layout.spacing = static_cast<int>(LocalGridMetrics::spacing);
    layout.leftInset = layout.rightInset = static_cast<int>(LocalGridMetrics::sideInset);
    layout.topInset = static_cast<int>(LocalGridMetrics::topInset);
    layout.footerHeight = static_cast<int>(LocalGridMetrics::footerHeight);
    return layout;
}

QWidget* LocalPhotoGridView::makeCell() {
    return new LocalPhotoTile(cuts_);
}

// Looks for the picture in a fixed order: the cache, then the known failures, then a load. Each of
// the three functions may be unset and is then passed over.
void LocalPhotoGridView::configureCell(QWidget* cell, int item) {
    auto* tile = static_cast<LocalPhotoTile*>(cell);
    const LocalImageSummary& image = model_.images()[static_cast<std::size_t>(item)];
    // Captions are kept per photo while the list stays: a date format is costly to build and a
    // scroll-through configures every tile. Assistive technology reads the grid's own text.
    auto caption = captions_.find(image.id);
    if (caption == captions_.end()) {
        caption = captions_.emplace(image.id, tileCaption(image)).first;
    }
    tile->apply(image, caption->second);
    const std::string key = localPreviewKey(image);
    // A tile that already shows this key, or failed with it, is left alone, which avoids a flicker
    // when only the record changed. One still loading goes on and asks again.
    if (tile->key() == key && tile->state() != LocalTileState::loading) {
        return;
    }
    tile->showKey(key);
    if (images_.cached) {
        if (auto picture = images_.cached(image)) {
            // A cached picture appears at once; only one that arrives from a load fades in.
            tile->setPicture(*picture, false);
            return;
        }
    }
    if (images_.failed && images_.failed(image)) {
        tile->setFailed();
        return;
    }
    if (!images_.load) {
        return;
    }
    // Noted before the load begins. The key catches a tile given another photo, the generation one
    // that was recycled and came back to the same photo, and the QPointer one that was deleted.
    const int generation = tile->generation();
    images_.load(image, [tile = QPointer<LocalPhotoTile>(tile), key, generation](QImage picture) {
        // A late answer for a tile that meanwhile shows another photo is dropped.
        if (!tile || tile->key() != key || tile->generation() != generation) {
            return;
        }
        tile->setPicture(std::move(picture), true);
    });
}

void LocalPhotoGridView::setCellSelected(QWidget* cell, bool selected) {
    static_cast<LocalPhotoTile*>(cell)->setSelected(selected);
}

// Other kinds of highlight, such as the end of one, clear the ring unless the tile is selected.
void LocalPhotoGridView::setCellHighlight(QWidget* cell, RecyclingGrid::Highlight highlight) {
    static_cast<LocalPhotoTile*>(cell)->setHighlighted(highlight == RecyclingGrid::Highlight::forSelection);
}

void LocalPhotoGridView::cellRecycled(QWidget* cell) {
    static_cast<LocalPhotoTile*>(cell)->reset();
}

void LocalPhotoGridView::itemShown(int item) {
    if (model_.wantsMore(item) && onLoadMore) {
        onLoadMore();
    }
}

void LocalPhotoGridView::selectionChanged(const std::set<int>& added) {
    // The model takes the grid's whole selection, while the added items only decide the anchor.
    // This comes before the callback, which may ask for the current photo.
    model_.userSelected(grid_->selectedItems(), added);
    if (onSelectionChange) {
        onSelectionChange();
    }
}

void LocalPhotoGridView::pressed(int item) {
    model_.pressed(item);
}

// Opens the item that was clicked, whatever the selection or the anchor.
void LocalPhotoGridView::doubleClicked(int item) {
    if (item >= 0 && item < itemCount() && onOpen) {
        onOpen(model_.images()[static_cast<std::size_t>(item)]);
    }
}

QMenu* LocalPhotoGridView::makeContextMenu(int item) {
    // The model selects and anchors the item first, so that the actions below find it as the
    // current photo. An item outside the list gets no menu.
    const auto menu = model_.contextMenu(item);
    if (!menu.shown) {
        return nullptr;
    }
    if (menu.selectionChanged) {
        grid_->setSelectedItems(model_.selection());
        if (onSelectionChange) {
            onSelectionChange();
        }
    }
    auto* popup = new QMenu(this);
    QPointer<LocalPhotoGridView> self(this);
    // The actions look up their photos when triggered, not when the menu is built, so an update in
    // between is respected. Open and Preview take the current photo, the other two the whole
    // selection.
    popup->addAction("Open", [self] {
        if (self && self->onOpen) {
            if (auto image = self->currentImage()) {
                self->onOpen(*image);
            }
        }
    });
    popup->addAction("Preview", [self] {
        if (self && self->onPreviewWindow) {
            if (auto image = self->currentImage()) {
                self->onPreviewWindow(*image, false);
            }
        }
    });
    popup->addSeparator();
    popup->addAction("Add to Upload", [self] {
        if (self && self->onAddToUpload) {
            self->onAddToUpload(self->selectedImages());
        }
    });
    popup->addAction("Show in Files", [self] {
        if (self && self->onShowInFiles) {
            self->onShowInFiles(self->selectedImages());
        }
    });
    return popup;
}

void LocalPhotoGridView::contextMenuRequested(int item, QPoint global) {
    if (auto* popup = makeContextMenu(item)) {
        // popup() returns at once, so the menu has to delete itself when it closes; otherwise each
        // one would stay with the view as its child.
        popup->setAttribute(Qt::WA_DeleteOnClose);
        popup->popup(global);
    }
}

// Returns true for a key that is used up here and false for one left to the grid's own handling.
bool LocalPhotoGridView::keyPressed(QKeyEvent* event) {
    // Return, Enter and Space are the grid's own, whatever the modifiers, also with nothing
    // selected.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto image = currentImage(); image && onOpen) {
            onOpen(*image);
        }
        return true;
    case Qt::Key_Space:
        if (auto image = currentImage(); image && onPreviewWindow) {
            onPreviewWindow(*image, true);
        }
        return true;
    default:
        return false;
    }
}

// Created on the first request and the same widget from then on; updateFooter() does nothing until
// it exists.
QWidget* LocalPhotoGridView::footer() {
    if (!footer_) {
        footer_ = new LocalGridFooterView;
    }
    return footer_;
}

bool LocalPhotoGridView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // The tiles let the pointer through to the grid: the file name's tooltip is found here,
        // over the name line of the tile under the pointer.
        auto* help = static_cast<QHelpEvent*>(event);
        // The event's position is in the view's coordinates, while the grid looks up items in
        // those of its viewport.
        const QPoint inViewport = grid_->viewport()->mapFrom(this, help->pos());
        const int item = grid_->itemAtPoint(inViewport);
        auto* tile = item >= 0 ? static_cast<LocalPhotoTile*>(grid_->cellOfItem(item)) : nullptr;
        const QPoint inTile = tile ? tile->mapFrom(this, help->pos()) : QPoint();
        if (tile && tile->nameRect().contains(inTile) && !tile->toolTip().isEmpty()) {
            // The rectangle is in the tile's coordinates and lets Qt hide the tip once the pointer
            // leaves the name line.
            QToolTip::showText(help->globalPos(), tile->toolTip(), tile, tile->nameRect());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void LocalPhotoGridView::updateFooter() {
    if (!footer_) {
        return;
    }
    static_cast<LocalGridFooterView*>(footer_)->update(
        localGridFooterText(model_.footer(), Text::Locale::current()), model_.footer().loadingMore);
}

// Builds the text for each request, so its relation to the current time is fresh, unlike the kept
// captions. An item outside the list gives an empty text.
QString LocalPhotoGridView::accessibleText(int item) const {
    if (item < 0 || item >= itemCount()) {
        return {};
    }
    return QString::fromStdString(LocalPhotosText::tileAccessibilityLabel(
        model_.images()[static_cast<std::size_t>(item)], std::chrono::system_clock::now(),
        Text::Locale::current(), Text::TimeZone::current()));
}

} // namespace korvane
