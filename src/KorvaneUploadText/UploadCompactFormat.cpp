/*
 * Turns the upload queue's state and single items into short display texts, percentages, a file
 * order and a list of steps. The functions keep no state of their own, so each result depends on
 * the arguments and, in the overloads without a locale and in completion, on the current locale.
 * Line builders such as transferLine and completion are assembled from the smaller formatters, and
 * ratioPercent does the rounding for review counts and sent bytes alike. Texts about the current
 * batch get their items through batchItems, while failure totals come from the queue's own counts.
 */
#include "KorvaneUploadText/UploadCompactFormat.h"

#include "KorvaneUploadText/UploadPresenterCounts.h"
#include "KorvaneUploadText/UploadText.h"
#include "Text/ByteCountText.h"
#include "Text/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace korvane::UploadFormat {

namespace {

// Joins are written std::string(dot) because std::string has no operator+ taking a string_view
// before C++26.
constexpr std::string_view dot = " \u00b7 ";

// Sort groups for sortsBefore, lower first. The numbers carry meaning there: ranks up to 2 are
// treated as unfinished work and sorted oldest first, so a new status or a renumbering has to keep
// that boundary in step.
int statusRank(UploadItemStatus status) {
    switch (status) {
    case UploadItemStatus::uploading:
        return 0;
    case UploadItemStatus::queued:
        return 1;
    case UploadItemStatus::ready:
        return 2;
    case UploadItemStatus::failed:
    case UploadItemStatus::interrupted:
        return 3;
    case UploadItemStatus::cancelled:
        return 4;
    case UploadItemStatus::success:
    case UploadItemStatus::skipped:
        return 5;
    }
    return 5;
}

// Both arms are lvalues inside the item, so this returns a reference without copying; it stays
// valid only as long as the item does. An item without a finish time falls back to when it was
// added.
const std::string& sortKey(const UploadItem& item) {
    return item.finishedAt ? *item.finishedAt : item.addedAt;
}

// A rate as a whole number of bytes; a rate beyond what a count holds is shown as the largest.
std::int64_t wholeBytes(double rate) {
    // As a double the largest count rounds up to 2^63, one more than the type can hold. Comparing
    // with >= therefore catches that value too, and whatever reaches the cast from above is in
    // range. Converting an out-of-range double would be undefined behaviour.
    constexpr double largest = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    return rate >= largest ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(rate);
}

// " · <rate>/s" while a rate is measured, in the caller's byte wording.
template <class Bytes> std::string rateSuffix(const UploadQueueState& state, Bytes bytes) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative rates;
    // NaN <= 0 would be false and let it through to the integer cast.
    if (!(state.bytesPerSecond > 0)) {
        return {};
    }
    return std::string(dot) + bytes(wholeBytes(state.bytesPerSecond)) + "/s";
}

// A missing total is shown as 0 and gives 0%, since ratioPercent does not divide by zero. With 3
// of 8 the share is 37.5, which rounds to "3 of 8 (38%)".
std::string withPercent(const Text::Locale& locale, int completed, std::optional<int> total) {
    const int all = total.value_or(0);
    return locale.groupedInteger(completed) + " of " + locale.groupedInteger(all) + " (" +
           std::to_string(ratioPercent(completed, all)) + "%)";
}

} // namespace

std::string label(Filter filter) {
    switch (filter) {
    case Filter::all:
        return "All";
    case Filter::photo:
        return "Photos";
    case Filter::video:
        return "Videos";
    case Filter::attention:
        return "Needs attention";
    case Filter::done:
        return "Done";
    case Filter::skipped:
        return "Skipped";
    }
    // Reached only by a value outside the enumerators. The switch has no default case, so
    // compilers that check enum switches can point out an enumerator added later.
    return {};
}

