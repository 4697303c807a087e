/*
 * Keeps the upload preferences in memory and on disk together. The service loads the file once
 * over the defaults; each update then changes the values held in memory and rewrites the file from
 * them. The tests run its methods through a test loop and compare three things: the value
 * returned, the current value and the file's content. A failed write is reported, but the new
 * values stay in force.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneDesktop/DesktopJSONFile.h"
#include "KorvaneDesktop/UploadPreferencesFile.h"
#include "KorvaneHome/files/POSIXFailure.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace korvane {
namespace {

namespace fs = std::filesystem;

class UploadPreferencesFileTest : public ::testing::Test {
protected:
    // The "Korvane" folder doesn't exist at first, so it has to be made before a test can place a
    // file there.
    void write(const std::string& text) {
        fs::create_directories(fs::path(file).parent_path());
        testing::writeText(file, text);
    }
    std::string read() { return testing::readText(file); }
    // Runs the body on the test loop and hands back its result, which lets a test call the
    // service's methods from plain code.
    template <class F> auto run(F body) {
        return loop.run([body]() { return body(); });
    }

    TestLoop loop;
    testing::TemporaryDirectory folder;
    std::string file = folder / "Korvane/uploads.json";
};

TEST_F(UploadPreferencesFileTest, StartsFromTheFileOverTheDefaults) {
    EXPECT_EQ(UploadPreferencesFile::load(file), DesktopUploadPreferences::defaults());
    // The string "true" isn't a boolean, so autoStart stays at its default of false while the
    // other two fields are taken.
    write(R"({"concurrency":16,"autoStart":"true","autoStartOffered":true})");
    EXPECT_EQ(UploadPreferencesFile::load(file), (DesktopUploadPreferences{16, false, true}));
    write("[8]");
    auto service = std::make_shared<UploadPreferencesFile>(file);
    EXPECT_EQ(service->url(), file);
    EXPECT_EQ(run([service] { return service->current(); }), DesktopUploadPreferences::defaults());
}

TEST_F(UploadPreferencesFileTest, UpdatesKeepWhatIsNotGivenAndRewriteTheWholeFile) {
    // Absent autoStart starts as false. The update below gives only that field, so 4 and true
    // remain from the file, and "extra" disappears because the file is written from the known
    // fields alone.
    write(R"({"extra":1,"autoStartOffered":true,"concurrency":4})");
    auto service = std::make_shared<UploadPreferencesFile>(file);

    auto updated = run([service] { return service->update(std::nullopt, true); });
    EXPECT_EQ(updated, (DesktopUploadPreferences{4, true, true}));
    EXPECT_EQ(read(), R"({"concurrency":4,"autoStart":true,"autoStartOffered":true})");

    // Changes the file behind the service's back. The next update must build on what the service
    // holds, so autoStart true comes back and "stale" is gone.
    write(R"({"concurrency":4,"stale":true})");
    // 32 is above the limit of 16 and is ignored, not clamped: concurrency stays 4, and the file
    // is still rewritten.
    updated = run([service] { return service->update(32); });
    EXPECT_EQ(updated, (DesktopUploadPreferences{4, true, true}));
    EXPECT_EQ(read(), R"({"concurrency":4,"autoStart":true,"autoStartOffered":true})");

    updated = run([service] { return service->update(16, false, false); });
    EXPECT_EQ(updated, (DesktopUploadPreferences{16, false, false}));
    EXPECT_EQ(run([service] { return service->current(); }), updated);
}

TEST_F(UploadPreferencesFileTest, AFailedWriteIsThrownButTheNewValuesStay) {
    testing::writeText(folder / "blocker", "a file where a folder should be");
    auto service = std::make_shared<UploadPreferencesFile>(folder / "blocker/Korvane/uploads.json");
    // A plain file stands where a folder is needed, so the write can't succeed. The values are
    // changed all the same, as the next line shows.
    EXPECT_THROW(run([service] { return service->update(3, true); }), POSIXFailure);
    EXPECT_EQ(run([service] { return service->current(); }), (DesktopUploadPreferences{3, true, false}));
}

// Updates from many tasks at once: none is lost in memory, and the file ends with what the
// service holds rather than with an older write that happened to finish last.
TEST_F(UploadPreferencesFileTest, ConcurrentUpdatesLeaveTheFileWithTheCurrentPreferences) {
    auto service = std::make_shared<UploadPreferencesFile>(file);
    std::vector<Task<DesktopUploadPreferences>> tasks;
    // The values 1 to 16 are all within the accepted range, so none of the updates is ignored and
    // each task asks for a different concurrency.
    for (int i = 1; i <= 16; ++i) {
        tasks.push_back(spawn(ThreadPool::shared(), [service, i]() -> Async<DesktopUploadPreferences> {
            co_return co_await service->update(i, i % 2 == 0);
        }));
    }
    std::set<std::int64_t> seen;
    for (auto& task : tasks) {
        // Each update returns the preferences with its own concurrency in them. Sixteen distinct
        // values in the set mean that no task got the result of another.
        seen.insert(loop.run(task).concurrency);
    }
    EXPECT_EQ(seen.size(), 16u);
    auto current = run([service] { return service->current(); });
    // Which update comes last isn't fixed, so the file is compared with the service's current
    // values and not with a given number.
    EXPECT_EQ(DesktopUploadPreferences::decode(*readJSONFile(file), {}), current);
}

} // namespace
} // namespace korvane
