#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/upload/UploadLedger.h"
#include "PhotoUploadFixture.h"
#include "testing/ChildProcess.h"
#include "testing/RcloneServer.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::phototest;
using korvane::testing::ChildProcess;
using korvane::testing::RcloneServer;
using korvane::testing::readText;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A killed holder leaves its lock directories behind, fresh; make them look abandoned long ago,
// as they would after the stale limit.
void ageLockDirectories(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (!entry.is_directory() || !(name.ends_with(".lock") || name.ends_with(".lease"))) {
            continue;
        }
        timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 60;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), times, 0), 0) << name;
    }
}

// The manager in its own process, killed with SIGKILL at random points of its batch and started
// again each time, until it finishes.
TEST(PhotoUploadCrash, AManagerKilledMidBatchFinishesEveryFileOnceRestarted) {
    if (auto reason = RcloneServer::unavailableReason()) {
        GTEST_SKIP() << *reason;
    }
    RcloneServer server;
    korvane::testing::TemporaryDirectory root;
    const std::string home = root / ".korvane";
    const std::string photos = root / "photos";
    std::filesystem::create_directories(home);
    std::map<std::string, std::string> bytesByName;
    std::mt19937 random(20261226);
    for (int i = 0; i < 100; ++i) {
        const std::string name = "IMG_" + std::to_string(1000 + i) + ".JPG";
        const std::size_t size = 20'000 + random() % 180'000;
        bytesByName[name] = photoBytes(size, unsigned(i + 7));
        std::filesystem::create_directories(photos + "/" + std::to_string(i % 4));
        korvane::testing::writeText(photos + "/" + std::to_string(i % 4) + "/" + name, bytesByName[name]);
    }
    auto start = [&] {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{PHOTO_UPLOAD_CRASH_HELPER, home, photos, std::to_string(server.port()),
                                     server.username(), server.password(), "3", "250"},
            root / "helper.log");
    };
    auto sentCount = [&] { return linesOf(readText(home + "/sent.log")).size(); };

    // At each kill: how much of the send log was written, and which files the ledger held.
    struct Kill {
        std::size_t sentLines = 0;
        std::set<std::string> recorded;
    };
    std::vector<Kill> killPoints;
    auto recordedNames = [&] {
        std::set<std::string> names;
        const std::string ledgerText = readText(home + "/upload-ledger.jsonl");
        for (const auto& [name, bytes] : bytesByName) {
            if (ledgerText.find("\"" + name + "\"") != std::string::npos) {
                names.insert(name);
            }
        }
        return names;
    };
    int kills = 0;
    while (kills < 24) {
        auto helper = start();
        // Kill after a random number of complete sends (none: while it restores or connects), and
        // a random moment after that.
        // Every fifth run first waits for a ledger write, so that kills also fall after one.
        if (kills % 5 == 4) {
            const std::size_t known = recordedNames().size();
            korvane::testing::waitUntil([&] { return recordedNames().size() > known || helper->exited(); },
                                        30s);
        }
        const std::size_t before = sentCount();
        const std::size_t more = random() % 4;
        korvane::testing::waitUntil([&] { return sentCount() >= before + more || helper->exited(); }, 30s);
        // Half the kills fall at once, half up to 0.4 s later: between a file's state save and
        // its ledger write, and the other way round.
        const auto after = std::chrono::milliseconds(random() % 2 == 0 ? random() % 15 : random() % 400);
        korvane::testing::waitUntil([&] { return helper->exited().has_value(); }, after);
        if (helper->exited()) {
            ASSERT_EQ(*helper->exited(), 0) << readText(root / "helper.log");
            break; // it finished between two kills
        }
        ::kill(helper->pid(), SIGKILL);
        korvane::testing::waitUntil([&] { return helper->exited().has_value(); }, 10s);
        ++kills;
        killPoints.push_back({sentCount(), recordedNames()});
        ageLockDirectories(home);
    }
    auto last = start();
    ASSERT_TRUE(korvane::testing::waitUntil([&] { return last->exited().has_value(); }, 120s));
    ASSERT_EQ(*last->exited(), 0) << readText(root / "helper.log");
    EXPECT_GE(kills, 20);

    // Every file on the server, whole, and nothing else.
    std::vector<std::string> remote;
    for (const auto& entry : std::filesystem::directory_iterator(server.directory())) {
        remote.push_back(entry.path().filename());
    }
    std::sort(remote.begin(), remote.end());
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : bytesByName) {
        expected.push_back(name);
    }
    EXPECT_EQ(remote, expected);
    for (const auto& [name, bytes] : bytesByName) {
        korvane::testing::waitUntil(
            [&] { return readText(server.directory() + "/" + name).size() == bytes.size(); }, 10s);
        EXPECT_TRUE(readText(server.directory() + "/" + name) == bytes) << name;
    }
    // Every task a success, one live ledger entry per file.
    const auto state = OrderedJSON::parse(readText(home + "/upload-state.json"));
    const auto& tasks = *state.objectValue()->value("tasks")->arrayValue();
    EXPECT_EQ(tasks.size(), 100u);
    for (const auto& task : tasks) {
        EXPECT_EQ(task.objectValue()->stringOrEmpty("status"), "success")
            << task.objectValue()->stringOrEmpty("name");
    }
    TestLoop loop;
    UploadLedger ledger(home + "/upload-ledger.jsonl", *KorvaneLogger::silent());
    auto shared = std::shared_ptr<UploadLedger>(&ledger, [](UploadLedger*) {});
    loop.run(shared->load());
    EXPECT_EQ(loop.run(shared->size()), 100u);

    // A file is sent whole a second time only when a kill fell between its last byte and its
    // ledger entry: nothing the ledger held at a kill is sent after it.
    const auto sent = linesOf(readText(home + "/sent.log"));
    std::map<std::string, int> sends;
    for (const auto& line : sent) {
        sends[line] += 1;
    }
    int resent = 0;
    for (const auto& [name, count] : sends) {
        resent += count - 1;
    }
    EXPECT_EQ(sends.size(), 100u);
    for (const auto& kill : killPoints) {
        for (std::size_t i = kill.sentLines; i < sent.size(); ++i) {
            EXPECT_FALSE(kill.recorded.contains(sent[i])) << sent[i] << " was in the ledger and sent again";
        }
    }
    RecordProperty("kills", kills);
    RecordProperty("resent", resent);
    std::fprintf(stderr, "kills %d, whole files sent again %d\n", kills, resent);
}

} // namespace
