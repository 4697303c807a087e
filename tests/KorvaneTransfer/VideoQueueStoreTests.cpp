/*
 * Checks the queue file from both sides: what VideoQueueStore accepts when it loads, and which
 * bytes it writes back. A load decodes the tasks, marks unfinished ones as interrupted and drops
 * old finished ones, without touching the file. A save only records the new state; the write
 * follows 250 ms after the first unsaved change, or at once on a flush. Writing merges the known
 * fields into the stored objects, so the tests compare whole file texts to catch changes in key
 * order or unknown keys.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneTransfer/history/UploadStoreFile.h"
#include "KorvaneTransfer/model/UploadDecodingError.h"
#include "KorvaneTransfer/video/VideoQueueStore.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/FileContents.h"
#include "testing/HostileFiles.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::readText;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;

namespace {

// Spelled out here instead of being taken from the wording functions, so a change to the text
// shows up as a failure.
constexpr const char* closedText = "Interrupted when Korvane closed. Retry to upload it again.";

// A task object as the file holds it, with the given keys set over a plain ready task.
std::string taskJSON(const std::string& extra = "", const std::string& id = "video-1") {
    // The extra text goes just before the closing brace, so it must begin with a comma. It may
    // repeat a key that is already there, and the later value then counts.
    return R"({"id":")" + id +
           R"(","batchId":"b1","kind":"video","name":"a.mp4","size":10,"status":"ready","progress":0,)"
           R"("transferredBytes":0,"addedAt":"2026-01-01T00:00:00.000Z","accountId":"u1","path":"/v/a.mp4",)"
           R"("realPath":"/v/a.mp4")" +
           extra + "}";
}

// Both arguments are raw JSON, so callers can pass malformed values. The layout has no spaces
// because it is also compared byte for byte with what the store writes.
std::string document(const std::string& tasks, const std::string& paused = "false") {
    return R"({"version":1,"paused":)" + paused + R"(,"tasks":[)" + tasks + "]}";
}

class VideoQueueStoreTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    std::string path = dir / "Korvane/video-upload-queue.production.json";
    TestLoop loop;
    ManualClock clock{loop.settler()};
    // A fixed time makes the age limits exact: thirty days before midnight UTC on 1 June 2026 is
    // midnight on 2 May.
    std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::year{2026} / 6 / 1};
    std::shared_ptr<VideoQueueStore> store = VideoQueueStore::make(path, 250ms, clock, loop);

    // The file sits one folder below the temporary directory, so that folder has to exist before
    // the text can be written.
    void writeFile(const std::string& text) {
        POSIX::createDirectories(dir / "Korvane", 0700);
        writeText(path, text);
    }
    // A new store is made for each load, so the contents come from the disk and not from what an
    // earlier store remembers. It also replaces the member, which means later saves and flushes go
    // through the store that read the file.
    VideoQueueContents load() {
        store = VideoQueueStore::make(path, 250ms, clock, loop);
        return loop.run(store->load(now, uploadWording()));
    }
    // This waits until the store has taken the state, not until it is on disk. A test still has to
    // advance the clock or flush before it reads the file.
    void save(const VideoQueueContents& contents) { loop.run(store->save(contents.paused, contents.tasks)); }
    void flush() { loop.run(store->flush()); }
};

TEST_F(VideoQueueStoreTest, DocumentsThatBreakAnyRuleLoadAsAnEmptyUnpausedQueue) {
    const std::string good = taskJSON();
    // Where the fault leaves room for it, a document also holds a good task and sets paused to
    // true, so accepting any part of it would differ from the empty contents. One bad task is
    // enough to reject the whole file: the id, path and account must be strings and the kind must
    // be video.
    for (const std::string& text : std::vector<std::string>{
             R"({"version":2,"paused":true,"tasks":[)" + good + "]}",
             R"({"version":"1","paused":true,"tasks":[)" + good + "]}",
             R"({"version":1,"tasks":[)" + good + "]}",
             R"({"version":1,"paused":"yes","tasks":[)" + good + "]}",
             std::string(R"({"version":1,"paused":true,"tasks":{}})"),
             document(good + "," + R"({"id":"video-2","kind":"photo","path":"/p","accountId":"u1"})", "true"),
             document(good + "," + R"({"id":"video-2","path":"/p","accountId":"u1"})", "true"),
             document(good + "," + R"({"id":7,"kind":"video","path":"/p","accountId":"u1"})", "true"),
             document(good + "," + R"({"id":"video-2","kind":"video","accountId":"u1"})", "true"),
             document(good + "," + R"({"id":"video-2","kind":"video","path":"/p","accountId":null})", "true"),
             document(good + ",3", "true"),
             std::string("[]"),
             std::string("not json"),
             std::string(""),
         }) {
        writeFile(text);
        EXPECT_EQ(load(), VideoQueueContents{}) << text;
    }
    // A file that does not exist gives the same result as a broken one, so a first start needs no
    // special case.
    std::filesystem::remove(path);
    EXPECT_EQ(load(), VideoQueueContents{});

    // The same good task is accepted once the document around it is valid, which shows that the
    // rejections above were not caused by the task.
    writeFile(document(good, "true"));
    const VideoQueueContents accepted = load();
    EXPECT_TRUE(accepted.paused);
    ASSERT_EQ(accepted.tasks.size(), 1u);
    EXPECT_EQ(accepted.tasks[0].id, "video-1");
}

// Something else in the file's place (a FIFO, a link to /dev/zero, a huge file, a folder) reads
// at once as no queue, and as no history for the upload stores' files, without being read whole.
TEST_F(VideoQueueStoreTest, WhatIsNotASmallRegularFileLoadsAsAnEmptyQueueAtOnce) {
    for (korvane::testing::HostileFile kind : korvane::testing::everyHostileFile) {
        // The folder is rebuilt for each kind so that the previous object at this path cannot get
        // in the way of the next.
        std::filesystem::remove_all(dir / "Korvane");
        POSIX::createDirectories(dir / "Korvane", 0700);
        ASSERT_TRUE(korvane::testing::placeHostileFile(path, kind));
        const long before = korvane::testing::peakMemoryKilobytes();
        const VideoQueueContents contents = load();
        EXPECT_TRUE(contents.tasks.empty()) << korvane::testing::describe(kind);
        EXPECT_FALSE(contents.paused) << korvane::testing::describe(kind);
        EXPECT_EQ(readUploadStoreSection(path, "labels"), std::nullopt) << korvane::testing::describe(kind);
        // The figures are in kilobytes, so the bound is 64 MB of growth. Reading a huge file or an
        // endless device whole would go past it.
        EXPECT_LT(korvane::testing::peakMemoryKilobytes() - before, 64 * 1024)
            << korvane::testing::describe(kind);
    }
}

TEST_F(VideoQueueStoreTest, QueuedAndUploadingTasksComeBackInterruptedButTheFileWaitsForASave) {
    // The first task carries progress, sent bytes, an error and a stage so the test can tell which
    // of them a load resets. The failed task is there to show that other statuses are left alone.
    const std::string text = document(
        taskJSON(
            R"(,"status":"uploading","progress":40,"transferredBytes":4,"error":"old","stage":"uploading")") +
        "," + taskJSON(R"(,"status":"queued")", "video-2") + "," +
        taskJSON(R"(,"status":"failed","progress":30,"error":"Network down")", "video-3"));
    // (Keys repeated over the plain task keep their first place and take the later value.)
    writeFile(text);
    const VideoQueueContents contents = load();
    ASSERT_EQ(contents.tasks.size(), 3u);
    // Progress 40 and 4 sent bytes both return to 0, and the error "old" gives way to the closing
    // note. The queued task, which had no error, gets the same note.
    for (int i : {0, 1}) {
        EXPECT_EQ(contents.tasks[i].status, UploadItemStatus::interrupted);
        EXPECT_EQ(contents.tasks[i].progress, 0);
        EXPECT_EQ(contents.tasks[i].transferredBytes, 0);
        EXPECT_EQ(contents.tasks[i].error, closedText);
    }
    // The stage survives the load, although a later save will not write it.
    EXPECT_EQ(contents.tasks[0].stage, UploadItemStage::uploading);
    EXPECT_EQ(contents.tasks[2].status, UploadItemStatus::failed);
    EXPECT_EQ(contents.tasks[2].progress, 30);
    EXPECT_EQ(contents.tasks[2].error, "Network down");
    // A second is four times the write delay, so an unchanged file proves that loading alone
    // schedules no write. The interrupted statuses exist only in memory until someone saves.
    clock.advance(1s);
    EXPECT_EQ(readText(path), text);

    // Saving the loaded contents unchanged is enough to put the interrupted statuses on disk, and
    // reading them back must then change nothing more.
    save(contents);
    clock.advance(250ms);
    flush();
    VideoQueueContents expected = contents;
    expected.tasks[0].stage.reset(); // never written
    EXPECT_EQ(load(), expected);
}

// Age applies only to success, cancelled and skipped tasks. Failed and interrupted ones are kept
// even after 365 days, because they can still be retried.
TEST_F(VideoQueueStoreTest, FinishedTasksAreDroppedThirtyDaysAfterTheyFinished) {
    struct Case {
        const char* status;
        std::optional<std::string> finishedAt;
        bool kept;
    };
    const auto ago = [&](auto age) { return ISO8601Timestamp::string(now - age); };
    // The limit is inclusive: exactly 30 days is dropped, and one second less is kept. A finish
    // time that is present but unreadable, such as "yesterday", counts as expired, while an empty
    // or absent one keeps the task. A time without milliseconds is read normally.
    const std::vector<Case> cases{
        {"success", ago(std::chrono::days(31)), false},
        {"success", ago(std::chrono::days(29)), true},
        {"cancelled", ago(std::chrono::days(30)), false},
        {"skipped", ago(std::chrono::days(30) - 1s), true},
        {"failed", ago(std::chrono::days(365)), true},
        {"interrupted", ago(std::chrono::days(365)), true},
        {"success", std::string("yesterday"), false},
        {"success", std::string("2026-05-31T12:00:00Z"), true},
        {"success", std::string(""), true},
        {"success", std::nullopt, true},
    };
    std::string tasks;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string extra = R"(,"status":")" + std::string(cases[i].status) + R"(")";
        if (cases[i].finishedAt) {
            extra += R"(,"finishedAt":")" + *cases[i].finishedAt + R"(")";
        }
        tasks += (i ? "," : "") + taskJSON(extra, "video-" + std::to_string(i));
    }
    writeFile(document(tasks));
    const VideoQueueContents contents = load();
    // Comparing by id lets the expectations follow the table's row numbers, whatever positions the
    // remaining tasks end up in.
    std::set<std::string> kept;
    for (const StoredVideoTask& task : contents.tasks) {
        kept.insert(task.id);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(kept.contains("video-" + std::to_string(i)), cases[i].kept)
            << cases[i].status << " " << cases[i].finishedAt.value_or("(none)");
    }
}

// Unlike the id, kind, path and account, these fields cannot make the file unreadable. A value of
// the wrong type falls back to a default and the rest of the task is kept.
TEST_F(VideoQueueStoreTest, ValuesReadByTheirTypesWithDefaultsForTheRest) {
    struct Case {
        std::string extra;
        std::function<void(const StoredVideoTask&)> check;
    };
    // Halves round away from zero, so 12.5 reads as 13 and -2.5 as -3. 1e19 does not fit in a
    // signed 64-bit integer, whose maximum is about 9.2e18, and reads as 0. An unknown or null
    // status becomes failed, and a realPath that is not a string takes the value of path.
    const std::vector<Case> cases{
        {R"(,"size":12.5)", [](auto& t) { EXPECT_EQ(t.size, 13); }},
        {R"(,"size":-2.5)", [](auto& t) { EXPECT_EQ(t.size, -3); }},
        {R"(,"size":1e19)", [](auto& t) { EXPECT_EQ(t.size, 0); }},
        {R"(,"size":"10")", [](auto& t) { EXPECT_EQ(t.size, 0); }},
        {R"(,"status":"done")", [](auto& t) { EXPECT_EQ(t.status, UploadItemStatus::failed); }},
        {R"(,"status":null)", [](auto& t) { EXPECT_EQ(t.status, UploadItemStatus::failed); }},
        {R"(,"realPath":5)", [](auto& t) { EXPECT_EQ(t.realPath, "/v/a.mp4"); }},
        {R"(,"videoId":41.5,"skipReason":"too-large","missing":true,"thumbnailUrl":"https://t")",
         [](auto& t) {
             EXPECT_EQ(t.videoId, 42);
             EXPECT_EQ(t.skipReason, UploadSkipReason::tooLarge);
             EXPECT_EQ(t.missing, true);
             EXPECT_EQ(t.thumbnailUrl, "https://t");
         }},
        {R"(,"videoId":"42","skipReason":"big","missing":"yes","error":3,"stage":"extracting-audio")",
         [](auto& t) {
             // Numbers in quotes are not converted, so "42" leaves the id unset. Each bad value is
             // dropped on its own: the valid stage beside them is still read.
             EXPECT_EQ(t.videoId, std::nullopt);
             EXPECT_EQ(t.skipReason, std::nullopt);
             EXPECT_EQ(t.missing, std::nullopt);
             EXPECT_EQ(t.error, std::nullopt);
             EXPECT_EQ(t.stage, UploadItemStage::extractingAudio);
         }},
        {R"(,"video":{"durationSeconds":2.5,"width":1920.4,"height":1080,"codec":"avc1","hasAudio":true,"frameRate":29.97})",
         [](auto& t) {
             // Dimensions are rounded to whole numbers, so 1920.4 becomes 1920, while the duration
             // and the frame rate keep their fractions.
             EXPECT_EQ(t.video, (VideoMetadata{.durationSeconds = 2.5,
                                               .width = 1920,
                                               .height = 1080,
                                               .videoCodec = "avc1",
                                               .hasAudio = true,
                                               .frameRate = 29.97}));
         }},
        {R"(,"video":{"durationSeconds":2.5,"width":10,"height":20,"codec":1,"hasAudio":"no","frameRate":"30"})",
         [](auto& t) {
             // Codec, audio flag and frame rate are optional parts of the metadata and fall back
             // one by one. The duration and the dimensions are not: in the cases below, a quoted
             // duration or a width beyond the integer range discards the whole video object.
             EXPECT_EQ(t.video, (VideoMetadata{.durationSeconds = 2.5,
                                               .width = 10,
                                               .height = 20,
                                               .videoCodec = "",
                                               .hasAudio = false,
                                               .frameRate = std::nullopt}));
         }},
        {R"(,"video":{"durationSeconds":"2","width":10,"height":20})",
         [](auto& t) { EXPECT_EQ(t.video, std::nullopt); }},
        {R"(,"video":{"durationSeconds":2,"width":1e19,"height":20})",
         [](auto& t) { EXPECT_EQ(t.video, std::nullopt); }},
        {R"(,"video":[1])", [](auto& t) { EXPECT_EQ(t.video, std::nullopt); }},
    };
    for (const Case& c : cases) {
        // The plain task already has a size, status and realPath, so these cases rely on the
        // repeated key's later value being the one that is read.
        writeFile(document(taskJSON(c.extra)));
        const VideoQueueContents contents = load();
        ASSERT_EQ(contents.tasks.size(), 1u) << c.extra;
        SCOPED_TRACE(c.extra);
        c.check(contents.tasks[0]);
    }
}

TEST_F(VideoQueueStoreTest, SavesTouchOnlyWhatChangedAndKeepUnknownKeysInPlace) {
    // The stored task has two keys the store does not know, future and note, placed among the
    // known ones. A file written by a program with more fields must not lose them or have them
    // moved.
    writeFile(document(
        R"({"id":"video-1","future":{"x":[1,2]},"batchId":"b1","kind":"video","name":"a.mp4","size":12.5,)"
        R"("status":"ready","progress":0,"transferredBytes":0,"addedAt":"2026-01-01T00:00:00.000Z",)"
        R"("accountId":"u1","path":"/v/a.mp4","stage":"probing","thumbnailUrl":"https://t","note":"keep"})"));
    VideoQueueContents contents = load();
    ASSERT_EQ(contents.tasks.size(), 1u);

    // The size still reads 13, so the stored 12.5 stays; a realPath that was never stored and
    // still equals the path is not added; stage and thumbnailUrl go.
    contents.tasks[0].status = UploadItemStatus::failed;
    save(contents);
    clock.advance(250ms);
    flush();
    EXPECT_EQ(
        readText(path),
        document(
            R"({"id":"video-1","future":{"x":[1,2]},"batchId":"b1","kind":"video","name":"a.mp4",)"
            R"("size":12.5,"status":"failed","progress":0,"transferredBytes":0,)"
            R"("addedAt":"2026-01-01T00:00:00.000Z","accountId":"u1","path":"/v/a.mp4","note":"keep"})"));

    contents = load();
    // 14 differs from the 13 that the stored 12.5 reads as, so this time the number is replaced,
    // in its old place.
    contents.tasks[0].size = 14;
    contents.tasks[0].error = "Network down";
    contents.tasks[0].video = VideoMetadata{.durationSeconds = 1.5,
                                            .width = 640,
                                            .height = 480,
                                            .videoCodec = "hvc1",
                                            .hasAudio = false,
                                            .frameRate = std::nullopt};
    // The copy gets a new id and is written as a new object in field order. It must not inherit
    // future or note, which belong to the stored video-1, and it does get a realPath although that
    // equals its path.
    StoredVideoTask added = contents.tasks[0];
    added.id = "video-2";
    added.name = "b.mp4";
    added.videoId = 9;
    added.finishedAt = "2026-01-02T00:00:00.000Z";
    added.skipReason = UploadSkipReason::duplicate;
    added.missing = false;
    // The stage and the thumbnail address are set here only to show that neither reaches the file.
    added.stage = UploadItemStage::finalizing;
    added.thumbnailUrl = "https://t";
    contents.tasks.push_back(added);
    save(contents);
    // The clock has not moved since the save, so the flush itself has to start the write.
    flush();
    const std::string video =
        R"({"durationSeconds":1.5,"width":640,"height":480,"codec":"hvc1","hasAudio":false})";
    // Keys that video-1 did not have before, video and error, are added after its last key, behind
    // note. An unset frame rate is left out instead of being written as null.
    EXPECT_EQ(
        readText(path),
        document(
            R"({"id":"video-1","future":{"x":[1,2]},"batchId":"b1","kind":"video","name":"a.mp4",)"
            R"("size":14,"status":"failed","progress":0,"transferredBytes":0,)"
            R"("addedAt":"2026-01-01T00:00:00.000Z","accountId":"u1","path":"/v/a.mp4","note":"keep",)"
            R"("video":)" +
            video + R"(,"error":"Network down"},)" +
            R"({"id":"video-2","batchId":"b1","kind":"video","name":"b.mp4","size":14,"status":"failed",)"
            R"("progress":0,"transferredBytes":0,"addedAt":"2026-01-01T00:00:00.000Z","accountId":"u1",)"
            R"("path":"/v/a.mp4","realPath":"/v/a.mp4","video":)" +
            video +
            R"(,"videoId":9,"skipReason":"duplicate","error":"Network down",)"
            R"("finishedAt":"2026-01-02T00:00:00.000Z","missing":false})"));

    // A key that goes away is removed; a dropped task leaves the file.
    contents = load();
    // Clearing the optional field must delete its key, or the old error would come back on the
    // next load.
    contents.tasks[0].error.reset();
    contents.tasks.pop_back();
    save(contents);
    flush();
    EXPECT_EQ(
        readText(path),
        document(R"({"id":"video-1","future":{"x":[1,2]},"batchId":"b1","kind":"video","name":"a.mp4",)"
                 R"("size":14,"status":"failed","progress":0,"transferredBytes":0,)"
                 R"("addedAt":"2026-01-01T00:00:00.000Z","accountId":"u1","path":"/v/a.mp4","note":"keep",)"
                 R"("video":)" +
                 video + "}"));
}

TEST_F(VideoQueueStoreTest, ABurstOfSavesIsOneWriteOfTheLastStateAndAFlushWritesAtOnce) {
    writeFile(document(taskJSON()));
    VideoQueueContents contents = load();
    // The saves fall at 0, 80 and 160 ms, and the clock stands at 240 ms after the loop. The delay
    // runs from the first save, so a steady stream of progress updates cannot postpone the write
    // forever.
    for (int progress : {10, 20, 30}) {
        contents.tasks[0].progress = progress;
        save(contents);
        clock.advance(80ms);
    }
    // 240 ms after the first save nothing is written yet, and later saves did not push it back.
    EXPECT_EQ(readText(path), document(taskJSON()));
    // This reaches 250 ms after the first save. The flush then makes sure the write has finished
    // before the file is read.
    clock.advance(10ms);
    flush();
    EXPECT_NE(readText(path).find(R"("progress":30)"), std::string::npos);
    // The inode serves as a mark of which file is in place: a write that puts a new file there
    // changes it. It must stay the same through another second and a flush with nothing to save.
    const std::uint64_t written = POSIX::fileStatus(path, true).inode;
    clock.advance(1s);
    flush();
    EXPECT_EQ(POSIX::fileStatus(path, true).inode, written);

    // The flush comes before the delay of this save has passed. It has to take over the pending
    // write, not add a second one when the delay would have ended.
    contents.tasks[0].progress = 40;
    save(contents);
    flush();
    EXPECT_NE(readText(path).find(R"("progress":40)"), std::string::npos);
    const std::uint64_t flushed = POSIX::fileStatus(path, true).inode;
    clock.advance(1s);
    // The condition is never true, so the loop runs for the full 20 ms and a stray write gets the
    // chance to show itself.
    loop.runUntil([] { return false; }, 20ms);
    EXPECT_EQ(POSIX::fileStatus(path, true).inode, flushed);
    // No sleep may be left on the clock, which shows that the flush also ended the delay it
    // replaced.
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(VideoQueueStoreTest, AFailedWriteIsDroppedAndTheNextSaveWritesTheState) {
    POSIX::createDirectories(dir / "Korvane", 0700);
    POSIX::createDirectories(path, 0700); // a folder where the file should be: every write fails
    VideoQueueContents contents;
    // The task is decoded from the same text that the final comparison uses, so the file must
    // match it exactly. No load comes first: a store can save without having read anything.
    contents.tasks.push_back(VideoQueueStore::decodeTask(*OrderedJSON::parse(taskJSON()).objectValue()));
    save(contents);
    // The flush has to return even though the write fails, since a sign-out or quit that waits for
    // it would otherwise hang.
    flush();
    POSIX::removeDirectory(path);
    // Pausing makes the second state differ from the first, so the file shows that the later save
    // was written and not a repeat of the failed one.
    contents.paused = true;
    save(contents);
    flush();
    EXPECT_EQ(readText(path), document(taskJSON(), "true"));
}

// The environment name becomes part of the file name, so each environment has a queue of its own.
// The space in "my env" turns into an underscore.
TEST(VideoQueueStorePaths, TheApplicationsStoreLivesInTheEnvironmentsFile) {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    EXPECT_EQ(VideoQueueStore::make(DesktopDataPaths("/d"), "my env", clock, loop)->path(),
              "/d/video-upload-queue.my_env.json");
}

// This is the strict coding through json and fromJSON, apart from the queue file's forgiving one.
// It writes the stage and the thumbnail address, which the file leaves out, and it throws where
// the file would fall back to a default.
TEST(StoredVideoTaskCoding, EveryFieldUnderItsOwnNameInFieldOrder) {
    // The values are given by position, so adding or moving a field in the struct means this list
    // has to change with it.
    StoredVideoTask full{"video-1",
                         "b1",
                         UploadMediaKind::video,
                         "a.mp4",
                         10,
                         UploadItemStatus::skipped,
                         0,
                         0,
                         "This video already exists in Korvane (same filename and size).",
                         77,
                         UploadItemStage::finalizing,
                         UploadSkipReason::tooLarge,
                         VideoMetadata{.durationSeconds = 1.5,
                                       .width = 640,
                                       .height = 480,
                                       .videoCodec = "avc1",
                                       .hasAudio = true,
                                       .frameRate = 25},
                         "2026-01-01T00:00:00.000Z",
                         "2026-01-02T00:00:00.000Z",
                         "u1",
                         "/v/a.mp4",
                         "/real/a.mp4",
                         "https://t",
                         true};
    const std::string fullText = OrderedJSON::text(full.json(), 0);
    EXPECT_EQ(
        fullText,
        R"({"id":"video-1","batchId":"b1","kind":"video","name":"a.mp4","size":10,"status":"skipped",)"
        R"("progress":0,"transferredBytes":0,"error":"This video already exists in Korvane (same filename )"
        R"(and size).","videoId":77,"stage":"finalizing","skipReason":"too-large","video":)"
        R"({"durationSeconds":1.5,"width":640,"height":480,"codec":"avc1","frameRate":25,"hasAudio":true},)"
        R"("addedAt":"2026-01-01T00:00:00.000Z","finishedAt":"2026-01-02T00:00:00.000Z","accountId":"u1",)"
        R"("path":"/v/a.mp4","realPath":"/real/a.mp4","thumbnailUrl":"https://t","missing":true})");
    EXPECT_EQ(StoredVideoTask::fromJSON(OrderedJSON::parse(fullText)), full);

    // Unset optional fields are left out, while plain ones are written even when empty or 0. A new
    // task is therefore a video with the status ready.
    StoredVideoTask plain;
    plain.id = "video-2";
    plain.path = plain.realPath = "/v/b.mp4";
    const std::string plainText = OrderedJSON::text(plain.json(), 0);
    EXPECT_EQ(plainText, R"({"id":"video-2","batchId":"","kind":"video","name":"","size":0,"status":"ready",)"
                         R"("progress":0,"transferredBytes":0,"addedAt":"","accountId":"","path":"/v/b.mp4",)"
                         R"("realPath":"/v/b.mp4"})");
    // For an optional field null means the same as absent, so the result equals the task that had
    // neither key.
    OrderedJSON withNulls = OrderedJSON::parse(plainText);
    withNulls.objectValue()->setValue("error", OrderedJSON(nullptr));
    withNulls.objectValue()->setValue("video", OrderedJSON(nullptr));
    EXPECT_EQ(StoredVideoTask::fromJSON(withNulls), plain);

    // Null is refused for realPath because that field is required. A size of 1.5 is refused too,
    // although the queue file would round it, and so are unknown names for the status, kind and
    // stage.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, OrderedJSON>>{{"realPath", OrderedJSON(nullptr)},
                                                          {"size", OrderedJSON(1.5)},
                                                          {"status", OrderedJSON("done")},
                                                          {"kind", OrderedJSON("film")},
                                                          {"missing", OrderedJSON("yes")},
                                                          {"stage", OrderedJSON("ending")}}) {
        // Each value goes into a freshly parsed object, so exactly one field is wrong when the
        // exception is expected.
        OrderedJSON broken = OrderedJSON::parse(plainText);
        broken.objectValue()->setValue(key, value);
        EXPECT_THROW(StoredVideoTask::fromJSON(broken), UploadDecodingError) << key;
    }
}

} // namespace
