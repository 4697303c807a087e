#include "../KorvaneHome/HelperProcess.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/files/ProperLockfile.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "PhotoUploadFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::phototest;
using korvane::testing::HelperProcess;
using korvane::testing::readText;
using korvane::testing::writeText;

namespace {

// Stored tasks were added a day ago: finished ones older than 30 days leave the history, so a
// fixed date would make them vanish once it lies that far back.
const std::chrono::system_clock::time_point storedAddedAt =
    std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) - std::chrono::hours(24);

std::string storedAt(std::chrono::seconds offset = {}) {
    return ISO8601Timestamp::string(storedAddedAt + offset);
}

std::string storedTask(const std::string& id, const std::string& batch, const std::string& account,
                       const std::string& status, const std::string& extra = "") {
    return R"({"id":")" + id + R"(","batchId":")" + batch + R"(","accountId":")" + account +
           R"(","path":"/p/)" + id + R"(.jpg","canonicalPath":"/p/)" + id + R"(.jpg","mtimeMs":1,"name":")" +
           id + R"(.jpg","size":10,"status":")" + status +
           R"(","progress":40,"transferredBytes":4,"addedAt":")" + storedAt() + R"(")" + extra + "}";
}

std::string stateText(const std::vector<std::string>& tasks, bool paused, const std::string& batch) {
    std::string joined;
    for (const auto& task : tasks) {
        joined += (joined.empty() ? "" : ",") + task;
    }
    return R"({"version":1,"tasks":[)" + joined + R"(],"paused":)" + (paused ? "true" : "false") +
           R"(,"knownHosts":{},"currentBatchId":")" + batch + R"("})";
}

std::uint64_t inodeOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? std::uint64_t(status.st_ino) : 0;
}

class PhotoUploadManagerTest : public ::testing::Test, public PhotoUploadFixture {
protected:
    void TearDown() override { closeManager(); }
};

// ---- Restoring the queue ----

TEST_F(PhotoUploadManagerTest, RestoringInterruptsOrRequeuesTheBatchAsThePauseSays) {
    struct Case {
        bool paused;
        UploadItemStatus restarted;
        UploadPhase phase;
    };
    for (const Case c : {Case{true, UploadItemStatus::interrupted, UploadPhase::paused},
                         Case{false, UploadItemStatus::queued, UploadPhase::connecting}}) {
        SCOPED_TRACE(c.paused);
        writeText(
            statePath,
            stateText({storedTask("q", "b1", "42", "queued"), storedTask("u", "b1", "42", "uploading"),
                       storedTask("i", "b1", "42", "interrupted"), storedTask("s", "b1", "42", "success"),
                       storedTask("old", "b0", "42", "uploading")},
                      c.paused, "b1"));
        makeManager();
        const auto state = run(manager->restore());
        EXPECT_EQ(state.phase, c.phase);
        for (const char* name : {"q.jpg", "u.jpg", "i.jpg"}) {
            const auto* restarted = item(state, name);
            ASSERT_NE(restarted, nullptr);
            EXPECT_EQ(restarted->status, c.restarted);
            EXPECT_EQ(restarted->progress, 0);
            EXPECT_EQ(restarted->transferredBytes, 0);
            EXPECT_EQ(restarted->error, "Upload was interrupted and will restart this file.");
        }
        EXPECT_EQ(item(state, "s.jpg")->progress, 100);
        EXPECT_EQ(item(state, "s.jpg")->transferredBytes, 10);
        // An older batch keeps its status; only its progress is reset.
        EXPECT_EQ(item(state, "old.jpg")->status, UploadItemStatus::uploading);
        EXPECT_EQ(item(state, "old.jpg")->progress, 0);
        run(manager->close(""));
    }
}

TEST_F(PhotoUploadManagerTest, AnUnpausedRestoredBatchIsResumedAfterStartUp) {
    writeText(statePath, stateText({storedTask("q", "b1", "42", "queued")}, false, "b1"));
    credential = {"sftp://127.0.0.1:1", "u", "p", std::nullopt}; // nothing listens: the start fails
    makeManager();
    run(manager->restore());
    EXPECT_THROW(run(manager->resumeRestored()), std::exception);
    const auto state = run(manager->state());
    EXPECT_TRUE(state.paused);
    EXPECT_EQ(state.phase, UploadPhase::paused);
    EXPECT_EQ(item(state, "q.jpg")->status, UploadItemStatus::queued);
    EXPECT_EQ(logRecords("upload.batch.start").size(), 1u);
    EXPECT_EQ(logRecords("upload.batch.start_failed").size(), 1u);
}

