/*
 * Runs the capture-time extractor on the fixture's loop, first over real photo files tagged in a
 * temporary folder, then with readers that the test passes in along with a worker pool and a
 * default concurrency. An extraction answers by position: capturedAt has one text per input, empty
 * where there is no time, and failedClientKeys holds the indexes of inputs that could not be read.
 * ProgressLog records the progress calls, and GatedReader blocks the workers so that a test can
 * count the files open together.
 */
#include "Concurrency/WorkerPool.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Uploads/ExifCaptureTimeExtractor.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

// The returned callback captures this, so the log must stay in place until the extraction ends.
// The vector has no lock and relies on progress calls arriving one at a time.
struct ProgressLog {
    std::vector<std::pair<int, int>> calls;
    UploadIdentityExtractor::Progress function() {
        return [this](int done, int total) { calls.emplace_back(done, total); };
    }
};

// A reader that holds every file open until the test lets go, counting how many are open.
struct GatedReader {
    // Guards the three fields below, which the pool's threads and the test's own thread both
    // touch.
    std::mutex mutex;
    std::condition_variable changed;
    // Never goes back to false: files read after the release pass straight through, so each case
    // needs a new reader.
    bool open = false;
    int reading = 0;
    int mostAtOnce = 0;

    ExifCaptureTimeExtractor::CaptureTime read(const std::string&) {
        std::unique_lock lock(mutex);
        // The reader counts itself before the peak is taken, in one step under the lock. The wait
        // below gives the mutex up, which lets further readers in to be counted.
        mostAtOnce = std::max(mostAtOnce, ++reading);
        changed.wait(lock, [&] { return open; });
        --reading;
        // No time, but readable: the input gets an empty text and is not listed as failed.
        return {std::nullopt, true};
    }
    int now() {
        std::lock_guard lock(mutex);
        return reading;
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// All inputs share one path that need not exist, since the gated reader ignores it.
std::vector<UploadIdentityInput> inputs(int count) {
    std::vector<UploadIdentityInput> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({"p" + std::to_string(i) + ".jpg", "/nowhere/p.jpg"});
    }
    return out;
}

struct ExifCaptureTimeExtractorTest : GuiThreadFixture {};

} // namespace

TEST_F(ExifCaptureTimeExtractorTest, TaggedPhotosGiveTimesTextIsAFailureAndAnUntaggedJPEGIsNowhere) {
    fixtures::TemporaryDirectory folder;
    auto tagged = fixtures::makeHalvesJPEG(folder.path(), "tagged.jpg", 16, 8);
    // 10:20:30 and a half second at +02:00 is 08:20:30.500000 in UTC.
    fixtures::setExifTexts(tagged, {{"Exif.Photo.DateTimeOriginal", "2024:05:01 10:20:30"},
                                    {"Exif.Photo.SubSecTimeOriginal", "5"},
                                    {"Exif.Photo.OffsetTimeOriginal", "+02:00"}});
    auto second = fixtures::makeHalvesJPEG(folder.path(), "second.jpg", 16, 8);
    // With no OffsetTimeOriginal the plain OffsetTime applies: 03:04:05 at -01:00 becomes 04:04:05
    // UTC.
    fixtures::setExifTexts(second, {{"Exif.Photo.DateTimeOriginal", "2023:01:02 03:04:05"},
                                    {"Exif.Photo.OffsetTime", "-01:00"}});
    auto untagged = fixtures::makeHalvesJPEG(folder.path(), "untagged.jpg", 16, 8);
    auto badDate = fixtures::makeHalvesJPEG(folder.path(), "bad-date.jpg", 16, 8);
    // A date that is present but impossible counts as no time, not as a failure.
    fixtures::setExifTexts(badDate, {{"Exif.Photo.DateTimeOriginal", "0000:00:00 00:00:00"}});
    auto text = folder / "notes.txt";
    fixtures::writeText(text, "no image here\n");

    ExifCaptureTimeExtractor extractor;
    ProgressLog progress;
    auto result = loop.run(extractor.extract(
        {
            {"tagged.jpg", tagged},
            {"notes.txt", text},
            {"untagged.jpg", untagged},
            {"bad-date.jpg", badDate},
            {"missing.jpg", folder / "missing.jpg"},
            {"tagged.jpg", tagged}, // the same file again: answered in its own place
            {"second.jpg", second},
        },
        std::nullopt, progress.function()));

    EXPECT_EQ(result.capturedAt,
              (std::vector<std::string>{"2024-05-01T08:20:30.500000Z", "", "", "", "",
                                        "2024-05-01T08:20:30.500000Z", "2023-01-02T04:04:05.000000Z"}));
    std::sort(result.failedClientKeys.begin(), result.failedClientKeys.end());
    // Index 1 is the text file and 4 the missing one. The untagged photo (2) and the bad date (3)
    // also have empty texts but were readable, so they must not appear here.
    EXPECT_EQ(result.failedClientKeys, (std::vector<std::size_t>{1, 4}));

    ASSERT_EQ(progress.calls.size(), 7u);
    // Failures and the repeated file count as well, so the done count climbs from 1 to 7 without
    // gaps.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(progress.calls[i], std::make_pair(i + 1, 7));
    }
}

