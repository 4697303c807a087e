/*
 * Keeps the state of a page that shows one photo and turns the user's actions into background
 * work. show() sets the photo and wipes what belonged to the last one, load() then reads the
 * record, and the preview image and the folder's duplicate check follow from it. After a change of
 * state render() fires, and the view asks look() for a fresh snapshot. Work that has to outlast
 * the page goes through the service's carryOut, while the follow-ups that write to the page's
 * fields are spawned on lifetime_.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetail.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"
#include "KorvaneApp/LocalPhotosScreen/LocalThumbnailLoader.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/PreviewWindow.h"
#include "UI/Animation.h"

#include <QKeyEvent>
#include <algorithm>

namespace korvane {

// The lower bound is applied first, then the upper one: 6 enlarged by a step of 1.5 gives 9 and
// comes out as 8, while 1 divided by 1.5 comes out as 1.
double LocalDetailZoom::clamped(double magnification) {
    return std::min(std::max(magnification, minimum), maximum);
}

// The constructor is private, so std::make_shared cannot reach it. The object must be owned by a
// shared_ptr because showPreviewWindow() calls weak_from_this(), which would give an empty pointer
// otherwise.
std::shared_ptr<LocalPhotoDetail> LocalPhotoDetail::make(Dependencies dependencies, std::string imageId) {
    return std::shared_ptr<LocalPhotoDetail>(
        new LocalPhotoDetail(std::move(dependencies), std::move(imageId)));
}

LocalPhotoDetail::LocalPhotoDetail(Dependencies dependencies, std::string imageId)
    : d_(std::move(dependencies))
    , imageId_(std::move(imageId)) {}

// Defined here because the header only declares Observing, and the unique_ptr to it needs the full
// type when it is destroyed.
LocalPhotoDetail::~LocalPhotoDetail() = default;

void LocalPhotoDetail::start() {
    GuiThread::assertIsolated("LocalPhotoDetail.start");
    show(imageId_);
    observing_ = std::make_unique<Observing>([this] { revisionCheck(); });
}

// The first call has nothing to compare with and just records the revision. After that, 7 followed
// by 8 reads the record again, and 8 followed by 8 does nothing.
void LocalPhotoDetail::revisionCheck() {
    const std::int64_t revision = d_.service->revision();
    if (shownRevision_ && *shownRevision_ != revision) {
        reload();
    }
    shownRevision_ = revision;
}

void LocalPhotoDetail::render() {
    onRender();
}

LocalPhotoDetail::Look LocalPhotoDetail::look() const {
    Look look;
    // An unset hook counts as no neighbour, so the step is disabled rather than an empty function
    // called.
    look.previousEnabled = hasNeighbor && hasNeighbor(imageId_, -1);
    look.nextEnabled = hasNeighbor && hasNeighbor(imageId_, +1);
    // Without a record the remaining fields keep their defaults, which leave the preview and add
    // buttons disabled.
    if (!detail_) {
        look.state = loadError_ ? Look::State::failed : Look::State::loading;
        look.spinner = !loadError_;
        return look;
    }
    look.state = Look::State::shown;
    // The pending marks hold a photo's id, not a flag, so a request still running for an earlier
    // photo does not disable the buttons of this one. An empty mark equals no id.
    const bool pending = previewPendingFor_ == imageId_;
    const bool adding = queueingFor_ == imageId_;
    look.previewTitle = pending ? "Preparing preview\u2026" : "Preview";
    look.previewEnabled = !pending && detail_->fileAvailable;
    look.addTitle = LocalPhotosText::uploadButtonTitle(*detail_, adding);
    look.addTooltip = LocalPhotosText::uploadBlockReason(*detail_);
    look.addEnabled = !look.addTooltip && !adding;
    const bool present = detail_->image.remoteStatus == LocalRemoteStatus::present;
    look.addSymbol = present ? "checkmark" : "arrow.up";
    look.addTone = present ? Look::AddTone::secondary : Look::AddTone::primary;
    look.rawBadge = detail_->image.isRaw;
    look.failure = previewFailed_;
    look.failureReason =
        detail_->image.isRaw ? "No embedded RAW preview was found." : "The image could not be read.";
    // A grid thumbnail standing in for the larger image already ends the spinner, as the canvas is
    // no longer empty.
    look.spinner = canvasImage_.isNull() && !previewFailed_;
    look.zoomLabel = "Preview photo, " + detail_->image.filename;
    look.enabledForPreview = !pending && detail_->fileAvailable;
    return look;
}

// The id changes first, so that answers still on their way for the old photo fail their comparison
// with imageId_. The pending marks and refreshedFolder_ are kept on purpose: the marks are
// compared by id, and the folder may well be the same one.
void LocalPhotoDetail::show(std::string imageId) {
    GuiThread::assertIsolated("LocalPhotoDetail.show");
    imageId_ = std::move(imageId);
    detail_.reset();
    loadError_.reset();
    previewFailed_ = false;
    canvasImage_ = QImage();
    // A click still waiting out the double-click interval was meant for the old photo and must not
    // open the new one.
    if (clickTask_) {
        clickTask_->cancel();
    }
    zoom_ = LocalDetailZoom{};
    onZoom(zoom_);
    render();
    startLoad(true);
}

// Leaves the current record and image in place while the new answer is awaited, unlike show(), so
// the page does not fall back to its loading state.
void LocalPhotoDetail::reload() {
    startLoad(false);
}

void LocalPhotoDetail::startLoad(bool) {
    // A newer read replaces the one in progress, so two answers for the same photo do not compete.
    if (loadTask_) {
        loadTask_->cancel();
    }
    loadTask_ = lifetime_.spawn([this, id = imageId_]() -> Async<void> { co_await load(id, false); });
}

Async<void> LocalPhotoDetail::load(std::string imageId, bool) {
    // This copy of the pointer keeps the service alive while the coroutine waits.
    auto service = d_.service;
    auto answer = co_await attempt(service->detail(imageId));
    // The id is compared as well as the cancellation, since the photo may have changed during the
    // wait.
    if (isCancelled() || imageId_ != imageId) {
        co_return;
    }
    if (answer.error()) {
        if (isCancellation(answer.error())) {
            co_return;
        }
        // A failed reload drops the old record too; look() reports a failure only when there is no
        // record.
        detail_.reset();
        loadError_ = errorMessageOrFallback(answer.error(), "The local photo action failed");
        render();
        co_return;
    }
    // Must be read before the record is stored below. show() empties detail_, so this is true for
    // the first answer after a change of photo and after a failed read.
    const bool first = !detail_;
    detail_ = std::move(answer).value();
    loadError_.reset();
    render();
    // A reload keeps a picture it already has, but tries again when the canvas is empty, for
    // example after a failed preview.
    if (first || canvasImage_.isNull()) {
        loadPreview(detail_->image);
    }
    refreshFolderPresence(detail_->image.folderId);
    // An open preview window follows a step to another photo. The call passes false because this
    // must open the new photo and not toggle the window shut.
    if (first && PreviewWindow::exists() && PreviewWindow::shared().isVisible() &&
        PreviewWindow::shared().requestedId != imageId_) {
        showPreviewWindow(false);
    }
}

void LocalPhotoDetail::loadPreview(const LocalImageSummary& image) {
    if (previewTask_) {
        previewTask_->cancel();
    }
    previewFailed_ = false;
    auto loader = d_.loader;
    if (const QImage* cached = loader->cached(LocalThumbnailLoader::key(image, true))) {
        canvasImage_ = *cached;
        render();
        return;
    }
    // The grid's thumbnail stands in while the larger image loads.
    const QImage* grid = loader->cached(LocalThumbnailLoader::key(image, false));
    canvasImage_ = grid ? *grid : QImage();
    render();
    // The summary is captured by value: the caller passes a reference into detail_, which may be
    // replaced during the wait.
    previewTask_ = lifetime_.spawn([this, loader, image]() -> Async<void> {
        std::optional<QImage> loaded = co_await loader->thumbnail(image, true);
        if (isCancelled() || imageId_ != image.id) {
            co_return;
        }
        if (loaded) {
            canvasImage_ = std::move(*loaded);
        } else {
            canvasImage_ = QImage();
            previewFailed_ = true;
        }
        render();
    });
}

void LocalPhotoDetail::refreshFolderPresence(const std::string& folderId) {
    if (refreshedFolder_ == folderId) {
        return;
    }
    // Set before the check starts, because its end calls reload(), which comes back here through
    // load(); the early return above then stops an endless round. Folders A, A, B, A lead to
    // checks of A, B and A.
    refreshedFolder_ = folderId;
    // The catalog's own check, which goes on when the detail closes meanwhile.
    auto refresh = d_.service->carryOut([service = d_.service.get(), folderId]() -> Async<void> {
        co_await service->refreshPresence(folderId, true);
    });
    presenceTask_ = lifetime_.spawn([this, refresh]() -> Async<void> {
        // A failed duplicate check is not shown here; the catalog logs it.
        auto outcome = co_await attempt(refresh);
        if (outcome.error()) {
            co_return;
        }
        reload();
    });
}

void LocalPhotoDetail::showPreviewWindow(bool toggle) {
    GuiThread::assertIsolated("LocalPhotoDetail.showPreviewWindow");
    // Besides a missing record or file, a request already running for this photo is refused, so
    // repeated presses do not pile up.
    if (!detail_ || !detail_->fileAvailable || previewPendingFor_ == imageId_) {
        return;
    }
    if (PreviewWindow::exists() && PreviewWindow::shared().isVisible() && toggle &&
        PreviewWindow::shared().shownId == imageId_) {
        PreviewWindow::shared().close();
        return;
    }
    PreviewWindow& preview = PreviewWindow::shared();
    // The window's hooks hold a weak pointer, so they do not keep a closed page alive and answer
    // with nothing once it is gone.
    std::weak_ptr<LocalPhotoDetail> weak = weak_from_this();
    preview.requestedId = imageId_;
    preview.sourceFrame = [weak]() -> std::optional<QRect> {
        auto self = weak.lock();
        return self && self->sourceFrame ? self->sourceFrame() : std::nullopt;
    };
    preview.keyHandler = [weak](const QKeyEvent& event) {
        auto self = weak.lock();
        return self && self->handlePreviewWindowKey(event.key());
    };
    preview.host = [weak]() -> QWidget* {
        auto self = weak.lock();
        return self && self->host ? self->host() : nullptr;
    };
    previewPendingFor_ = imageId_;
    render();
    // The preview opens, or its failure is told, when the detail has closed meanwhile.
    auto opening =
        d_.service->carryOut([service = d_.service.get(), shell = d_.shell, id = imageId_]() -> Async<void> {
            auto outcome = co_await attempt(service->nativePreview()->preview(id));
            if (outcome.error() && !isCancellation(outcome.error()) &&
                !LocalNativePreviewService::isPhotoChanged(outcome.error()) && shell.report) {
                shell.report(outcome.error(), "Unable to preview the photo");
            }
        });
    lifetime_.spawn([this, opening, id = imageId_]() -> Async<void> {
        // Its failure was told where it happened.
        (void)co_await attempt(opening);
        // The user may have stepped on and asked for another preview meanwhile; the end of the
        // older request must not clear the newer mark.
        if (previewPendingFor_ == id) {
            previewPendingFor_.reset();
            render();
        }
    });
}

void LocalPhotoDetail::queueForUpload() {
    GuiThread::assertIsolated("LocalPhotoDetail.queueForUpload");
    if (!detail_ || LocalPhotosText::uploadBlockReason(*detail_) || queueingFor_ == imageId_) {
        return;
    }
    const std::string id = detail_->image.id;
    queueingFor_ = id;
    render();
    // The add goes on, and shows the uploads or tells its failure, when the detail has closed
    // meanwhile.
    auto adding = d_.service->carryOut([service = d_.service.get(), shell = d_.shell, id]() -> Async<void> {
        auto outcome = co_await attempt(service->queueImage(id));
        if (!outcome.error()) {
            if (shell.showUploads) {
                shell.showUploads();
            }
        } else if (!isCancellation(outcome.error()) && shell.report) {
            shell.report(outcome.error(), "Couldn\u2019t add this photo to Upload");
        }
    });
    lifetime_.spawn([this, adding, id]() -> Async<void> {
        // Its failure was told where it happened.
        (void)co_await attempt(adding);
        // Cleared only if the mark is still this photo's, as an add for another photo may have
        // taken it over.
        if (queueingFor_ == id) {
            queueingFor_.reset();
            render();
        }
    });
}

void LocalPhotoDetail::navigate(int offset) {
    if (!neighbor) {
        return;
    }
    // The hook and the starting id are copied, so the question stays the same whatever changes
    // during the wait.
    lifetime_.spawn([this, ask = neighbor, offset, from = imageId_]() -> Async<void> {
        std::optional<LocalImageSummary> next = co_await ask(from, offset);
        // A step that ends after the user moved on is dropped.
        if (!next || imageId_ != from) {
            co_return;
        }
        show(next->id);
    });
}

void LocalPhotoDetail::goBack() {
    onBack(imageId_);
}

void LocalPhotoDetail::zoomTo(double magnification, std::optional<QPointF> centre) {
    zoom_.magnification = LocalDetailZoom::clamped(magnification);
    zoom_.centre = centre;
    zoom_.animated = !AccessibilitySettings::reduceMotion();
    onZoom(zoom_);
}

void LocalPhotoDetail::pinched(double factor, std::optional<QPointF> centre) {
    // Written as a negation so that NaN is turned away together with zero and negative factors.
    if (!(factor > 0)) {
        return;
    }
    zoom_.magnification = LocalDetailZoom::clamped(zoom_.magnification * factor);
    zoom_.centre = centre;
    zoom_.animated = false;
    onZoom(zoom_);
}

bool LocalPhotoDetail::accessibilityPress() {
    if (!look().enabledForPreview) {
        return false;
    }
    showPreviewWindow(false);
    return true;
}

bool LocalPhotoDetail::handleKey(int key) {
    switch (key) {
    case Qt::Key_Space:
        showPreviewWindow(true);
        return true;
    case Qt::Key_Escape:
        goBack();
        return true;
    case Qt::Key_Left:
        navigate(-1);
        return true;
    case Qt::Key_Right:
        navigate(+1);
        return true;
    default:
        return false;
    }
}

bool LocalPhotoDetail::handleKeyEquivalent(int key, Qt::KeyboardModifiers modifiers) {
    // Ctrl alone or with Shift; any further modifier, the keypad included, passes the key on.
    if ((modifiers | Qt::ShiftModifier) != (Qt::ControlModifier | Qt::ShiftModifier)) {
        return false;
    }
    switch (key) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        // No centre is passed, so the keys zoom around the canvas's middle: 1, 1.5, 2.25 and so on
        // until 8.
        zoomTo(zoom_.magnification * LocalDetailZoom::step);
        return true;
    case Qt::Key_Minus:
        zoomTo(zoom_.magnification / LocalDetailZoom::step);
        return true;
    case Qt::Key_0:
        zoomTo(1);
        return true;
    default:
        return false;
    }
}

bool LocalPhotoDetail::handlePreviewWindowKey(int key) {
    if (key == Qt::Key_Right) {
        navigate(+1);
        return true;
    }
    if (key == Qt::Key_Left) {
        navigate(-1);
        return true;
    }
    return false;
}

void LocalPhotoDetail::canvasClicked() {
    if (clickTask_) {
        clickTask_->cancel();
    }
    if (!d_.clock) {
        return;
    }
    clickTask_ = lifetime_.spawn([this, clock = d_.clock, wait = d_.doubleClickInterval]() -> Async<void> {
        // A second click or a change of photo cancels the wait. The check after it asks look()
        // anew, since the file or a pending request may have changed in the interval.
        if (co_await clock->sleepReporting(wait) == SleepEnd::cancelled) {
            co_return;
        }
        if (look().enabledForPreview) {
            showPreviewWindow(false);
        }
    });
}

void LocalPhotoDetail::canvasDoubleClicked(QPointF at) {
    // The first click of the pair opens nothing.
    if (clickTask_) {
        clickTask_->cancel();
    }
    // The threshold sits just above 1, so a pinch that ended at 1.005 still counts as fitted and
    // zooms in to 2.5, while 1.2 goes back to 1.
    if (zoom_.magnification > LocalDetailZoom::doubleClickThreshold) {
        zoomTo(1);
    } else {
        zoomTo(LocalDetailZoom::doubleClickMagnification, at);
    }
}

} // namespace korvane
