#include "KorvaneApp/Widgets/UploadThumbnails.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageFile.h"
#include "Imaging/RawPreview.h"
#include "KorvaneCore/upload/UploadUtilities.h"
#include "Media/MediaFile.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvane {

namespace {

// Thumbnails are for the eye only: they are made on threads of their own, one per render slot,
// so that a decode never queues in front of the transfer's reads on the shared worker pool, and
// those threads run below the program's priority (the workers libvips starts from them to do the
// pixel work take that priority with them).
WorkerPool& thumbnailPool() {
    // Never destroyed, like the shared pool: a render may still be posted while the program exits.
    static WorkerPool* pool = new WorkerPool(UploadThumbnails::slotCount);
    return *pool;
}

void lowerThisThread() {
    thread_local const bool lowered = [] {
        // The nice value of this one thread (Linux keeps one per thread), ten steps below the
        // one it was started with, so that a program started at a lower priority still keeps its
        // window ahead of the renders; a failure leaves it as is.
        const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
        errno = 0;
        const int own = ::getpriority(PRIO_PROCESS, thread);
        if (errno == 0) {
            (void)::setpriority(PRIO_PROCESS, thread, std::min(own + 10, 19));
        }
        return true;
    }();
    (void)lowered;
}

} // namespace

std::shared_ptr<UploadThumbnails> UploadThumbnails::make(LocalPath localPath, Render render) {
    return make(std::move(localPath), std::move(render), ContinuousClock::shared());
}

std::shared_ptr<UploadThumbnails> UploadThumbnails::make(LocalPath localPath, Render render, Clock& clock) {
    if (!render) {
        render = [pixelSize = screensPixelSize()](std::string path) {
            return renderThumbnail(std::move(path), pixelSize);
        };
    }
    return std::shared_ptr<UploadThumbnails>(
        new UploadThumbnails(std::move(localPath), std::move(render), clock));
}

UploadThumbnails::Image UploadThumbnails::cachedImage(const std::string& itemID) {
    GuiThread::assertIsolated("UploadThumbnails");
    const Image* found = cache_.find(itemID);
    return found ? *found : nullptr;
}

Async<UploadThumbnails::Image> UploadThumbnails::thumbnail(std::string itemID, Wanted wanted) {
    GuiThread::assertIsolated("UploadThumbnails");
    if (Image cached = cachedImage(itemID)) {
        co_return cached;
    }
    if (work_.isClosed()) {
        co_return nullptr;
    }
    auto running = inFlight_.find(itemID);
    if (running == inFlight_.end()) {
        std::weak_ptr<UploadThumbnails> weak = weak_from_this();
        // The clock outlives the cache (the process's own, or a test's).
        Clock* settleClock = wanted ? &clock_ : nullptr;
        auto task = work_.spawn(GuiThread::executor(), [weak, itemID, settleClock]() -> Async<Image> {
            // Cut short by the take-down, the settle ends the request with nothing (below).
            if (settleClock) {
                const SleepEnd settled = co_await settleClock->sleepReporting(settleTime);
                (void)settled;
            }
            auto self = weak.lock();
            if (!self) {
                co_return nullptr;
            }
            // Nothing below throws: every way out leaves the flight, so that no requester is left
            // holding this object through it.
            Image image;
            std::optional<std::string> path;
            try {
                if (self->wanted(itemID) && !isCancelled()) {
                    path = co_await self->localPath_(itemID);
                }
            } catch (...) {
                // An item without a path simply has no thumbnail. A cancelled look-up ends here
                // too: the checks of `isCancelled()` below skip the rest, and the flight is left.
            }
            // Checked again once a slot is free: the wait may be long while a list scrolls.
            if (path && self->wanted(itemID) && !isCancelled()) {
                co_await self->acquire();
                if (self->wanted(itemID) && !isCancelled()) {
                    try {
                        image = co_await self->render_(*path);
                    } catch (...) {
                        // A file that cannot be drawn shows the placeholder; a cancelled render
                        // ends the same way, as the slot and the flight must still be left.
                        image = nullptr;
                    }
                }
                self->release();
            }
            // A render whose requester has gone still counts: the picture is kept.
            self->inFlight_.erase(itemID);
            if (image) {
                self->store(itemID, image);
            }
            co_return image;
        });
        running = inFlight_.emplace(itemID, Flight{task, {std::move(wanted)}}).first;
        // A task that finished at once has already left nothing to join.
        if (task.isFinished()) {
            inFlight_.erase(running);
        }
        co_return co_await task;
    }
    running->second.wanted.push_back(std::move(wanted));
    Task<Image> task = running->second.task;
    co_return co_await task;
}

