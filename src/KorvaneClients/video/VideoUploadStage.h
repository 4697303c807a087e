#pragma once

#include <optional>
#include <string_view>

namespace korvane {

// The stages the video upload service reports while it sends one video, in this order.
enum class VideoUploadStage { probing, extractingAudio, uploading, finalizing };

// "probing", "extracting-audio", "uploading", "finalizing".
std::string_view rawValue(VideoUploadStage stage);
// None for any other text.
std::optional<VideoUploadStage> videoUploadStage(std::string_view text);

} // namespace korvane