// The HEIC and AVIF photos are made by a program of their own: this process has read no ISO media
// file before, as the uploads read them before the catalog does.
TEST_F(ExifCaptureTimeExtractorTest, EveryPhotoTypeThatCarriesEXIFGivesItsTime) {
    fixtures::TemporaryDirectory folder;
    const std::string preview = fixtures::makeHalvesJPEG(folder.path(), "preview.jpg", 32, 16);
    struct Case {
        std::string name, path, taken, capturedAt;
    };
    const std::vector<Case> cases = {
        {"a.jpg", fixtures::makeHalvesJPEG(folder.path(), "a.jpg", 16, 8), "2024:05:01 10:20:30",
         "2024-05-01T08:20:30.250000Z"},
        {"b.heic", fixtures::makeEncodedPhoto(folder.path(), "b.heic", 48, 32), "2024:05:02 11:21:31",
         "2024-05-02T09:21:31.250000Z"},
        {"c.avif", fixtures::makeEncodedPhoto(folder.path(), "c.avif", 48, 32), "2024:05:03 12:22:32",
         "2024-05-03T10:22:32.250000Z"},
        {"d.png", fixtures::makeEncodedPhoto(folder.path(), "d.png", 16, 8), "2024:05:04 13:23:33",
         "2024-05-04T11:23:33.250000Z"},
        {"e.dng", fixtures::makeDNG(folder.path(), "e.dng", preview, 1), "2024:05:05 14:24:34",
         "2024-05-05T12:24:34.250000Z"},
        {"f.cr3", fixtures::makeCR3(folder.path(), "f.cr3"), "2024:05:06 15:25:35",
         "2024-05-06T13:25:35.250000Z"},
    };
    std::vector<UploadIdentityInput> inputs;
    for (const auto& c : cases) {
        // The tags are written into the file itself, so this has to come before the extraction.
        // The subsecond text is a decimal fraction: "25" means .25 s and comes out as .250000.
        fixtures::setExifTexts(c.path, {{"Exif.Photo.DateTimeOriginal", c.taken},
                                        {"Exif.Photo.SubSecTimeOriginal", "25"},
                                        {"Exif.Photo.OffsetTimeOriginal", "+02:00"}});
        inputs.push_back({c.name, c.path});
    }
    ExifCaptureTimeExtractor extractor;
    ProgressLog progress;
    auto result = loop.run(extractor.extract(inputs, std::nullopt, progress.function()));
    // An empty capture time alone would not tell an unreadable type from a missing tag; this
    // separates the two.
    EXPECT_TRUE(result.failedClientKeys.empty());
    ASSERT_EQ(result.capturedAt.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(result.capturedAt[i], cases[i].capturedAt) << cases[i].name;
    }
}