bool matches(Filter filter, const UploadItem& item) {
    switch (filter) {
    case Filter::all:
        return true;
    case Filter::photo:
        return item.kind == UploadMediaKind::photo;
    case Filter::video:
        return item.kind == UploadMediaKind::video;
    case Filter::attention:
        return needsAttention(item.status);
    // Only files actually sent count as done. A skipped duplicate matches the skipped filter
    // instead, even though statusWord gives it the success tone.
    case Filter::done:
        return item.status == UploadItemStatus::success;
    case Filter::skipped:
        return item.status == UploadItemStatus::skipped;
    }
    return false;
}

// Counts only ready and skipped items of the current batch; items that are queued, sending or
// finished add nothing. The totals start from the zeros in the member initialisers, so a state
// without a current batch leaves them all at 0.
ReviewSummary::ReviewSummary(const UploadQueueState& state) {
    for (const UploadItem& item : batchItems(state)) {
        if (item.status == UploadItemStatus::ready) {
            if (item.kind == UploadMediaKind::video) {
                ++videos;
                videoBytes += item.size;
                // A video without metadata still counts in the number and the bytes but adds no
                // seconds, so the duration can cover fewer videos than the count.
                videoSeconds += item.video ? item.video->durationSeconds : 0;
            } else {
                ++photos;
                photoBytes += item.size;
            }
        } else if (item.status == UploadItemStatus::skipped) {
            if (item.skipReason == UploadSkipReason::duplicate) {
                ++duplicates;
            } else {
                ++setAside;
            }
        }
    }
}

// The percentage is used only while running and is printed as given, so the caller passes one
// already in range, for instance from percent or floorPercent.
std::string phaseWord(UploadPhase phase, int percent) {
    switch (phase) {
    case UploadPhase::idle:
        return "Ready";
    case UploadPhase::review:
        return "Ready to upload";
    case UploadPhase::connecting:
        return "Connecting securely";
    case UploadPhase::running:
        return std::to_string(percent) + "% uploaded";
    case UploadPhase::pausing:
        return "Finishing active files";
    case UploadPhase::paused:
        return "Paused";
    case UploadPhase::completed:
        return "All done";
    }
    return {};
}

std::string menuTitle(UploadPhase phase, int percent) {
    switch (phase) {
    case UploadPhase::idle:
        return "Uploads idle";
    case UploadPhase::review:
        return "Ready to upload";
    case UploadPhase::connecting:
        return "Connecting securely\u2026";
    case UploadPhase::running:
        return "Uploading \u00b7 " + std::to_string(percent) + "%";
    case UploadPhase::pausing:
        return "Finishing active files\u2026";
    case UploadPhase::paused:
        return "Uploads paused";
    case UploadPhase::completed:
        return "Last batch finished";
    }
    return {};
}

std::pair<std::string, Tone> statusWord(const UploadItem& item) {
    switch (item.status) {
    case UploadItemStatus::ready:
        return {"Ready", Tone::neutral};
    case UploadItemStatus::queued:
        return {"Queued", Tone::neutral};
    case UploadItemStatus::uploading:
        // A video that is still being probed or having its audio extracted reads "Uploading" here;
        // statusDetail names the exact stage.
        return {isFinalizing(item) ? "Finalizing" : "Uploading", Tone::accent};
    case UploadItemStatus::success:
        return {"Uploaded", Tone::success};
    case UploadItemStatus::failed:
        return {"Failed", Tone::danger};
    case UploadItemStatus::cancelled:
        return {"Cancelled", Tone::danger};
    case UploadItemStatus::interrupted:
        return {"Interrupted", Tone::danger};
    case UploadItemStatus::skipped:
        // A duplicate is already in the library, so it reads as a good outcome; any other skip
        // reason, or none, gets the muted word.
        if (item.skipReason == UploadSkipReason::duplicate) {
            return {"In Korvane", Tone::success};
        }
        return {"Skipped", Tone::muted};
    }
    return {"Skipped", Tone::muted};
}

