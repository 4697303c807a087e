#include "EndToEndTesting.h"
#include "testing/MountedFileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>

using namespace korvane;
using namespace korvane::endtoend;
using korvane::testing::MountedFileSystem;

namespace {

class LedgerRoadTest : public RunFixture {
protected:
    std::string korvaneHome() const { return folder.path() + "/home/.korvane"; }
    std::string ledgerPath() const { return korvaneHome() + "/upload-ledger.jsonl"; }

    // Photos the service's name and capture time check cannot save: PNGs without a capture time.
    std::vector<std::string> makePhotos(int count) {
        std::vector<std::string> photos;
        fs::create_directories(media());
        for (int i = 0; i < count; ++i) {
            photos.push_back(korvane::testing::makeWhitePNG(media(), "shot-" + std::to_string(i) + ".png",
                                                            0.2 + 0.6 * i / count));
        }
        return photos;
    }
    std::size_t ledgerEntries() const {
        std::size_t entries = 0;
        std::istringstream lines(fs::exists(ledgerPath()) ? korvane::testing::readText(ledgerPath()) : "");
        for (std::string line; std::getline(lines, line);) {
            if (line.find("\"path\":") != std::string::npos &&
                line.find("\"removed\"") == std::string::npos) {
                ++entries;
            }
        }
        return entries;
    }
    // Each photo landed once; after a stop and a new run, the same folder again sends nothing.
    void expectNothingSentAgain(const std::vector<std::string>& photos) {
        stop();
        start();
        ASSERT_TRUE(loop.runUntil([&] { return settled(); }, 120s));
        const std::size_t before = count(Kind::photo);
        addAndStart({media()}, photos.size());
        waitUntilSettled();
        EXPECT_EQ(count(Kind::photo), before) << "sent again";
        for (const std::string& photo : photos) {
            EXPECT_EQ(service->landingsOf(photo, Kind::photo), 1u) << photo;
        }
    }
    void expectUnrecorded(std::size_t photos) {
        std::size_t unrecorded = 0;
        for (const UploadItem& item : state().items) {
            if (item.status == UploadItemStatus::success && item.unrecorded) {
                ++unrecorded;
            }
        }
        EXPECT_EQ(unrecorded, photos);
    }
};

TEST_F(LedgerRoadTest, AFullDiskKeepsTheAcknowledgementsUntilSpaceComesBack) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system for the home folder needs root";
    }
    fs::create_directories(korvaneHome());
    MountedFileSystem disk(korvaneHome(), "tmpfs", "tmpfs", 0, "size=8m,mode=0700");
    if (disk.refusal()) {
        GTEST_SKIP() << *disk.refusal();
    }
    const auto photos = makePhotos(12);
    start();
    signIn();
    addAndStart({media()}, photos.size());
    // Once the batch is under way, nothing more fits on the disk that holds the home folder.
    const std::string filler = korvaneHome() + "/filler";
    {
        std::ofstream out(filler, std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), block.size()) && out.flush()) {
        }
    }
    waitUntilSettled();
    service->waitFor([&](const auto&) { return service->landedIdentical(photos, Kind::photo); }, 10s);
    // What the room kept past the ledger's end took is recorded; the rest waits, and says so.
    const std::size_t recorded = ledgerEntries();
    expectUnrecorded(photos.size() - recorded);
    if (recorded < photos.size()) {
        EXPECT_NE(state().message.value_or("").find("this computer could not record "), std::string::npos)
            << state().message.value_or("");
    }

    // Space again, while the program runs: the kept acknowledgements reach the ledger by themselves.
    fs::remove(filler);
    EXPECT_TRUE(loop.runUntil([&] { return ledgerEntries() >= photos.size(); }, 20s)) << ledgerEntries();
    EXPECT_TRUE(loop.runUntil(
        [&] {
            return std::none_of(state().items.begin(), state().items.end(),
                                [](const UploadItem& item) { return item.unrecorded; });
        },
        5s));
    expectNothingSentAgain(photos);
}

// The command-line tool (or the user) empties the ledger while the program runs, and the same
// folder is handed over again: the queue still knows what it sent, and keeps it.
TEST_F(LedgerRoadTest, ALedgerEmptiedWhileTheProgramRunsSendsNothingTwice) {
    const auto photos = makePhotos(4);
    start();
    signIn();
    addAndStart({media()}, photos.size());
    waitUntilSettled();
    service->waitFor([&](const auto&) { return service->landedIdentical(photos, Kind::photo); }, 10s);
    ASSERT_EQ(ledgerEntries(), photos.size());
    const auto storedIds = [&] {
        std::set<std::string> ids;
        for (const StoredUploadTask& task :
             loop.run(UploadStateStore(KorvaneHomePaths().uploadStatePath()).read()).tasks) {
            ids.insert(task.id());
        }
        return ids;
    };
    const std::set<std::string> first = storedIds();
    ASSERT_EQ(first.size(), photos.size());
    fs::resize_file(ledgerPath(), 0);

    addAndStart({media()}, photos.size());
    waitUntilSettled();
    for (const std::string& photo : photos) {
        EXPECT_EQ(service->landingsOf(photo, Kind::photo), 1u) << photo << " was sent again";
    }
    const std::set<std::string> after = storedIds();
    for (const std::string& id : first) {
        EXPECT_TRUE(after.contains(id)) << "the first batch's task " << id << " left the queue file";
    }
    expectNothingUnexpected();
}

TEST_F(LedgerRoadTest, ALedgerThatCannotBeWrittenIsWrittenOnceItCanAndNothingIsSentTwice) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a read-only mount of the ledger needs root";
    }
    // The command-line tool's ledger, which this run may read but not write: as root, a mode of
    // 0444 stops nothing, so the file is mounted read-only over itself.
    fs::create_directories(korvaneHome());
    korvane::testing::writeText(ledgerPath(),
                                "{\"v\":1,\"ledger\":\"0b6f3c1e-9d2a-4c57-8e41-2f7a9b3c5d60\"}\n");
    MountedFileSystem bound(ledgerPath(), nullptr, ledgerPath().c_str(), MS_BIND, nullptr);
    if (bound.refusal()) {
        GTEST_SKIP() << *bound.refusal();
    }
    MountedFileSystem readOnly(ledgerPath(), nullptr, ledgerPath().c_str(), MS_REMOUNT | MS_BIND | MS_RDONLY,
                               nullptr);
    if (readOnly.refusal()) {
        GTEST_SKIP() << *readOnly.refusal();
    }
    const auto photos = makePhotos(6);
    start();
    signIn();
    addAndStart({media()}, photos.size());
    waitUntilSettled();
    service->waitFor([&](const auto&) { return service->landedIdentical(photos, Kind::photo); }, 10s);
    EXPECT_EQ(ledgerEntries(), 0u);
    expectUnrecorded(photos.size());

    bound.unmount();
    EXPECT_TRUE(loop.runUntil([&] { return ledgerEntries() >= photos.size(); }, 20s)) << ledgerEntries();
    expectNothingSentAgain(photos);
}

} // namespace
