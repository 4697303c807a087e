#include "KorvaneApp/Camera/CameraFrameDecoder.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageSource.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

// A camera's live view is a picture of its own screen, a megapixel or so: a frame is decoded no
// larger than a screen of 3840 pixels shows it, and one of more than 4096 × 2048 is no frame. It
// is shown only until the next one comes: shrunk while it loads, and the stage scales the rest.
constexpr PictureLimits frameLimits{.shownSize = 3840, .maxPixels = 4096 * 2048, .loaderShrinkOnly = true};

} // namespace

std::optional<CameraLiveFrame> CameraFrameDecoder::decodeWithImaging(std::string_view bytes, int shownSize) {
    // A camera sends each frame as one JPEG picture. Bytes that are none are no frame, and are not
    // handed on to be told what they are: that would load the imaging library's other decoders
    // (HEIF and ImageMagick, over a hundred libraries) on a worker, for a camera's broken frame.
    if (ImageSource::typeIdentifierOfBytes(bytes) != "public.jpeg") {
        return std::nullopt;
    }
    PictureLimits limits = frameLimits;
    if (shownSize > 0) {
        limits.shownSize = std::min(shownSize, frameLimits.shownSize);
    }
    LimitedPicture decoded = ImageSource::decode(bytes, limits);
    if (!decoded.bitmap) {
        return std::nullopt;
    }
    return CameraLiveFrame{std::move(*decoded.bitmap), decoded.width, decoded.height};
}

std::shared_ptr<CameraFrameDecoder> CameraFrameDecoder::make(Executor& main) {
    return make(main, WorkerPool::shared().executor(),
                std::shared_ptr<Clock>(&ContinuousClock::shared(), [](Clock*) {}), decodeWithImaging);
}

std::shared_ptr<CameraFrameDecoder> CameraFrameDecoder::make(Executor& main, Executor& worker,
                                                             std::shared_ptr<Clock> clock, Decode decode) {
    return std::shared_ptr<CameraFrameDecoder>(
        new CameraFrameDecoder(main, worker, std::move(clock), std::move(decode)));
}

CameraFrameDecoder::CameraFrameDecoder(Executor& main, Executor& worker, std::shared_ptr<Clock> clock,
                                       Decode decode)
    : main_(main.lifeline())
    , worker_(worker.lifeline())
    , workerExecutor_(worker)
    , clock_(std::move(clock))
    , decode_(std::move(decode)) {}

CameraFrameDecoder::~CameraFrameDecoder() {
    wait_.cancel();
}

void CameraFrameDecoder::submit(std::string frame) {
    {
        std::lock_guard lock(mutex_);
        slot_.pending = std::move(frame);
        if (slot_.decoding) {
            return;
        }
        slot_.decoding = true;
    }
    if (!worker_->post([self = shared_from_this()] { self->drain(); })) {
        stop();
    }
}

void CameraFrameDecoder::setDeliver(Deliver deliver) {
    std::lock_guard lock(mutex_);
    slot_.deliver = std::move(deliver);
}

void CameraFrameDecoder::setShown(int shownSize, Clock::Duration refresh) {
    std::lock_guard lock(mutex_);
    slot_.shownSize = std::max(shownSize, 0);
    slot_.refresh = refresh;
}

void CameraFrameDecoder::discard() {
    std::lock_guard lock(mutex_);
    slot_.pending.reset();
    ++slot_.generation;
}

bool CameraFrameDecoder::isCurrent(std::uint64_t generation) const {
    std::lock_guard lock(mutex_);
    return slot_.generation == generation;
}

bool CameraFrameDecoder::isDecoding() const {
    std::lock_guard lock(mutex_);
    return slot_.decoding;
}

void CameraFrameDecoder::stop() {
    std::lock_guard lock(mutex_);
    slot_.pending.reset();
    slot_.decoding = false;
}

void CameraFrameDecoder::drain() {
    for (;;) {
        std::string frame;
        Deliver deliver;
        int shownSize = 0;
        std::uint64_t generation = 0;
        std::optional<Clock::Instant> due;
        {
            std::lock_guard lock(mutex_);
            if (!slot_.pending) {
                slot_.decoding = false;
                return;
            }
            const Clock::Instant now = clock_->now();
            if (slot_.began && now < *slot_.began + slot_.pause) {
                // Too soon: the frame waits, and any that comes meanwhile takes its place.
                due = *slot_.began + slot_.pause;
            } else {
                slot_.began = now;
                frame = std::move(*slot_.pending);
                slot_.pending.reset();
                deliver = slot_.deliver;
                shownSize = slot_.shownSize;
                generation = slot_.generation;
            }
        }
        if (due) {
            // A frame taken in is decoded or dropped, never lost while the decoder is in use. The
            // wait holds it only weakly (the decoder holds the wait): a decoder let go of while it
            // waits has nobody to hand a frame to, and its end ends the wait.
            auto refreshDue = [weak = weak_from_this(), clock = clock_, at = *due]() -> Async<void> {
                const SleepEnd end = co_await clock->sleepUntilReporting(at);
                const std::shared_ptr<CameraFrameDecoder> self = weak.lock();
                if (!self) {
                    co_return;
                }
                if (end == SleepEnd::cancelled) {
                    self->stop();
                    co_return;
                }
                self->drain();
            };
            wait_ = spawn(workerExecutor_, std::move(refreshDue));
            return;
        }
        std::optional<CameraLiveFrame> image;
        try {
            image = decode_(frame, shownSize);
        } catch (...) {
            // A frame that cannot be decoded is dropped like one that does not decode.
        }
        frame = {};
        {
            // The next decode waits for the screen's next refresh, and after a decode that took
            // longer than a third of that (a frame far heavier than a camera's) twice as long as
            // it took: decoding takes at most a third of a processor, however the camera sends.
            std::lock_guard lock(mutex_);
            slot_.pause = std::max(slot_.refresh, 3 * (clock_->now() - *slot_.began));
        }
        if (!image || !deliver) {
            continue;
        }
        // The next frame waits until this one has been handed over.
        // Whether it is still wanted is known only there, where discards are made.
        const bool posted = main_->post([self = shared_from_this(), deliver = std::move(deliver),
                                         picture = std::move(*image), generation]() mutable {
            if (self->isCurrent(generation)) {
                deliver(std::move(picture));
            }
            if (!self->worker_->post([self] { self->drain(); })) {
                self->stop();
            }
        });
        if (!posted) {
            stop();
        }
        return;
    }
}

} // namespace korvane