std::string statusDetail(const UploadItem& item, const Text::Locale& locale) {
    const bool isVideo = item.kind == UploadMediaKind::video;
    switch (item.status) {
    case UploadItemStatus::failed:
    case UploadItemStatus::cancelled:
    case UploadItemStatus::interrupted:
        return "Needs attention";
    case UploadItemStatus::success:
        return "Uploaded securely";
    case UploadItemStatus::skipped:
        return "Skipped during preflight";
    case UploadItemStatus::ready:
        return isVideo ? "Checked \u00b7 ready to upload" : "Ready after preflight";
    case UploadItemStatus::queued:
        return isVideo ? "Waiting \u2014 videos upload one at a time" : "Waiting for an SFTP slot";
    case UploadItemStatus::uploading:
        // Only the stages around the transfer have their own wording. A video with no stage, or in
        // the uploading stage, falls through to the bytes and percentage below.
        if (isVideo && item.stage && *item.stage != UploadItemStage::uploading) {
            return videoStageWord(*item.stage);
        }
        // The same limit as in isFinalizing, so the word and the detail change together: at 98 the
        // bytes and "98%" are shown, at 99 the finalizing text. Change both places at once.
        if (!isVideo && item.progress > 98) {
            return "Finalizing securely";
        }
        return byteText(item.transferredBytes, locale) + std::string(dot) + std::to_string(item.progress) +
               "%";
    }
    return {};
}

std::string statusDetail(const UploadItem& item) {
    return statusDetail(item, Text::Locale::current());
}

std::string itemNote(const UploadItem& item, const Text::Locale& locale) {
    // The error wins whatever the item's status is. An empty error counts as none, otherwise the
    // note would be blank.
    if (item.error && !item.error->empty()) {
        return *item.error;
    }
    return statusDetail(item, locale);
}

std::string itemNote(const UploadItem& item) {
    return itemNote(item, Text::Locale::current());
}

std::string videoStageWord(UploadItemStage stage) {
    switch (stage) {
    case UploadItemStage::probing:
        return "Reading video details";
    case UploadItemStage::extractingAudio:
        return "Extracting audio for transcripts";
    case UploadItemStage::uploading:
        return "Uploading over HTTPS";
    case UploadItemStage::finalizing:
        return "Finalizing securely";
    }
    return {};
}

bool isFinalizing(const UploadItem& item) {
    if (item.status != UploadItemStatus::uploading) {
        return false;
    }
    if (item.kind == UploadMediaKind::video) {
        // The stage is optional; an absent one compares unequal, so a video without a stage is not
        // finalizing.
        return item.stage == UploadItemStage::finalizing;
    }
    return item.progress > 98;
}

// Cancelled items are included here, but completion does not count them as failures and totalFiles
// leaves them out, so the three numbers can differ for the same batch.
bool needsAttention(UploadItemStatus status) {
    return status == UploadItemStatus::failed || status == UploadItemStatus::cancelled ||
           status == UploadItemStatus::interrupted;
}

// Returns copies, so callers may sort or keep the result without touching the queue, at the price
// of copying each matching item on every call.
std::vector<UploadItem> batchItems(const UploadQueueState& state) {
    std::vector<UploadItem> items;
    if (!state.currentBatchId) {
        return items;
    }
    for (const UploadItem& item : state.items) {
        if (item.batchId == *state.currentBatchId) {
            items.push_back(item);
        }
    }
    return items;
}

// Items with equal rank and equal key compare false both ways, which std::sort requires of its
// comparison. The keys are compared as text, so the order is chronological only while the
// timestamps are written in a form that sorts that way.
bool sortsBefore(const UploadItem& a, const UploadItem& b) {
    const int rankA = statusRank(a.status);
    const int rankB = statusRank(b.status);
    if (rankA != rankB) {
        return rankA < rankB;
    }
    // Work still to do reads oldest first; finished work newest first.
    return rankA <= 2 ? sortKey(a) < sortKey(b) : sortKey(b) < sortKey(a);
}

