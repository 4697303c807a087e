#include "KorvaneApp/Surfaces/UploadIslandController.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Surfaces/UploadIslandPanel.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneApp/Widgets/UploadThumbnails.h"
#include "UI/ActiveWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace korvane {

std::shared_ptr<UploadIslandController> UploadIslandController::make(Hooks hooks, Clock& clock) {
    return std::make_shared<UploadIslandController>(std::move(hooks), clock);
}

std::shared_ptr<UploadIslandController> UploadIslandController::make(Hooks hooks) {
    return make(std::move(hooks), ContinuousClock::shared());
}

UploadIslandController::UploadIslandController(Hooks hooks, Clock& clock)
    : hooks_(std::move(hooks))
    , clock_(clock)
    , feed_(UploadIslandFeed::make(std::chrono::seconds(5), std::chrono::milliseconds(100),
                                   std::chrono::milliseconds(100), clock)) {
    // Ended last: the panel goes once nothing can present on it any more.
    lifetime_.add([this] {
        island_ = nullptr;
        if (panel_) {
            panel_->hide();
        }
        panel_.reset();
    });
    lifetime_.add([feed = feed_] { feed->stop(); });
}

UploadIslandController::~UploadIslandController() = default;

UploadIslandThumbnailView::Loader
UploadIslandController::thumbnailLoader(std::shared_ptr<UploadThumbnails> thumbnails) {
    if (!thumbnails) {
        return {};
    }
    return [thumbnails](UploadIslandModel::Item item,
                        std::function<bool()> wanted) -> Async<std::optional<Image>> {
        UploadThumbnails::Image bitmap = co_await thumbnails->thumbnail(item.id, std::move(wanted));
        if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) {
            co_return std::nullopt;
        }
        const QImage::Format format = bitmap->layout == Bitmap::Layout::bgraPremultiplied
                                          ? QImage::Format_ARGB32_Premultiplied
                                      : bitmap->layout == Bitmap::Layout::rgba ? QImage::Format_RGBA8888
                                                                               : QImage::Format_RGB888;
        // A copy: the tile keeps its image, not the cache's bitmap.
        const QImage image =
            QImage(bitmap->pixels.data(), bitmap->width, bitmap->height, bitmap->bytesPerRow(), format)
                .copy();
        co_return Image::fromQImage(image, false);
    };
}

std::vector<QRectF> UploadIslandController::windowControls() {
    std::vector<QRectF> controls;
    if (const std::optional<ActiveWindowArea> area = activeWindowArea()) {
        controls.push_back(UploadIslandGeometry::windowControls(QRectF(area->frame), QRectF(area->client)));
    }
    // The application's own windows, focused or not: their places are known here exactly.
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (!top->isVisible() || top->isMinimized() || (type != Qt::Window && type != Qt::Dialog)) {
            continue;
        }
        controls.push_back(
            UploadIslandGeometry::windowControls(QRectF(top->frameGeometry()), QRectF(top->geometry())));
    }
    return controls;
}

bool UploadIslandController::anotherApplicationActive() {
    const std::optional<ActiveWindowArea> area = activeWindowArea();
    return area && !area->own;
}

void UploadIslandController::start() {
    // Stopped for good: what it would watch would end at once.
    if (lifetime_.ended()) {
        return;
    }
    watchScreens();
    lifetime_.own(std::make_unique<ActiveWindowWatch>([this] { focusedWindowChanged(); }));
    // The feed is stopped when the lifetime ends, before it could hand anything over.
    feed_->present = [this](const UploadIslandModel::Summary& summary) { present(summary); };
    feed_->dismiss = [this] { dismiss(); };
    lifetime_.own(std::make_unique<Observing>([this] {
        UploadsSource* source = hooks_.source();
        // Before start-up is ready the island shows nothing, whatever the uploads hold.
        feed_->updateQueue(source ? source->state() : UploadQueueState{});
    }));
    lifetime_.own(std::make_unique<Observing>([this] {
        UploadsSource* source = hooks_.source();
        feed_->updateReview(source ? source->review() : std::nullopt);
    }));
    lifetime_.own(std::make_unique<Observing>(
        [this] { setStandsAside(hooks_.pageShowsUploads && hooks_.pageShowsUploads()); }));
}

void UploadIslandController::setStandsAside(bool aside) {
    if (aside == standsAside_) {
        return;
    }
    standsAside_ = aside;
    if (aside) {
        expanded_ = false;
        if (island_) {
            island_->reset();
        }
        if (panel_) {
            panel_->hide();
        }
        return;
    }
    if (summary_) {
        geometry_.reset();
        feed_->republish();
    }
}

void UploadIslandController::stop() {
    lifetime_.end();
}

