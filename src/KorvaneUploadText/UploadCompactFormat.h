#pragma once

#include "KorvaneHome/text/RawValues.h"
#include "KorvaneHome/upload/UploadItemStatus.h"
#include "KorvaneHome/upload/UploadPhase.h"
#include "KorvaneTransfer/model/UploadCounts.h"
#include "KorvaneTransfer/model/UploadItem.h"
#include "KorvaneTransfer/model/UploadItemStage.h"
#include "KorvaneTransfer/model/UploadMediaKind.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewStage.h"
#include "Text/Locale.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The module's second, compact upload vocabulary for small displays outside the uploads page:
// one-word statuses with a colour class, the four steps scan, metadata, duplicates and upload,
// review and transfer lines, sizes, rates, durations and resolutions, a file filter and a file
// order. The application's own screens word uploads through UploadPresenter instead. All pure;
// where a text is written "in the current locale" an overload takes the locale, and the one
// without reads the user's.
namespace korvane::UploadFormat {

enum class Tone { success, danger, accent, neutral, muted };

enum class Filter { all, photo, video, attention, done, skipped };

// "All", "Photos", "Videos", "Needs attention", "Done", "Skipped".
std::string label(Filter filter);
bool matches(Filter filter, const UploadItem& item);

// What the current batch will send: its ready files by kind, its duplicates and the rest of its
// skipped files.
struct ReviewSummary {
    int photos = 0;
    std::int64_t photoBytes = 0;
    int videos = 0;
    std::int64_t videoBytes = 0;
    double videoSeconds = 0; // the ready videos' total duration
    int duplicates = 0;
    int setAside = 0;

    ReviewSummary() = default;
    explicit ReviewSummary(const UploadQueueState& state);

    int files() const { return photos + videos; }
    std::int64_t bytes() const { return photoBytes + videoBytes; }

    bool operator==(const ReviewSummary&) const = default;
};

enum class StepState { done, active, pending };

struct Step {
    int id = 0; // 0 to 3
    std::string title;
    std::string detail;
    StepState state = StepState::pending;
    std::optional<int> percent; // the active step's only

    bool operator==(const Step&) const = default;
};

// Status words.
std::string phaseWord(UploadPhase phase, int percent);
std::string menuTitle(UploadPhase phase, int percent);
std::pair<std::string, Tone> statusWord(const UploadItem& item);
std::string statusDetail(const UploadItem& item, const Text::Locale& locale);
std::string statusDetail(const UploadItem& item);
// The item's error when it has one, else its status detail.
std::string itemNote(const UploadItem& item, const Text::Locale& locale);
std::string itemNote(const UploadItem& item);
std::string videoStageWord(UploadItemStage stage);
// Uploading and past its bytes: a video finalizing, a photo beyond 98 per cent.
bool isFinalizing(const UploadItem& item);
// Failed, cancelled or interrupted.
bool needsAttention(UploadItemStatus status);

// Lists.
// The current batch's items in queue order; none without a current batch.
std::vector<UploadItem> batchItems(const UploadQueueState& state);
// A strict order for file lists: sending, queued and ready first, oldest first; then failed,
// cancelled and finished ones, newest first.
bool sortsBefore(const UploadItem& a, const UploadItem& b);
// Ready, queued, uploading, success, failed and interrupted items; cancelled and skipped ones are
// left out.
int totalFiles(const UploadCounts& counts);

// Review.
std::string reviewText(std::optional<UploadReviewStage> stage, int completed, std::optional<int> total,
                       std::optional<UploadMediaKind> media, const Text::Locale& locale);
std::string reviewText(std::optional<UploadReviewStage> stage, int completed, std::optional<int> total,
                       std::optional<UploadMediaKind> media);
std::array<Step, 4> steps(const UploadQueueState& state, std::optional<UploadReviewStage> stage,
                          int completed, std::optional<int> total);

// Numbers.
// The share of the batch's bytes sent, to the nearest whole per cent (99.6 shows 100).
int percent(const UploadQueueState& state);
// The same, cut to its whole part.
int floorPercent(const UploadQueueState& state);
// done / total in per cent, halves away from zero, 0 to 100; 0 when total is not above 0.
int ratioPercent(std::int64_t done, std::int64_t total);
// In steps of 1,024 with the locale's marks and at most one decimal: "1,023 B", "1.5 KB", "2 MB"
// (`Text::localeByteCount`).
std::string byteText(std::int64_t bytes, const Text::Locale& locale);
// In steps of 1,024, no grouping, one decimal below 10 of a unit above bytes: "1.5 KB", "10 KB"
// (`Text::compactByteCount`).
std::string compactByteText(std::int64_t bytes);
// "1:00", "1:01:01", from the nearest whole second.
std::string durationText(double seconds);
// "8K", "5K", "4K", "1440p", "1080p", "720p", or "<width>×<height>".
std::string resolutionText(std::int64_t width, std::int64_t height);
// "1 sec", "60 min", "1 hr", "1 hr 1 min".
std::string remainingText(std::int64_t seconds);
// The second line of a file: a video's resolution, duration, codec and size, else the file's
// extension and size.
std::string itemDetail(const UploadItem& item, const Text::Locale& locale);
std::string itemDetail(const UploadItem& item);

// Lines.
// "1.5 MB of 10 MB · 512 KB/s".
std::string byteProgress(const UploadQueueState& state);
// "1.5 MB of 10 MB · 512 KB/s · about 4 min left".
std::string transferLine(const UploadQueueState& state, const Text::Locale& locale);
std::string transferLine(const UploadQueueState& state);
// "3 photos and 1 video" of the current batch's uploaded files; "0 photos" for none.
std::string uploadedKinds(const UploadQueueState& state);

struct Completion {
    std::string title;
    std::string body;
    bool operator==(const Completion&) const = default;
};
Completion completion(const UploadQueueState& state);

} // namespace korvane::UploadFormat

namespace korvane {

template <> struct RawValues<UploadFormat::Filter> {
    static constexpr std::array cases{
        std::pair{UploadFormat::Filter::all, std::string_view("all")},
        std::pair{UploadFormat::Filter::photo, std::string_view("photo")},
        std::pair{UploadFormat::Filter::video, std::string_view("video")},
        std::pair{UploadFormat::Filter::attention, std::string_view("attention")},
        std::pair{UploadFormat::Filter::done, std::string_view("done")},
        std::pair{UploadFormat::Filter::skipped, std::string_view("skipped")},
    };
};

} // namespace korvane
