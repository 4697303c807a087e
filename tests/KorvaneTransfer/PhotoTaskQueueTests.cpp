#include "KorvaneTransfer/photos/PhotoTaskQueue.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

StoredUploadTask queued(const std::string& id, const std::string& name = "",
                        UploadItemStatus status = UploadItemStatus::queued) {
    return StoredUploadTask(id, "b1", "42", "/p/" + id, "/p/" + id, 0, name.empty() ? id + ".jpg" : name, 10,
                            status, std::nullopt, "2026-01-01T00:00:00.000Z", std::nullopt);
}

std::vector<std::string> idsOf(const PhotoTaskQueue& queue) {
    std::vector<std::string> ids;
    for (const auto& task : queue) {
        ids.push_back(task.id());
    }
    return ids;
}

// Every id queued is found as its own task, and one that is not queued is not found at all.
void expectLookupsFit(PhotoTaskQueue& queue, const std::vector<std::string>& gone) {
    for (const auto& id : idsOf(queue)) {
        const auto* found = queue.find(id);
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(found->id(), id);
        EXPECT_TRUE(queue.contains(id));
    }
    for (const auto& id : gone) {
        EXPECT_EQ(queue.find(id), nullptr) << id << " was still found";
        EXPECT_FALSE(queue.contains(id)) << id;
    }
}

TEST(PhotoTaskQueue, LookupsFindEachTaskAfterEveryChangeOfTheQueuesShape) {
    PhotoTaskQueue queue;
    for (const char* id : {"a", "b", "c", "d", "e"}) {
        ASSERT_TRUE(queue.add(queued(id)));
    }
    expectLookupsFit(queue, {});
    // A stale position after a removal handed a transfer's progress to another file.
    EXPECT_TRUE(queue.remove("b"));
    EXPECT_FALSE(queue.remove("b"));
    expectLookupsFit(queue, {"b"});
    queue.find("d")->setStatus(UploadItemStatus::success);
    EXPECT_EQ(queue.removeIf(
                  [](const StoredUploadTask& task) { return task.status() == UploadItemStatus::success; }),
              1u);
    expectLookupsFit(queue, {"b", "d"});
    EXPECT_TRUE(queue.add(queued("f")));
    EXPECT_EQ(idsOf(queue), (std::vector<std::string>{"a", "c", "e", "f"}));
    expectLookupsFit(queue, {"b", "d"});
    queue.restore({queued("e"), queued("g"), queued("a")}, false);
    EXPECT_EQ(idsOf(queue), (std::vector<std::string>{"e", "g", "a"}));
    expectLookupsFit(queue, {"b", "c", "d", "f"});
}

TEST(PhotoTaskQueue, LookupsHoldAsTheIndexGrowsPastManyTasks) {
    // The index grows as tasks are added, one at a time and 1,500 in one list: each id must stay
    // found at its own task however many came after it, and an id never queued found nowhere.
    PhotoTaskQueue queue;
    std::vector<std::string> gone;
    for (int i = 0; i < 3000; ++i) {
        gone.push_back("other-" + std::to_string(i));
        if (i >= 1000 && i < 2500) {
            continue;
        }
        ASSERT_TRUE(queue.add(queued("id-" + std::to_string(i))));
        EXPECT_FALSE(queue.add(queued("id-" + std::to_string(i / 2), "again.jpg")));
        if (i == 999) {
            // Each followed by one queued already, or given earlier in the list.
            std::vector<StoredUploadTask> many;
            for (int j = 1000; j < 2500; ++j) {
                many.push_back(queued("id-" + std::to_string(j)));
                many.push_back(queued("id-" + std::to_string(j / 2), "again.jpg"));
            }
            ASSERT_EQ(queue.add(std::move(many)), 1500u);
        }
    }
    EXPECT_EQ(queue.size(), 3000u);
    expectLookupsFit(queue, gone);
    queue.removeIf([](const StoredUploadTask& task) { return task.idView().ends_with('7'); });
    EXPECT_EQ(queue.size(), 2700u);
    gone.push_back("id-7");
    gone.push_back("id-2997");
    expectLookupsFit(queue, gone);
}

TEST(PhotoTaskQueue, LookupsInAnyOrderFindEachTask) {
    // A lookup tries the place after the last one found first: one in another order, or after the
    // queue shifted beneath that place, must still find the task of its own id or none.
    PhotoTaskQueue queue;
    for (const char* id : {"a", "b", "c", "d", "e", "f"}) {
        queue.add(queued(id));
    }
    const std::vector<std::vector<std::string>> orders = {{"a", "b", "c", "d", "e", "f"},
                                                          {"f", "e", "d", "c", "b", "a"},
                                                          {"b", "c", "a", "e", "f", "d"},
                                                          {"a", "a", "b", "b", "f", "a"},
                                                          {"c", "x", "d", "f", "y", "a"}};
    for (const auto& order : orders) {
        for (const auto& id : order) {
            const auto* found = queue.find(id);
            if (id == "x" || id == "y") {
                EXPECT_EQ(found, nullptr) << id;
                continue;
            }
            ASSERT_NE(found, nullptr) << id;
            EXPECT_EQ(found->id(), id);
        }
    }
    ASSERT_NE(queue.find("b"), nullptr); // looks at "c" next
    queue.remove("c");                   // "d" lies there now
    EXPECT_EQ(queue.find("c"), nullptr);
    ASSERT_NE(queue.find("b"), nullptr);
    EXPECT_EQ(queue.find("d")->id(), "d");
    EXPECT_EQ(queue.find("e")->id(), "e");
}

