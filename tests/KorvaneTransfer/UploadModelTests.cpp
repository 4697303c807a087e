/*
 * Pins how the upload queue's model values are spelled in storage, written to and read from JSON,
 * clamped, added up and turned into answers about a whole queue. The queue tests build a state by
 * hand and fill in just what the asked method reads: displayPhase and hasOpenItems answer from the
 * counts table while the items stay empty, whereas needsAttention and projectedStorageBlock answer
 * from the items and the storage figures. Assigning items therefore says nothing about the counts
 * in these tests. Each test makes its own values, so their order does not matter.
 */
#include "KorvaneTransfer/model/UploadBlockReason.h"
#include "KorvaneTransfer/model/UploadConcurrency.h"
#include "KorvaneTransfer/model/UploadDecodingError.h"
#include "KorvaneTransfer/model/UploadInterruption.h"
#include "KorvaneTransfer/model/UploadItemStage.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadSkipReason.h"
#include "KorvaneTransfer/model/UploadStopReason.h"
#include "KorvaneTransfer/model/VideoFactsJSON.h"
#include "KorvaneTransfer/status/UploadAttention.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace korvane;

namespace {

// The id is made from the size, so 80 gives "i80" and two items of equal size share an id. That is
// fine for tests that look at status, size and kind, but not for one that has to find an item by
// id.
UploadItem item(UploadItemStatus status, std::int64_t size, UploadMediaKind kind = UploadMediaKind::photo) {
    UploadItem item;
    item.id = "i" + std::to_string(size);
    item.kind = kind;
    item.status = status;
    item.size = size;
    return item;
}

// These spellings end up in stored data, so renaming an enumerator must not change its text. An
// unknown spelling reads as nullopt instead of falling back to some default value, which leaves
// the decision to the caller.
TEST(UploadModel, StoredTextsReadBackOnlyInTheirHyphenatedForm) {
    EXPECT_EQ(fromRawValue<UploadSkipReason>("too-large"), UploadSkipReason::tooLarge);
    EXPECT_EQ(fromRawValue<UploadSkipReason>("tooLarge"), std::nullopt);
    EXPECT_EQ(fromRawValue<UploadItemStage>("extracting-audio"), UploadItemStage::extractingAudio);
    EXPECT_EQ(fromRawValue<UploadItemStage>("extractingAudio"), std::nullopt);
    EXPECT_EQ(fromRawValue<UploadBlockReason>("check-failed"), UploadBlockReason::checkFailed);
    EXPECT_EQ(fromRawValue<UploadStopReason>("host-key"), UploadStopReason::hostKey);
    EXPECT_EQ(fromRawValue<UploadStopReason>("email-unconfirmed"), UploadStopReason::emailUnconfirmed);
    EXPECT_EQ(fromRawValue<UploadStopReason>("hostKey"), std::nullopt);
    EXPECT_EQ(fromRawValue<UploadInterruption>("sign-out"), UploadInterruption::signOut);
    EXPECT_EQ(fromRawValue<UploadInterruption>("signOut"), std::nullopt);
    EXPECT_EQ(rawValue(UploadSkipReason::tooLarge), "too-large");
    EXPECT_EQ(rawValue(UploadStopReason::emailUnconfirmed), "email-unconfirmed");
}

TEST(UploadModel, VideoMetaJSONLeavesOutAnAbsentFrameRateAndRequiresTheRest) {
    // frameRate stays unset here, so the writer has to drop its key altogether instead of writing
    // null.
    const VideoMetadata meta{
        .durationSeconds = 12.5, .width = 1920, .height = 1080, .videoCodec = "h264", .hasAudio = true};
    // The text is compared character for character, which makes key order and the compact one-line
    // layout part of the expectation.
    EXPECT_EQ(OrderedJSON::text(VideoFactsJSON::json(meta), 0),
              R"({"durationSeconds":12.5,"width":1920,"height":1080,"codec":"h264","hasAudio":true})");
    VideoMetadata withRate = meta;
    withRate.frameRate = 29.97;
    EXPECT_EQ(
        OrderedJSON::text(VideoFactsJSON::json(withRate), 0),
        R"({"durationSeconds":12.5,"width":1920,"height":1080,"codec":"h264","frameRate":29.97,"hasAudio":true})");
    // The round trip also requires 29.97 to come back as exactly the same double, since the
    // structs are compared with ==.
    EXPECT_EQ(VideoFactsJSON::fromJSON(VideoFactsJSON::json(withRate)), withRate);

    const auto read = [](std::string_view text) {
        return VideoFactsJSON::fromJSON(OrderedJSON::parse(text));
    };
    // Reading is a little wider than writing: a null frame rate means the same as a missing key,
    // although the writer leaves the key out.
    EXPECT_EQ(
        read(
            R"({"durationSeconds":12.5,"width":1920,"height":1080,"codec":"h264","frameRate":null,"hasAudio":true})"),
        meta);
    // The codec is missing here. Only the frame rate may be absent; a lost codec is an error, not
    // an empty string.
    EXPECT_THROW(read(R"({"durationSeconds":12.5,"width":1920,"height":1080,"hasAudio":true})"),
                 UploadDecodingError);
    // A fractional width is refused, not cut down to 1920.
    EXPECT_THROW(
        read(R"({"durationSeconds":12.5,"width":1920.5,"height":1080,"codec":"h264","hasAudio":true})"),
        UploadDecodingError);
    EXPECT_THROW(
        read(R"({"durationSeconds":"12","width":1920,"height":1080,"codec":"h264","hasAudio":true})"),
        UploadDecodingError);
    // Being optional does not relax the type: a frame rate of "30" throws instead of being treated
    // as absent.
    EXPECT_THROW(
        read(
            R"({"durationSeconds":12,"width":1920,"height":1080,"codec":"h264","frameRate":"30","hasAudio":true})"),
        UploadDecodingError);
    // A root that is not an object fails with the same exception type, so callers need to catch
    // only one for wrongly shaped JSON.
    EXPECT_THROW(read("[]"), UploadDecodingError);
}

TEST(UploadModel, VideoFactsKeepTheirOrderInEachStoredFormAndOnlyTheKeptFacts) {
    VideoMetadata probe{.durationSeconds = 12.5,
                        .width = 1920,
                        .height = 1080,
                        .containerFormat = "mov",
                        .videoCodec = "hvc1",
                        .hasAudio = true,
                        .audioCodec = "mp4a",
                        .audioLanguage = "eng",
                        .bitrateBps = 8000000,
                        .frameRate = 29.97,
                        .recordedAt =
                            std::chrono::system_clock::time_point(std::chrono::seconds(1714980489))};
    // The container, audio codec, audio language, bitrate and recording time are set in the probe
    // and must be back at their defaults here, because the whole struct is compared.
    const VideoMetadata kept = VideoFactsJSON::kept(probe);
    EXPECT_EQ(kept, (VideoMetadata{.durationSeconds = 12.5,
                                   .width = 1920,
                                   .height = 1080,
                                   .videoCodec = "hvc1",
                                   .hasAudio = true,
                                   .frameRate = 29.97}));
    // The rows' form puts the rate before the sound, the queue's file after it.
    EXPECT_EQ(
        OrderedJSON::text(VideoFactsJSON::json(probe), 0),
        R"({"durationSeconds":12.5,"width":1920,"height":1080,"codec":"hvc1","frameRate":29.97,"hasAudio":true})");
    // Both writers receive the full probe and not the reduced copy, so each has to leave out the
    // extra facts by itself.
    EXPECT_EQ(
        OrderedJSON::text(VideoFactsJSON::queueFileJSON(probe), 0),
        R"({"durationSeconds":12.5,"width":1920,"height":1080,"codec":"hvc1","hasAudio":true,"frameRate":29.97})");
    // Without a rate the two stored forms become the same text, as the position of that one key is
    // all that sets them apart.
    probe.frameRate.reset();
    EXPECT_EQ(OrderedJSON::text(VideoFactsJSON::queueFileJSON(probe), 0),
              R"({"durationSeconds":12.5,"width":1920,"height":1080,"codec":"hvc1","hasAudio":true})");

    // Values JSON has no text for are kept as they were measured.
    probe.durationSeconds = std::numeric_limits<double>::quiet_NaN();
    probe.frameRate = std::numeric_limits<double>::infinity();
    const VideoMetadata odd = VideoFactsJSON::kept(probe);
    // NaN is unequal even to itself, so comparing the whole struct with == would fail here however
    // well the value was kept.
    EXPECT_TRUE(std::isnan(odd.durationSeconds));
    EXPECT_EQ(odd.frameRate, std::numeric_limits<double>::infinity());
}

TEST(UploadModel, ConcurrencyClampsIntoOneToSixteenWithoutRoundingToAnOption) {
    // The input is 64 bits wide and must be clamped before it is narrowed. The largest int64 cut
    // to 32 bits would typically become -1 and end up as 1 instead of 16. The 3 stays 3, so a
    // value between the offered options is not moved to one of them.
    const std::pair<std::int64_t, int> cases[] = {{0, 1},
                                                  {-5, 1},
                                                  {1, 1},
                                                  {3, 3},
                                                  {16, 16},
                                                  {17, 16},
                                                  {std::numeric_limits<std::int64_t>::min(), 1},
                                                  {std::numeric_limits<std::int64_t>::max(), 16}};
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(UploadConcurrency::clamp(given), expected) << given;
    }
}