void UploadIslandController::watchScreens() {
    // The connections end with the lifetime, which owns their context.
    QObject* context = &lifetime_.own(std::make_unique<QObject>());
    auto changed = [this] {
        GuiThread::assertIsolated("UploadIslandController");
        screensChanged();
    };
    auto follow = [context, changed](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context, changed);
        QObject::connect(screen, &QScreen::availableGeometryChanged, context, changed);
    };
    for (QScreen* screen : QGuiApplication::screens()) {
        follow(screen);
    }
    auto* app = qGuiApp;
    QObject::connect(app, &QGuiApplication::screenAdded, context, [follow, changed](QScreen* screen) {
        follow(screen);
        changed();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, context, changed);
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, context, changed);
}

void UploadIslandController::present(const UploadIslandModel::Summary& summary) {
    summary_ = summary;
    if (standsAside_) {
        if (panel_) {
            panel_->hide();
        }
        return;
    }
    auto geometry = UploadIslandPanel::placementSupported() ? lookUpGeometry() : std::nullopt;
    if (!geometry) {
        if (panel_) {
            panel_->hide();
        }
        return;
    }
    makePanelAndIsland(*geometry);
    // The island measures the summary's texts first; the panel then takes the size they need.
    island_->apply(summary, *geometry, expanded_);
    placePanel(*geometry, expanded_);
    if (!panel_->isVisible()) {
        panel_->show();
    }
}

void UploadIslandController::dismiss() {
    summary_.reset();
    expanded_ = false;
    if (island_) {
        island_->reset();
    }
    if (panel_) {
        panel_->hide();
    }
}

std::optional<UploadIslandGeometry> UploadIslandController::lookUpGeometry() {
    if (geometry_) {
        return geometry_;
    }
    auto geometry = placement();
    if (geometry && panel_ && island_) {
        // An island is built for one placement; the next step makes one for the new placement.
        delete island_;
        island_ = nullptr;
    }
    geometry_ = geometry;
    return geometry;
}

std::optional<UploadIslandGeometry> UploadIslandController::placement() const {
    auto geometry = UploadIslandGeometry::resolve(hooks_.screens(), hooks_.keepClear ? hooks_.keepClear()
                                                                                     : std::vector<QRectF>());
    if (!geometry || !hooks_.ownWindow) {
        return geometry;
    }
    const std::optional<QRectF> window = hooks_.ownWindow();
    if (!window || (hooks_.anotherInFront && hooks_.anotherInFront())) {
        return geometry;
    }
    // Larger text may have widened the island beyond its resting width.
    const double width = std::max(geometry->islandWidth(), island_ ? island_->islandWidth() : 0.0);
    return geometry->outside(*window, width);
}

void UploadIslandController::makePanelAndIsland(const UploadIslandGeometry& geometry) {
    if (!panel_) {
        panel_ = std::make_unique<UploadIslandPanel>();
    }
    if (island_) {
        return;
    }
    // The island goes with the panel, which the lifetime drops before anything else of this.
    UploadIslandView::Actions actions;
    actions.setExpanded = [this](bool expanded) { setExpanded(expanded); };
    actions.open = [this] { openUploads(); };
    actions.thumbnail = hooks_.thumbnails ? hooks_.thumbnails() : UploadIslandThumbnailView::Loader();
    island_ = new UploadIslandView(geometry, std::move(actions), clock_, panel_.get());
    island_->setGeometry(panel_->rect());
    island_->show();
}

void UploadIslandController::setExpanded(bool expanded) {
    if (expanded == expanded_ || !summary_ || !panel_) {
        return;
    }
    auto geometry = lookUpGeometry();
    if (!geometry || !island_) {
        return;
    }
    expanded_ = expanded;
    // The panel is always large enough for what the island draws: it grows before the island
    // opens and shrinks after it has closed.
    if (!expanded) {
        island_->apply(*summary_, *geometry, false);
        placePanel(*geometry, false);
    } else {
        placePanel(*geometry, true);
        island_->apply(*summary_, *geometry, true);
    }
}

void UploadIslandController::placePanel(const UploadIslandGeometry& geometry, bool expanded) {
    const double detailsHeight = island_->openHeight() - geometry.collapsedHeight();
    const double width = expanded ? island_->openWidth() : island_->islandWidth();
    panel_->setGeometry(geometry.panelFrame(expanded, width, detailsHeight).toRect());
    island_->setGeometry(panel_->rect());
}

void UploadIslandController::openUploads() {
    setExpanded(false);
    if (hooks_.showUploads) {
        hooks_.showUploads();
    }
}

void UploadIslandController::focusedWindowChanged() {
    // The application's own window shown, hidden or minimised moves the focus too.
    setStandsAside(hooks_.pageShowsUploads && hooks_.pageShowsUploads());
    if (standsAside_) {
        return;
    }
    // Dismissed: the next presentation places the island afresh. Off the screen for want of a place
    // clear of the application's window, it comes back once that window has made room.
    if (!summary_) {
        geometry_.reset();
        return;
    }
    const auto next = placement();
    if (next == geometry_) {
        return;
    }
    geometry_.reset();
    feed_->republish();
}

void UploadIslandController::screensChanged() {
    geometry_.reset();
    if (!summary_) {
        dismiss();
        return;
    }
    feed_->republish();
}

} // namespace korvane