TEST_F(PhotoUploadManagerTest, AStartedBatchStoredAsReadyIsNotSentAgainWhereTheLedgerRecordedItsDelivery) {
    // Killed in its first seconds of sending, a batch is stored as reviewed only while the ledger
    // already names some of its files. Sent by this batch: after the task was added. An older
    // delivery the review left ready for the preflight, and a file the ledger lacks, stay ready.
    auto delivered = [&](const std::string& id, const std::string& at, UploadLedgerSource source) {
        return UploadLedgerEntry{UploadLedger::scope(apiHost, "42"),
                                 "/p/" + id + ".jpg",
                                 10,
                                 1,
                                 id + ".jpg",
                                 std::nullopt,
                                 std::nullopt,
                                 UploadAcknowledgement::transfer,
                                 source,
                                 at};
    };
    struct Case {
        std::vector<std::string> stored;
        UploadPhase phase;
        // Stored as being sent beside the reviewed ones; the ledger does not know them.
        std::vector<std::string> queued{};
    };
    for (const Case& c :
         {Case{{"sent", "older", "remote", "fresh"}, UploadPhase::review},
          Case{{"sent"}, UploadPhase::completed}, Case{{"sent"}, UploadPhase::connecting, {"waiting"}}}) {
        SCOPED_TRACE(c.stored.size() + c.queued.size());
        std::filesystem::remove(ledgerPath);
        run(ledger->record(
            {delivered("sent", storedAt(std::chrono::seconds(1)), UploadLedgerSource::upload),
             delivered("older", storedAt(-std::chrono::hours(24)), UploadLedgerSource::upload),
             delivered("remote", storedAt(std::chrono::seconds(1)), UploadLedgerSource::remote)}));
        std::vector<std::string> tasks;
        for (const auto& id : c.stored) {
            tasks.push_back(storedTask(id, "b1", "42", "ready"));
        }
        for (const auto& id : c.queued) {
            tasks.push_back(storedTask(id, "b1", "42", "queued"));
        }
        writeText(statePath, stateText(tasks, false, "b1"));
        makeManager();
        const auto state = run(manager->restore());
        EXPECT_EQ(state.phase, c.phase);
        EXPECT_EQ(item(state, "sent.jpg")->status, UploadItemStatus::success);
        EXPECT_EQ(item(state, "sent.jpg")->progress, 100);
        for (const auto& id : c.stored) {
            if (id != "sent") {
                EXPECT_EQ(item(state, id + ".jpg")->status, UploadItemStatus::ready) << id;
            }
        }
        for (const auto& id : c.queued) {
            EXPECT_EQ(item(state, id + ".jpg")->status, UploadItemStatus::queued) << id;
        }
        run(manager->close(""));
    }
}

// ---- A lock left behind by a process that died while saving ----

TEST_F(PhotoUploadManagerTest, AStartRestoresTheQueueWhenAKilledProcessLeftTheStateFilesLock) {
    writeText(statePath, stateText({storedTask("q", "b1", "42", "queued")}, false, "b1"));
    // The lock of a save that never ended: fresh, so it is not taken over for 30 s.
    std::filesystem::create_directory(statePath + ".lock");
    ProperLockfile::Timing timing;
    timing.clock = &clock;
    UploadStateStore lockedStore(statePath, timing);
    makeManager(1, &lockedStore);
    std::optional<UploadQueueState> restored;
    Task<void> restoring = spawn(loop, [&]() -> Async<void> { restored = co_await manager->restore(); });
    for (int i = 0; i < 8 && !restored; ++i) {
        clock.advance(250ms);
        loop.runUntil([&] { return restored.has_value(); }, 20ms);
    }
    ASSERT_TRUE(restored.has_value()) << "the restore failed or never ended";
    ASSERT_NE(item(*restored, "q.jpg"), nullptr);
    EXPECT_EQ(item(*restored, "q.jpg")->status, UploadItemStatus::queued);
    EXPECT_EQ(restored->phase, UploadPhase::connecting);
    std::filesystem::remove(statePath + ".lock"); // taken over once stale, for the saves that follow
}

TEST_F(PhotoUploadManagerTest, ASaveKeptOutByALeftLockIsTriedAgainWithoutAFurtherChange) {
    writeText(statePath, stateText({storedTask("a", "b1", "42", "failed")}, false, "b1"));
    ProperLockfile::Timing timing;
    timing.clock = &clock;
    UploadStateStore lockedStore(statePath, timing);
    makeManager(1, &lockedStore);
    run(manager->restore());
    settleSaves();

    std::filesystem::create_directory(statePath + ".lock");
    run(manager->pause()); // the batch's last change: nothing follows it
    for (int i = 0; i < 20; ++i) {
        clock.advance(250ms);
        loop.runUntil([] { return false; }, 5ms);
    }
    ASSERT_FALSE(logRecords("upload.persist_failed").empty());
    EXPECT_EQ(stateFile().objectValue()->value("paused")->boolValue(), false);
    // The lock goes, as a stale one is taken over; the save gets through by itself. Each step of
    // the clock is followed by whatever save it let begin, to its end, however long its file work
    // takes on a busy computer.
    std::filesystem::remove(statePath + ".lock");
    for (int i = 0; i < 20; ++i) {
        clock.advance(250ms);
        ASSERT_TRUE(savesLanded()) << "a save never let go of the lock";
    }
    EXPECT_EQ(stateFile().objectValue()->value("paused")->boolValue(), true);
}