TEST(PhotoTaskQueue, AnIdQueuedAlreadyIsNotAddedAgain) {
    PhotoTaskQueue queue;
    ASSERT_TRUE(queue.add(queued("a", "first.jpg")));
    EXPECT_FALSE(queue.add(queued("a", "second.jpg")));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.find("a")->name(), "first.jpg");
    // Once removed, the id may come back.
    queue.remove("a");
    EXPECT_TRUE(queue.add(queued("a", "again.jpg")));
    EXPECT_EQ(queue.find("a")->name(), "again.jpg");
}

TEST(PhotoTaskQueue, AListIsAddedInOrderWithoutTheIdsQueuedAlready) {
    // Taken whole by an empty queue, one repeat within it left out.
    PhotoTaskQueue queue;
    const auto before = queue.shape();
    std::vector<StoredUploadTask> first;
    for (const char* id : {"a", "b", "a", "c"}) {
        first.push_back(queued(id, std::string(id) + (first.size() == 2 ? "-again" : "") + ".jpg"));
    }
    EXPECT_EQ(queue.add(std::move(first)), 3u);
    EXPECT_NE(queue.shape(), before);
    EXPECT_EQ(idsOf(queue), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(queue.find("a")->name(), "a.jpg");
    expectLookupsFit(queue, {});

    // Appended behind the queue: an id queued already, and one given twice, keep their first.
    std::vector<StoredUploadTask> second;
    for (const char* id : {"b", "d", "e", "d", "f"}) {
        second.push_back(queued(id, std::string(id) + "-second.jpg"));
    }
    EXPECT_EQ(queue.add(std::move(second)), 3u);
    EXPECT_EQ(idsOf(queue), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(queue.find("b")->name(), "b.jpg");
    expectLookupsFit(queue, {});

    const auto shape = queue.shape();
    std::vector<StoredUploadTask> known;
    known.push_back(queued("a"));
    EXPECT_EQ(queue.add(std::move(known)), 0u);
    EXPECT_EQ(queue.size(), 6u);
    EXPECT_EQ(queue.shape(), shape);
}

TEST(PhotoTaskQueue, ARestoreKeepsTheNewerTasksAndKnowsWhatTheQueueHeld) {
    struct Case {
        const char* name;
        bool keepCurrent;
        std::vector<std::string> ids;
    };
    for (const auto& row :
         {Case{"a review under way", true, {"a", "b", "x"}}, Case{"no review", false, {"a", "b"}}}) {
        SCOPED_TRACE(row.name);
        PhotoTaskQueue queue;
        queue.add(queued("x", "reviewed.jpg"));
        queue.add(queued("b", "reviewed-b.jpg")); // also stored: the stored one wins
        queue.restore({queued("a"), queued("b", "stored-b.jpg")}, row.keepCurrent);
        EXPECT_EQ(idsOf(queue), row.ids);
        EXPECT_EQ(queue.find("b")->name(), "stored-b.jpg");
        expectLookupsFit(queue, {});
        EXPECT_EQ(queue.inKnownIDs("x"), row.keepCurrent);
    }
    // A removed task stays known, so a save does not bring it back from the file; a task another
    // process stored meanwhile was never known, so a save keeps it.
    PhotoTaskQueue queue;
    queue.restore({queued("a"), queued("b")}, false);
    queue.remove("a");
    EXPECT_TRUE(queue.inKnownIDs("a"));
    EXPECT_TRUE(queue.inKnownIDs("b"));
    EXPECT_FALSE(queue.inKnownIDs("z"));
    queue.add(queued("c"));
    EXPECT_TRUE(queue.inKnownIDs("c"));
}

TEST(PhotoTaskQueue, AQueueTakenOverFindsItsTasksInItsNewPlace) {
    // The index reads each id off the queue's own tasks: one still reading the queue it was
    // taken from found nothing, or the other queue's tasks.
    PhotoTaskQueue from;
    from.add(queued("a"));
    from.add(queued("b"));
    from.remove("b");
    PhotoTaskQueue into;
    into.add(queued("z"));
    const auto shapes = std::max(from.shape(), into.shape());
    into = std::move(from);
    EXPECT_EQ(idsOf(into), std::vector<std::string>{"a"});
    expectLookupsFit(into, {"b", "z"});
    EXPECT_TRUE(into.inKnownIDs("b"));
    EXPECT_GT(into.shape(), shapes);
    EXPECT_TRUE(from.empty());
    expectLookupsFit(from, {"a", "b", "z"});
    EXPECT_FALSE(from.inKnownIDs("b"));
    EXPECT_TRUE(from.add(queued("a")));
    expectLookupsFit(into, {"b", "z"});
    const PhotoTaskQueue moved(std::move(into));
    ASSERT_NE(moved.find("a"), nullptr);
    EXPECT_EQ(moved.find("a")->id(), "a");
}

TEST(PhotoTaskQueue, AStoredIdTwiceIsFoundAtItsFirstAndRemovedWhole) {
    // Another process may have written a queue with an id twice: it is kept as it was stored.
    PhotoTaskQueue queue;
    queue.restore({queued("a", "first.jpg"), queued("b"), queued("a", "second.jpg")}, false);
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.find("a")->name(), "first.jpg");
    // The place after the last one found holds the second "a": still the first is found.
    ASSERT_NE(queue.find("b"), nullptr);
    EXPECT_EQ(queue.find("a")->name(), "first.jpg");
    queue.removeIf([](const StoredUploadTask& task) { return task.name() == "first.jpg"; });
    ASSERT_NE(queue.find("a"), nullptr);
    EXPECT_EQ(queue.find("a")->name(), "second.jpg");
    EXPECT_TRUE(queue.remove("a"));
    EXPECT_EQ(idsOf(queue), std::vector<std::string>{"b"});
    expectLookupsFit(queue, {"a"});
}

} // namespace
} // namespace korvane
