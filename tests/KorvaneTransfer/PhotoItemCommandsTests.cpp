#include "KorvaneTransfer/photos/PhotoItemCommands.h"

#include <gtest/gtest.h>
#include <string>

namespace korvane {
namespace {

using enum UploadItemStatus;

StoredUploadTask photo(const std::string& id, UploadItemStatus status, const std::string& account = "42") {
    StoredUploadTask task(id, "b1", account, "/p/" + id, "/p/" + id, 0, id + ".jpg", 1000, status,
                          std::nullopt, "2026-01-01T00:00:00.000Z", std::nullopt);
    task.setProgress(40);
    task.setTransferredBytes(400);
    task.setError("Connection dropped; reconnecting\u2026");
    task.setFinishedAt("2026-01-01T01:00:00.000Z");
    return task;
}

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
        void (*command)(StoredUploadTask&);
        UploadItemStatus status;
        std::optional<std::string> error;
        std::optional<std::string> finishedAt;
    };
    const std::vector<Case> cases{
        {"retry", PhotoItemCommands::requeue, queued, std::nullopt, std::nullopt},
        {"resume", PhotoItemCommands::resume, queued, "Upload interrupted", std::nullopt},
        {"cancel",
         [](StoredUploadTask& task) { PhotoItemCommands::cancel(task, "2026-01-02T00:00:00.000Z"); },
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
        task.setError("Upload interrupted");
        test.command(task);
        EXPECT_EQ(task.status(), test.status);
        EXPECT_EQ(task.progress(), 0);
        EXPECT_EQ(task.transferredBytes(), 0);
        EXPECT_EQ(task.error(), test.error);
        EXPECT_EQ(task.finishedAt(), test.finishedAt);
    }
}

TEST(PhotoItemCommands, ACommandFindsOnlyTheSignedInAccountsTask) {
    PhotoTaskQueue tasks;
    tasks.add(photo("mine", failed));
    tasks.add(photo("theirs", failed, "7"));
    EXPECT_EQ(PhotoItemCommands::find(tasks, "mine", "42"), tasks.find("mine"));
    EXPECT_EQ(PhotoItemCommands::find(tasks, "theirs", "42"), nullptr);
    EXPECT_EQ(PhotoItemCommands::find(tasks, "gone", "42"), nullptr);
    EXPECT_EQ(PhotoItemCommands::find(tasks, "mine", std::nullopt), nullptr);
}

} // namespace
} // namespace korvane
