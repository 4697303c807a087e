/*
 * Builds small task lists from rows and checks what VideoTaskList shows and removes for the
 * signed-in account. Both the account and the current batch act as filters over one stored list,
 * so the tests switch them and read the same tasks again. Rows that differ from the expected ones
 * in a single field show which filter left them out.
 */
#include "KorvaneTransfer/video/VideoTaskList.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Filled by position in the tests, so the fifth value is the size and the sixth the bytes sent.
struct Row {
    std::string id;
    std::string account;
    std::string batch;
    UploadItemStatus status;
    std::int64_t size = 10;
    std::int64_t sent = 0;
};

// Leaves the batch unset: a test has to call setBatch or chooseRestoredBatch before batch() has
// anything to show. The path comes from the id, so "a" lies at /videos/a.mp4.
VideoTaskList listOf(const std::vector<Row>& rows, std::optional<std::string> account) {
    std::vector<StoredVideoTask> tasks;
    for (const Row& row : rows) {
        StoredVideoTask task;
        task.id = row.id;
        task.accountId = row.account;
        task.batchId = row.batch;
        task.status = row.status;
        task.size = row.size;
        task.transferredBytes = row.sent;
        task.path = "/videos/" + row.id + ".mp4";
        tasks.push_back(std::move(task));
    }
    VideoTaskList list;
    list.replace(std::move(tasks));
    list.setAccount(std::move(account));
    return list;
}

std::vector<std::string> idsOf(const std::vector<StoredVideoTask>& tasks) {
    std::vector<std::string> ids;
    for (const StoredVideoTask& task : tasks) {
        ids.push_back(task.id);
    }
    return ids;
}

using enum UploadItemStatus;

TEST(VideoTaskList, ARestoreShowsTheBatchOfTheAccountsLastTaskStillToDoOrFailed) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::optional<std::string> account;
        std::optional<std::string> batch;
    };
    // Order in the rows decides. In the case of several unfinished or failed tasks, the cancelled
    // "c" is last but does not count as work left, so the failed "b" gives b2 ahead of the earlier
    // interrupted "a".
    const std::vector<Case> cases{
        {"signed out", {{"a", "u1", "b1", queued}}, std::nullopt, std::nullopt},
        {"no task of the account", {{"a", "u2", "b1", queued}}, "u1", std::nullopt},
        {"an unfinished task wins over later finished ones",
         {{"a", "u1", "b1", success}, {"b", "u1", "b2", queued}, {"c", "u1", "b3", success}},
         "u1",
         "b2"},
        {"the last of several unfinished or failed",
         {{"a", "u1", "b1", interrupted}, {"b", "u1", "b2", failed}, {"c", "u1", "b3", cancelled}},
         "u1",
         "b2"},
        {"everything ended: the last task's batch",
         {{"a", "u1", "b1", success}, {"b", "u1", "b2", skipped}},
         "u1",
         "b2"},
        {"another account's later work is not looked at",
         {{"a", "u1", "b1", success}, {"b", "u1", "b2", ready}, {"c", "u2", "b9", queued}},
         "u1",
         "b2"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        VideoTaskList list = listOf(test.rows, test.account);
        // Set beforehand so each case proves the choice overwrites it, including the two where no
        // batch is the right answer.
        list.setBatch("stale");
        list.chooseRestoredBatch();
        EXPECT_EQ(list.batchId(), test.batch);
    }
}

TEST(VideoTaskList, TheBatchIsTheSignedInAccountsTasksOfTheCurrentBatch) {
    // "a" misses only on batch and "c" only on account. "b" has no sent bytes of its own, so the
    // 140 expected below is its full size of 100, as a success, plus the 40 sent of "d".
    VideoTaskList list = listOf({{"a", "u1", "b1", success, 100},
                                 {"b", "u1", "b2", success, 100},
                                 {"c", "u2", "b2", queued, 100},
                                 {"d", "u1", "b2", uploading, 100, 40},
                                 {"e", "u1", "b2", queued, 100},
                                 {"f", "u1", "b2", failed, 100, 70}},
                                "u1");
    EXPECT_TRUE(list.batch().empty());
    list.setBatch("b2");
    std::vector<std::string> batch;
    for (const StoredVideoTask* task : list.batch()) {
        batch.push_back(task->id);
    }
    EXPECT_EQ(batch, (std::vector<std::string>{"b", "d", "e", "f"}));
    // "c" is queued earlier but belongs to u2, and "d" is already uploading, so "e" is the first
    // that fits.
    EXPECT_EQ(list.nextQueued(), "e");
    EXPECT_TRUE(list.hasOpenTasks());
    // A failed task's bytes sent before it failed are not counted.
    EXPECT_EQ(list.batchTransferredBytes(), 140);
    // find looks through every account's tasks, findForAccount only through those of the signed-in
    // one.
    EXPECT_EQ(list.findForAccount("c"), nullptr);
    EXPECT_NE(list.find("c"), nullptr);
    // Paths depend on the account but not on the batch: "a" is found although it is in b1.
    EXPECT_EQ(list.localPaths({"a", "c", "e"}),
              (std::map<std::string, std::string>{{"a", "/videos/a.mp4"}, {"e", "/videos/e.mp4"}}));

    // The current batch survives the switch, so u2's own task in b2 comes up without another
    // setBatch.
    list.setAccount("u2");
    EXPECT_EQ(list.nextQueued(), "c");
    list.setAccount(std::nullopt);
    EXPECT_TRUE(list.batch().empty());
    EXPECT_TRUE(list.localPaths({"a", "c"}).empty());
}

TEST(VideoTaskList, RemovingLeavesTheUploadingTaskAndOtherAccountsAlone) {
    const std::vector<Row> rows{{"a", "u1", "b1", ready},
                                {"b", "u1", "b1", uploading},
                                {"c", "u1", "b1", failed},
                                {"d", "u1", "b1", success},
                                {"e", "u2", "b1", ready}};
    // "c" has failed by status, so only this callback can keep it from being removed.
    const auto active = [](const std::string& id) { return id == "c"; };

    VideoTaskList list = listOf(rows, "u1");
    // "a" is removed, while "b" (uploading) and "c" (active) are the two skipped. "e" belongs to
    // u2 and "unknown" matches nothing, so neither is counted at all.
    const UploadRemoveCounts counts = list.remove({"a", "b", "c", "e", "unknown"}, active);
    EXPECT_EQ(counts.removed, 1);
    EXPECT_EQ(counts.skipped, 2);
    EXPECT_EQ(idsOf(list.all()), (std::vector<std::string>{"b", "c", "d", "e"}));

    // The predicate matches "c", "d" and "e", but "e" is u2's and stays. There is no active
    // callback here, so "c" goes this time.
    EXPECT_TRUE(list.removeWhere([](const StoredVideoTask& task) { return task.id != "b"; }));
    EXPECT_EQ(idsOf(list.all()), (std::vector<std::string>{"b", "e"}));
    // Only another account's task matches, so nothing is removed and the result is false.
    EXPECT_FALSE(list.removeWhere([](const StoredVideoTask& task) { return task.id == "e"; }));

    // With nobody signed in no task is within reach, so even a predicate that accepts everything
    // removes nothing.
    VideoTaskList signedOut = listOf(rows, std::nullopt);
    EXPECT_EQ(signedOut.remove({"a", "e"}, active).removed, 0);
    EXPECT_FALSE(signedOut.removeWhere([](const StoredVideoTask&) { return true; }));
    EXPECT_EQ(signedOut.all().size(), rows.size());
}

} // namespace
