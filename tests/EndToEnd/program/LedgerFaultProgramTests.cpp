// The built program with a home folder whose files cannot be written while photos land: a small
// file system that fills up, and a ledger this run may not write. Whatever state a kill -9 finds,
// the same folder handed over again afterwards sends nothing a second time, judged from what the
// service's journal holds; and once the ledger can be written, it names every photo.
#include "KorvaneHome/upload/UploadLedgerLine.h"
#include "ProgramRoadTesting.h"
#include "testing/MountedFileSystem.h"

#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/mount.h>
#include <unistd.h>

namespace korvane::endtoend {
namespace {

using korvane::testing::MountedFileSystem;

struct LedgerFaultProgramTest : ProgramRoad {
    std::string photos;
    std::vector<std::string> paths;

    std::string korvaneHome() const { return folder / ".korvane"; }

    // PNGs without a capture time: the service's name and capture time check cannot save these
    // from a second send, only this computer's own records can.
    void makePhotos(int count) {
        photos = folder / "Pictures/Shoot";
        fs::create_directories(photos);
        for (int i = 0; i < count; ++i) {
            paths.push_back(korvane::testing::makeWhitePNG(photos, "shot-" + std::to_string(i) + ".png",
                                                           0.2 + 0.6 * i / count));
        }
    }

    // The names the ledger holds an entry for.
    std::set<std::string> ledgerNames() const {
        std::set<std::string> names;
        const std::string bytes = readIfAny(home("upload-ledger.jsonl"));
        const auto run = korvane::UploadLedgerLine::parseRun(bytes);
        std::map<std::string, std::string> byPath;
        for (const auto& line : run.lines) {
            if (!line) {
                continue;
            }
            if (const auto* entry = std::get_if<korvane::UploadLedgerEntry>(&line->value)) {
                byPath[entry->path] = entry->name;
            } else if (const auto* removed = std::get_if<korvane::UploadLedgerLine::Removed>(&line->value)) {
                byPath.erase(removed->path);
            }
        }
        for (const auto& [path, name] : byPath) {
            names.insert(name);
        }
        return names;
    }

    std::size_t landedNames() const { return service->landingsByName(Kind::photo).size(); }

    // The uploads screen and Ctrl+U until every photo has landed.
    void sendAll() {
        ASSERT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
        focus("Upload");
        ASSERT_TRUE(sendUntilLanded(paths.size(), 120s))
            << landedNames() << " of " << paths.size() << " landed; " << log();
    }

    // The folder handed to a second `korvane`, as a user drops it on the program.
    void handOver() {
        ChildProcess& forward = launch({photos});
        EXPECT_EQ(waitForExit(forward), 0) << session.launchLog(session.launchCount() - 1);
    }

    ChildProcess& restart() {
        const std::size_t before = session.starts();
        ChildProcess& program = launch();
        EXPECT_TRUE(session.waitForStart(30s, before)) << "a restart never came up";
        return program;
    }

    // A lease the killed program held is stale once 30 s old; here its age is set, not waited out.
    void ageLeftLeases() {
        for (const auto& entry : fs::directory_iterator(korvaneHome())) {
            if (entry.is_directory() && entry.path().filename().string().ends_with(".lease.lock")) {
                fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - 60s);
            }
        }
    }