int totalFiles(const UploadCounts& counts) {
    return counts.count(UploadItemStatus::ready) + counts.count(UploadItemStatus::queued) +
           counts.count(UploadItemStatus::uploading) + counts.count(UploadItemStatus::success) +
           counts.count(UploadItemStatus::failed) + counts.count(UploadItemStatus::interrupted);
}

std::string reviewText(std::optional<UploadReviewStage> stage, int completed, std::optional<int> total,
                       std::optional<UploadMediaKind> media, const Text::Locale& locale) {
    // No stage means the review has not reported anything yet, so the counts are ignored.
    if (!stage) {
        return "Starting file scan\u2026";
    }
    switch (*stage) {
    case UploadReviewStage::scanning:
        // The count is left out until something is found, which avoids "0 found".
        if (completed < 1) {
            return "Scanning files\u2026";
        }
        return "Scanning files \u2014 " + locale.groupedInteger(completed) + " found";
    case UploadReviewStage::metadata: {
        // Without a media kind the text covers both photos and videos.
        std::string prefix = !media                             ? "Reading photo and video metadata"
                             : *media == UploadMediaKind::video ? "Reading video details"
                                                                : "Reading photo metadata";
        return prefix + " \u2014 " + withPercent(locale, completed, total);
    }
    case UploadReviewStage::preflight:
        return "Checking duplicates and storage \u2014 " + withPercent(locale, completed, total);
    }
    return {};
}

std::string reviewText(std::optional<UploadReviewStage> stage, int completed, std::optional<int> total,
                       std::optional<UploadMediaKind> media) {
    return reviewText(stage, completed, total, media, Text::Locale::current());
}

// First works out which step is active, then marks the steps before it done and those after it
// pending. Each id equals its position in the array, and the final loop relies on comparing ids
// with the active number.
std::array<Step, 4> steps(const UploadQueueState& state, std::optional<UploadReviewStage> stage,
                          int completed, std::optional<int> total) {
    std::array<Step, 4> list{{
        {0, "Scan", "Files and folders", StepState::pending, std::nullopt},
        {1, "Read metadata", "exiv2 \u00b7 FFmpeg", StepState::pending, std::nullopt},
        {2, "Check duplicates", "Your Korvane library", StepState::pending, std::nullopt},
        {3, "Upload", "SFTP \u00b7 HTTPS", StepState::pending, std::nullopt},
    }};
    // The active step; 4 marks every step done, -1 none yet.
    int active = -1;
    std::optional<int> activePercent;
    // A running review takes precedence over the phase, so the phase is consulted only when no
    // review is under way.
    if (state.reviewing) {
        if (!stage || *stage == UploadReviewStage::scanning) {
            active = 0;
        } else {
            active = *stage == UploadReviewStage::metadata ? 1 : 2;
            // Scanning has no known end and thus no percentage; the later review stages get one
            // only when a total was passed.
            if (total) {
                activePercent = ratioPercent(completed, *total);
            }
        }
    } else {
        switch (state.phase) {
        case UploadPhase::idle:
            break;
        case UploadPhase::review:
            // Everything before sending is done; sending itself has not begun.
            for (int i = 0; i < 3; ++i) {
                list[static_cast<std::size_t>(i)].state = StepState::done;
            }
            // Returns early because the shared loop would always mark one step active or all four
            // done, whereas here three are done and Upload stays pending.
            return list;
        case UploadPhase::connecting:
        case UploadPhase::running:
        case UploadPhase::pausing:
        case UploadPhase::paused:
            active = 3;
            activePercent = percent(state);
            break;
        case UploadPhase::completed:
            // One past the last id, so the loop finds each step below it and none equal to it.
            active = 4;
            break;
        }
    }
    if (active < 0) {
        return list;
    }
    for (Step& step : list) {
        if (step.id < active) {
            step.state = StepState::done;
        } else if (step.id == active) {
            step.state = StepState::active;
            step.percent = activePercent;
        }
    }
    return list;
}

