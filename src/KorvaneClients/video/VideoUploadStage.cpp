/*
 * Translates upload stages to their texts and back by searching one shared table, so both
 * directions always agree.
 */
#include "KorvaneClients/video/VideoUploadStage.h"

#include <array>
#include <utility>

namespace korvane {

namespace {

// A new stage needs a row here, or it has no text and cannot be read back.
constexpr std::array stages{
    std::pair{VideoUploadStage::probing, std::string_view("probing")},
    std::pair{VideoUploadStage::extractingAudio, std::string_view("extracting-audio")},
    std::pair{VideoUploadStage::uploading, std::string_view("uploading")},
    std::pair{VideoUploadStage::finalizing, std::string_view("finalizing")},
};

} // namespace

std::string_view rawValue(VideoUploadStage stage) {
    for (const auto& [value, text] : stages) {
        if (value == stage) {
            return text;
        }
    }
    // Reached only by a value without a row.
    return {};
}

std::optional<VideoUploadStage> videoUploadStage(std::string_view text) {
    for (const auto& [value, raw] : stages) {
        if (raw == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace korvane