TEST(UploadModel, PreferencesJSONIsStrictAndInOrder) {
    EXPECT_EQ(OrderedJSON::text(UploadPreferences(4, true, false).json(), 0),
              R"({"concurrency":4,"autoStart":true,"autoStartOffered":false})");
    // Key order matters only when writing; here the keys arrive shuffled and are found by name.
    EXPECT_EQ(UploadPreferences::fromJSON(
                  OrderedJSON::parse(R"({"autoStartOffered":true,"concurrency":12,"autoStart":false})")),
              UploadPreferences(12, false, true));
    // A missing autoStartOffered throws instead of counting as false.
    EXPECT_THROW(UploadPreferences::fromJSON(OrderedJSON::parse(R"({"concurrency":4,"autoStart":true})")),
                 UploadDecodingError);
    EXPECT_THROW(UploadPreferences::fromJSON(
                     OrderedJSON::parse(R"({"concurrency":"4","autoStart":true,"autoStartOffered":false})")),
                 UploadDecodingError);
    // What the settings file has already read leniently carries over as it is.
    DesktopUploadPreferences stored;
    // autoStart is not set, so the false expected below is the default of the stored settings.
    stored.concurrency = 3;
    stored.autoStartOffered = true;
    EXPECT_EQ(UploadPreferences(stored), UploadPreferences(3, false, true));
    // A fresh queue starts with a concurrency of 8 and with both flags off.
    EXPECT_EQ(UploadQueueState::empty().preferences, UploadPreferences(8, false, false));
}