TEST_F(PhotoUploadManagerTest, ASaveKeepsTheToolsTasksAfterOursDropsOurRemovalsAndUnknownKeys) {
    writeText(statePath,
              stateText({storedTask("a", "b1", "42", "success", R"(,"toolNote":{"z":[1,2.5,"x"]})"),
                         storedTask("b", "b1", "42", "failed")},
                        false, "b1"));
    makeManager();
    run(manager->restore());
    // The command-line tool adds two tasks after the restore, each under the state file's lock.
    HelperProcess tool({"state-add-tasks", statePath, "cli", "2"});
    ASSERT_EQ(tool.wait(), 0);
    run(manager->remove("b"));
    settleSaves();

    const auto saved = stateFile();
    std::vector<std::string> ids;
    for (const auto& task : *saved.objectValue()->value("tasks")->arrayValue()) {
        ids.push_back(task.objectValue()->stringOrEmpty("id"));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "cli-0", "cli-1"}));
    const auto& first = *saved.objectValue()->value("tasks")->arrayValue()->front().objectValue();
    EXPECT_EQ(OrderedJSON::text(*first.value("toolNote"), 0), R"({"z":[1,2.5,"x"]})");
    EXPECT_EQ(first.keys().back(), "toolNote"); // in its place, after the keys this program knows
}

TEST_F(PhotoUploadManagerTest, ARestoreThatRunsDuringAReviewKeepsTheReviewedBatch) {
    // Right after sign-in the queue is restored while the first add may already be reviewing:
    // the restore must not put the stored (here empty) queue in place of the review's tasks.
    auto held = std::make_shared<std::atomic<bool>>(true);
    auto arrived = std::make_shared<std::atomic<bool>>(false);
    preflight = [held, arrived](UploadAccount signedIn,
                                std::vector<UploadPreflightCandidate>) -> Async<UploadPreflightResult> {
        *arrived = true;
        while (*held) {
            co_await ContinuousClock::shared().sleep(2ms);
        }
        UploadPreflightResult result;
        result.accountId = signedIn.id;
        result.storageQuotaBytes = 1'000'000;
        co_return result;
    };
    makeManager();
    std::optional<UploadQueueState> reviewed;
    Task<void> adding = spawn(loop, [&]() -> Async<void> {
        reviewed = co_await manager->prepare({photo("a.jpg", 10, 1), photo("b.jpg", 10, 2)});
    });
    ASSERT_TRUE(loop.runUntil([&] { return arrived->load(); }, 10s));
    run(manager->restore());
    *held = false;
    ASSERT_TRUE(loop.runUntil([&] { return reviewed.has_value(); }, 10s));
    EXPECT_EQ(reviewed->items.size(), 2u);
    const auto state = run(manager->state());
    ASSERT_EQ(state.items.size(), 2u);
    for (const auto& item : state.items) {
        EXPECT_EQ(item.status, UploadItemStatus::ready) << item.name;
    }
}

TEST_F(PhotoUploadManagerTest, SavesAskedForWhileOneWaitsJoinOneNextSaveOfTheNewestQueue) {
    // The state file's lock is held by another process, so the first save waits on it (on the
    // test's clock) while the queue changes four times more. Each change must not queue a save
    // of its own: a batch of thousands would pile up one copy of the queue per change.
    UploadStateStore waiting(statePath, ProperLockfile::Timing{&clock, &loop});
    makeManager(1, &waiting);
    std::vector<std::string> paths;
    for (unsigned i = 0; i < 6; ++i) {
        paths.push_back(photo("p" + std::to_string(i) + ".jpg", 10, i + 1));
    }
    const auto prepared = run(manager->prepare(paths));
    ASSERT_EQ(prepared.items.size(), 6u);
    ASSERT_TRUE(settleSaves()) << "the review's save never let go of the lock";
    const std::string lock = ProperLockfile::lockDirectoryPath(statePath);
    ASSERT_TRUE(std::filesystem::create_directory(lock));
    for (std::size_t i = 0; i < 5; ++i) {
        run(manager->remove(prepared.items[i].id));
        // Past the save's debounce, short of the lock's last attempt.
        clock.advance(151ms);
        loop.runUntil([] { return false; }, 5ms);
    }
    // Three seconds: long enough for the waiting save and the one joined after it to fail on the
    // lock, short of the retry a failure on the lock makes two seconds later.
    for (int i = 0; i < 10; ++i) {
        clock.advance(300ms);
        loop.runUntil([] { return false; }, 2ms);
    }
    EXPECT_EQ(logRecords("upload.persist_failed").size(), 2u) << "the one waiting and the one after it";

    // Once the lock is free, the next save writes the queue as it is then.
    std::filesystem::remove(lock);
    run(manager->remove(prepared.items[5].id));
    ASSERT_TRUE(settleSaves());
    EXPECT_TRUE(stateFile().objectValue()->value("tasks")->arrayValue()->empty());
}

