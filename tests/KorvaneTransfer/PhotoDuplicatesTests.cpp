#include "KorvaneTransfer/photos/PhotoDuplicates.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using enum UploadItemStatus;

const std::string now = "2026-02-02T00:00:00.000Z";

StoredUploadTask entry(const std::string& id, const std::string& path, UploadItemStatus status = ready,
                       const std::string& account = "42", const std::string& name = "") {
    return StoredUploadTask(id, "b1", account, path, path, 0, name.empty() ? id + ".jpg" : name, 10, status,
                            std::nullopt, "2026-01-01T00:00:00.000Z", std::nullopt);
}

StoredUploadTask captured(const std::string& id, const std::string& name, std::optional<std::string> at,
                          UploadItemStatus status = ready) {
    auto task = entry(id, "/p/" + id, status, "42", name);
    task.setCapturedAt(std::move(at));
    return task;
}

TEST(PhotoDuplicates, AFileTheAccountHasQueuedIsSkippedWhenAddedAgain) {
    const std::vector<StoredUploadTask> queue{entry("q1", "/p/queued"), entry("q2", "/p/theirs", queued, "7"),
                                              entry("q3", "/p/cancelled", cancelled),
                                              entry("q4", "/p/replaced", success)};
    std::vector<StoredUploadTask> added{entry("a1", "/p/queued"),        entry("a2", "/p/theirs"),
                                        entry("a3", "/p/cancelled"),     entry("a4", "/p/replaced"),
                                        entry("a5", "/p/twice"),         entry("a6", "/p/twice"),
                                        entry("a7", "/p/queued", failed)};
    PhotoDuplicates::skipQueuedPaths(added, queue, "42", {"q4"}, now, uploadWording());
    // Queued twice, one file went twice; refused for another account's entry or for one the add
    // replaces, it never went at all.
    const std::vector<UploadItemStatus> expected{skipped, ready, ready, ready, ready, skipped, failed};
    for (std::size_t i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(added[i].id());
        EXPECT_EQ(added[i].status(), expected[i]);
        if (expected[i] == skipped) {
            EXPECT_EQ(added[i].error(),
                      std::optional<std::string>("This file is already in the upload queue."));
            EXPECT_EQ(added[i].finishedAt(), std::optional<std::string>(now));
        }
    }
}

TEST(PhotoDuplicates, AmongManyFilesEachOneAddedTwiceIsSkippedOnce) {
    // Enough claims for many of them to share a place in the table they are held in.
    const std::vector<StoredUploadTask> queue{entry("q", "/p/0")};
    std::vector<StoredUploadTask> added;
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < 20000; ++i) {
        const bool again = i % 10 == 9;
        // Again: one of the files added earlier in this add (never itself one added again).
        const std::size_t file = again ? i - 5 - 10 * ((i / 10) % 50) : i;
        added.push_back(entry("a" + std::to_string(i), "/p/" + std::to_string(file)));
        if (again || file == 0) {
            expected.push_back(i);
        }
    }
    PhotoDuplicates::skipQueuedPaths(added, queue, "42", {}, now, uploadWording());
    std::vector<std::size_t> skippedAt;
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (added[i].status() == skipped) {
            skippedAt.push_back(i);
        }
    }
    EXPECT_EQ(skippedAt, expected);
}

TEST(PhotoDuplicates, ThePhotoOfTheSameNameAndCaptureTimeIsSentOnce) {
    std::vector<StoredUploadTask> tasks{
        captured("a", "IMG_1.jpg", "2025-06-01T10:00:00Z"),
        captured("b", "IMG_1.jpg", "2025-06-01T10:00:00Z"),            // a copy of a: skipped
        captured("c", "IMG_1.jpg", "2025-06-01T10:00:01Z"),            // another moment
        captured("d", "IMG_1.jpg", std::nullopt),                      // no capture time read
        captured("e", "IMG_2.jpg", "2025-06-01T10:00:00Z", uploading), // being sent: claims its key
        captured("f", "IMG_2.jpg", "2025-06-01T10:00:00Z"),            // so this one is skipped
        captured("g", "IMG_3.jpg", "2025-06-01T10:00:00Z"),            // set aside: claims nothing
        captured("h", "IMG_3.jpg", "2025-06-01T10:00:00Z"),
        captured("i", "IMG_4.jpg", "2025-06-01T10:00:00Z", skipped), // skipped: claims nothing
        captured("j", "IMG_4.jpg", "2025-06-01T10:00:00Z"),
        captured("k", "IMG_1.jpg", "2025-06-01T10:00:00Z"), // outside the batch
        captured("l", "IMG_1.jpg", "2025-06-01T10:00:00Z"), // a's key still held after b was skipped
    };
    PhotoDuplicates::skipSameCapture(
        tasks, [](const StoredUploadTask& task) { return task.id() != "k"; }, {"g"}, now, uploadWording());
    std::vector<std::string> skippedIds;
    for (const auto& task : tasks) {
        if (task.status() == skipped && task.id() != "i") {
            skippedIds.push_back(task.id());
        }
    }
    EXPECT_EQ(skippedIds, (std::vector<std::string>{"b", "f", "l"}));
    EXPECT_EQ(tasks[1].error(),
              std::optional<std::string>(
                  "This photo is already in the upload queue (same filename and capture time)."));
    EXPECT_EQ(tasks[4].status(), uploading);
}

} // namespace
} // namespace korvane
