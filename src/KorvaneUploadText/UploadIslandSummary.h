#pragma once

#include "KorvaneHome/upload/UploadPhase.h"
#include "KorvaneTransfer/model/UploadMediaKind.h"
#include "KorvaneTransfer/model/UploadQueueState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// A running or finished batch condensed for a small floating display: its counters, its progress
// and the first few files being sent, with a title and a subtitle. None while nothing is being
// sent (no batch, idle or in review).
struct UploadIslandSummary {
    enum class Result { success, attention };

    struct ActiveItem {
        std::string id;
        UploadMediaKind kind = UploadMediaKind::photo;
        std::string name;
        int progress = 0;
        bool operator==(const ActiveItem&) const = default;
    };

    static constexpr std::size_t maxActiveItems = 4;

    std::string batchId;
    UploadPhase phase = UploadPhase::running;
    int progress = 0; // 0 to 100
    int uploadedFiles = 0;
    int remainingFiles = 0;
    int attentionFiles = 0;
    int totalFiles = 0;
    int unrecordedFiles = 0; // uploaded, and not yet recorded as sent on this computer
    std::int64_t transferredBytes = 0;
    std::int64_t totalBytes = 0;
    double bytesPerSecond = 0;
    std::optional<std::int64_t> etaSeconds;
    std::optional<Result> result; // once the batch has completed
    std::vector<ActiveItem> activeItems;

    static std::optional<UploadIslandSummary> make(const UploadQueueState& state);

    std::string title() const;
    std::string subtitle() const;

    bool operator==(const UploadIslandSummary&) const = default;
};

} // namespace korvane
