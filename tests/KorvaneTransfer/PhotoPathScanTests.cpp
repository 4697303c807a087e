#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/photos/PhotoPathScan.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

std::vector<std::string> pathsOf(const std::vector<StoredUploadTask>& tasks) {
    std::vector<std::string> paths;
    for (const auto& task : tasks) {
        paths.push_back(task.path());
    }
    return paths;
}

TEST(PhotoPathScan, TheTasksComeInTheOrderOfThePathsWhateverTheWidth) {
    testing::TemporaryDirectory folder;
    std::filesystem::create_directory(folder / "trip");
    for (int i = 0; i < 7; ++i) {
        testing::writeText(folder / ("trip/IMG_" + std::to_string(i) + ".jpg"), "jpeg");
    }
    testing::writeText(folder / "first.jpg", "jpeg");
    testing::writeText(folder / "last.jpg", "jpeg");
    const std::vector<std::string> given{folder / "first.jpg", folder / "trip", folder / "last.jpg"};

    TestLoop loop;
    const auto one = loop.run(scanAddedPaths(given, "b1", "42", 1, {}, uploadWording()));
    ASSERT_EQ(one.size(), 9u);
    EXPECT_EQ(one.front().path(), folder / "first.jpg");
    EXPECT_EQ(one.back().path(), folder / "last.jpg");
    for (const auto& task : one) {
        EXPECT_EQ(task.batchId(), "b1");
        EXPECT_EQ(task.accountId(), "42");
    }
    // Stretches examined side by side and joined as they ended put a folder's photos out of order;
    // a stretch cut short lost the files at its end.
    for (const int width : {2, 4, 9, 16}) {
        SCOPED_TRACE(width);
        std::atomic<int> ticks = 0;
        const auto wide = loop.run(scanAddedPaths(
            given, "b1", "42", width, [&ticks](int count) { ticks += count; }, uploadWording()));
        EXPECT_EQ(pathsOf(wide), pathsOf(one));
        EXPECT_EQ(ticks.load(), 9);
        // The upload list orders items by when they were added: stretches stamped with times of
        // their own interleaved there, so a large folder listed out of its order.
        for (const auto& task : wide) {
            EXPECT_EQ(task.addedAt(), wide.front().addedAt()) << task.path();
        }
    }
    // A width of none still examines everything, one at a time.
    EXPECT_EQ(pathsOf(loop.run(scanAddedPaths(given, "b1", "42", 0, {}, uploadWording()))), pathsOf(one));
}

TEST(PhotoPathScan, WhatCannotBeSentSaysWhyAHiddenFolderToo) {
    testing::TemporaryDirectory folder;
    std::filesystem::create_directory(folder / ".cache");
    testing::writeText(folder / ".cache/thumb.jpg", "jpeg");
    testing::writeText(folder / "photo.jpg", "jpeg");
    std::filesystem::create_symlink(folder / "photo.jpg", folder / "link.jpg");

    TestLoop loop;
    const auto tasks = loop.run(scanAddedPaths(
        {folder / ".cache/thumb.jpg", folder / "gone.jpg", folder / "link.jpg", folder / "photo.jpg"}, "b1",
        "42", 4, {}, uploadWording()));
    ASSERT_EQ(pathsOf(tasks), (std::vector<std::string>{folder / ".cache/thumb.jpg", folder / "gone.jpg",
                                                        folder / "link.jpg", folder / "photo.jpg"}));
    // The file in the hidden folder is never sent, but it is not dropped without a word either.
    EXPECT_EQ(tasks[0].status(), UploadItemStatus::skipped);
    EXPECT_EQ(tasks[0].error(), std::optional<std::string>("Files in hidden folders are not uploaded"));
    EXPECT_EQ(tasks[1].error(), std::optional<std::string>("The selected path no longer exists"));
    EXPECT_EQ(tasks[2].error(), std::optional<std::string>("Symbolic links are not uploaded"));
    EXPECT_EQ(tasks[3].error(), std::nullopt);
    EXPECT_EQ(tasks[3].status(), UploadItemStatus::ready);
}

} // namespace
} // namespace korvane