TEST(UploadModel, CountTablesAddUpToAnEntryForEveryStatus) {
    // Adding two empty tables yields a table holding a zero for each status. It reads the same
    // through count() but is not equal to a default table, so == against UploadCounts() does not
    // tell whether a sum is zero.
    const UploadCounts sum = UploadCounts() + UploadCounts();
    EXPECT_NE(sum, UploadCounts());
    for (UploadItemStatus status : allCases<UploadItemStatus>()) {
        EXPECT_EQ(sum.count(status), 0);
        EXPECT_EQ(UploadCounts().count(status), 0);
    }
    // Writing the zeros out one by one gives exactly the table the sum produced, which shows that
    // the difference lies in the entries present and not in their values.
    UploadCounts zeroed;
    for (UploadItemStatus status : allCases<UploadItemStatus>()) {
        zeroed.setCount(status, 0);
    }
    EXPECT_EQ(sum, zeroed);

    UploadCounts a;
    a.setCount(UploadItemStatus::ready, 2);
    UploadCounts b;
    b.setCount(UploadItemStatus::ready, 3);
    b.setCount(UploadItemStatus::failed, 1);
    // Ready adds up as 2 + 3 = 5. Failed is set on one side only and counts as 0 on the other,
    // giving 1.
    const UploadCounts both = a + b;
    EXPECT_EQ(both.count(UploadItemStatus::ready), 5);
    EXPECT_EQ(both.count(UploadItemStatus::failed), 1);
    EXPECT_EQ(both.count(UploadItemStatus::skipped), 0);
}

