/*
 * Exercises a store that keeps, for each account, the ids of photos still unconfirmed and saves
 * them as one JSON file after a delay. The fixture gives the store a temporary directory, a clock
 * moved by hand, a loop and a log held in memory, so a test decides when the 250 ms pass. A
 * typical test changes the store through mark, runs flush to finish the pending write, then
 * compares the file's text or loads a second store from the same path. The state in memory and the
 * file are checked separately, because a failed or closed store still answers from memory.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "GoldenFiles.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/history/UploadStoreFailureLog.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::golden;
using korvane::testing::permissions;
using korvane::testing::readText;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;

namespace {

class UnconfirmedPhotosStoreTest : public ::testing::Test {
protected:
    TemporaryDirectory dir;
    std::string path = dir / "Korvane/upload-unconfirmed.production.json";
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::trace, {}, {}, log};
    // Members are initialized in the order they are declared, and make() reads path, logger, clock
    // and loop, so store has to come after them. Destruction runs the other way, so store goes
    // before the clock and loop it was given.
    std::unique_ptr<UnconfirmedPhotosStore> store = make();

    // A second call while store is alive acts as a restart: the new object knows only what load
    // finds at path.
    std::unique_ptr<UnconfirmedPhotosStore> make() {
        auto made = std::make_unique<UnconfirmedPhotosStore>(
            path, 250ms, uploadStoreFailureLog(logger, "upload-unconfirmed"), clock, loop);
        made->load();
        return made;
    }
    void mark(const std::string& id, bool marked = true, const std::string& account = "u1") {
        store->update(account, {{id, marked}});
    }
    void flush() {
        loop.run([&] { return store->flush(); });
    }
    // Serves as a write detector: a write that replaces the file shows up as a new inode, even
    // when the text stays the same and comparing contents would tell nothing.
    std::uint64_t inode() { return POSIX::fileStatus(path, true).inode; }
    void writeFile(std::string_view text) {
        POSIX::createDirectories(dir / "Korvane", 0700);
        writeText(path, text);
    }
};

TEST_F(UnconfirmedPhotosStoreTest, AnIdMarkedAgainMovesToTheEndAndTheFileIsCompactVersionOne) {
    mark("p1");
    mark("p2");
    // The order goes from p1, p2 to p2 and then to p2, p1. Only the file's text can show this,
    // since ids() answers with a sorted set.
    mark("p1", false);
    mark("p1");
    clock.advance(250ms);
    flush();
    EXPECT_EQ(readText(path), golden("upload-unconfirmed-remarked.json"));
    EXPECT_EQ(permissions(path), 0600u);

    auto reread = make();
    EXPECT_EQ(reread->ids(std::string("u1")), (std::set<std::string>{"p1", "p2"}));
    EXPECT_TRUE(reread->isUnconfirmed(std::string("u1"), "p2"));
    EXPECT_FALSE(reread->isUnconfirmed(std::nullopt, "p2"));
    EXPECT_TRUE(reread->ids(std::nullopt).empty());
    EXPECT_TRUE(reread->ids(std::string("u9")).empty());
}

TEST_F(UnconfirmedPhotosStoreTest, UnusableFilesReadEmptyAndTheNextMarkRewritesThem) {
    // In turn: another version, no version, a version given as text, accounts that are no object,
    // a list at the top, no JSON, and an empty file.
    for (const char* text :
         {"{\"version\":2,\"accounts\":{\"u1\":[\"p\"]}}", "{\"accounts\":{\"u1\":[\"p\"]}}",
          "{\"version\":\"1\",\"accounts\":{\"u1\":[\"p\"]}}", "{\"version\":1,\"accounts\":[]}", "[1]",
          "not json", ""}) {
        writeFile(text);
        store = make();
        EXPECT_TRUE(store->ids(std::string("u1")).empty()) << text;
        EXPECT_EQ(readText(path), text) << "reading replaces nothing";
        // The mark goes to u2 while the old texts name u1, and one golden text serves all seven
        // inputs, so nothing of an unusable file may be carried over.
        mark("n", true, "u2");
        flush();
        EXPECT_EQ(readText(path), golden("upload-unconfirmed-after-version-2.json")) << text;
    }
}

TEST_F(UnconfirmedPhotosStoreTest, LoadSkipsAccountsThatAreNotListsOfTextAndDropsRepeats) {
    // The number 3 costs account a its valid x as well, b is no list and c is empty. The next
    // write therefore holds only d, without its second q, and e; the unknown key extra is dropped
    // too.
    writeFile("{\"version\":1,\"extra\":true,\"accounts\":{\"a\":[\"x\",3],\"b\":\"x\",\"c\":[],"
              "\"d\":[\"q\",\"r\",\"q\"],\"e\":[\"s\"]}}");
    store = make();
    EXPECT_TRUE(store->ids(std::string("a")).empty());
    EXPECT_EQ(store->ids(std::string("d")), (std::set<std::string>{"q", "r"}));
    mark("t", true, "e");
    flush();
    EXPECT_EQ(readText(path), "{\"version\":1,\"accounts\":{\"d\":[\"q\",\"r\"],\"e\":[\"s\",\"t\"]}}");
}

TEST_F(UnconfirmedPhotosStoreTest, ChangesThatChangeNothingScheduleNoWrite) {
    mark("p1");
    flush();
    const auto written = inode();
    mark("p1");
    mark("zz", false);
    // Retaining removes ids outside the given list but adds none: p1 is listed and stays, and
    // other is not taken in.
    store->retain("u1", {"p1", "other"});
    store->retain("nobody", {});
    // A scheduled write would be waiting on the clock for its delay, so no sleepers means nothing
    // was scheduled.
    EXPECT_EQ(clock.sleeperCount(), 0u);
    flush();
    EXPECT_EQ(inode(), written);

    store->retain("u1", {});
    flush();
    EXPECT_EQ(readText(path), "{\"version\":1,\"accounts\":{}}") << "an account without ids leaves the file";
}

TEST_F(UnconfirmedPhotosStoreTest, MarksFromManyThreadsBecomeOneWriteOfTheStateInMemory) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([this, t] {
            // Thread t takes every eighth number from t on, thread 3 for example 3, 11, up to 99,
            // so the eight threads mark p0 to p99 once each.
            for (int n = t; n < 100; n += 8) {
                mark("p" + std::to_string(n));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    clock.advance(250ms);
    flush();
    const auto written = inode();
    // Gives a write left over from the later marks ample time to come due before the inode is
    // compared.
    clock.advance(10s);
    flush();
    EXPECT_EQ(inode(), written) << "a second write";
    auto reread = make();
    EXPECT_EQ(reread->ids(std::string("u1")), store->ids(std::string("u1")));
    EXPECT_EQ(reread->ids(std::string("u1")).size(), 100u);
}

TEST_F(UnconfirmedPhotosStoreTest, CloseWritesThePendingStateAtOnceAndLaterChangesStayInMemory) {
    mark("p1");
    // Neither the clock nor the loop is run before the file is read, so close has to finish the
    // write itself.
    store->close();
    EXPECT_EQ(readText(path), "{\"version\":1,\"accounts\":{\"u1\":[\"p1\"]}}");
    mark("p2");
    clock.advance(10s);
    flush();
    EXPECT_EQ(readText(path), "{\"version\":1,\"accounts\":{\"u1\":[\"p1\"]}}");
    EXPECT_TRUE(store->isUnconfirmed(std::string("u1"), "p2"));
}

TEST_F(UnconfirmedPhotosStoreTest, AFailedSaveIsLoggedOnceAndTheStateStays) {
    // A regular file where the folder should be: no write can succeed, whoever runs the test.
    writeText(dir / "Korvane", "");
    mark("p1");
    flush();
    std::vector<std::string> lines = log->lines();
    // Must be an ASSERT: the lines below index lines[0], which would be out of range had nothing
    // been logged.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"level\":\"warn\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("could not save"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"event\":\"upload.store.write_failed\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"file\":\"upload-unconfirmed\""), std::string::npos) << lines[0];
    EXPECT_TRUE(store->isUnconfirmed(std::string("u1"), "p1"));
}

TEST(UnconfirmedPhotosMemoryStore, AnswersWithoutEverTouchingAFile) {
    TemporaryDirectory dir;
    TestLoop loop;
    ManualClock clock{loop.settler()};
    UnconfirmedPhotosStore store(
        std::nullopt, 250ms, [](std::exception_ptr) { FAIL(); }, clock, loop);
    store.load();
    // The pairs of one update apply in order, so a is added and then removed, and b alone remains.
    store.update("u", {{"a", true}, {"b", true}, {"a", false}});
    EXPECT_EQ(store.ids(std::string("u")), std::set<std::string>{"b"});
    loop.run([&] { return store.flush(); });
    store.close();
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST_F(UnconfirmedPhotosStoreTest, TrackingMarksWhatTheServiceDidNotConfirm) {
    mark("old");
    // The wrapper passes the service's answer on and updates the store from it: old and a are in
    // the answer, so old is cleared and a is not marked, while b is missing from it and becomes
    // unconfirmed.
    UnconfirmedPhotosStore::Confirm confirm = store->tracking(
        [](UploadAccount, std::vector<UploadConfirmCandidate>) -> Async<std::map<std::string, std::int64_t>> {
            co_return std::map<std::string, std::int64_t>{{"old", 7}, {"a", 8}};
        });
    std::vector<UploadConfirmCandidate> candidates{
        {"old", "o.jpg", ""}, {"a", "a.jpg", ""}, {"b", "b.jpg", ""}};
    auto answer = loop.run([&] { return confirm(UploadAccount{"u1", std::nullopt}, candidates); });
    EXPECT_EQ(answer.size(), 2u);
    EXPECT_EQ(store->ids(std::string("u1")), std::set<std::string>{"b"});

    UnconfirmedPhotosStore::Confirm failing = store->tracking(
        [](UploadAccount, std::vector<UploadConfirmCandidate>) -> Async<std::map<std::string, std::int64_t>> {
            throw std::runtime_error("offline");
            // Never reached, but it makes the lambda a coroutine, so the error arises inside the
            // coroutine body and not in a plain function call.
            co_return std::map<std::string, std::int64_t>{};
        });
    EXPECT_THROW(loop.run([&] {
        return failing(UploadAccount{"u1", std::nullopt}, candidates);
    }),
                 std::runtime_error);
    // A call that fails says nothing about the photos, so the ids stay as the earlier answer left
    // them.
    EXPECT_EQ(store->ids(std::string("u1")), std::set<std::string>{"b"});
}

} // namespace
