#include "KorvaneApp/LocalPhotosScreen/LocalPhotoDetail.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/MainActor.h"
#include "KorvaneApp/Catalog/LocalCatalogService.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"
#include "KorvaneApp/LocalPhotosScreen/LocalThumbnailLoader.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Widgets/PreviewWindow.h"
#include "UI/Animation.h"

#include <QKeyEvent>
#include <algorithm>

namespace korvane {

double LocalDetailZoom::clamped(double magnification) {
    return std::min(std::max(magnification, minimum), maximum);
}

std::shared_ptr<LocalPhotoDetail> LocalPhotoDetail::make(Dependencies dependencies, std::string imageId) {
    return std::shared_ptr<LocalPhotoDetail>(
        new LocalPhotoDetail(std::move(dependencies), std::move(imageId)));
}

LocalPhotoDetail::LocalPhotoDetail(Dependencies dependencies, std::string imageId)
    : d_(std::move(dependencies))
    , imageId_(std::move(imageId)) {}

LocalPhotoDetail::~LocalPhotoDetail() {
    observing_.reset();
    for (auto* task : {&loadTask_, &previewTask_, &clickTask_}) {
        if (*task) {
            (*task)->cancel();
        }
    }
}

void LocalPhotoDetail::start() {
    MainActor::assertIsolated("LocalPhotoDetail.start");
    show(imageId_);
    std::weak_ptr<LocalPhotoDetail> weak = weak_from_this();
    observing_ = std::make_unique<Observing>([weak] {
        if (auto self = weak.lock()) {
            self->revisionCheck();
        }
    });
}

void LocalPhotoDetail::revisionCheck() {
    const std::int64_t revision = d_.service->revision();
    if (shownRevision_ && *shownRevision_ != revision) {
        reload();
    }
    shownRevision_ = revision;
}

void LocalPhotoDetail::render() {
    if (onRender) {
        onRender();
    }
}

LocalPhotoDetail::Look LocalPhotoDetail::look() const {
    Look look;
    look.previousEnabled = hasNeighbor && hasNeighbor(imageId_, -1);
    look.nextEnabled = hasNeighbor && hasNeighbor(imageId_, +1);
    if (!detail_) {
        look.state = loadError_ ? Look::State::failed : Look::State::loading;
        look.spinner = !loadError_;
        return look;
    }
    look.state = Look::State::shown;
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
    look.spinner = canvasImage_.isNull() && !previewFailed_;
    look.zoomLabel = "Preview photo, " + detail_->image.filename;
    look.enabledForPreview = !pending && detail_->fileAvailable;
    return look;
}

void LocalPhotoDetail::show(std::string imageId) {
    MainActor::assertIsolated("LocalPhotoDetail.show");
    imageId_ = std::move(imageId);
    detail_.reset();
    loadError_.reset();
    previewFailed_ = false;
    canvasImage_ = QImage();
    if (clickTask_) {
        clickTask_->cancel();
    }
    zoom_ = LocalDetailZoom{};
    if (onZoom) {
        onZoom(zoom_);
    }
    render();
    startLoad(true);
}

void LocalPhotoDetail::reload() {
    startLoad(false);
}

void LocalPhotoDetail::startLoad(bool) {
    if (loadTask_) {
        loadTask_->cancel();
    }
    std::weak_ptr<LocalPhotoDetail> weak = weak_from_this();
    loadTask_ = spawn(MainActor::executor(), [weak, id = imageId_]() -> Async<void> {
        auto self = weak.lock();
        if (!self) {
            co_return;
        }
        co_await self->load(id, false);
    });
}

Async<void> LocalPhotoDetail::load(std::string imageId, bool) {
    auto service = d_.service;
    std::weak_ptr<LocalPhotoDetail> weak = weak_from_this();
    auto answer = co_await attempt(service->detail(imageId));
    auto self = weak.lock();
    if (!self || isCancelled() || imageId_ != imageId) {
        co_return;
    }
    if (answer.error()) {
        if (isCancellation(answer.error())) {
            co_return;
        }
        detail_.reset();
        loadError_ = errorMessageOrFallback(answer.error(), "The local photo action failed");
        render();
        co_return;
    }
    const bool first = !detail_;
    detail_ = std::move(answer).value();
    loadError_.reset();
    render();
    if (first || canvasImage_.isNull()) {
        loadPreview(detail_->image);
    }
    refreshFolderPresence(detail_->image.folderId);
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
    std::weak_ptr<LocalPhotoDetail> weak = weak_from_this();
    previewTask_ = spawn(MainActor::executor(), [weak, loader, image]() -> Async<void> {
        std::optional<QImage> loaded = co_await loader->thumbnail(image, true);
        auto self = weak.lock();
        if (!self || isCancelled() || self->imageId_ != image.id) {
            co_return;
        }
        if (loaded) {
            self->canvasImage_ = std::move(*loaded);
        } else {
            self->canvasImage_ = QImage();
            self->previewFailed_ = true;
        }
        self->render();
    });
}

void LocalPhotoDetail::refreshFolderPresence(const std::string& folderId) {
    if (refreshedFolder_ == folderId) {
        return;
    }
    refreshedFolder_ = folderId;
    std::weak_ptr<LocalPhotoDetail> weak = weak_from_this();
    spawn(MainActor::executor(), [weak, service = d_.service, folderId]() -> Async<void> {
        // A failed duplicate check is not shown here; the catalog logs it.
        auto outcome = co_await attempt(service->refreshPresence(folderId, true));
        if (outcome.error()) {
            co_return;
        }
        if (auto self = weak.lock()) {
            self->reload();
        }
    });
}

void LocalPhotoDetail::showPreviewWindow(bool toggle) {
    MainActor::assertIsolated("LocalPhotoDetail.showPreviewWindow");
    if (!detail_ || !detail_->fileAvailable || previewPendingFor_ == imageId_) {
        return;
    }
    if (PreviewWindow::exists() && PreviewWindow::shared().isVisible() && toggle &&
        PreviewWindow::shared().shownId == imageId_) {
        PreviewWindow::shared().close();
        return;
    }
    PreviewWindow& preview = PreviewWindow::shared();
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
    spawn(MainActor::executor(),
          [weak, service = d_.service, shell = d_.shell, id = imageId_]() -> Async<void> {
              auto outcome = co_await attempt(service->nativePreview()->preview(id));
              if (outcome.error() && !isCancellation(outcome.error()) &&
                  !LocalNativePreviewService::isPhotoChanged(outcome.error()) && shell.report) {
                  shell.report(outcome.error(), "Unable to preview the photo");
              }
              auto self = weak.lock();
              if (self && self->previewPendingFor_ == id) {
                  self->previewPendingFor_.reset();
                  self->render();
              }
          });
}

void LocalPhotoDetail::queueForUpload() {
    MainActor::assertIsolated("LocalPhotoDetail.queueForUpload");
    if (!detail_ || LocalPhotosText::uploadBlockReason(*detail_) || queueingFor_ == imageId_) {
        return;
    }
    const std::string id = detail_->image.id;
    queueingFor_ = id;
    render();
    std::weak_ptr<LocalPhotoDetail> weak = weak_from_this();
    spawn(MainActor::executor(), [weak, service = d_.service, shell = d_.shell, id]() -> Async<void> {
        auto outcome = co_await attempt(service->queueImage(id));
        if (!outcome.error()) {
            if (shell.showUploads) {
                shell.showUploads();
            }
        } else if (!isCancellation(outcome.error()) && shell.report) {
            shell.report(outcome.error(), "Couldn\u2019t add this photo to Upload");
        }
        auto self = weak.lock();
        if (self && self->queueingFor_ == id) {
            self->queueingFor_.reset();
            self->render();
        }
    });
}

void LocalPhotoDetail::navigate(int offset) {
    if (!neighbor) {
        return;
    }
    std::weak_ptr<LocalPhotoDetail> weak = weak_from_this();
    auto ask = neighbor;
    spawn(MainActor::executor(), [weak, ask, offset, from = imageId_]() -> Async<void> {
        std::optional<LocalImageSummary> next = co_await ask(from, offset);
        auto self = weak.lock();
        // A step that ends after the user moved on is dropped.
        if (!self || !next || self->imageId_ != from) {
            co_return;
        }
        self->show(next->id);
    });
}

void LocalPhotoDetail::goBack() {
    if (onBack) {
        onBack(imageId_);
    }
}

void LocalPhotoDetail::zoomTo(double magnification, std::optional<QPointF> centre) {
    zoom_.magnification = LocalDetailZoom::clamped(magnification);
    zoom_.centre = centre;
    zoom_.animated = !AccessibilitySettings::reduceMotion();
    if (onZoom) {
        onZoom(zoom_);
    }
}

void LocalPhotoDetail::pinched(double factor, std::optional<QPointF> centre) {
    if (!(factor > 0)) {
        return;
    }
    zoom_.magnification = LocalDetailZoom::clamped(zoom_.magnification * factor);
    zoom_.centre = centre;
    zoom_.animated = false;
    if (onZoom) {
        onZoom(zoom_);
    }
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
    std::weak_ptr<LocalPhotoDetail> weak = weak_from_this();
    clickTask_ = spawn(MainActor::executor(),
                       [weak, clock = d_.clock, wait = d_.doubleClickInterval]() -> Async<void> {
                           if (co_await clock->sleepReporting(wait) == SleepEnd::cancelled) {
                               co_return;
                           }
                           auto self = weak.lock();
                           if (self && self->look().enabledForPreview) {
                               self->showPreviewWindow(false);
                           }
                       });
}

void LocalPhotoDetail::canvasDoubleClicked(QPointF at) {
    // The first click of the pair opens nothing.
    if (clickTask_) {
        clickTask_->cancel();
    }
    if (zoom_.magnification > LocalDetailZoom::doubleClickThreshold) {
        zoomTo(1);
    } else {
        zoomTo(LocalDetailZoom::doubleClickMagnification, at);
    }
}

} // namespace korvane
