#pragma once

#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// What a remote image view shows: the picture, its BlurHash text, how far it is turned clockwise
// and its stored width over height (before the turn).
struct RemoteImageSource {
    std::optional<std::string> url;
    std::optional<std::string> blurhash;
    int rotation = 0;
    std::optional<double> aspect;
    bool operator==(const RemoteImageSource&) const = default;
};

// The address of a picture as a remote image view takes it: the text when it is an absolute
// URL, none when it is absent or does not parse.
std::optional<std::string> remoteImageAddress(const std::optional<std::string>& text);
// The same for an address that came from outside (a tool's output): only an http or https URL
// with a host, so that no other scheme (a local file) is ever read as a picture.
std::optional<std::string> webImageAddress(const std::optional<std::string>& text);

// Where the view stands: in a window or not, its size in points and its screen's scale.
struct RemoteImageViewport {
    bool inWindow = false;
    double width = 0;
    double height = 0;
    double scale = 2;
};

// The loading rules of a remote image view, without the view: which bucket it needs, when it
// asks the pipeline, and that a smaller need never replaces a larger picture. GUI thread only.
class RemoteImageLoading {
public:
    // A picture for the view: its bitmap, its bucket, and whether it arrived from a load (only
    // those may fade in).
    using Apply = std::function<void(const RemoteImagePipeline::Image& image, int bucket, bool fromLoad)>;

    static std::shared_ptr<RemoteImageLoading> make(RemoteImagePipeline& pipeline, Apply apply);

    // Whether the sides of the picture are swapped on screen.
    static bool swapsSides(int rotation) { return rotation == 90 || rotation == 270; }
    // Pixels the picture needs on its longest side to fill the box.
    static double targetPixelSize(const std::optional<RemoteImageSource>& source, double width, double height,
                                  double scale);

    const std::optional<RemoteImageSource>& source() const { return source_; }
    // False when the source is the one shown; otherwise forgets the picture and stops its load.
    bool setSource(std::optional<RemoteImageSource> source);
    void loadIfNeeded(const RemoteImageViewport& viewport);

    std::optional<int> loadedSize() const { return loadedSize_; }
    std::optional<int> loadingSize() const { return loadingSize_; }

private:
    RemoteImageLoading(RemoteImagePipeline& pipeline, Apply apply)
        : pipeline_(pipeline)
        , apply_(std::move(apply)) {}
    void apply(const RemoteImagePipeline::Image& image, int bucket, bool fromLoad);

    RemoteImagePipeline& pipeline_;
    Apply apply_;
    std::optional<RemoteImageSource> source_;
    std::optional<int> loadedSize_;
    std::optional<int> loadingSize_;
    std::optional<Task<void>> loadTask_;
    Lifetime lifetime_;
};

} // namespace korvane
