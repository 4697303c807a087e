/*
 * Checks that the preferences source reads its JSON file when opened, writes the whole file on
 * each update, and holds on to acceptable changes when the write fails. The tests work in a
 * temporary folder and run each update to its end on the test loop. They then compare the returned
 * value with get() and with the file, and look in the in-memory log, which stays empty unless a
 * write failed.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Uploads/UploadPreferencesFileSource.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

class UploadPreferencesFileSourceTest : public ::testing::Test {
protected:
    std::shared_ptr<UploadPreferencesFileSource> open(const std::string& path) {
        return UploadPreferencesFileSource::open(path, logger);
    }
    // The lambda holds source by reference, which is sound because loop.run() returns only when
    // the update has finished.
    UploadPreferences update(UploadPreferencesFileSource& source, UploadPreferencesInput input) {
        return loop.run([&source, input] { return source.update(input); });
    }
    std::vector<std::string> lines() const { return log->lines(); }

    TestLoop loop;
    testing::TemporaryDirectory folder;
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    std::shared_ptr<KorvaneLogger> logger = std::make_shared<KorvaneLogger>(
        LogLevel::info, OrderedJSON::Object{}, std::vector<std::string>{}, log);
};

TEST_F(UploadPreferencesFileSourceTest, StartsFromTheFileAndWritesEveryChange) {
    const std::string file = folder / "Korvane/uploads.json";
    fs::create_directories(fs::path(file).parent_path());
    testing::writeText(file, R"({"concurrency":3,"autoStartOffered":true})");
    auto source = open(file);
    // The file has no autoStart, so it reads as false.
    EXPECT_EQ(source->get(), (UploadPreferences{3, false, true}));

    // Nothing given: the file is written again with its values unchanged.
    testing::writeText(file, R"({"concurrency":3,"autoStartOffered":true,"stale":1})");
    // The stale key was put in after opening. Its absence afterwards proves that an empty update
    // writes the file from the values in memory and does not merge what is on disk.
    EXPECT_EQ(update(*source, {}), (UploadPreferences{3, false, true}));
    EXPECT_EQ(testing::readText(file), R"({"concurrency":3,"autoStart":false,"autoStartOffered":true})");

    EXPECT_EQ(update(*source, {.autoStart = true}), (UploadPreferences{3, true, true}));
    EXPECT_EQ(testing::readText(file), R"({"concurrency":3,"autoStart":true,"autoStartOffered":true})");
    EXPECT_EQ(source->get(), (UploadPreferences{3, true, true}));
    EXPECT_TRUE(lines().empty());
}

TEST_F(UploadPreferencesFileSourceTest, AnUnwritableFolderKeepsAcceptableChangesForTheRun) {
    // A regular file where the folder should be: no write can succeed, even as root.
    testing::writeText(folder / "blocker", "not a folder");
    auto source = open(folder / "blocker/Korvane/uploads.json");
    // The starting values are taken from the source, so the steps do not depend on what the
    // defaults are.
    const UploadPreferences before = source->get();

    // The steps build on each other. Concurrency 4 is accepted, then 20 and 0 are refused and
    // leave it at 4. A refused number does not hold back the other fields given with it, so the
    // last step still turns both flags on.
    const struct {
        UploadPreferencesInput input;
        UploadPreferences expected;
    } steps[] = {
        {{.concurrency = 4}, {4, before.autoStart, before.autoStartOffered}},
        {{.concurrency = 20}, {4, before.autoStart, before.autoStartOffered}},
        {{.concurrency = 0, .autoStart = true, .autoStartOffered = true}, {4, true, true}},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(update(*source, steps[i].input), steps[i].expected) << "step " << i;
        EXPECT_EQ(source->get(), steps[i].expected) << "step " << i;
        const auto records = lines();
        // The log is not cleared between steps, so it holds 1, 2, then 3 records. The step with
        // the refused 20 changes nothing but still tries to write, and so warns too.
        ASSERT_EQ(records.size(), i + 1) << "one warning per failed write";
        const OrderedJSON record = OrderedJSON::parse(std::string_view(records.back()));
        EXPECT_EQ(*record.member("level")->stringValue(), "warn");
        EXPECT_EQ(*record.member("msg")->stringValue(), "could not save");
        EXPECT_EQ(*record.member("event")->stringValue(), "upload.store.write_failed");
        EXPECT_EQ(*record.member("file")->stringValue(), "uploads.json");
        // Only the presence of an error text is checked, not its wording.
        EXPECT_FALSE(record.member("err")->stringValue()->empty());
    }
}

} // namespace
} // namespace korvane