Async<void> UploadThumbnails::shutdown(std::weak_ptr<UploadThumbnails> weak) {
    std::shared_ptr<UploadThumbnails> self = weak.lock();
    if (!self) {
        co_return;
    }
    co_await self->work_.shutdown();
}

bool UploadThumbnails::wanted(const std::string& itemID) const {
    const auto flight = inFlight_.find(itemID);
    if (flight == inFlight_.end()) {
        return true;
    }
    return std::any_of(flight->second.wanted.begin(), flight->second.wanted.end(),
                       [](const Wanted& wanted) { return !wanted || wanted(); });
}

Async<void> UploadThumbnails::acquire() {
    if (running_ >= slotCount) {
        // The slot is handed over by `release`, so `running_` stays as it is.
        co_await withContinuation<void>(
            [this](Continuation<void> resume) { waiting_.push_back(std::move(resume)); });
        co_return;
    }
    ++running_;
}

void UploadThumbnails::release() {
    if (!waiting_.empty()) {
        auto next = std::move(waiting_.front());
        waiting_.pop_front();
        next.resume();
        return;
    }
    --running_;
}

void UploadThumbnails::store(const std::string& itemID, Image image) {
    cache_.insert(itemID, std::move(image));
}

int UploadThumbnails::pixelSizeAt(double scale) {
    // A hair below a whole pixel is that pixel: 1.25 × 64 must not give 81.
    return std::max(1, static_cast<int>(std::ceil(pointSize * std::max(scale, 0.0) - 1e-6)));
}

int UploadThumbnails::screensPixelSize() {
    double scale = 0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            scale = std::max(scale, screen->devicePixelRatio());
        }
    }
    return pixelSizeAt(scale > 0 ? scale : 2.0);
}

Async<UploadThumbnails::Image> UploadThumbnails::renderThumbnail(std::string path, int pixelSize) {
    auto bitmap = co_await thumbnailPool().run([path, pixelSize] {
        lowerThisThread();
        return readThumbnail(path, pixelSize);
    });
    co_return bitmap ? std::make_shared<const Bitmap>(std::move(*bitmap)) : nullptr;
}

std::optional<Bitmap> UploadThumbnails::readThumbnail(const std::string& path, int pixelSize) {
    if (pixelSize < 1) {
        return std::nullopt;
    }
    if (UploadUtilities::isRAW(path)) {
        return RawPreview::embeddedPreview(path, pixelSize);
    }
    // Read from the file as the decoder needs it: a photo may be a scan of gigabytes, and four
    // render at once.
    if (UploadUtilities::isSupportedImage(path)) {
        return ImageFile::orientedThumbnailOfFile(path, pixelSize);
    }
    // Anything else is a thumbnail only when it is a video with a frame to show.
    try {
        VideoFrame frame = MediaFile::readFrame(path, 0);
        if (frame.width < 1 || frame.height < 1) {
            return std::nullopt;
        }
        Bitmap rgb{frame.width, frame.height, Bitmap::Layout::rgb, std::move(frame.rgb)};
        const double scale = static_cast<double>(pixelSize) / std::max(rgb.width, rgb.height);
        return ImageFile::drawn(rgb, std::max(1, static_cast<int>(std::lround(rgb.width * scale))),
                                std::max(1, static_cast<int>(std::lround(rgb.height * scale))));
    } catch (...) {
        // A frame that cannot be drawn shows the placeholder.
        return std::nullopt;
    }
}

namespace {

// Keeps whether the latest input event is a key press with Ctrl held. Shortcuts are handled while
// Qt offers the key as a shortcut override, before the press itself is delivered, so both count.
class CommandKeyFilter : public QObject {
public:
    bool ctrlKeyDown = false;

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            ctrlKeyDown = static_cast<QKeyEvent*>(event)->modifiers().testFlag(Qt::ControlModifier);
            break;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            ctrlKeyDown = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<CommandKeyFilter>& filter() {
    static QPointer<CommandKeyFilter> installed;
    return installed;
}

bool isEditableText(const QWidget* widget) {
    if (qobject_cast<const QLineEdit*>(widget)) {
        return true;
    }
    if (auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !plain->isReadOnly();
    }
    return false;
}

} // namespace

void CommandKeyWatch::install() {
    if (filter() || !qApp) {
        return;
    }
    filter() = new CommandKeyFilter;
    filter()->setParent(qApp);
    qApp->installEventFilter(filter());
}

bool isCommandKeyForEditableText() {
    CommandKeyWatch::install();
    if (!filter() || !filter()->ctrlKeyDown) {
        return false;
    }
    QWidget* focus = QApplication::focusWidget();
    return QApplication::activeWindow() && isEditableText(focus);
}

} // namespace korvane
