/*
 * Builds the hooks that join the photo grid to the detail page, the shared preview window and the
 * thumbnail loader. makeDetail creates the rules and their view and starts them, while the grid's
 * preview goes through presentFromGrid. The tile hooks put the loader behind three functions that
 * share one remembered catalog revision. The hooks capture shared pointers by value, so they can
 * be called after the function that made them has returned.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailAndPreview.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetail.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetailView.h"
#include "KorvaneApp/LocalPhotosScreen/LocalThumbnailLoader.h"
#include "KorvaneApp/Widgets/PreviewWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace korvane {

namespace {

bool previewShown() {
    return PreviewWindow::exists() && PreviewWindow::shared().isVisible();
}

void presentFromGrid(const LocalPhotosShell& shell, const std::shared_ptr<LocalCatalogService>& service,
                     const std::function<QWidget*()>& host, const LocalImageSummary& image, bool toggle,
                     std::optional<QRect> frame) {
    GuiThread::assertIsolated("presentPreviewWindow");
    PreviewWindow& preview = PreviewWindow::shared();
    // Toggling compares with the photo actually shown, not the one requested, so the window closes
    // only when it already displays this image.
    if (previewShown() && toggle && preview.shownId == image.id) {
        preview.close();
        return;
    }
    preview.requestedId = image.id;
    // The frame is fixed at the time of the call; the window gets this same rectangle whenever it
    // asks.
    preview.sourceFrame = [frame] { return frame; };
    preview.host = host;
    preview.keyHandler = [host](const QKeyEvent& event) {
        const int key = event.key();
        // Other keys are reported as unhandled, which leaves them to the preview window.
        if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
            return false;
        }
        QWidget* window = host ? host() : nullptr;
        QWidget* focus = window ? window->window()->focusWidget() : nullptr;
        if (!focus) {
            return false;
        }
        // The event can live on the stack because sendEvent delivers it before returning and does
        // not take ownership. The modifiers go along, so a Shift+arrow arrives as one.
        QKeyEvent forwarded(QEvent::KeyPress, key, event.modifiers());
        QApplication::sendEvent(focus, &forwarded);
        return true;
    };
    // The service's own: the preview opens even when the grid has gone meanwhile.
    service->carryOut([catalog = service.get(), shell, id = image.id]() -> Async<void> {
        auto outcome = co_await attempt(catalog->nativePreview()->preview(id));
        if (outcome.error() && !isCancellation(outcome.error()) &&
            !LocalNativePreviewService::isPhotoChanged(outcome.error()) && shell.report) {
            shell.report(outcome.error(), "Unable to preview the photo");
        }
    });
}

} // namespace

LocalPhotosDetailAndPreview makeLocalPhotosDetailAndPreview(LocalPhotosShell shell,
                                                            std::shared_ptr<LocalCatalogService> service,
                                                            std::shared_ptr<LocalThumbnailLoader> loader,
                                                            Clock& clock, std::function<QWidget*()> host) {
    LocalPhotosDetailAndPreview hooks;
    // Only the address is kept, so the clock must outlive the hooks and the detail pages made from
    // them.
    Clock* clockPointer = &clock;
    hooks.makeDetail = [shell, service, loader, clockPointer](LocalPhotoDetailContext context) -> QWidget* {
        LocalPhotoDetail::Dependencies d;
        d.shell = shell;
        d.service = service;
        d.loader = loader;
        d.clock = clockPointer;
        // Uses the platform's double-click time in place of the default of 400 ms.
        d.doubleClickInterval = std::chrono::milliseconds(QApplication::doubleClickInterval());
        auto rules = LocalPhotoDetail::make(std::move(d), context.image.id);
        // The order up to start() matters: start() renders at once and reads hasNeighbor, and the
        // view must have subscribed to the rules before that to see it.
        rules->neighbor = context.neighbor;
        rules->hasNeighbor = context.hasNeighbor;
        auto* view = new LocalPhotoDetailView(rules);
        // Bound to the view's lifetime, so the screen's close function is not called for a page
        // that is gone.
        rules->onBack.subscribe(view->lifetime(), context.close);
        rules->start();
        return view;
    };
    hooks.presentPreview = [shell, service, host](const LocalImageSummary& image, bool toggle,
                                                  std::optional<QRect> frame) {
        presentFromGrid(shell, service, host, image, toggle, frame);
    };
    hooks.previewIsVisible = previewShown;
    hooks.previewRequestedId = [] { return PreviewWindow::shared().requestedId; };
    return hooks;
}

LocalTileImages localTileImages(std::shared_ptr<LocalThumbnailLoader> loader,
                                std::shared_ptr<LocalCatalogService> service) {
    LocalTileImages images;
    // Held by a shared pointer because the failed and load hooks each carry a copy of the lambda
    // and must agree on one revision.
    auto seenRevision = std::make_shared<std::optional<std::int64_t>>();
    // Weak, so the tile hooks do not keep the catalog alive.
    std::weak_ptr<LocalCatalogService> weak = service;
    const auto forgetFailuresOfAnEarlierRevision = [loader, weak, seenRevision] {
        auto catalog = weak.lock();
        if (!catalog) {
            return;
        }
        // The first call only notes the revision. If it goes from 4 to 5 later, the remembered
        // failures are dropped once and the tiles may be tried again.
        if (*seenRevision && **seenRevision != catalog->revision()) {
            loader->clearFailed();
        }
        *seenRevision = catalog->revision();
    };
    images.cached = [loader](const LocalImageSummary& image) -> std::optional<QImage> {
        if (const QImage* hit = loader->cached(LocalThumbnailLoader::key(image, false))) {
            return *hit;
        }
        return std::nullopt;
    };
    images.failed = [loader, forgetFailuresOfAnEarlierRevision](const LocalImageSummary& image) {
        // Comes before the question, so a failure from an older revision is not reported.
        forgetFailuresOfAnEarlierRevision();
        return loader->hasFailed(LocalThumbnailLoader::key(image, false));
    };
    images.load = [loader, forgetFailuresOfAnEarlierRevision](const LocalImageSummary& image,
                                                              std::function<void(QImage)> done) {
        forgetFailuresOfAnEarlierRevision();
        loader->load(image, false, std::move(done));
    };
    return images;
}

} // namespace korvane