// Many files in stretches of several per run, finishing out of order: each answer in its place.
TEST_F(ExifCaptureTimeExtractorTest, ALargeListIsAnsweredInTheInputsOrder) {
    WorkerPool pool(8);
    ExifCaptureTimeExtractor extractor(
        [](const std::string& path) -> ExifCaptureTimeExtractor::CaptureTime {
            // The number after the last slash decides the answer. 21 divides by both 7 and 3 and
            // is unreadable, because 7 is tested first; 9 is readable without a time; 10 gives
            // "t10".
            const int n = std::stoi(path.substr(path.rfind('/') + 1));
            if (n % 7 == 0) {
                return {std::nullopt, false};
            }
            return {n % 3 == 0 ? std::nullopt : std::optional<std::string>("t" + std::to_string(n)), true};
        },
        pool, 8);
    std::vector<UploadIdentityInput> asked;
    for (int i = 0; i < 3000; ++i) {
        // Every input has the same name, so an answer can be matched to its file by position only.
        asked.push_back({"p.jpg", "/files/" + std::to_string(i)});
    }
    // A null progress callback is accepted.
    auto result = loop.run(extractor.extract(asked, std::nullopt, nullptr));

    ASSERT_EQ(result.capturedAt.size(), asked.size());
    std::vector<std::size_t> unreadable;
    for (int i = 0; i < 3000; ++i) {
        EXPECT_EQ(result.capturedAt[i], i % 7 == 0 || i % 3 == 0 ? "" : "t" + std::to_string(i)) << i;
        if (i % 7 == 0) {
            unreadable.push_back(std::size_t(i));
        }
    }
    // The expected list was built in ascending order, while the files may finish in any order.
    std::sort(result.failedClientKeys.begin(), result.failedClientKeys.end());
    EXPECT_EQ(result.failedClientKeys, unreadable);
}

TEST_F(ExifCaptureTimeExtractorTest, ReadsAsManyAtOnceAsTheClampedConcurrency) {
    // More threads than the highest expected count of 64, so the limit seen is the extractor's and
    // not the pool's.
    WorkerPool pool(80);
    struct Case {
        std::optional<int> concurrency;
        int files, atOnce;
    };
    // A request of 500 is cut to 64, while 0 and -3 are raised to 1. No request falls back to the
    // constructor's 3, and two files never fill a concurrency of 8.
    const Case cases[] = {
        {500, 500, 64}, {64, 100, 64}, {5, 12, 5}, {0, 4, 1}, {-3, 4, 1}, {std::nullopt, 9, 3}, {8, 2, 2},
    };
    for (const auto& c : cases) {
        GatedReader reader;
        ExifCaptureTimeExtractor extractor([&](const std::string& path) { return reader.read(path); }, pool,
                                           3);
        ProgressLog progress;
        // Spawned instead of run to its end: the extraction cannot finish before the gate opens,
        // so waiting for it here would hang. The lambda borrows the case's locals, which must
        // outlive the task.
        auto task = spawn(loop, [&]() -> Async<UploadIdentityExtraction> {
            co_return co_await extractor.extract(inputs(c.files), c.concurrency, progress.function());
        });
        ASSERT_TRUE(loop.runUntil([&] { return reader.now() == c.atOnce; }));
        // Nobody finished, so nothing more may start however long the loop runs.
        loop.runUntil([] { return false; }, std::chrono::milliseconds(3));
        EXPECT_EQ(reader.now(), c.atOnce) << c.files;
        // Must come before the wait for the task, whose readers are still blocked.
        reader.release();
        auto result = loop.run(task);
        // Checked again after the end, since the files that start after the release must keep to
        // the limit too: in the first case, the other 436.
        EXPECT_EQ(reader.mostAtOnce, c.atOnce) << c.files;
        EXPECT_EQ(result.capturedAt, std::vector<std::string>(std::size_t(c.files)));
        EXPECT_TRUE(result.failedClientKeys.empty());
        ASSERT_EQ(progress.calls.size(), static_cast<std::size_t>(c.files));
        EXPECT_EQ(progress.calls.back(), std::make_pair(c.files, c.files));
    }
}

TEST_F(ExifCaptureTimeExtractorTest, NoInputsAnswerAtOnceWithoutProgress) {
    int reads = 0;
    ExifCaptureTimeExtractor extractor(
        [&](const std::string&) {
            ++reads;
            return ExifCaptureTimeExtractor::CaptureTime{};
        },
        WorkerPool::shared(), 4);
    ProgressLog progress;
    auto result = loop.run(extractor.extract({}, 4, progress.function()));
    // The answer equals a default-made extraction, with both lists empty.
    EXPECT_EQ(result, UploadIdentityExtraction{});
    EXPECT_TRUE(progress.calls.empty());
    EXPECT_EQ(reads, 0);
}