TEST(UploadModel, StatesDifferInAnyField) {
    UploadQueueState a;
    a.items = {item(UploadItemStatus::ready, 1)};
    UploadQueueState b = a;
    EXPECT_EQ(a, b);
    // The changed flag sits inside an item, so equality has to reach into the items. It also shows
    // that b holds its own copy of them, as a is left as it was.
    b.items[0].thumbnailed = true;
    EXPECT_NE(a, b);
    EXPECT_EQ(UploadQueueState::empty(), UploadQueueState());
}

TEST(UploadModel, DisplayPhaseShowsAPausedReviewAsPausedOnceItemsWait) {
    UploadQueueState state;
    state.paused = true;
    state.phase = UploadPhase::review;
    // The paused flag alone does not decide; the three queued files are what turn the review phase
    // into paused.
    state.counts.setCount(UploadItemStatus::queued, 3);
    EXPECT_EQ(state.displayPhase(), UploadPhase::paused);

    // Ready and failed files do not count as waiting, so the paused flag is still set but review
    // is shown.
    state.counts = UploadCounts();
    state.counts.setCount(UploadItemStatus::ready, 2);
    state.counts.setCount(UploadItemStatus::failed, 1);
    EXPECT_EQ(state.displayPhase(), UploadPhase::review);
    // One interrupted file is enough to count as waiting.
    state.counts.setCount(UploadItemStatus::interrupted, 1);
    EXPECT_EQ(state.displayPhase(), UploadPhase::paused);

    // The flag and the waiting file are both still there, yet a running phase is shown as it is.
    state.phase = UploadPhase::running;
    EXPECT_EQ(state.displayPhase(), UploadPhase::running);
}

TEST(UploadModel, OpenItemsAreReadyQueuedOrUploading) {
    UploadQueueState state;
    // Interrupted and failed files still have work ahead of them but do not make the queue open.
    state.counts.setCount(UploadItemStatus::interrupted, 2);
    state.counts.setCount(UploadItemStatus::failed, 1);
    EXPECT_FALSE(state.hasOpenItems());
    state.counts.setCount(UploadItemStatus::uploading, 1);
    EXPECT_TRUE(state.hasOpenItems());
}

TEST(UploadModel, NeedsAttentionWhenReadyBytesLeaveLessThanATenthOfTheQuota) {
    const auto stateWith = [](std::int64_t readyBytes) {
        UploadQueueState state;
        state.storage = UploadStorage{850, 1000};
        // With 850 of 1000 used there are 150 free. If the sent or the failed 500 were counted as
        // well, nothing would fit and the 60-byte case below could not come out true.
        state.items = {item(UploadItemStatus::ready, readyBytes), item(UploadItemStatus::success, 500),
                       item(UploadItemStatus::failed, 500)};
        return state;
    };
    EXPECT_TRUE(needsAttention(stateWith(60)));   // 90 left, under 100
    EXPECT_FALSE(needsAttention(stateWith(50)));  // 100 left is a tenth
    EXPECT_FALSE(needsAttention(stateWith(200))); // does not fit at all: the block's business

    // The 50-byte state leaves exactly a tenth and is quiet by itself, so it serves as the base
    // for testing one other cause at a time.
    UploadQueueState stopped = stateWith(50);
    stopped.stopped = UploadStop{UploadStopReason::network, "offline", true};
    EXPECT_FALSE(needsAttention(stopped));

    UploadQueueState blocked = stateWith(50);
    blocked.blocked = UploadBlock{.reason = UploadBlockReason::checkFailed};
    EXPECT_TRUE(needsAttention(blocked));

    UploadQueueState unchecked = stateWith(50);
    unchecked.duplicateCheckUnavailable = true;
    EXPECT_TRUE(needsAttention(unchecked));

    // Starts from the 60-byte state that does need attention. A quota of zero, or no storage
    // figures at all, switches the test for low space off.
    UploadQueueState noQuota = stateWith(60);
    noQuota.storage->quotaBytes = 0;
    EXPECT_FALSE(needsAttention(noQuota));
    noQuota.storage.reset();
    EXPECT_FALSE(needsAttention(noQuota));
}