TEST_F(PhotoUploadManagerTest, RestoringWithoutAnAccountFailsAndChangesNothing) {
    writeText(statePath, stateText({storedTask("q", "b1", "42", "queued")}, false, "b1"));
    account.reset();
    makeManager();
    try {
        run(manager->restore());
        FAIL() << "restored without an account";
    } catch (const UploadFailure& failure) {
        EXPECT_EQ(failure.message(), "Sign in before managing uploads");
    }
    EXPECT_TRUE(run(manager->state()).items.empty());
}

TEST_F(PhotoUploadManagerTest, RestoringDropsFinishedTasksOlderThanThirtyDays) {
    const auto now = std::chrono::system_clock::now();
    auto daysAgo = [&](int days) { return ISO8601Timestamp::string(now - std::chrono::hours(24 * days)); };
    auto finished = [&](int days) { return R"(,"finishedAt":")" + daysAgo(days) + R"(")"; };
    std::string addedLongAgo = storedTask("skippedOld", "b0", "42", "skipped");
    addedLongAgo.replace(addedLongAgo.find(storedAt()), storedAt().size(), daysAgo(40));
    writeText(
        statePath,
        stateText({storedTask("success31", "b0", "42", "success", finished(31)),
                   storedTask("success29", "b0", "42", "success", finished(29)),
                   storedTask("failed90", "b0", "42", "failed", finished(90)),
                   storedTask("otherAccount31", "b0", "7", "cancelled", finished(31)),
                   storedTask("unreadable", "b0", "42", "success", R"(,"finishedAt":"soon")"), addedLongAgo},
                  false, "b0"));
    makeManager();
    run(manager->restore());
    run(manager->pause());
    settleSaves();
    std::vector<std::string> kept;
    const auto saved = stateFile();
    for (const auto& task : *saved.objectValue()->value("tasks")->arrayValue()) {
        kept.push_back(task.objectValue()->stringOrEmpty("id"));
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"success29", "failed90", "unreadable"}));
}

// ---- Reviewing added photos ----

TEST_F(PhotoUploadManagerTest, TheReviewSkipsQueuedFilesLedgerHitsAndBlocksOnStorage) {
    const std::string twice = photo("twice.jpg", 500'000, 1);
    const std::string known = photo("known.jpg", 1'000'000, 2);
    const std::string fresh = photo("fresh.jpg", 2'000'000, 3);
    photo("notes.txt", 10, 4);
    // This computer uploaded known.jpg before: same path, size and modification time.
    const auto status = POSIX::fileStatus(known, true);
    run(ledger->record(
        {UploadLedgerEntry{UploadLedger::scope(apiHost, "42"), POSIX::realPath(known), double(status.size),
                           status.modifiedMilliseconds, "known.jpg", std::nullopt, 777,
                           UploadAcknowledgement::server, UploadLedgerSource::upload, ""}}));
    preflight = [](UploadAccount account,
                   std::vector<UploadPreflightCandidate>) -> Async<UploadPreflightResult> {
        UploadPreflightResult result;
        result.accountId = account.id;
        result.storageQuotaBytes = 10'000'000;
        result.storageUsedBytes = 9'000'000;
        co_return result;
    };
    makeManager();
    const auto state =
        run(manager->prepare({twice, twice, known, fresh, photos / "notes.txt", photos / ".hidden/x.jpg"}));

    std::vector<std::pair<std::string, std::optional<std::string>>> rows;
    for (const auto& item : state.items) {
        rows.emplace_back(item.name, item.error);
    }
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::optional<std::string>>>{
                        {"twice.jpg", std::nullopt},
                        {"twice.jpg", "This file is already in the upload queue."},
                        {"known.jpg", "This photo was already uploaded from this computer."},
                        {"fresh.jpg", std::nullopt},
                        {"notes.txt", "Unsupported file format"},
                        {"x.jpg", "Files in hidden folders are not uploaded"},
                    }));
    EXPECT_EQ(item(state, "known.jpg")->imageId, 777);
    EXPECT_EQ(item(state, "known.jpg")->skipReason, UploadSkipReason::duplicate);
    EXPECT_EQ(state.items[1].skipReason, UploadSkipReason::queued);
    EXPECT_EQ(state.phase, UploadPhase::review);
    EXPECT_FALSE(state.reviewing);
    // 500,000 + 2,000,000 bytes are ready; the skipped files need no room.
    EXPECT_EQ(state.message, "This batch needs 2,500,000 bytes, but only 1,000,000 bytes remain.");
    EXPECT_TRUE(run(manager->refusesStart()));
    try {
        run(manager->start());
        FAIL() << "a blocked batch started";
    } catch (const UploadFailure& failure) {
        EXPECT_EQ(failure.message(), "This batch needs 2,500,000 bytes, but only 1,000,000 bytes remain.");
    }
    const auto prepared = logRecords("upload.batch.prepared");
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(OrderedJSON::text(*prepared[0].value("upload")->member("alreadyUploaded"), 0), "1");
}

