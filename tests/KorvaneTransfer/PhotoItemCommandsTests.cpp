/*
 * Checks the commands a user gives on queued photos: which statuses a command applies to, what it
 * resets on a task, how it rereads the file, whose tasks it may find, and how a long removal
 * yields to other work. The status rules and the commands run directly on a status or a single
 * task. Finding and removal go through a PhotoTaskQueue, and removal is a coroutine driven by a
 * TestLoop. The photo helper supplies tasks with leftovers from an earlier attempt, so a field
 * that a command fails to reset shows up.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/photos/PhotoItemCommands.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace korvane {
namespace {

using enum UploadItemStatus;

// The leftovers agree with each other: 400 of 1000 bytes is 40 percent, with an error and an end
// time as after a stopped upload. Size and status are fixed by the constructor, the rest by the
// setters.
StoredUploadTask photo(const std::string& id, UploadItemStatus status, const std::string& account = "42") {
    StoredUploadTask task(id, "b1", account, "/p/" + id, "/p/" + id, 0, id + ".jpg", 1000, status,
                          std::nullopt, "2026-01-01T00:00:00.000Z", std::nullopt);
    task.setProgress(40);
    task.setTransferredBytes(400);
    task.setError("Connection dropped; reconnecting\u2026");
    task.setFinishedAt("2026-01-01T01:00:00.000Z");
    return task;
}

// Failed, finished and interruptible split the statuses: each row has exactly one of the three
// set. Being left alone by a retry is a separate question, as cancelled is finished yet may be
// retried, while uploading is not finished and is left.
TEST(PhotoItemCommands, EachCommandTakesOnlyTheTasksItsNameSays) {
    struct Case {
        UploadItemStatus status;
        bool retryLeaves, failedOne, finishedOne, interruptible;
    };
    const std::vector<Case> cases{
        {ready, false, false, false, true},       {queued, false, false, false, true},
        {uploading, true, false, false, true},    {success, true, false, true, false},
        {failed, false, true, false, false},      {cancelled, false, false, true, false},
        {interrupted, false, true, false, false}, {skipped, true, false, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(rawValue(test.status)));
        EXPECT_EQ(PhotoItemCommands::retryLeaves(test.status), test.retryLeaves);
        EXPECT_EQ(PhotoItemCommands::isFailed(test.status), test.failedOne);
        EXPECT_EQ(PhotoItemCommands::isFinished(test.status), test.finishedOne);
        EXPECT_EQ(PhotoItemCommands::isInterruptible(test.status), test.interruptible);
    }
}

TEST(PhotoItemCommands, ARetryStartsOverCleanAResumeKeepsWhyItStopped) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; they only
        // fill in the extra arguments of cancel and interrupt.
        void (*command)(StoredUploadTask&);
        UploadItemStatus status;
        std::optional<std::string> error;
        std::optional<std::string> finishedAt;
    };
    const std::vector<Case> cases{
        {"retry", PhotoItemCommands::requeue, queued, std::nullopt, std::nullopt},
        {"resume", PhotoItemCommands::resume, queued, "Upload interrupted", std::nullopt},
        {"cancel",
         [](StoredUploadTask& task) {
             PhotoItemCommands::cancel(task, "2026-01-02T00:00:00.000Z", uploadWording());
         },
         cancelled, "Cancelled", "2026-01-02T00:00:00.000Z"},
        {"interrupt",
         [](StoredUploadTask& task) {
             PhotoItemCommands::interrupt(task, "Paused because this account signed out.");
         },
         interrupted, "Paused because this account signed out.", "2026-01-01T01:00:00.000Z"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        StoredUploadTask task = photo("a", interrupted);
        // Replaces the helper's error, so the resume row proves that this very text survives. The
        // interrupt row likewise expects the helper's own end time, 01:00, because interrupt sets
        // none.
        task.setError("Upload interrupted");
        test.command(task);
        EXPECT_EQ(task.status(), test.status);
        EXPECT_EQ(task.progress(), 0);
        EXPECT_EQ(task.transferredBytes(), 0);
        EXPECT_EQ(task.error(), test.error);
        EXPECT_EQ(task.finishedAt(), test.finishedAt);
    }
}

TEST(PhotoItemCommands, ARetryReadsTheFileAgainAndRefusesOneThatIsNoLongerAFile) {
    testing::TemporaryDirectory dir;
    const std::string real = dir / "real.jpg";
    // The stream is a temporary, so it is closed and its twelve bytes are written out by the end
    // of this statement, before the file is read again.
    std::ofstream(real) << "twelve bytes";
    const std::string link = dir / "link.jpg";
    std::filesystem::create_symlink(real, link);

    // The file grew and moved behind a link since it was queued.
    StoredUploadTask task("a", "b1", "42", link, "/old/place.jpg", 1, "link.jpg", 3, failed, std::nullopt,
                          "2026-01-01T00:00:00.000Z", std::nullopt);
    PhotoItemCommands::refreshFile(task, uploadWording());
    // The expected path is resolved too, since the temporary directory may itself lie behind a
    // link.
    EXPECT_EQ(task.canonicalPath(), std::filesystem::canonical(real).string());
    EXPECT_EQ(task.size(), 12);
    EXPECT_GT(task.mtimeMs(), 1);

    // Starts with size 3, so the check after the refusal can tell that the size was not
    // overwritten before the throw.
    StoredUploadTask folder("f", "b1", "42", dir.path(), dir.path(), 1, "folder", 3, failed, std::nullopt,
                            "2026-01-01T00:00:00.000Z", std::nullopt);
    try {
        PhotoItemCommands::refreshFile(folder, uploadWording());
        ADD_FAILURE() << "a folder was taken for a photo";
    } catch (const UploadFailure& failure) {
        EXPECT_STREQ(failure.what(), "The local path is no longer a file");
        EXPECT_EQ(failure.cause(), UploadFailureCause::missing);
    }
    EXPECT_EQ(folder.size(), 3);

    // Leaves the link pointing at nothing. Which exception comes is left open here, unlike for the
    // folder.
    std::filesystem::remove(real);
    EXPECT_ANY_THROW(PhotoItemCommands::refreshFile(task, uploadWording()));
}

TEST(PhotoItemCommands, ACommandFindsOnlyTheSignedInAccountsTask) {
    PhotoTaskQueue tasks;
    tasks.add(photo("mine", failed));
    tasks.add(photo("theirs", failed, "7"));
    // Compares pointers, so the command must hand back the task in the queue and not a copy of it.
    EXPECT_EQ(PhotoItemCommands::find(tasks, "mine", "42"), tasks.find("mine"));
    EXPECT_EQ(PhotoItemCommands::find(tasks, "theirs", "42"), nullptr);
    EXPECT_EQ(PhotoItemCommands::find(tasks, "gone", "42"), nullptr);
    EXPECT_EQ(PhotoItemCommands::find(tasks, "mine", std::nullopt), nullptr);
}

// Of the 63 ids asked for, 59 go. The photo p55 and the task already uploading count as skipped,
// while another account's task and an unknown id appear in neither count.
TEST(PhotoItemCommands, ALongRemovalGoesInChunksAndLeavesWhatBeganToBeSentMeanwhile) {
    TestLoop loop;
    PhotoTaskQueue tasks;
    std::vector<std::string> ids;
    for (int n = 0; n < 60; ++n) {
        ids.push_back("p" + std::to_string(n));
        tasks.add(photo(ids.back(), queued));
    }
    tasks.add(photo("sending", uploading));
    tasks.add(photo("theirs", queued, "7"));
    ids.insert(ids.end(), {"sending", "theirs", "gone"});
    std::set<std::string> running;
    int pauses = 0;
    const auto removal = loop.run(PhotoItemCommands::removeMany(
        tasks, ids, "42", [&](const std::string& id) { return running.contains(id); },
        [&]() -> Async<void> {
            // Other work ran between two chunks: it began to send a photo of the last chunk.
            ++pauses;
            // The set is captured by reference, so the running check sees p55 when its chunk comes
            // up. That proves the check is made chunk by chunk and not once at the start. The
            // second pause inserts it again without effect.
            running.insert("p55");
            co_return;
        }));
    EXPECT_EQ(pauses, 2); // 60 photos: three chunks
    EXPECT_TRUE(removal.tried);
    EXPECT_EQ(removal.counts.removed, 59);
    EXPECT_EQ(removal.counts.skipped, 2);
    EXPECT_EQ(tasks.size(), 3u);
    for (const char* kept : {"p55", "sending", "theirs"}) {
        EXPECT_TRUE(tasks.contains(kept)) << kept;
    }

    // Nothing to take: the queue is not walked again in chunks.
    const auto none = loop.run(PhotoItemCommands::removeMany(
        tasks, {"sending", "theirs"}, "42", [](const std::string&) { return false; },
        []() -> Async<void> { co_return; }));
    // The running check answers no for both ids here, so it is the uploading status alone that
    // makes one of them skipped.
    EXPECT_FALSE(none.tried);
    EXPECT_EQ(none.counts.removed, 0);
    EXPECT_EQ(none.counts.skipped, 1);
}

} // namespace
} // namespace korvane
