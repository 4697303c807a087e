/*
 * Builds the cells of the album's grid and fetches their small pictures. An item stacks a tile
 * that paints the ground, the thumbnail, the selection border, then the check box chip and the
 * movie badge. `configure` drives it: it refreshes name and selection and, for a new content id,
 * drops the old load and starts a coroutine that reads bytes from the camera, decodes them on a
 * worker and hands the bitmap to the thumbnail. Clicks travel the other way, as the `onOpen` and
 * `onToggle` events the owner subscribes to.
 */
#include "KorvaneApp/CameraScreen/CameraAlbumTiles.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageFile.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneApp/CameraScreen/CameraAlbumRules.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraPresentation.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/BitmapImage.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "UI/Accessibility.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <utility>

namespace korvane {

namespace {

// Shared by the tile's ground, the picture's clip and the accent border, so that their corners
// coincide.
constexpr double tileRadius = 8;

// A rounded dark ground under the white text of a tile's check box and badge.
class TileChip : public QWidget {
public:
    TileChip(double alpha, double radius)
        : alpha_(alpha)
        , radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha_)));
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }

private:
    double alpha_;
    double radius_;
};

// The selected tile's accent border, drawn above the picture.
class TileBorder : public QWidget {
public:
    explicit TileBorder(CameraTileView* tile)
        : QWidget(tile)
        , tile_(tile) {
        // The border covers the whole tile, so clicks have to pass through it to the thumbnail
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!tile_->selected) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Brand::accent().resolve(this), 3);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen 3 wide is centred on its path, so half of it, 1.5, would fall outside the widget.
        // Moving the path in by 1.5 keeps the full stroke, and the radius drops by as much, from 8
        // to 6.5, so the outer edge still follows the ground's corner.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), tileRadius - 1.5,
                                tileRadius - 1.5);
    }

private:
    CameraTileView* tile_;
};

} // namespace

std::optional<Bitmap> decodeCameraThumbnail(std::string_view bytes) {
    // A camera's thumbnail is some 160 × 120 pixels: one larger than the largest photo a camera
    // takes is none, and one its decoder would hold whole is held to a grid tile's bound.
    constexpr PictureLimits limits{.shownSize = cameraThumbnailMaxPixels, .maxPixels = 8192ull * 8192};
    return ImageFile::orientedPicture(bytes, limits).bitmap;
}

// ---- thumbnail ----

CameraThumbnailView::CameraThumbnailView(QWidget* parent)
    : QWidget(parent) {
    Accessibility::setTraits(this, {.role = QAccessible::Button,
                                    .label = [this] { return name; },
                                    .press =
                                        [this] {
                                            onOpen();
                                            return true;
                                        }});
}

void CameraThumbnailView::showPlaceholder(bool movie, bool failed) {
    // The image refers to the bitmap's pixels, so it is let go before them.
    picture_ = QImage();
    bitmap_ = Bitmap();
    // A movie gets the film symbol even when `failed` is set too; with both false the bare ground
    // shows.
    if (movie) {
        placeholder_ = "film";
    } else if (failed) {
        placeholder_ = "photo.badge.exclamationmark";
    } else {
        placeholder_.reset();
    }
    update();
}

void CameraThumbnailView::showPicture(Bitmap bitmap) {
    bitmap_ = std::move(bitmap);
    // Made from the member, not from the argument, whose contents have just been moved away.
    picture_ = imageOfBitmap(bitmap_);
    placeholder_.reset();
    update();
}

void CameraThumbnailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), tileRadius, tileRadius);
    painter.setClipPath(clip);
    if (!picture_.isNull()) {
        // Filled to the tile, cut at the longer side.
        const QSizeF fitted =
            QSizeF(picture_.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatioByExpanding);
        // One side fits and the other overhangs evenly, which gives a negative offset for the clip
        // to cut. In a 184 × 138 view a 480 × 320 picture becomes 207 × 138 and starts at x =
        // -11.5; a 160 × 120 one fits exactly.
        const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        painter.drawImage(target, picture_);
        return;
    }
    if (!placeholder_) {
        return;
    }
    if (auto symbol = SymbolImage::named(*placeholder_, 26, FontWeight::regular())) {
        const double scale = devicePixelRatioF();
        QImage image = symbol->render(scale, SystemColor::tertiaryLabel().resolve(this));
        // The symbol is rendered in device pixels but drawn in widget units: at scale 2 an image
        // 52 pixels wide covers 26.
        const QSizeF side = QSizeF(image.size()) / scale;
        painter.drawImage(
            QRectF((width() - side.width()) / 2, (height() - side.height()) / 2, side.width(), side.height()),
            image);
    }
}

void CameraThumbnailView::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void CameraThumbnailView::mouseReleaseEvent(QMouseEvent* event) {
    // The first release uses up the press, so a drag that ends outside leaves nothing behind for a
    // later release.
    const bool wasPressed = std::exchange(pressed_, false);
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        onOpen();
    }
    event->accept();
}

// ---- tile ----

CameraTileView::CameraTileView(QWidget* parent)
    : QWidget(parent)
    , border_(new TileBorder(this)) {
    installEventFilter(this);
}

void CameraTileView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SystemColor::quaternaryLabel().resolve(this));
    painter.drawRoundedRect(QRectF(rect()), tileRadius, tileRadius);
}

