/*
 * Puts the upload summary on screen as a floating island and keeps it placed as displays and the
 * focused window change. Two observations pass the queue state and the review progress to the
 * feed, which decides when to call present or dismiss. Presenting resolves a placement, builds the
 * panel and island if needed, fills the island and then sizes the panel around it. The placement
 * is cached in geometry_, and changes drop it and ask the feed to republish, so that present
 * resolves it again.
 */
#include "KorvaneApp/Surfaces/NotchController.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/MainActor.h"
#include "KorvaneApp/Kit/UploadThumbnails.h"
#include "KorvaneApp/Surfaces/NotchPanel.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "UI/ActiveWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

namespace korvane {

std::shared_ptr<NotchController> NotchController::make(Hooks hooks, Clock& clock) {
    return std::make_shared<NotchController>(std::move(hooks), clock);
}

std::shared_ptr<NotchController> NotchController::make(Hooks hooks) {
    return make(std::move(hooks), ContinuousClock::shared());
}

NotchController::NotchController(Hooks hooks, Clock& clock)
    : hooks_(std::move(hooks))
    , clock_(clock)
    , feed_(NotchFeed::make(std::chrono::seconds(5), std::chrono::milliseconds(100),
                            std::chrono::milliseconds(100), clock)) {}

NotchController::~NotchController() {
    stop();
}

NotchThumbnailView::Loader NotchController::thumbnailLoader(std::shared_ptr<UploadThumbnails> thumbnails) {
    // Without thumbnails the loader is empty, the same value the island gets when the hook is not
    // set. Otherwise the returned loader shares ownership, so the thumbnails outlive any load
    // still running.
    if (!thumbnails)
        return {};
    return [thumbnails](NotchUploadModel::Item item,
                        std::function<bool()> wanted) -> Async<std::optional<Image>> {
        UploadThumbnails::Image bitmap = co_await thumbnails->thumbnail(item.id, std::move(wanted));
        if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0)
            co_return std::nullopt;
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

std::vector<QRectF> NotchController::windowControls() {
    std::vector<QRectF> controls;
    if (const std::optional<ActiveWindowArea> area = activeWindowArea())
        controls.push_back(NotchGeometry::windowControls(QRectF(area->frame), QRectF(area->client)));
    // The application's own windows, focused or not: their places are known here exactly.
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        // Popups, tool tips and other special window types are left out, as are hidden and
        // minimized windows; only ordinary windows and dialogs count.
        const Qt::WindowType type = top->windowType();
        if (!top->isVisible() || top->isMinimized() || (type != Qt::Window && type != Qt::Dialog))
            continue;
        controls.push_back(
            NotchGeometry::windowControls(QRectF(top->frameGeometry()), QRectF(top->geometry())));
    }
    return controls;
}

// Needs an object already owned by a shared_ptr, because every callback holds a weak reference
// taken here. The feed calls present and dismiss without checking them, so both are set before the
// observations start passing states in.
void NotchController::start() {
    watchScreens();
    std::weak_ptr<NotchController> focusWatch = weak_from_this();
    activeWindow_ = std::make_unique<ActiveWindowWatch>([focusWatch] {
        if (auto self = focusWatch.lock())
            self->focusedWindowChanged();
    });
    std::weak_ptr<NotchController> weak = weak_from_this();
    feed_->present = [weak](const NotchUploadModel::Summary& summary) {
        if (auto self = weak.lock())
            self->present(summary);
    };
    feed_->dismiss = [weak] {
        if (auto self = weak.lock())
            self->dismiss();
    };
    stateObserving_.emplace([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        UploadsSource* source = self->hooks_.source();
        // Before start-up is ready the island shows nothing, whatever the uploads hold.
        self->feed_->updateQueue(source ? source->state() : UploadQueueState{});
    });
    reviewObserving_.emplace([weak] {
        auto self = weak.lock();
        if (!self)
            return;
        UploadsSource* source = self->hooks_.source();
        self->feed_->updateReview(source ? source->review() : std::nullopt);
    });
}

// The sources are cut off before the feed and the feed before the widgets, so nothing presents
// into a panel being torn down. Each step tolerates a repeat, which matters because the destructor
// calls this again after an explicit stop.
void NotchController::stop() {
    if (stateObserving_)
        stateObserving_->cancel();
    stateObserving_.reset();
    if (reviewObserving_)
        reviewObserving_->cancel();
    reviewObserving_.reset();
    feed_->stop();
    screenObserver_.reset();
    activeWindow_.reset();
    // The island is a child of the panel and is deleted with it, so the plain pointer is cleared
    // and never deleted here.
    island_ = nullptr;
    if (panel_)
        panel_->hide();
    panel_.reset();
}

void NotchController::watchScreens() {
    // The context of every connection below: destroying this one object disconnects them all,
    // which is how stop ends the watching.
    screenObserver_ = std::make_unique<QObject>();
    QObject* context = screenObserver_.get();
    std::weak_ptr<NotchController> weak = weak_from_this();
    auto changed = [weak] {
        if (auto self = weak.lock()) {
            MainActor::assertIsolated("NotchController");
            self->screensChanged();
        }
    };
    auto follow = [context, changed](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, context, changed);
        QObject::connect(screen, &QScreen::availableGeometryChanged, context, changed);
    };
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    auto* app = qGuiApp;
    // A display plugged in later needs its own geometry connections, besides the placement being
    // resolved again.
    QObject::connect(app, &QGuiApplication::screenAdded, context, [follow, changed](QScreen* screen) {
        follow(screen);
        changed();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, context, changed);
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, context, changed);
}

