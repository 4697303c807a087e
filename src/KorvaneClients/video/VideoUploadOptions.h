#pragma once

namespace korvane {

// How the video upload service sends one video. Built through the constructor, which clamps: at
// least one part at a time and one attempt per part, a poster time of 0 for a negative or
// not-a-number one.
class VideoUploadOptions {
public:
    explicit VideoUploadOptions(int partConcurrency = 3, int maxPartAttempts = 3,
                                double posterFrameSeconds = 1.0);

    int partConcurrency() const noexcept { return partConcurrency_; }
    int maxPartAttempts() const noexcept { return maxPartAttempts_; }
    double posterFrameSeconds() const noexcept { return posterFrameSeconds_; }

    bool operator==(const VideoUploadOptions&) const = default;

private:
    int partConcurrency_;
    int maxPartAttempts_;
    double posterFrameSeconds_;
};

} // namespace korvane