TEST(UploadModel, NeedsAttentionForSkippedFilesThatCannotBeUploaded) {
    // No storage figures are set, so the answer can come only from the skip reason.
    const auto skipped = [](std::optional<UploadSkipReason> reason) {
        UploadQueueState state;
        UploadItem file = item(UploadItemStatus::skipped, 10);
        file.skipReason = reason;
        state.items = {file};
        return needsAttention(state);
    };
    EXPECT_FALSE(skipped(UploadSkipReason::duplicate));
    EXPECT_FALSE(skipped(UploadSkipReason::queued));
    EXPECT_TRUE(skipped(UploadSkipReason::unsupported));
    EXPECT_TRUE(skipped(UploadSkipReason::tooLarge));
    // A skipped file without a recorded reason is treated as one that cannot be uploaded.
    EXPECT_TRUE(skipped(std::nullopt));
}

TEST(UploadModel, ProjectedStorageBlockCountsEverythingThatStillNeedsRoom) {
    UploadQueueState state;
    state.storage = UploadStorage{900, 1000};
    state.items = {item(UploadItemStatus::ready, 80),
                   item(UploadItemStatus::failed, 50, UploadMediaKind::video),
                   item(UploadItemStatus::success, 400), item(UploadItemStatus::cancelled, 700),
                   item(UploadItemStatus::skipped, 900)};
    // The need is 80 ready + 50 failed = 130 against 1000 - 900 = 100 free. The failed file is a
    // video, so photos alone need 80, which would fit.
    EXPECT_EQ(state.projectedStorageBlock(), (UploadBlock{.reason = UploadBlockReason::storage,
                                                          .neededBytes = 130,
                                                          .availableBytes = 100,
                                                          .photosOnlyBytes = 80,
                                                          .detail = std::nullopt}));
    // The plain difference would be 1000 - 1200 = -200; the room reported never drops below zero
    // here.
    UploadQueueState over = state;
    over.storage->usedBytes = 1200;
    EXPECT_EQ(over.projectedStorageBlock()->availableBytes, 0);

    // Now 130 bytes are free for the 130 needed. An exact fit is no block.
    UploadQueueState fits = state;
    fits.storage->usedBytes = 870;
    EXPECT_EQ(fits.projectedStorageBlock(), std::nullopt);

    // The need is still 130 against 100, but with no ready file there is nothing to hold back and
    // so no block.
    UploadQueueState noneReady = state;
    noneReady.items[0].status = UploadItemStatus::failed;
    EXPECT_EQ(noneReady.projectedStorageBlock(), std::nullopt);
}

TEST(UploadModel, TimeLeftRoundsUpAndNeedsARate) {
    // 1000 / 300 is 3.33 and becomes 4. The next case has 600 left, which takes exactly 2 seconds
    // and is not raised further.
    EXPECT_EQ(estimateSecondsLeft(1000, 0, 300), 4);
    EXPECT_EQ(estimateSecondsLeft(1000, 400, 300), 2);
    // Nothing left to send gives no estimate instead of zero, and the same holds when more was
    // sent than the total.
    EXPECT_EQ(estimateSecondsLeft(1000, 1000, 300), std::nullopt);
    EXPECT_EQ(estimateSecondsLeft(1000, 1200, 300), std::nullopt);
    EXPECT_EQ(estimateSecondsLeft(1000, 0, 0), std::nullopt);
    EXPECT_EQ(estimateSecondsLeft(1000, 0, -5), std::nullopt);
    // NaN makes every ordered comparison false, so a guard written as rate <= 0 would let it
    // through.
    EXPECT_EQ(estimateSecondsLeft(1000, 0, std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    // The division exceeds the range of a double and gives infinity, which must be caught before
    // it is converted to an integer.
    EXPECT_EQ(estimateSecondsLeft(std::numeric_limits<std::int64_t>::max(), 0, 1e-300), std::nullopt);
}

} // namespace
