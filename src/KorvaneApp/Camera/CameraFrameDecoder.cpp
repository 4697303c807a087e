#include "KorvaneApp/Camera/CameraFrameDecoder.h"

#include "Concurrency/WorkerPool.h"
#include "Imaging/ImageSource.h"

#include <utility>

namespace korvane {

namespace {

// A camera's live view is a picture of its own screen, a megapixel or so: a frame is decoded no
// larger than a screen of 3840 pixels shows it, and one of more than 4096 × 2048 is no frame.
constexpr PictureLimits frameLimits{.shownSize = 3840, .maxPixels = 4096 * 2048};

} // namespace

std::shared_ptr<CameraFrameDecoder> CameraFrameDecoder::make(Executor& main) {
    return make(main, WorkerPool::shared().executor(),
                [](std::string_view bytes) { return ImageSource::decode(bytes, frameLimits).bitmap; });
}

std::shared_ptr<CameraFrameDecoder> CameraFrameDecoder::make(Executor& main, Executor& worker,
                                                             Decode decode) {
    return std::shared_ptr<CameraFrameDecoder>(new CameraFrameDecoder(main, worker, std::move(decode)));
}

CameraFrameDecoder::CameraFrameDecoder(Executor& main, Executor& worker, Decode decode)
    : main_(main.lifeline())
    , worker_(worker.lifeline())
    , decode_(std::move(decode)) {}

void CameraFrameDecoder::submit(std::string frame) {
    {
        std::lock_guard lock(mutex_);
        slot_.pending = std::move(frame);
        if (slot_.decoding)
            return;
        slot_.decoding = true;
    }
    if (!worker_->post([self = shared_from_this()] { self->drain(); }))
        stop();
}

void CameraFrameDecoder::setDeliver(Deliver deliver) {
    std::lock_guard lock(mutex_);
    slot_.deliver = std::move(deliver);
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
        {
            std::lock_guard lock(mutex_);
            if (!slot_.pending) {
                slot_.decoding = false;
                return;
            }
            frame = std::move(*slot_.pending);
            slot_.pending.reset();
            deliver = slot_.deliver;
        }
        std::optional<Bitmap> image;
        try {
            image = decode_(frame);
        } catch (...) {
            // A frame that cannot be decoded is dropped like one that does not decode.
        }
        frame = {};
        if (!image || !deliver)
            continue;
        // The next frame waits until this one has been handed over.
        const bool posted = main_->post(
            [self = shared_from_this(), deliver = std::move(deliver), picture = std::move(*image)]() mutable {
                deliver(std::move(picture));
                if (!self->worker_->post([self] { self->drain(); }))
                    self->stop();
            });
        if (!posted)
            stop();
        return;
    }
}

} // namespace korvane
