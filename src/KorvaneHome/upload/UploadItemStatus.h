#pragma once

#include "KorvaneHome/text/RawValues.h"

namespace korvane {

// Where one upload item stands. The upload queues, the photo queue's state file and the video
// queue's tasks all carry this one type, stored as its raw text.
enum class UploadItemStatus { ready, queued, uploading, success, failed, cancelled, interrupted, skipped };

template <> struct RawValues<UploadItemStatus> {
    static constexpr std::array cases{
        std::pair{UploadItemStatus::ready, std::string_view("ready")},
        std::pair{UploadItemStatus::queued, std::string_view("queued")},
        std::pair{UploadItemStatus::uploading, std::string_view("uploading")},
        std::pair{UploadItemStatus::success, std::string_view("success")},
        std::pair{UploadItemStatus::failed, std::string_view("failed")},
        std::pair{UploadItemStatus::cancelled, std::string_view("cancelled")},
        std::pair{UploadItemStatus::interrupted, std::string_view("interrupted")},
        std::pair{UploadItemStatus::skipped, std::string_view("skipped")},
    };
};

// True for success, failed, cancelled and skipped. An interrupted item still has work to do.
constexpr bool isTerminal(UploadItemStatus status) noexcept {
    switch (status) {
    case UploadItemStatus::success:
    case UploadItemStatus::failed:
    case UploadItemStatus::cancelled:
    case UploadItemStatus::skipped:
        return true;
    case UploadItemStatus::ready:
    case UploadItemStatus::queued:
    case UploadItemStatus::uploading:
    case UploadItemStatus::interrupted:
        return false;
    }
    return false;
}

} // namespace korvane