int percent(const UploadQueueState& state) {
    if (state.totalBytes <= 0) {
        // With no bytes to divide by, the phase decides: a finished batch of empty files shows 100
        // and anything else 0.
        return state.phase == UploadPhase::completed ? 100 : 0;
    }
    return ratioPercent(state.transferredBytes, state.totalBytes);
}

int floorPercent(const UploadQueueState& state) {
    if (state.totalBytes < 1) {
        return state.phase == UploadPhase::completed ? 100 : 0;
    }
    // With 996 of 1,000 bytes sent, the share of 99.6 becomes 99 here, while percent rounds it to
    // 100. This one does not show 100 before all bytes are counted.
    const double share =
        std::floor(static_cast<double>(state.transferredBytes) / static_cast<double>(state.totalBytes) * 100);
    return static_cast<int>(std::min(share, 100.0));
}

int ratioPercent(std::int64_t done, std::int64_t total) {
    if (total <= 0) {
        return 0;
    }
    const double share = std::round(static_cast<double>(done) / static_cast<double>(total) * 100);
    // Clamping comes before the cast, so a done above the total gives 100, a negative one gives 0,
    // and the conversion to int stays in range.
    return static_cast<int>(std::clamp(share, 0.0, 100.0));
}

std::string byteText(std::int64_t bytes, const Text::Locale& locale) {
    return Text::localeByteCount(static_cast<double>(bytes), locale);
}

std::string compactByteText(std::int64_t bytes) {
    return Text::compactByteCount(bytes);
}

std::string durationText(double seconds) {
    return UploadText::duration(seconds);
}

std::string resolutionText(std::int64_t width, std::int64_t height) {
    // The K names go by the longer edge and the p names by the shorter, so orientation does not
    // matter: 1080×1920 is "1080p" just like 1920×1080. The checks run from largest to smallest,
    // and the first match wins. Sizes below all limits keep the width and height in their given
    // order.
    const std::int64_t longer = std::max(width, height);
    const std::int64_t shorter = std::min(width, height);
    if (longer >= 7680) {
        return "8K";
    }
    if (longer >= 5120) {
        return "5K";
    }
    if (longer >= 3840) {
        return "4K";
    }
    if (shorter >= 1440) {
        return "1440p";
    }
    if (shorter >= 1080) {
        return "1080p";
    }
    if (shorter >= 720) {
        return "720p";
    }
    return std::to_string(width) + "\u00d7" + std::to_string(height);
}

std::string remainingText(std::int64_t seconds) {
    if (seconds <= 59) {
        // Zero, negative and one-second values all read "1 sec", so the line never promises 0
        // seconds.
        return std::to_string(seconds < 2 ? 1 : seconds) + " sec";
    }
    if (seconds < 3600) {
        // Adding 59 before dividing rounds up to whole minutes: 61 seconds gives 120 / 60 = 2 min,
        // while exactly 60 gives 119 / 60 = 1 min.
        return std::to_string((seconds + 59) / 60) + " min";
    }
    std::string text = std::to_string(seconds / 3600) + " hr";
    // The part beyond the full hours is rounded up the same way. For 3,661 seconds that is 1 hr
    // and (61 + 59) / 60 = 2 min; for exactly 3,600 it is 0 and the minutes are left out.
    const std::int64_t minutes = (seconds % 3600 + 59) / 60;
    if (minutes >= 1) {
        text += " " + std::to_string(minutes) + " min";
    }
    return text;
}