// Photos chosen where every path lies under a hidden folder (a home kept in ~/.local/state): they
// are left out, and the review says how many and why, where once the page read as if only the
// photos elsewhere had been chosen, or nothing at all.
TEST_F(PhotoUploadManagerTest, PhotosChosenInAHiddenFolderAreLeftOutAndTheReviewSaysSo) {
    const std::string kept = photo(".local/state/service/home/Pictures/kept.jpg", 1'000, 1);
    const std::string other = photo(".local/state/service/home/Pictures/other.jpg", 1'000, 2);
    const std::string plain = photo("Pictures/plain.jpg", 2'000, 3);
    makeManager();
    const auto state = run(manager->prepare({kept, other, plain}));

    ASSERT_EQ(state.items.size(), 3u);
    for (const auto& item : {state.items[0], state.items[1]}) {
        EXPECT_EQ(item.status, UploadItemStatus::skipped) << item.name;
        EXPECT_EQ(item.skipReason, UploadSkipReason::hidden) << item.name;
    }
    EXPECT_EQ(state.items[2].status, UploadItemStatus::ready);
    const UploadPresenter::PresentOptions options{.now = std::chrono::system_clock::now(),
                                                  .locale = Text::Locale::named("en_US"),
                                                  .timeZone = Text::TimeZone::current()};
    EXPECT_EQ(UploadPresenter::present(state, std::nullopt, options).detail,
              "1 photo · 2.0 KB · 2 in hidden folders can’t be uploaded");
}

// A folder chosen there, and nothing else: the page is not the empty one, as if nothing had been
// chosen; it says why nothing is to be sent.
TEST_F(PhotoUploadManagerTest, AFolderChosenInAHiddenFolderEndsOnAPageThatSaysWhy) {
    photo(".local/state/service/home/Pictures/a.jpg", 1'000, 1);
    photo(".local/state/service/home/Pictures/trip/b.jpg", 1'000, 2);
    makeManager();
    const auto state = run(manager->prepare({photos / ".local/state/service/home/Pictures"}));
    const UploadPresenter::PresentOptions options{.now = std::chrono::system_clock::now(),
                                                  .locale = Text::Locale::named("en_US"),
                                                  .timeZone = Text::TimeZone::current()};
    const auto page = UploadPresenter::present(state, std::nullopt, options);
    EXPECT_EQ(page.headline, "Nothing to upload");
    EXPECT_EQ(page.detail, "2 files in hidden folders can’t be uploaded.");
}

TEST_F(PhotoUploadManagerTest, APreflightOfAnotherAccountBlocksTheBatchAndFailsTheAdd) {
    preflight = [](UploadAccount, std::vector<UploadPreflightCandidate>) -> Async<UploadPreflightResult> {
        UploadPreflightResult result;
        result.accountId = "7";
        co_return result;
    };
    makeManager();
    try {
        run(manager->prepare({photo("a.jpg", 10, 1)}));
        FAIL() << "accepted another account's answer";
    } catch (const UploadFailure& failure) {
        EXPECT_EQ(failure.message(), "The upload preflight did not return the signed-in account");
    }
    const auto state = run(manager->state());
    EXPECT_EQ(state.message, "The upload preflight did not return the signed-in account");
    EXPECT_FALSE(state.reviewing);
    EXPECT_TRUE(run(manager->refusesStart()));
    EXPECT_EQ(state.items.size(), 1u);
}

TEST_F(PhotoUploadManagerTest, PhotosWithTheSameNameAndCaptureTimeAreOneInTheQueue) {
    captureTimes->byName = {{"IMG_0001.JPG", "2026-05-01T10:00:00Z"}};
    makeManager();
    const auto state =
        run(manager->prepare({photo("DCIM/100/IMG_0001.JPG", 10, 1), photo("DCIM/101/IMG_0001.JPG", 11, 2),
                              photo("DCIM/101/IMG_0002.JPG", 12, 3)}));
    ASSERT_EQ(state.items.size(), 3u);
    EXPECT_EQ(state.items[0].status, UploadItemStatus::ready);
    EXPECT_EQ(state.items[1].error,
              "This photo is already in the upload queue (same filename and capture time).");
    EXPECT_EQ(state.items[2].status, UploadItemStatus::ready); // no capture time: nothing to compare
}

// The half's state says by its flag, not only in words, that the duplicate check could not be
// made, and only while that is its message.
TEST_F(PhotoUploadManagerTest, AnUnreadableCaptureTimeIsFlaggedWhileItsNoteIsTheMessage) {
    captureTimes->fails = true;
    makeManager();
    const auto unchecked = run(manager->prepare({photo("a.jpg", 10, 1)}));
    EXPECT_EQ(unchecked.message, "Photo duplicate checking was unavailable; files will upload normally.");
    EXPECT_TRUE(unchecked.duplicateCheckUnavailable);
    captureTimes->fails = false;
    const auto checked = run(manager->prepare({photo("b.jpg", 11, 2)}));
    EXPECT_NE(checked.message, unchecked.message);
    EXPECT_FALSE(checked.duplicateCheckUnavailable);
}

// The hub names a batch an add begins after its session, so that the batch's items read as its
// merged state shows them; an id the queue's batch had once is not taken again, or that batch's
// tasks would count as the new one's.
TEST_F(PhotoUploadManagerTest, ABatchAnAddBeginsTakesTheIdGivenUnlessTheQueueHadItBefore) {
    makeManager();
    const auto first = run(manager->prepare({photo("a.jpg", 10, 1)}, {}, "session-1"));
    EXPECT_EQ(first.currentBatchId, std::optional<std::string>("session-1"));
    ASSERT_EQ(first.items.size(), 1u);
    EXPECT_EQ(first.items[0].batchId, "session-1");
    EXPECT_EQ(first.items[0].thumbnailUrl(), UploadItem::thumbnailAddress(first.items[0].id));

    // An add to the open batch stays in it whatever it is given.
    const auto joined = run(manager->prepare({photo("b.jpg", 11, 2)}, {}, "session-2"));
    EXPECT_EQ(joined.currentBatchId, std::optional<std::string>("session-1"));

    // Both ended, the batch's tasks stay in the queue.
    run(manager->cancel(joined.items[0].id));
    run(manager->cancel(joined.items[1].id));
    const auto again = run(manager->prepare({photo("c.jpg", 12, 3)}, {}, "session-1"));
    ASSERT_TRUE(again.currentBatchId);
    EXPECT_NE(*again.currentBatchId, "session-1");
    ASSERT_EQ(again.items.size(), 3u);
    EXPECT_EQ(again.items[2].batchId, *again.currentBatchId);
    EXPECT_EQ(again.counts.count(UploadItemStatus::ready), 1);
    EXPECT_EQ(again.counts.count(UploadItemStatus::cancelled), 0);
}

TEST_F(PhotoUploadManagerTest, ALargeAddKeepsTheOrderOfItsPathsAndFindsItsDuplicates) {
    // More files than are examined at once: each stretch of them is examined apart from the
    // others, and the queue still lists them as the paths and the folders' name order give them.
    captureTimes->byName = {{"dup.jpg", "2026-05-01T10:00:00Z"}};
    std::vector<std::string> expected{"dup.jpg"};
    photo("shoot/dup.jpg", 10, 100);
    for (unsigned i = 0; i < 40; ++i) {
        const std::string name = (i < 10 ? "p0" : "p") + std::to_string(i) + ".jpg";
        photo("shoot/" + name, 10, i + 1);
        expected.push_back(name);
    }
    photo("second/dup.jpg", 11, 200);
    expected.push_back("p05.jpg");
    expected.push_back("dup.jpg");
    makeManager();
    const auto state = run(manager->prepare({photos / "shoot", photos / "shoot/p05.jpg", photos / "second"}));

    std::vector<std::string> names;
    for (const auto& item : state.items) {
        names.push_back(item.name);
    }
    EXPECT_EQ(names, expected);
    ASSERT_EQ(state.items.size(), 43u);
    for (std::size_t i = 0; i + 2 < state.items.size(); ++i) {
        EXPECT_EQ(state.items[i].status, UploadItemStatus::ready) << state.items[i].name;
    }
    EXPECT_EQ(state.items[41].error, "This file is already in the upload queue.");
    EXPECT_EQ(state.items[42].error,
              "This photo is already in the upload queue (same filename and capture time).");
    EXPECT_EQ(run(manager->localPath(state.items[41].id)), photos / "shoot/p05.jpg");
    EXPECT_EQ(run(manager->localPath(state.items[42].id)), photos / "second/dup.jpg");
}

TEST_F(PhotoUploadManagerTest, AnEarlierEntryOfAFileAddedAgainGoesOnlyWhenTheFileIsQueuedToBeSentAgain) {
    // The entry of an earlier batch that the add replaces goes when the review queues its file
    // again; when the review skips the new task (the ledger names the file as sent from this
    // computer, or the service holds it), nothing goes again and the earlier entry stays.
    struct Case {
        std::string name;
        std::string earlier; // its status: "success" with only the transfer acknowledged, or "failed"
        bool inLedger;       // recorded with the transfer acknowledged
        bool captured;       // a capture time, read from the file and in the ledger
        bool onService;      // the preflight finds it
        std::optional<std::string> newError;
    };
    const std::string taken = "2026-05-01T10:00:00Z";
    const std::vector<Case> cases{
        {"no-time.heic", "success", true, false, false,
         "This photo was already uploaded from this computer."},
        {"timed.jpg", "success", true, true, false, std::nullopt},
        {"held.jpg", "success", true, true, true,
         "This photo already exists in Korvane (same filename and capture time)."},
        {"failed.jpg", "failed", false, false, false, std::nullopt},
    };
    unsigned seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeManager();
        std::filesystem::remove(statePath);
        std::filesystem::remove(ledgerPath);
        const std::string path = photo(c.name, 1000, ++seed);
        const auto status = POSIX::fileStatus(path, true);
        const std::string canonical = POSIX::realPath(path);
        const std::string finished = ISO8601Timestamp::string(std::chrono::system_clock::now() - 1h);
        OrderedJSON::Object task{{"id", "earlier"},
                                 {"batchId", "b0"},
                                 {"accountId", "42"},
                                 {"path", path},
                                 {"canonicalPath", canonical},
                                 {"mtimeMs", status.modifiedMilliseconds},
                                 {"name", c.name},
                                 {"size", double(status.size)},
                                 {"status", c.earlier},
                                 {"progress", c.earlier == "success" ? 100 : 0},
                                 {"transferredBytes", c.earlier == "success" ? double(status.size) : 0.0},
                                 {"addedAt", finished},
                                 {"finishedAt", finished}};
        if (c.earlier == "success") {
            task.setValue("ack", OrderedJSON("transfer"));
        } else {
            task.setValue("error", OrderedJSON("socket hang up"));
        }
        writeText(statePath, stateText({OrderedJSON::text(OrderedJSON(task), 0)}, false, "b0"));
        if (c.inLedger) {
            run(ledger->record({UploadLedgerEntry{
                UploadLedger::scope(apiHost, "42"), canonical, double(status.size),
                status.modifiedMilliseconds, c.name,
                c.captured ? std::optional<std::string>(taken) : std::nullopt, std::nullopt,
                UploadAcknowledgement::transfer, UploadLedgerSource::upload, ""}}));
        }
        captureTimes->byName.clear();
        if (c.captured) {
            captureTimes->byName[c.name] = taken;
        }
        const bool onService = c.onService;
        preflight =
            [onService](UploadAccount account,
                        std::vector<UploadPreflightCandidate> candidates) -> Async<UploadPreflightResult> {
            UploadPreflightResult result;
            result.accountId = account.id;
            result.storageQuotaBytes = 10'000'000;
            if (onService) {
                for (const auto& candidate : candidates) {
                    result.existingCandidateIds.push_back(candidate.id);
                }
            }
            co_return result;
        };
        makeManager();
        run(manager->restore());
        const auto state = run(manager->prepare({path}, {"earlier"}));

        const UploadItem* earlier = nullptr;
        const UploadItem* added = nullptr;
        for (const auto& item : state.items) {
            (item.id == "earlier" ? earlier : added) = &item;
        }
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->error, c.newError);
        EXPECT_EQ(added->status, c.newError ? UploadItemStatus::skipped : UploadItemStatus::ready);
        EXPECT_EQ(earlier != nullptr, c.newError.has_value()) << "the earlier entry stays only beside a skip";
        if (earlier) {
            EXPECT_EQ(earlier->status, UploadItemStatus::success);
        }
        // The stored queue says the same.
        settleSaves();
        bool stored = false;
        for (const auto& task : run(store().read()).tasks) {
            stored = stored || task.id() == "earlier";
        }
        EXPECT_EQ(stored, c.newError.has_value());
    }
}

// ---- Saving on the clock ----

TEST_F(PhotoUploadManagerTest, ABurstOfChangesIsSavedOnceAFewTenthsAfterItsLast) {
    makeManager();
    ASSERT_EQ(inodeOf(statePath), 0u) << "the queue is written by its first save";
    run(manager->pause());
    settleSaves();
    // The first save lands in its own time: the burst starts from it.
    ASSERT_TRUE(loop.runUntil([&] { return inodeOf(statePath) != 0; }, 10s));
    std::uint64_t inode = inodeOf(statePath);
    int saves = 0;
    // A save not due is looked for a moment; one due is waited for however long it takes to land.
    auto saved = [&](std::chrono::milliseconds patience) {
        loop.runUntil([&] { return inodeOf(statePath) != inode; }, patience);
        if (inodeOf(statePath) == inode) {
            return false;
        }
        inode = inodeOf(statePath);
        ++saves;
        return true;
    };
    for (int i = 0; i < 10; ++i) {
        run(manager->pause());
        clock.advance(50ms);
        EXPECT_FALSE(saved(100ms)) << "saved during the burst, change " << i;
    }
    clock.advance(99ms); // 149 ms after the last change
    EXPECT_FALSE(saved(100ms));
    clock.advance(1ms);
    EXPECT_TRUE(saved(10s));
    EXPECT_EQ(saves, 1);
}

TEST_F(PhotoUploadManagerTest, SteadyChangesAreStillSavedAboutEveryTwoSeconds) {
    makeManager();
    run(manager->pause());
    ASSERT_TRUE(settleSaves());
    std::uint64_t inode = inodeOf(statePath);
    ASSERT_NE(inode, 0u) << "the first save landed";
    std::vector<int> savedAtTenths;
    for (int tenth = 1; tenth <= 50; ++tenth) {
        run(manager->pause());
        clock.advance(100ms);
        // A save due within this tenth has begun by now; it lands in its own time.
        ASSERT_TRUE(savesLanded()) << "tenth " << tenth;
        if (inodeOf(statePath) != inode) {
            inode = inodeOf(statePath);
            savedAtTenths.push_back(tenth);
        }
    }
    EXPECT_EQ(savedAtTenths, (std::vector<int>{20, 40})) << "saves at tenths of a second";
}

TEST_F(PhotoUploadManagerTest, TwoSavesWaitingForTheToolsLockLeaveTheLaterQueue) {
    writeText(statePath,
              stateText({storedTask("a", "b1", "42", "failed"), storedTask("b", "b1", "42", "failed")}, false,
                        "b1"));
    ProperLockfile::Timing timing;
    timing.clock = &clock; // the lock's retry waits run on the test's clock
    UploadStateStore lockedStore(statePath, timing);
    makeManager(1, &lockedStore);
    run(manager->restore());
    settleSaves();

    HelperProcess tool({"hold-lock", statePath}, HelperProcess::Talk::pipes);
    ASSERT_EQ(tool.readLine(), "held");
    run(manager->pause()); // the first save: both tasks, paused
    clock.advance(150ms);
    run(manager->remove("a")); // the second: only b
    clock.advance(150ms);
    tool.closeInput();
    ASSERT_EQ(tool.wait(), 0);
    for (int i = 0; i < 40; ++i) {
        clock.advance(250ms);
        loop.runUntil([] { return false; }, 10ms);
    }
    const auto saved = stateFile();
    const auto& tasks = *saved.objectValue()->value("tasks")->arrayValue();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].objectValue()->stringOrEmpty("id"), "b");
    EXPECT_EQ(saved.objectValue()->value("paused")->boolValue(), true);
    EXPECT_TRUE(logRecords("upload.persist_failed").empty());
}

TEST_F(PhotoUploadManagerTest, AClosedManagerWritesNothing) {
    makeManager();
    run(manager->pause());
    run(manager->close(""));
    const auto before = inodeOf(statePath);
    run(manager->pause());
    settleSaves();
    EXPECT_EQ(inodeOf(statePath), before);
}

// ---- Commands ----

TEST_F(PhotoUploadManagerTest, ConcurrencyIsClampedAndLoggedOnlyWhenItChanges) {
    makeManager(3);
    struct Case {
        int asked;
        int inForce;
    };
    for (const Case c : {Case{0, 1}, Case{-4, 1}, Case{17, 16}, Case{16, 16}, Case{5, 5}}) {
        EXPECT_EQ(run(manager->setConcurrency(c.asked)), c.inForce) << c.asked;
    }
    EXPECT_EQ(logRecords("upload.concurrency.changed").size(), 3u); // 3→1, 1→16, 16→5
}

TEST_F(PhotoUploadManagerTest, RemovingAGroupSkipsWhatIsBeingSentAndEndsAnEmptiedBatch) {
    std::vector<std::string> stored, ids;
    for (int i = 0; i < 60; ++i) {
        const std::string id = "t" + std::to_string(i);
        // Two of an older batch are still marked as being sent; a restore leaves them so.
        stored.push_back(storedTask(id, i < 2 ? "b0" : "b1", "42", i < 2 ? "uploading" : "failed"));
        ids.push_back(id);
    }
    stored.push_back(storedTask("other", "b1", "7", "failed"));
    writeText(statePath, stateText(stored, true, "b1"));
    makeManager();
    run(manager->restore());
    int chunks = 0;
    auto counts = run(manager->removeMany(ids, [&]() -> Async<void> {
        ++chunks;
        co_return;
    }));
    EXPECT_EQ(counts, (UploadRemoveCounts{58, 2}));
    EXPECT_EQ(chunks, 3); // before each of 25, 25, 8
    const auto state = run(manager->state());
    EXPECT_EQ(state.items.size(), 2u);
    EXPECT_EQ(state.phase, UploadPhase::idle);
    EXPECT_EQ(state.currentBatchId, std::nullopt);
}

} // namespace
