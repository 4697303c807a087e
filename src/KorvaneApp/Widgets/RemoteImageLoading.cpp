/*
 * Decides when a remote image view needs a picture and how large. loadIfNeeded turns the viewport
 * into a bucket, answers from the pipeline's memory when it can and otherwise starts a task that
 * ends in the same apply. setSource only resets the state, so a new source loads at the next
 * loadIfNeeded.
 */
#include "KorvaneApp/Widgets/RemoteImageLoading.h"

#include "Concurrency/GuiThread.h"

#include <QUrl>
#include <algorithm>

namespace korvane {

std::optional<std::string> remoteImageAddress(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const QUrl url(QString::fromStdString(*text), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> webImageAddress(const std::optional<std::string>& text) {
    const auto address = remoteImageAddress(text);
    if (!address) {
        return std::nullopt;
    }
    const QUrl url(QString::fromStdString(*address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        return std::nullopt;
    }
    return address;
}

std::shared_ptr<RemoteImageLoading> RemoteImageLoading::make(RemoteImagePipeline& pipeline, Apply apply) {
    return std::shared_ptr<RemoteImageLoading>(new RemoteImageLoading(pipeline, std::move(apply)));
}

double RemoteImageLoading::targetPixelSize(const std::optional<RemoteImageSource>& source, double width,
                                           double height, double scale) {
    // The stored aspect is from before the turn, so the box is turned to match it.
    if (source && swapsSides(source->rotation)) {
        std::swap(width, height);
    }
    // A 300 by 100 box with aspect 2 at scale 2 needs a height of max(100, 150) = 150, so a
    // longest side of 2 * 2 * 150 = 600 pixels.
    if (source && source->aspect && *source->aspect > 0) {
        double a = *source->aspect;
        return scale * std::max(a, 1.0) * std::max(height, width / a);
    }
    return scale * 1.5 * std::max(width, height);
}

bool RemoteImageLoading::setSource(std::optional<RemoteImageSource> source) {
    if (source == source_) {
        return false;
    }
    source_ = std::move(source);
    if (loadTask_) {
        loadTask_->cancel();
    }
    loadTask_.reset();
    loadingSize_.reset();
    loadedSize_.reset();
    return true;
}

void RemoteImageLoading::loadIfNeeded(const RemoteImageViewport& viewport) {
    GuiThread::assertIsolated("RemoteImageLoading");
    // Written as !(x > 1) so that a NaN size is turned away too.
    if (!source_ || !source_->url || !viewport.inWindow || !(viewport.width > 1) || !(viewport.height > 1)) {
        return;
    }
    const int bucket = RemoteImagePipeline::bucket(
        targetPixelSize(source_, viewport.width, viewport.height, viewport.scale));
    // A larger bucket serves a smaller need: with 1024 shown or under way, 768 asks for nothing.
    if ((loadedSize_ && *loadedSize_ >= bucket) || (loadingSize_ && *loadingSize_ >= bucket)) {
        return;
    }
    const std::string url = *source_->url;
    if (auto cached = pipeline_.cachedImage(url, bucket)) {
        apply(cached, bucket, false);
        return;
    }
    if (loadTask_) {
        loadTask_->cancel();
    }
    loadingSize_ = bucket;
    loadTask_ = lifetime_.spawn([this, url, bucket]() -> Async<void> {
        auto image = co_await pipeline_.image(url, bucket);
        // The source or the wanted bucket may have changed during the wait; a late result must not
        // touch the newer state.
        if (isCancelled() || loadingSize_ != bucket || !source_ || source_->url != url) {
            co_return;
        }
        // Cleared even without an image, so a failed load can be asked for again.
        loadingSize_.reset();
        if (image) {
            apply(image, bucket, true);
        }
    });
}

void RemoteImageLoading::apply(const RemoteImagePipeline::Image& image, int bucket, bool fromLoad) {
    loadedSize_ = bucket;
    if (apply_) {
        apply_(image, bucket, fromLoad);
    }
}

} // namespace korvane