bool CameraTileView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::Resize) {
        border_->setGeometry(rect());
    }
    // The border stays above whatever is added to the tile after it (the picture first). Done
    // here rather than while painting: a paint that raises or updates a child asks for another
    // paint, and the grid would be drawn for ever.
    if (watched == this && event->type() == QEvent::ChildAdded &&
        static_cast<QChildEvent*>(event)->child() != border_) {
        border_->raise();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- item ----

CameraAlbumItem::CameraAlbumItem(QWidget* parent)
    : QWidget(parent)
    , tile_(new CameraTileView(this))
    , thumbnail_(new CameraThumbnailView(tile_))
    , check_(new QCheckBox())
    , badge_(new TileChip(0.6, 4))
    , badgeText_(new Label()) {
    setFixedSize(width, height);
    pinSubview(this, tile_);
    pinSubview(tile_, thumbnail_);

    QPalette white = check_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    white.setColor(QPalette::ButtonText, Qt::white);
    check_->setPalette(white);
    check_->setFont(Brand::font(10, FontWeight::medium()).qfont());
    // `clicked` is not emitted by `setChecked`, so the calls to `setSelected` while the page is
    // redrawn do not come back as toggles.
    QObject::connect(check_, &QCheckBox::clicked, this, [this] { onToggle(); });
    auto* holder = new TileChip(0.55, 5);
    holder->setParent(tile_);
    pinSubview(holder, check_, 2, 5, 2, 6);

    auto* film = new QLabel();
    if (auto symbol = SymbolImage::named("film", 10, FontWeight::regular())) {
        QPixmap face = QPixmap::fromImage(symbol->render(devicePixelRatioF(), Qt::white));
        face.setDevicePixelRatio(devicePixelRatioF());
        film->setPixmap(face);
    }
    badgeText_->setFont(Brand::font(preferredPointSize(TextStyle::caption2), FontWeight::semibold()));
    badgeText_->setTextColor(DynamicColor(QColor(Qt::white)));
    badge_->setParent(tile_);
    auto* badgeLayout = new QHBoxLayout(badge_);
    badgeLayout->setContentsMargins(5, 2, 5, 2);
    badgeLayout->setSpacing(3);
    badgeLayout->addWidget(film);
    badgeLayout->addWidget(badgeText_);
    badge_->hide();

    thumbnail_->onOpen.subscribe(lifetime_, [this] { onOpen(); });

    // The check box's chip at the top left, no wider than the tile allows; the badge at the
    // bottom right.
    holder->move(6, 6);
    // Leaves 6 free on both sides, 184 - 12 = 172 at most, so a long name cannot push the chip
    // past the tile.
    holder->setMaximumWidth(width - 12);
    holder->adjustSize();
    holder->raise();
    badge_->raise();
}

// Keeps `contentId_`, so a later `configure` for the same file returns early and does not start
// the load again.
void CameraAlbumItem::cancelLoad() {
    if (load_) {
        load_->cancel();
    }
}

void CameraAlbumItem::setSelected(bool selected) {
    check_->setChecked(selected);
    tile_->selected = selected;
    tile_->update();
}

void CameraAlbumItem::configure(const CameraAlbumEntry& entry, bool selected,
                                std::shared_ptr<CameraService> service) {
    check_->setText(QString::fromStdString(entry.name));
    check_->setAccessibleName(QString::fromStdString("Select " + entry.name));
    check_->parentWidget()->adjustSize();
    setSelected(selected);
    // The same file keeps its picture or its running load; its name and check mark are already
    // refreshed above.
    if (contentId_ == entry.contentId) {
        return;
    }
    // Set before the load starts, since the coroutine compares its own id with this one when it
    // resumes.
    contentId_ = entry.contentId;

    const bool movie = entry.kind == CameraMediaKind::movie;
    badgeText_->setText(CameraAlbumRules::badgeText(entry.name));
    badge_->setVisible(movie);
    badge_->adjustSize();
    // The text decides the badge's width, so it is sized before it is placed: 40 wide, it starts
    // at 184 - 6 - 40 = 138 and ends 6 short of the edge.
    badge_->move(width - 6 - badge_->width(), height - 6 - badge_->height());

    thumbnail_->name = entry.name;
    thumbnail_->setAccessibleName(QString::fromStdString(entry.name));
    thumbnail_->setAccessibleDescription(QString::fromStdString("Opens " + entry.name));
    // Takes the last file's picture away at once, so that it does not stand under the new name
    // while the load runs.
    thumbnail_->showPlaceholder(false, false);
    if (load_) {
        load_->cancel();
        load_.reset();
    }
    if (!CameraAlbumRules::requestsThumbnail(entry)) {
        thumbnail_->showPlaceholder(true, false);
        return;
    }
    load_ =
        lifetime_.spawn([this, service = std::move(service), id = entry.contentId, movie]() -> Async<void> {
            std::optional<Bitmap> image;
            try {
                const std::string bytes = co_await service->cards().picture(id, CameraPictureKind::thumbnail);
                image = co_await WorkerPool::shared().run([bytes] { return decodeCameraThumbnail(bytes); });
            } catch (const CancellationError&) {
                throw; // a cell that shows another file by now, or has gone, shows nothing
            } catch (...) {
                // A preview the camera does not give shows the placeholder below.
            }
            // A load that got its result despite the cancel ends here instead of drawing over the
            // file shown now.
            if (contentId_ != id) {
                co_return;
            }
            if (image) {
                thumbnail_->showPicture(std::move(*image));
            } else {
                // Reached when the read threw or the decoder gave no bitmap: a movie shows the
                // film symbol, a photo the failed one.
                thumbnail_->showPlaceholder(movie, !movie);
            }
        });
}

} // namespace korvane