std::string itemDetail(const UploadItem& item, const Text::Locale& locale) {
    // A video whose metadata is absent takes the extension and size form below, like a photo.
    if (item.kind == UploadMediaKind::video && item.video) {
        const VideoMetadata& video = *item.video;
        return resolutionText(video.width, video.height) + std::string(dot) +
               durationText(video.durationSeconds) + std::string(dot) + Text::uppercased(video.videoCodec) +
               std::string(dot) + byteText(item.size, locale);
    }
    // The last non-empty piece between dots: ".hidden" gives HIDDEN, "photo." gives PHOTO.
    std::string extension;
    // A name without a dot has no extension, so "README" shows only its size. Without this check
    // the whole name would be taken as the extension, because the lookup below accepts a piece
    // with no dot before it.
    if (item.name.find('.') != std::string::npos) {
        std::string_view rest(item.name);
        const std::size_t end = rest.find_last_not_of('.');
        // A name made only of dots has no such piece and also ends up with the size alone.
        if (end != std::string_view::npos) {
            rest = rest.substr(0, end + 1);
            const std::size_t start = rest.find_last_of('.');
            extension = Text::uppercased(start == std::string_view::npos ? rest : rest.substr(start + 1));
        }
    }
    const std::string size = byteText(item.size, locale);
    if (extension.empty()) {
        return size;
    }
    return extension + std::string(dot) + size;
}

std::string itemDetail(const UploadItem& item) {
    return itemDetail(item, Text::Locale::current());
}

// The function name is passed directly as the rate formatter. That works because compactByteText
// has a single overload; a second one would leave the template argument impossible to deduce.
std::string byteProgress(const UploadQueueState& state) {
    return compactByteText(state.transferredBytes) + " of " + compactByteText(state.totalBytes) +
           rateSuffix(state, compactByteText);
}

std::string transferLine(const UploadQueueState& state, const Text::Locale& locale) {
    std::string line = byteText(state.transferredBytes, locale) + " of " +
                       byteText(state.totalBytes, locale) +
                       rateSuffix(state, [&](std::int64_t bytes) { return byteText(bytes, locale); });
    // The estimate is added independently of the rate, so it can appear even when no rate is
    // shown.
    if (state.etaSeconds) {
        line += std::string(dot) + "about " + remainingText(*state.etaSeconds) + " left";
    }
    return line;
}

std::string transferLine(const UploadQueueState& state) {
    return transferLine(state, Text::Locale::current());
}

std::string uploadedKinds(const UploadQueueState& state) {
    std::int64_t photos = 0;
    std::int64_t videos = 0;
    for (const UploadItem& item : batchItems(state)) {
        if (item.status == UploadItemStatus::success) {
            // The conditional yields one of the two counters itself, not a copy, so the increment
            // lands in the chosen variable.
            ++(item.kind == UploadMediaKind::video ? videos : photos);
        }
    }
    return UploadPresenter::mediaCount(photos, videos);
}

// Does not look at the phase; it words whatever the state holds, so calling it at the right moment
// is up to the caller. Failures are checked first, which means the note about unrecorded files
// appears only when nothing failed or was interrupted.
Completion completion(const UploadQueueState& state) {
    const int failures =
        state.counts.count(UploadItemStatus::failed) + state.counts.count(UploadItemStatus::interrupted);
    if (failures < 1) {
        int unrecorded = 0;
        for (const UploadItem& item : batchItems(state)) {
            // && binds tighter than ?:, so 1 is added only for an item that is both uploaded and
            // unrecorded.
            unrecorded += item.status == UploadItemStatus::success && item.unrecorded ? 1 : 0;
        }
        if (unrecorded > 0) {
            return {std::string(UploadPresenter::notRecordedHeadline),
                    uploadedKinds(state) + " uploaded" + std::string(dot) +
                        UploadPresenter::notRecordedSentence(unrecorded, Text::Locale::current())};
        }
        return {"Upload complete", uploadedKinds(state) + " uploaded"};
    }
    return {"Upload needs attention",
            uploadedKinds(state) + " uploaded" + std::string(dot) + std::to_string(failures) + " failed"};
}

} // namespace korvane::UploadFormat