    // Killed with SIGKILL, started again, the same folder handed over and Ctrl+U pressed as a
    // user would who finds the photos waiting: the program's review ends with nothing to send,
    // and the service receives nothing more.
    // Returns the program started again.
    ChildProcess& killAndHandOverAgain(ChildProcess& program, const std::string& state) {
        SCOPED_TRACE("killed " + state);
        settleJournal();
        const std::size_t before = landedPhotos();
        ::kill(program.pid(), SIGKILL);
        EXPECT_TRUE(waitForExit(program, 10s).has_value()) << "a killed program did not end";
        ageLeftLeases();
        ChildProcess& again = restart();
        EXPECT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
        handOver();
        EXPECT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
        focus("Upload");
        // The review of the folder ends within these presses, and a start would send what it kept.
        for (int press = 0; press < 6; ++press) {
            this->press("ctrl+u");
            service->waitFor([&](const auto&) { return landedPhotos() > before; }, 1s);
        }
        settleJournal();
        EXPECT_EQ(landedPhotos(), before) << "sent again";
        for (const auto& [name, count] : service->landingsByName(Kind::photo)) {
            EXPECT_EQ(count, 1) << name << " was sent again";
        }
        return again;
    }
};

TEST_F(LedgerFaultProgramTest, AHomeDiskThatFillsWhilePhotosLandSendsNothingTwice) {
    fs::create_directories(korvaneHome());
    MountedFileSystem disk(korvaneHome(), "tmpfs", "tmpfs", 0, "size=8m,mode=0700");
    if (disk.refusal()) {
        GTEST_SKIP() << *disk.refusal();
    }
    // The command-line tool has recorded nothing yet: its ledger holds only its header.
    korvane::testing::writeText(home("upload-ledger.jsonl"),
                                "{\"v\":1,\"ledger\":\"5d1e7a40-3c2b-4f86-9a0d-7e6b1c2f4a93\"}\n");
    makePhotos(40);
    signInThroughSharedFile();
    ChildProcess& program = launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    handOver();
    // The review has ended (and loaded the ledger); the first photo lands, and from then on
    // nothing more fits on the disk of the home folder.
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string state = readIfAny(home("upload-state.json"));
            std::size_t ready = 0;
            for (auto at = state.find("\"status\": \"ready\""); at != std::string::npos;
                 at = state.find("\"status\": \"ready\"", at + 1)) {
                ++ready;
            }
            return ready == paths.size();
        },
        30s))
        << readIfAny(home("upload-state.json")).substr(0, 2000);
    ASSERT_TRUE(waitForTitle("Upload")) << ::testing::PrintToString(windowTitles());
    focus("Upload");
    ASSERT_TRUE(sendUntilLanded(1)) << log();
    {
        std::ofstream out(korvaneHome() + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), block.size()) && out.flush()) {
        }
    }
    sendAll();
    // The room the ledger keeps past its end takes every delivery, though the queue's own file
    // no longer fits on the disk.
    EXPECT_TRUE(waitUntil([&] { return ledgerNames().size() == paths.size(); }, 30s))
        << ledgerNames().size() << " of " << paths.size() << " in the ledger";
    ChildProcess& restarted = killAndHandOverAgain(program, "with the disk full");

    // Space again: the queue's file catches up, and a kill then still sends nothing twice.
    fs::remove(korvaneHome() + "/filler");
    killAndHandOverAgain(restarted, "after space came back");
    EXPECT_EQ(ledgerNames().size(), paths.size());
    EXPECT_TRUE(service->landedIdentical(paths, Kind::photo));
}

TEST_F(LedgerFaultProgramTest, ALedgerThisRunMayNotWriteSendsNothingTwiceAndGetsEveryLineOnceItMay) {
    // The command-line tool's ledger, which this run may read but not write: as root a mode of
    // 0444 stops nothing, so the file is mounted read-only over itself.
    fs::create_directories(korvaneHome());
    const std::string ledger = home("upload-ledger.jsonl");
    korvane::testing::writeText(ledger, "{\"v\":1,\"ledger\":\"0b6f3c1e-9d2a-4c57-8e41-2f7a9b3c5d60\"}\n");
    ::chmod(ledger.c_str(), 0444);
    MountedFileSystem bound(ledger, nullptr, ledger.c_str(), MS_BIND, nullptr);
    if (bound.refusal()) {
        GTEST_SKIP() << *bound.refusal();
    }
    MountedFileSystem readOnly(ledger, nullptr, ledger.c_str(), MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    if (readOnly.refusal()) {
        GTEST_SKIP() << *readOnly.refusal();
    }
    makePhotos(12);
    signInThroughSharedFile();
    ChildProcess& program = launch();
    ASSERT_TRUE(waitForMainPhase()) << ::testing::PrintToString(windowTitles()) << log();
    handOver();
    sendAll();
    settleJournal();
    EXPECT_TRUE(ledgerNames().empty());
    EXPECT_TRUE(waitUntil(
        [&] { return session.programLog().find("upload.ledger.write_failed") != std::string::npos; }, 30s));
    ChildProcess& restarted = killAndHandOverAgain(program, "with the ledger read-only");

    // The ledger may be written again while the program runs: what it was missing reaches it by
    // itself, and a kill after that still sends nothing twice.
    bound.unmount();
    ::chmod(ledger.c_str(), 0600);
    EXPECT_TRUE(waitUntil([&] { return ledgerNames().size() == paths.size(); }, 30s))
        << ledgerNames().size() << " of " << paths.size() << " in the ledger; " << log();
    killAndHandOverAgain(restarted, "after the ledger took every line");
    EXPECT_TRUE(service->landedIdentical(paths, Kind::photo));
}

} // namespace
} // namespace korvane::endtoend
