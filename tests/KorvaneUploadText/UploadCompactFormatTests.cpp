/*
 * Checks the short texts and numbers that show an upload's state: percentages, byte sizes,
 * durations, status words, filters, review steps, completion lines, and the island summary built
 * from the same queue state. Tables pair inputs with the expected texts. Helpers build a state in
 * two steps: state() takes the phase and items, then the bytes or counts are set on top, because
 * the formatting reads those fields from the state and doesn't add them up from the items. English
 * results go through one shared locale, while the compact texts take none.
 */
#include "KorvaneUploadText/UploadCompactFormat.h"
#include "KorvaneUploadText/UploadIslandSummary.h"
#include "UploadPresenterFixtures.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing::presenter;
namespace Format = korvane::UploadFormat;

namespace {

// Built once, on first use, and then shared, so the returned reference stays valid for the tests
// that follow.
const Text::Locale& en() {
    static const Text::Locale english = Text::Locale::named("en_US");
    return english;
}

// The item list is empty and the bytes are set afterwards, so a test can use pairs that no list of
// files would give, such as 1500 sent of 1000.
UploadQueueState withBytes(UploadPhase phase, std::int64_t sent, std::int64_t total) {
    UploadQueueState s = state(phase, {});
    s.transferredBytes = sent;
    s.totalBytes = total;
    return s;
}

// Counts every item whatever its batch, which the island test relies on. The old counts are
// replaced, not added to, so a second call doesn't double the numbers.
void setCounts(UploadQueueState& s) {
    UploadCounts counts;
    for (const UploadItem& i : s.items) {
        counts.setCount(i.status, counts.count(i.status) + 1);
    }
    s.counts = counts;
}

TEST(UploadCompactFormat, PercentagesRoundOrCutAsEachSays) {
    // percent rounds to the nearest and floorPercent cuts, so 996 of 1000, 99.6 per cent, gives
    // 100 and 99. Both stop at 100 when more is sent than the total. With a total of zero there is
    // nothing to divide by, and the phase decides: 0 while running, 100 once completed.
    const struct {
        UploadPhase phase;
        std::int64_t sent, total;
        int percent, floor;
    } cases[] = {
        {UploadPhase::running, 996, 1000, 100, 99}, // nearest shows 100 before the end
        {UploadPhase::running, 5, 1000, 1, 0},      // 0.5 per cent goes away from zero
        {UploadPhase::running, 4, 1000, 0, 0},      {UploadPhase::running, 1500, 1000, 100, 100},
        {UploadPhase::running, 0, 0, 0, 0},         {UploadPhase::completed, 0, 0, 100, 100},
    };
    for (const auto& c : cases) {
        const UploadQueueState s = withBytes(c.phase, c.sent, c.total);
        EXPECT_EQ(Format::percent(s), c.percent) << c.sent << "/" << c.total;
        EXPECT_EQ(Format::floorPercent(s), c.floor) << c.sent << "/" << c.total;
    }
    EXPECT_EQ(Format::ratioPercent(-3, 10), 0);
    EXPECT_EQ(Format::ratioPercent(3, -10), 0);
}

TEST(UploadCompactFormat, ByteTextsInStepsOf1024) {
    const auto german = Text::Locale::named("de_DE");
    // The compact text shows one decimal below 10 of a unit above bytes and none from there on, so
    // 1536 is 1.5 KB and 10,240 is 10 KB. The localized text groups digits, drops a zero decimal
    // and keeps 10.5 KB. Both pick the unit before rounding, which is why 1,048,575 bytes, one
    // short of a megabyte, read as 1024 KB. TB is the last unit, so larger sizes just grow in
    // number.
    const struct {
        std::int64_t bytes;
        const char *compact, *english, *german;
    } cases[] = {
        {0, "0 B", "0 B", "0 B"},
        {-7, "0 B", "0 B", "0 B"},
        {1023, "1023 B", "1,023 B", "1.023 B"},
        {1024, "1.0 KB", "1 KB", "1 KB"},
        {1536, "1.5 KB", "1.5 KB", "1,5 KB"},
        {10'240, "10 KB", "10 KB", "10 KB"},
        {10'752, "10 KB", "10.5 KB", "10,5 KB"}, // "%.0f" rounds the tie to even
        {1'048'575, "1024 KB", "1,024 KB", "1.024 KB"},
        {1'073'741'824, "1.0 GB", "1 GB", "1 GB"}, // an exact power stays in its unit
        {1'099'511'627'776LL * 2048, "2048 TB", "2,048 TB", "2.048 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::compactByteText(c.bytes), c.compact) << c.bytes;
        EXPECT_EQ(Format::byteText(c.bytes, en()), c.english) << c.bytes;
        EXPECT_EQ(Format::byteText(c.bytes, german), c.german) << c.bytes;
    }
}

TEST(UploadCompactFormat, DurationsResolutionsAndTimeLeft) {
    // The seconds are rounded before they are split, so 59.5 becomes 60 and reads 1:00, not 0:60.
    // Hours appear once there is one, and a negative length reads as zero.
    EXPECT_EQ(Format::durationText(59.5), "1:00");
    EXPECT_EQ(Format::durationText(3661), "1:01:01");
    EXPECT_EQ(Format::durationText(-4), "0:00");

    // A size between two named ones takes the lower name: 1920×1200 is 1080p and 2688×1512 is
    // 1440p. An upright clip gets the same name as one lying down, and 640×480, below the smallest
    // name, is written out.
    const struct {
        std::int64_t width, height;
        const char* text;
    } resolutions[] = {
        {7680, 4320, "8K"},    {5120, 2880, "5K"},    {3840, 2160, "4K"},  {2160, 3840, "4K"},
        {2560, 1440, "1440p"}, {1920, 1200, "1080p"}, {1280, 720, "720p"}, {720, 1280, "720p"},
        {640, 480, "640×480"}, {2688, 1512, "1440p"},
    };
    for (const auto& c : resolutions) {
        EXPECT_EQ(Format::resolutionText(c.width, c.height), c.text) << c.width << "x" << c.height;
    }

    // The time left is rounded up, so 61 seconds read as 2 min and 3601 as 1 hr 1 min, and 0 still
    // reads as 1 sec.
    const std::pair<std::int64_t, const char*> left[] = {
        {0, "1 sec"},  {1, "1 sec"},     {2, "2 sec"},   {59, "59 sec"},       {60, "1 min"},
        {61, "2 min"}, {3599, "60 min"}, {3600, "1 hr"}, {3601, "1 hr 1 min"}, {7199, "1 hr 60 min"},
    };
    for (const auto& [seconds, text] : left) {
        EXPECT_EQ(Format::remainingText(seconds), text) << seconds;
    }
}

TEST(UploadCompactFormat, ItemDetailTakesTheLastPieceBetweenDots) {
    // Empty pieces between dots are passed over, so "photo." gives PHOTO and not an empty type. A
    // name without a dot, or of dots alone, has no type, and the size stands by itself.
    const std::pair<const char*, const char*> names[] = {
        {".hidden", "HIDDEN · 1,000 B"},  {"photo.", "PHOTO · 1,000 B"}, {"archive.tar.gz", "GZ · 1,000 B"},
        {"IMG_1.heic", "HEIC · 1,000 B"}, {"README", "1,000 B"},         {"...", "1,000 B"},
    };
    for (const auto& [name, detail] : names) {
        UploadItem file = item("a", UploadItemStatus::ready);
        file.name = name;
        EXPECT_EQ(Format::itemDetail(file, en()), detail) << name;
    }

    // 5,368,709,120 is 5 × 1024³, hence 5 GB. With the video facts present the codec takes the
    // place of the file type; sound and frame rate are set but not shown.
    UploadItem clip = video("v", UploadItemStatus::ready, 5'368'709'120);
    clip.name = "clip.mov";
    clip.video = VideoMetadata{.durationSeconds = 3661.2,
                               .width = 3840,
                               .height = 2160,
                               .videoCodec = "hevc",
                               .hasAudio = true,
                               .frameRate = 30.0};
    EXPECT_EQ(Format::itemDetail(clip, en()), "4K · 1:01:01 · HEVC · 5 GB");
    clip.video.reset(); // a video without its facts reads like any file
    EXPECT_EQ(Format::itemDetail(clip, en()), "MOV · 5 GB");
}

TEST(UploadCompactFormat, StatusWordsTonesAndDetails) {
    using S = UploadItemStatus;
    using T = Format::Tone;
    // These items are copies of one another with a few fields changed. For a photo the step lies
    // between 98 and 99 per cent: at 99 the word turns to Finalizing.
    UploadItem sendingPhoto = item("p", S::uploading);
    sendingPhoto.progress = 40;
    sendingPhoto.transferredBytes = 1536;
    UploadItem lastBytes = sendingPhoto;
    lastBytes.progress = 99;
    UploadItem atNinetyEight = sendingPhoto;
    atNinetyEight.progress = 98;
    UploadItem probing = video("v", S::uploading);
    probing.stage = UploadItemStage::probing;
    UploadItem finalizingVideo = probing;
    finalizingVideo.stage = UploadItemStage::finalizing;
    UploadItem sendingVideo = probing;
    sendingVideo.stage = UploadItemStage::uploading;
    sendingVideo.progress = 99; // a video finalizes by its stage, never by its percent
    sendingVideo.transferredBytes = 2048;

    // The word, the tone and the detail can differ in what they tell. A skipped duplicate gets the
    // success tone, as the file is already in Korvane, while the other two skips stay muted. A
    // cancelled file has the danger tone like a failed one. A video being probed has the word
    // Uploading, and its detail says that its details are being read.
    const struct {
        UploadItem item;
        const char* word;
        T tone;
        const char* detail;
    } cases[] = {
        {item("r", S::ready), "Ready", T::neutral, "Ready after preflight"},
        {video("r", S::ready), "Ready", T::neutral, "Checked · ready to upload"},
        {item("q", S::queued), "Queued", T::neutral, "Waiting for an SFTP slot"},
        {video("q", S::queued), "Queued", T::neutral, "Waiting — videos upload one at a time"},
        {sendingPhoto, "Uploading", T::accent, "1.5 KB · 40%"},
        {atNinetyEight, "Uploading", T::accent, "1.5 KB · 98%"},
        {lastBytes, "Finalizing", T::accent, "Finalizing securely"},
        {probing, "Uploading", T::accent, "Reading video details"},
        {finalizingVideo, "Finalizing", T::accent, "Finalizing securely"},
        {sendingVideo, "Uploading", T::accent, "2 KB · 99%"},
        {item("s", S::success), "Uploaded", T::success, "Uploaded securely"},
        {item("f", S::failed), "Failed", T::danger, "Needs attention"},
        {item("c", S::cancelled), "Cancelled", T::danger, "Needs attention"},
        {item("i", S::interrupted), "Interrupted", T::danger, "Needs attention"},
        {skipped("d", UploadSkipReason::duplicate), "In Korvane", T::success, "Skipped during preflight"},
        {skipped("u", UploadSkipReason::unsupported), "Skipped", T::muted, "Skipped during preflight"},
        {skipped("n", std::nullopt), "Skipped", T::muted, "Skipped during preflight"},
    };
    for (const auto& c : cases) {
        const auto [word, tone] = Format::statusWord(c.item);
        EXPECT_EQ(word, c.word) << c.item.id;
        EXPECT_EQ(tone, c.tone) << c.item.id;
        EXPECT_EQ(Format::statusDetail(c.item, en()), c.detail) << c.item.id;
    }

    UploadItem broken = failed("f", "Permission denied");
    EXPECT_EQ(Format::itemNote(broken, en()), "Permission denied");
    broken.error = "";
    EXPECT_EQ(Format::itemNote(broken, en()), "Needs attention");
}

TEST(UploadCompactFormat, FiltersAndTheFileOrder) {
    using S = UploadItemStatus;
    using F = Format::Filter;
    EXPECT_EQ(fromRawValue<F>("attention"), F::attention);
    EXPECT_EQ(Format::label(F::attention), "Needs attention");
    EXPECT_EQ(Format::label(F::photo), "Photos");
    // Each row lists the filters that must match, and the loop below tries them all, so one not
    // listed has to say no. Failed, cancelled and interrupted files are all under attention; a
    // file being sent is under nothing but all and its kind.
    const struct {
        UploadItem item;
        std::vector<F> matching;
    } cases[] = {
        {item("a", S::failed), {F::all, F::photo, F::attention}},
        {video("b", S::cancelled), {F::all, F::video, F::attention}},
        {item("c", S::interrupted), {F::all, F::photo, F::attention}},
        {item("d", S::success), {F::all, F::photo, F::done}},
        {video("e", S::skipped), {F::all, F::video, F::skipped}},
        {item("f", S::uploading), {F::all, F::photo}},
    };
    for (const auto& c : cases) {
        for (F filter : allCases<F>()) {
            const bool expected = std::find(c.matching.begin(), c.matching.end(), filter) != c.matching.end();
            EXPECT_EQ(Format::matches(filter, c.item), expected) << c.item.id << " " << rawValue(filter);
        }
    }

    auto at = [](UploadItem i, const char* added, std::optional<std::string> finished = std::nullopt) {
        i.addedAt = added;
        i.finishedAt = std::move(finished);
        return i;
    };
    std::vector<UploadItem> items = {
        at(item("done-old", S::success), "2024-01-01T00:00:00Z", "2024-01-01T01:00:00Z"),
        at(item("ready-new", S::ready), "2024-01-03T00:00:00Z"),
        at(item("cancelled", S::cancelled), "2024-01-01T00:00:00Z"),
        at(item("done-new", S::skipped), "2024-01-01T00:00:00Z", "2024-01-02T00:00:00Z"),
        at(item("failed", S::failed), "2024-01-01T00:00:00Z"),
        at(item("ready-old", S::ready), "2024-01-02T00:00:00Z"),
        at(item("queued", S::queued), "2024-01-09T00:00:00Z"),
        at(item("interrupted-new", S::interrupted), "2024-01-05T00:00:00Z"),
        at(item("sending", S::uploading), "2024-01-09T00:00:00Z"),
    };
    std::stable_sort(items.begin(), items.end(), Format::sortsBefore);
    std::vector<std::string> order;
    for (const UploadItem& i : items) {
        order.push_back(i.id);
    }
    // The file being sent comes first, then the queued and ready ones, with the ready file added
    // earliest in front. Those needing attention follow, and the finished ones close the list, the
    // latest finish first. failed and cancelled have the same time and come out in the reverse of
    // their input order, so the comparison itself places them, not the stable sort.
    EXPECT_EQ(order,
              (std::vector<std::string>{"sending", "queued", "ready-old", "ready-new", "interrupted-new",
                                        "failed", "cancelled", "done-new", "done-old"}));
    // Equal keys: neither goes first, so the order stays strict.
    const UploadItem twin = at(item("x", S::failed), "2024-01-01T00:00:00Z");
    // std::stable_sort has undefined behaviour with a comparison that puts an item before itself.
    EXPECT_FALSE(Format::sortsBefore(twin, twin));
}

TEST(UploadCompactFormat, BatchItemsReviewSummaryAndTotals) {
    using S = UploadItemStatus;
    // This file belongs to another batch, so it must be absent from the batch list, which has 7 of
    // the 8 files, and from the photo count, which is 2 and not 3.
    UploadItem otherBatch = item("old", S::ready);
    otherBatch.batchId = "b0";
    UploadItem clip = video("v1", S::ready, 3000);
    clip.video = VideoMetadata{.durationSeconds = 12.5,
                               .width = 1920,
                               .height = 1080,
                               .videoCodec = "h264",
                               .hasAudio = true,
                               .frameRate = std::nullopt};
    UploadQueueState s =
        state(UploadPhase::review, {otherBatch, item("p1", S::ready, 100), item("p2", S::ready, 200), clip,
                                    video("v2", S::ready, 50), skipped("d", UploadSkipReason::duplicate),
                                    skipped("t", UploadSkipReason::tooLarge), item("f", S::failed)});
    // The sums come from the ready files: photos 100 + 200 = 300 bytes, videos 3000 + 50 = 3050,
    // while the failed file is in none of the numbers. The seconds are 12.5 because v2 is given no
    // video facts and adds nothing. The duplicate and the file that is too large are counted
    // apart.
    Format::ReviewSummary expected;
    expected.photos = 2;
    expected.photoBytes = 300;
    expected.videos = 2;
    expected.videoBytes = 3050;
    expected.videoSeconds = 12.5;
    expected.duplicates = 1;
    expected.setAside = 1;
    const Format::ReviewSummary summary(s);
    EXPECT_EQ(summary, expected);
    EXPECT_EQ(summary.files(), 4);
    EXPECT_EQ(summary.bytes(), 3350);
    EXPECT_EQ(Format::batchItems(s).size(), 7u);
    s.currentBatchId.reset();
    EXPECT_TRUE(Format::batchItems(s).empty());
    EXPECT_EQ(Format::ReviewSummary(s), Format::ReviewSummary());

    UploadCounts counts;
    for (S status : allCases<S>()) {
        // Each status gets its own power of two, so the sum shows exactly which statuses were
        // added: leaving one out or adding another can't give the same total. Cancelled and
        // skipped files are not in it.
        counts.setCount(status, 1 << static_cast<int>(status));
    }
    // ready 1 + queued 2 + uploading 4 + success 8 + failed 16 + interrupted 64.
    EXPECT_EQ(Format::totalFiles(counts), 95);
    EXPECT_EQ(Format::totalFiles(UploadCounts{}), 0);
}

TEST(UploadCompactFormat, ReviewTexts) {
    using St = UploadReviewStage;
    using M = UploadMediaKind;
    // Without a stage the numbers are ignored. While scanning, a count of zero is left out and no
    // share is shown. The metadata text names the kind being read, or both kinds when none is
    // given. Percentages round to the nearest with ties upward, so 1 of 8, 12.5 per cent, reads
    // 13%.
    const struct {
        std::optional<St> stage;
        int completed;
        std::optional<int> total;
        std::optional<M> media;
        const char* text;
    } cases[] = {
        {std::nullopt, 5, 10, std::nullopt, "Starting file scan…"},
        {St::scanning, 0, std::nullopt, std::nullopt, "Scanning files…"},
        {St::scanning, 1234, std::nullopt, std::nullopt, "Scanning files — 1,234 found"},
        {St::metadata, 1, 3, M::video, "Reading video details — 1 of 3 (33%)"},
        {St::metadata, 1, 8, M::photo, "Reading photo metadata — 1 of 8 (13%)"},
        {St::metadata, 2000, 4000, std::nullopt, "Reading photo and video metadata — 2,000 of 4,000 (50%)"},
        {St::preflight, 3, std::nullopt, std::nullopt, "Checking duplicates and storage — 3 of 0 (0%)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::reviewText(c.stage, c.completed, c.total, c.media, en()), c.text);
    }
}

TEST(UploadCompactFormat, FourStepsFollowTheReviewThenThePhase) {
    using St = UploadReviewStage;
    using P = Format::StepState;
    auto states = [](const std::array<Format::Step, 4>& steps) {
        std::vector<std::pair<P, std::optional<int>>> out;
        for (const auto& step : steps) {
            out.emplace_back(step.state, step.percent);
        }
        return out;
    };
    const std::optional<int> none;
    UploadQueueState reviewing = withBytes(UploadPhase::review, 0, 0);
    reviewing.reviewing = true;
    UploadQueueState running = withBytes(UploadPhase::running, 250, 1000);
    running.reviewing = false;

    // The review stage moves the steps as long as the state is reviewing; after that the phase
    // does. Scanning shows no percentage even with 40 of 80 known, metadata shows 33 for 1 of 3,
    // and preflight without a total shows none. In the idle phase a stage passed in is ignored,
    // and while paused the Upload step stays active with the nearest percentage, 100 for 996 of
    // 1000.
    const struct {
        UploadQueueState state;
        std::optional<St> stage;
        int completed;
        std::optional<int> total;
        std::vector<std::pair<P, std::optional<int>>> expected;
    } cases[] = {
        {reviewing,
         std::nullopt,
         0,
         none,
         {{P::active, none}, {P::pending, none}, {P::pending, none}, {P::pending, none}}},
        {reviewing,
         St::scanning,
         40,
         80,
         {{P::active, none}, {P::pending, none}, {P::pending, none}, {P::pending, none}}},
        {reviewing,
         St::metadata,
         1,
         3,
         {{P::done, none}, {P::active, 33}, {P::pending, none}, {P::pending, none}}},
        {reviewing,
         St::preflight,
         1,
         none,
         {{P::done, none}, {P::done, none}, {P::active, none}, {P::pending, none}}},
        // In review but no longer reviewing: three done steps and a pending Upload step.
        {withBytes(UploadPhase::review, 0, 0),
         St::preflight,
         1,
         2,
         {{P::done, none}, {P::done, none}, {P::done, none}, {P::pending, none}}},
        {withBytes(UploadPhase::idle, 0, 0),
         St::metadata,
         1,
         2,
         {{P::pending, none}, {P::pending, none}, {P::pending, none}, {P::pending, none}}},
        {running,
         std::nullopt,
         0,
         none,
         {{P::done, none}, {P::done, none}, {P::done, none}, {P::active, 25}}},
        {withBytes(UploadPhase::paused, 996, 1000),
         std::nullopt,
         0,
         none,
         {{P::done, none}, {P::done, none}, {P::done, none}, {P::active, 100}}},
        {withBytes(UploadPhase::completed, 0, 0),
         std::nullopt,
         0,
         none,
         {{P::done, none}, {P::done, none}, {P::done, none}, {P::done, none}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(states(Format::steps(cases[i].state, cases[i].stage, cases[i].completed, cases[i].total)),
                  cases[i].expected)
            << "case " << i;
    }
    const auto steps = Format::steps(running, std::nullopt, 0, none);
    EXPECT_EQ(steps[1].title, "Read metadata");
    EXPECT_EQ(steps[1].detail, "exiv2 · FFmpeg");
    EXPECT_EQ(steps[3].detail, "SFTP · HTTPS");
}

TEST(UploadCompactFormat, TransferLinesAndCompletion) {
    using S = UploadItemStatus;
    // The total is 10.5 MB, where the two texts differ: the compact one rounds the tie to 10 MB
    // and the localized one keeps 10.5 MB. The rate is missing from both until it is set, and the
    // time left appears in the localized line only.
    UploadQueueState s = withBytes(UploadPhase::running, 1536, 10'752 * 1024);
    EXPECT_EQ(Format::byteProgress(s), "1.5 KB of 10 MB");
    EXPECT_EQ(Format::transferLine(s, en()), "1.5 KB of 10.5 MB");
    s.bytesPerSecond = 1536.9; // the rate is cut to whole bytes
    s.etaSeconds = 3601;
    EXPECT_EQ(Format::byteProgress(s), "1.5 KB of 10 MB · 1.5 KB/s");
    EXPECT_EQ(Format::transferLine(s, en()), "1.5 KB of 10.5 MB · 1.5 KB/s · about 1 hr 1 min left");
    // The rate is far beyond a 64-bit integer, and converting such a double directly is undefined
    // in C++, so the result has to be capped. The cap is about 2^63 bytes, and 2^63 / 2^40 is
    // 8,388,608 TB.
    s.bytesPerSecond = 1e300;
    EXPECT_EQ(Format::byteProgress(s), "1.5 KB of 10 MB · 8388608 TB/s");

    UploadItem unrecorded = item("u", S::success);
    unrecorded.unrecorded = true;
    // Files needing attention outrank unrecorded ones in the title, and the unrecorded note is
    // then left out. An unrecorded file still counts as uploaded. An interrupted file is counted
    // as failed in the body, but a cancelled one beside a failed one is not: that case reads 1
    // failed.
    const struct {
        std::vector<UploadItem> items;
        const char* title;
        const char* body;
    } cases[] = {
        {{}, "Upload complete", "0 photos uploaded"},
        // Not "complete" while this computer has yet to record what it sent.
        {{item("a", S::success), unrecorded},
         "Uploaded, not yet recorded",
         "2 photos uploaded · this computer couldn’t record 1 file yet — it won’t be sent again"},
        {{unrecorded, item("b", S::failed)}, "Upload needs attention", "1 photo uploaded · 1 failed"},
        {{item("a", S::success)}, "Upload complete", "1 photo uploaded"},
        {{video("a", S::success), video("b", S::success)}, "Upload complete", "2 videos uploaded"},
        {{item("a", S::success), video("b", S::success), item("c", S::interrupted)},
         "Upload needs attention",
         "1 photo and 1 video uploaded · 1 failed"},
        {{item("a", S::failed), item("b", S::cancelled)},
         "Upload needs attention",
         "0 photos uploaded · 1 failed"},
    };
    for (const auto& c : cases) {
        UploadQueueState done = state(UploadPhase::completed, c.items);
        setCounts(done);
        EXPECT_EQ(Format::completion(done), (Format::Completion{c.title, c.body}));
    }
    std::vector<UploadItem> many;
    for (int i = 0; i < 1234; ++i) {
        many.push_back(item("p" + std::to_string(i), S::success));
    }
    EXPECT_EQ(Format::uploadedKinds(state(UploadPhase::completed, many)), "1234 photos"); // plain decimals
}

UploadQueueState counted(UploadPhase phase, std::vector<UploadItem> items) {
    UploadQueueState s = state(phase, std::move(items));
    setCounts(s);
    return s;
}

TEST(UploadIslandSummary, OnlyForABatchBeingSentOrFinished) {
    using S = UploadItemStatus;
    for (UploadPhase phase : {UploadPhase::idle, UploadPhase::review}) {
        EXPECT_EQ(UploadIslandSummary::make(counted(phase, {item("a", S::ready)})), std::nullopt);
    }
    UploadQueueState noBatch = counted(UploadPhase::running, {item("a", S::uploading)});
    noBatch.currentBatchId.reset();
    EXPECT_EQ(UploadIslandSummary::make(noBatch), std::nullopt);
}

TEST(UploadIslandSummary, CountsProgressAndAtMostFourActiveFiles) {
    using S = UploadItemStatus;
    std::vector<UploadItem> items;
    for (int i = 0; i < 6; ++i) {
        UploadItem sending = item("u" + std::to_string(i), S::uploading);
        sending.progress = 10 * i;
        sending.transferredBytes = 100 * i;
        items.push_back(sending);
    }
    UploadItem elsewhere = item("other", S::uploading);
    elsewhere.batchId = "b0";
    // Placed at the front, this file would be the first active one if its batch were not checked;
    // the first one listed must be u0.
    items.insert(items.begin(), elsewhere);
    items.push_back(item("q", S::queued));
    items.push_back(item("s", S::success));
    items.push_back(item("f", S::failed));
    items.push_back(skipped("d", UploadSkipReason::duplicate));
    UploadQueueState s = counted(UploadPhase::running, items);
    s.etaSeconds = 0; // no estimate worth showing
    s.bytesPerSecond = 42;

    const auto summary = UploadIslandSummary::make(s);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->batchId, "b1");
    EXPECT_EQ(summary->uploadedFiles, 1);
    EXPECT_EQ(summary->remainingFiles,
              8); // seven uploading, across batches as the counts have them, and one queued
    EXPECT_EQ(summary->attentionFiles, 1);
    // 8 remaining, 1 uploaded and 1 needing attention make 10; the skipped duplicate is not
    // counted.
    EXPECT_EQ(summary->totalFiles, 10);
    EXPECT_EQ(summary->progress, 25); // 2,500 of 10,000 bytes
    EXPECT_EQ(summary->etaSeconds, std::nullopt);
    EXPECT_EQ(summary->bytesPerSecond, 42);
    EXPECT_EQ(summary->result, std::nullopt);
    ASSERT_EQ(summary->activeItems.size(), 4u);
    EXPECT_EQ(summary->activeItems.front(),
              (UploadIslandSummary::ActiveItem{"u0", UploadMediaKind::photo, "u0.jpg", 0}));
    EXPECT_EQ(summary->activeItems.back().id, "u3");
    EXPECT_EQ(summary->title(), "Uploading");
}

TEST(UploadIslandSummary, ResultsTitlesAndSubtitles) {
    using S = UploadItemStatus;
    using R = UploadIslandSummary::Result;
    UploadQueueState interrupted =
        counted(UploadPhase::completed, {item("a", S::success, 3000), item("b", S::interrupted)});
    UploadQueueState emptyDone = counted(UploadPhase::completed, {});
    UploadQueueState emptyFailed = counted(UploadPhase::completed, {item("x", S::failed, 0)});
    UploadQueueState paused = counted(UploadPhase::paused, {item("a", S::queued)});
    UploadQueueState pausedMany = counted(UploadPhase::paused, {item("a", S::queued), item("b", S::ready)});
    UploadQueueState twoFailed =
        counted(UploadPhase::completed, {item("a", S::failed), item("b", S::failed)});
    UploadItem notRecorded = item("n", S::success);
    notRecorded.unrecorded = true;
    UploadQueueState unrecordedDone = counted(UploadPhase::completed, {item("a", S::success), notRecorded});
    // The completed cases have a result; in the others it is empty and the phase chooses the
    // title. With no bytes to send, progress is 100 when nothing failed and 0 when the one file
    // failed, so there the outcome decides and not a division. An unrecorded file changes the
    // title and leaves the result a success. The number of waiting files adds the queued and the
    // ready ones.
    const struct {
        UploadQueueState state;
        std::optional<R> result;
        int progress;
        const char *title, *subtitle;
    } cases[] = {
        // One interrupted file: attention, and progress from bytes (3000 of 4000).
        {interrupted, R::attention, 75, "Upload needs attention", "1 file need attention"},
        {twoFailed, R::attention, 0, "Upload needs attention", "2 files need attention"},
        {emptyDone, R::success, 100, "Upload complete", "All files uploaded securely"},
        {unrecordedDone, R::success, 100, "Uploaded, not yet recorded", "All files uploaded securely"},
        {emptyFailed, R::attention, 0, "Upload needs attention", "1 file need attention"},
        {counted(UploadPhase::connecting, {item("a", S::queued)}), std::nullopt, 0, "Connecting securely",
         "Preparing the secure connection…"},
        {counted(UploadPhase::pausing, {item("a", S::queued)}), std::nullopt, 0, "Finishing active files",
         "All files uploaded securely"},
        {paused, std::nullopt, 0, "Uploads paused", "1 file waiting"},
        {pausedMany, std::nullopt, 0, "Uploads paused", "2 files waiting"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto summary = UploadIslandSummary::make(cases[i].state);
        ASSERT_TRUE(summary) << "case " << i;
        EXPECT_EQ(summary->result, cases[i].result) << "case " << i;
        EXPECT_EQ(summary->progress, cases[i].progress) << "case " << i;
        EXPECT_EQ(summary->title(), cases[i].title) << "case " << i;
        EXPECT_EQ(summary->subtitle(), cases[i].subtitle) << "case " << i;
    }
}

} // namespace