void NotchController::present(const NotchUploadModel::Summary& summary) {
    // Kept even when no placement is found: the panel then stays hidden, and a later screen change
    // sees a summary and republishes it.
    summary_ = summary;
    auto geometry = NotchPanel::placementSupported() ? lookUpGeometry() : std::nullopt;
    if (!geometry) {
        if (panel_)
            panel_->hide();
        return;
    }
    makePanelAndIsland(*geometry);
    // The island measures the summary's texts first; the panel then takes the size they need.
    island_->apply(summary, *geometry, expanded_);
    placePanel(*geometry, expanded_);
    if (!panel_->isVisible())
        panel_->show();
}

void NotchController::dismiss() {
    summary_.reset();
    // The next summary starts out closed. Panel and island are only hidden and reset, so they can
    // be used again.
    expanded_ = false;
    if (island_)
        island_->reset();
    if (panel_)
        panel_->hide();
}

// Answers the cached placement until a screen or focus change clears it. A failed lookup caches
// nothing, so the next call tries again.
std::optional<NotchGeometry> NotchController::lookUpGeometry() {
    if (geometry_)
        return geometry_;
    auto geometry = NotchGeometry::resolve(hooks_.screens(),
                                           hooks_.keepClear ? hooks_.keepClear() : std::vector<QRectF>());
    if (geometry && panel_ && island_) {
        // An island is built for one placement; the next step makes one for the new placement.
        delete island_;
        island_ = nullptr;
    }
    geometry_ = geometry;
    return geometry;
}

void NotchController::makePanelAndIsland(const NotchGeometry& geometry) {
    if (!panel_)
        panel_ = std::make_unique<NotchPanel>();
    // An existing island is kept, since lookUpGeometry has already deleted one built for another
    // placement. A replacement is filled by present with the current expanded_, so an open island
    // stays open when it moves.
    if (island_)
        return;
    std::weak_ptr<NotchController> weak = weak_from_this();
    NotchIslandView::Actions actions;
    actions.setExpanded = [weak](bool expanded) {
        if (auto self = weak.lock())
            self->setExpanded(expanded);
    };
    actions.open = [weak] {
        if (auto self = weak.lock())
            self->openUploads();
    };
    actions.thumbnail = hooks_.thumbnails ? hooks_.thumbnails() : NotchThumbnailView::Loader();
    island_ = new NotchIslandView(geometry, std::move(actions), clock_, panel_.get());
    island_->setGeometry(panel_->rect());
    island_->show();
}

void NotchController::setExpanded(bool expanded) {
    // Ignored when nothing changes or nothing is presented.
    if (expanded == expanded_ || !summary_ || !panel_)
        return;
    auto geometry = lookUpGeometry();
    // The lookup may just have deleted the island for a new placement. expanded_ is not yet
    // changed at this point, so giving up leaves the state consistent.
    if (!geometry || !island_)
        return;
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

// The details height is the open height less the collapsed one, because panelFrame adds the
// collapsed height back. An open height of 212 over a collapsed 32 gives 180, and the expanded
// panel becomes 32 + 180 + 40 = 252 high. The island must exist, as its measurements are read
// here.
void NotchController::placePanel(const NotchGeometry& geometry, bool expanded) {
    const double detailsHeight = island_->openHeight() - geometry.collapsedHeight();
    const double width = expanded ? island_->openWidth() : island_->islandWidth();
    panel_->setGeometry(geometry.panelFrame(expanded, width, detailsHeight).toRect());
    island_->setGeometry(panel_->rect());
}

void NotchController::openUploads() {
    setExpanded(false);
    if (hooks_.showUploads)
        hooks_.showUploads();
}

void NotchController::focusedWindowChanged() {
    // Hidden: the next presentation places the island afresh.
    if (!summary_ || !geometry_) {
        geometry_.reset();
        return;
    }
    const auto next = NotchGeometry::resolve(hooks_.screens(),
                                             hooks_.keepClear ? hooks_.keepClear() : std::vector<QRectF>());
    // An unchanged placement keeps the island, so most focus changes that do not affect it cost no
    // rebuild.
    if (next == geometry_)
        return;
    geometry_.reset();
    feed_->republish();
}

// Unlike a focus change, this always drops the placement without comparing. Republishing sends the
// current summary again although it has not changed, which is what brings present back to resolve
// the new position.
void NotchController::screensChanged() {
    geometry_.reset();
    if (!summary_) {
        dismiss();
        return;
    }
    feed_->republish();
}

} // namespace korvane
