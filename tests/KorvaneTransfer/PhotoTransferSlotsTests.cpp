#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/photos/PhotoTransferSlots.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using enum UploadItemStatus;

struct Queued {
    const char* id;
    const char* name;
    UploadItemStatus status = queued;
    const char* batch = "b1";
};

std::vector<StoredUploadTask> queueOf(const std::vector<Queued>& entries) {
    std::vector<StoredUploadTask> tasks;
    for (const auto& entry : entries) {
        tasks.emplace_back(entry.id, entry.batch, "42", std::string("/photos/") + entry.id,
                           std::string("/photos/") + entry.id, 0, entry.name, 10, entry.status, std::nullopt,
                           "2026-01-01T00:00:00.000Z", std::nullopt);
    }
    return tasks;
}

// What an owner does with the slots' choice: marks the task as being sent and hands over its
// transfer, until nothing more may start.
std::vector<std::string> startAll(PhotoTransferSlots& slots, std::vector<StoredUploadTask>& tasks,
                                  TestLoop& loop) {
    const auto inBatch = [](const StoredUploadTask& task) { return task.batchId() == "b1"; };
    const auto find = [&](const std::string& id) -> const StoredUploadTask* {
        for (const auto& task : tasks) {
            if (task.id() == id) {
                return &task;
            }
        }
        return nullptr;
    };
    std::vector<std::string> started;
    while (auto* next = slots.next(tasks, inBatch, find)) {
        next->setStatus(uploading);
        started.push_back(next->id());
        slots.started(next->id(), spawn(loop, []() -> Async<void> { co_return; }));
    }
    return started;
}

TEST(PhotoTransferSlots, TheNextTransferIsTheFirstQueuedOfTheBatchThatWritesNoBusyRemoteFile) {
    struct Case {
        const char* name;
        int limit;
        std::vector<Queued> queue;
        std::vector<const char*> alreadyRunning; // started before, still queued in the file
        std::vector<std::string> started;
    };
    const std::vector<Case> cases{
        // More at once than the limit overloads the host and the user's setting means nothing.
        {"the limit", 2, {{"a", "a.jpg"}, {"b", "b.jpg"}, {"c", "c.jpg"}}, {}, {"a", "b"}},
        {"queue order past what cannot go",
         3,
         {{"a", "a.jpg", success},
          {"b", "b.jpg", failed},
          {"c", "c.jpg"},
          {"d", "d.jpg", ready},
          {"e", "e.jpg"}},
         {},
         {"c", "e"}},
        {"another batch waits", 4, {{"a", "a.jpg", queued, "b0"}, {"b", "b.jpg"}}, {}, {"b"}},
        // Two writes into one remote file interleave: the second file of a name waits.
        {"one name at a time", 4, {{"a", "x.jpg"}, {"b", "x.jpg"}, {"c", "y.jpg"}}, {}, {"a", "c"}},
        {"a running transfer's name is busy",
         4,
         {{"a", "x.jpg"}, {"b", "x.jpg"}, {"c", "z.jpg"}},
         {"a"},
         {"c"}},
        {"a running transfer fills its slot",
         2,
         {{"a", "a.jpg"}, {"b", "b.jpg"}, {"c", "c.jpg"}},
         {"a"},
         {"b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestLoop loop;
        PhotoTransferSlots slots(c.limit);
        auto tasks = queueOf(c.queue);
        for (const char* id : c.alreadyRunning) {
            slots.started(id, spawn(loop, []() -> Async<void> { co_return; }));
        }
        EXPECT_EQ(startAll(slots, tasks, loop), c.started);
        loop.runUntilIdle();
    }
}

// A photo whose bytes and close are all on their way leaves its slot to the next one, but its
// remote file is still being written until the host answers: a photo of its name still waits.
TEST(PhotoTransferSlots, AHandedOverPhotoLeavesItsSlotButKeepsItsName) {
    TestLoop loop;
    PhotoTransferSlots slots(1);
    auto tasks = queueOf({{"a", "x.jpg"}, {"b", "x.jpg"}, {"c", "y.jpg"}, {"d", "z.jpg"}});
    EXPECT_EQ(startAll(slots, tasks, loop), (std::vector<std::string>{"a"}));
    slots.handedOver("a");
    EXPECT_EQ(slots.sending(), 0);
    EXPECT_EQ(startAll(slots, tasks, loop), (std::vector<std::string>{"c"}));
    // Sent again after a dropped connection, it takes a slot again.
    (void)slots.beginAttempt("a");
    EXPECT_EQ(slots.sending(), 2);
    slots.handedOver("c");
    EXPECT_TRUE(startAll(slots, tasks, loop).empty());
    slots.ended("a");
    EXPECT_EQ(startAll(slots, tasks, loop), (std::vector<std::string>{"b"}));
    // Only a running transfer is handed over, and only once it ends is it forgotten.
    slots.handedOver("nobody");
    EXPECT_FALSE(slots.isHandedOver("nobody"));
    EXPECT_TRUE(slots.isHandedOver("c"));
    (void)slots.take("c");
    EXPECT_FALSE(slots.isHandedOver("c"));
    loop.runUntilIdle();
}

TEST(PhotoTransferSlots, TheLimitStaysBetweenOneAndSixteen) {
    struct Case {
        int wanted;
        int inForce;
    };
    PhotoTransferSlots slots(0);
    EXPECT_EQ(slots.limit(), 1);
    for (const Case c : {Case{0, 1}, Case{-4, 1}, Case{17, 16}, Case{16, 16}, Case{5, 5}}) {
        EXPECT_EQ(slots.setLimit(c.wanted), c.inForce) << c.wanted;
    }
    EXPECT_EQ(PhotoTransferSlots(40).limit(), 16);
}

TEST(PhotoTransferSlots, OnlyTheNewestAttemptOfAFileCounts) {
    // The progress of a dropped attempt arrives late: counted, it moved the bar of the new one.
    PhotoTransferSlots slots(1);
    const int first = slots.beginAttempt("a");
    EXPECT_TRUE(slots.isCurrentAttempt("a", first));
    const int second = slots.beginAttempt("a");
    EXPECT_FALSE(slots.isCurrentAttempt("a", first));
    EXPECT_TRUE(slots.isCurrentAttempt("a", second));
    EXPECT_FALSE(slots.isCurrentAttempt("b", first));
    slots.forgetAttempts("a");
    EXPECT_FALSE(slots.isCurrentAttempt("a", second)) << "an ended transfer's progress still counted";
}

} // namespace
} // namespace korvane
