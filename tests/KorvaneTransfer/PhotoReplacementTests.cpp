#include "KorvaneTransfer/photos/PhotoReplacement.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using enum UploadItemStatus;

StoredUploadTask entry(const std::string& id, const std::string& path, UploadItemStatus status,
                       const std::string& account = "42") {
    return StoredUploadTask(id, "b1", account, path, path, 0, id + ".jpg", 10, status, std::nullopt,
                            "2026-01-01T00:00:00.000Z", std::nullopt);
}

TEST(PhotoReplacement, AnEarlierEntryGoesOnlyWhenItsFileIsQueuedAgain) {
    PhotoTaskQueue tasks;
    tasks.add(entry("failedOnce", "/p/a", failed));
    tasks.add(entry("sentOnce", "/p/b", success));
    tasks.add(entry("sending", "/p/c", uploading));
    tasks.add(entry("theirs", "/p/d", failed, "7"));
    tasks.add(entry("starting", "/p/e", queued));
    const auto isRunning = [](const std::string& id) { return id == "starting"; };

    const auto aside = PhotoReplacement::setAside(
        tasks, {"failedOnce", "sentOnce", "sending", "theirs", "starting", "gone"}, "42", isRunning);
    // What is being sent, or is another account's, is not replaced.
    EXPECT_EQ(aside, (std::set<std::string>{"failedOnce", "sentOnce"}));

    // The failed photo is queued again; the one sent before was skipped this time (the ledger knew
    // it), so its earlier entry stays its record.
    tasks.add(entry("again", "/p/a", ready));
    tasks.add(entry("known", "/p/b", skipped));
    EXPECT_EQ(PhotoReplacement::drop(tasks, aside, {"again", "known"}, isRunning), 1u);
    EXPECT_FALSE(tasks.contains("failedOnce"));
    for (const char* kept : {"sentOnce", "sending", "theirs", "starting", "again", "known"})
        EXPECT_TRUE(tasks.contains(kept)) << kept;

    EXPECT_EQ(PhotoReplacement::drop(tasks, {}, {"again"}, isRunning), 0u);
}

} // namespace
} // namespace korvane
