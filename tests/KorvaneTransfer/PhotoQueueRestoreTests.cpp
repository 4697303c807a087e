/*
 * Covers how a stored queue is taken up again: what a ledger entry means for a task, which tasks
 * go back to their start, which phase follows, and how the ledger's answers are applied to the
 * tasks. The first three are tried as tables of inputs and results. The last runs on a test loop
 * with a lookup that changes a task while it is being asked about. Tasks share one added time, and
 * the ledger entries are dated before or after it.
 */
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/photos/PhotoQueueRestore.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace korvane {
namespace {

using enum UploadItemStatus;
using Verdict = PhotoQueueRestore::Verdict;

// The entries below lie five seconds after this time or a month before it. All these times have
// the same width and the same zone, so their order as text is also their order in time.
constexpr const char* addedAt = "2026-03-01T10:00:00.000Z";

// The path is "/photos/" plus the id, which is how the lookup in the last test tells the files
// apart.
StoredUploadTask taskOf(const std::string& id, UploadItemStatus status,
                        std::optional<UploadAcknowledgement> ack = std::nullopt,
                        const std::string& batch = "b1") {
    StoredUploadTask task(id, batch, "42", "/photos/" + id, "/photos/" + id, 1000, id + ".jpg", 10, status,
                          std::nullopt, addedAt, std::nullopt);
    task.setAck(ack);
    return task;
}

// Only the source and the time vary; the server's acknowledgement and image id 77 are fixed. The
// path is that of task "x" whichever file was asked about, so the reconciling test also shows that
// the answer counts for the file it was asked for and not for the path written in it.
UploadLedgerEntry entryOf(UploadLedgerSource source, const std::string& at) {
    UploadLedgerEntry entry;
    entry.scope = "s";
    entry.path = "/photos/x";
    entry.ack = UploadAcknowledgement::server;
    entry.imageId = 77;
    entry.source = source;
    entry.at = at;
    return entry;
}

TEST(PhotoQueueRestore, TheLedgerDecidesWhatARestartedBatchSendsAgain) {
    // An empty entry means that the ledger knows nothing of the file.
    struct Case {
        const char* name;
        UploadItemStatus status;
        std::optional<UploadAcknowledgement> ack;
        std::optional<UploadLedgerEntry> entry;
        Verdict verdict;
    };
    const auto sentLater = entryOf(UploadLedgerSource::upload, "2026-03-01T10:00:05.000Z");
    const auto sentEarlier = entryOf(UploadLedgerSource::upload, "2026-02-01T10:00:00.000Z");
    const auto heldByTheService = entryOf(UploadLedgerSource::remote, "2026-03-01T10:00:05.000Z");
    // The age of an entry matters only for some states. An interrupted task counts as delivered
    // even by an upload from before it was added, while a ready one needs an upload dated after
    // that. A failed task is kept as it is although the ledger knows a later upload.
    const std::vector<Case> cases{
        // Sending again what the ledger knows reached the host is the fault this guards.
        {"restarted, known", queued, std::nullopt, sentLater, Verdict::delivered},
        {"interrupted, known", interrupted, std::nullopt, sentEarlier, Verdict::delivered},
        {"restarted, unknown", queued, std::nullopt, std::nullopt, Verdict::keep},
        // The delivery whose ledger write a crash lost: unrecorded, it would be sent again later.
        {"sent, unknown", success, UploadAcknowledgement::transfer, std::nullopt, Verdict::recordAgain},
        {"sent, known", success, UploadAcknowledgement::server, sentLater, Verdict::keep},
        {"delivered without acknowledgement", success, std::nullopt, std::nullopt, Verdict::keep},
        // Killed right after the start: stored as reviewed, sent meanwhile by this batch.
        {"reviewed, sent since added", ready, std::nullopt, sentLater,
         Verdict::deliveredBeforeItsStartWasSaved},
        // An older delivery or one the service holds is the review's decision, not this batch's.
        {"reviewed, sent before added", ready, std::nullopt, sentEarlier, Verdict::keep},
        {"reviewed, the service's", ready, std::nullopt, heldByTheService, Verdict::keep},
        {"failed, known", failed, std::nullopt, sentLater, Verdict::keep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PhotoQueueRestore::verdict(taskOf("x", c.status, c.ack), c.entry), c.verdict);
    }
}

TEST(PhotoQueueRestore, WaitingAndRunningFilesOfTheBatchStartAgainFromTheirFirstByte) {
    struct Case {
        bool paused;
        UploadItemStatus becomes;
    };
    for (const Case c : {Case{false, queued}, Case{true, interrupted}}) {
        SCOPED_TRACE(c.paused ? "paused" : "running");
        // The first six belong to the batch, one in each state under test. The last is uploading
        // too, but in batch "b0", so the predicate must keep it from being restarted.
        std::vector<StoredUploadTask> tasks{taskOf("q", queued),
                                            taskOf("u", uploading),
                                            taskOf("i", interrupted),
                                            taskOf("s", success),
                                            taskOf("f", failed),
                                            taskOf("r", ready),
                                            taskOf("o", uploading, std::nullopt, "b0")};
        // Every task starts partly sent, 4 of its 10 bytes, so that a reset can be told from a
        // task left alone.
        for (auto& task : tasks) {
            task.setProgress(40);
            task.setTransferredBytes(4);
        }
        const int restarted = PhotoQueueRestore::restart(
            tasks, [](const StoredUploadTask& task) { return task.batchId() == "b1"; }, c.paused,
            uploadWording());
        // The three are "q", "u" and "i". The sent, failed and ready tasks pass the predicate as
        // well, but their state keeps them out of the count.
        EXPECT_EQ(restarted, 3);
        std::map<std::string, UploadItemStatus> statuses;
        for (const auto& task : tasks) {
            statuses[task.id()] = task.status();
        }
        EXPECT_EQ(statuses, (std::map<std::string, UploadItemStatus>{{"q", c.becomes},
                                                                     {"u", c.becomes},
                                                                     {"i", c.becomes},
                                                                     {"s", success},
                                                                     {"f", failed},
                                                                     {"r", ready},
                                                                     {"o", uploading}}));
        // Index 1 is the restarted "u" and index 3 the finished "s".
        EXPECT_EQ(tasks[1].progress(), 0);
        EXPECT_EQ(tasks[1].transferredBytes(), 0) << "a restart resumed a file in the middle";
        EXPECT_EQ(tasks[3].progress(), 40) << "a finished file was touched";
    }
}

TEST(PhotoQueueRestore, TheRestoredPhaseFollowsWhatIsLeftToDo) {
    struct Case {
        bool anyReady;
        int restarted;
        bool paused;
        bool hasBatch;
        UploadPhase phase;
    };
    // The rows show which input wins. Ready tasks lead to review even when others were restarted,
    // and a pause shows only if something was restarted: with none left, a paused batch is
    // completed. Without a batch the phase is idle.
    for (const Case c :
         {Case{true, 3, false, true, UploadPhase::review},
          Case{false, 3, false, true, UploadPhase::connecting},
          Case{false, 3, true, true, UploadPhase::paused}, Case{false, 0, true, true, UploadPhase::completed},
          Case{false, 0, false, false, UploadPhase::idle}}) {
        // The four values run together in the message and name the row: 0311 is nothing ready,
        // three restarted, paused, with a batch.
        EXPECT_EQ(PhotoQueueRestore::phaseAfter(c.anyReady, c.restarted, c.paused, c.hasBatch), c.phase)
            << c.anyReady << c.restarted << c.paused << c.hasBatch;
    }
}

TEST(PhotoQueueRestore, ReconcilingMarksDeliveriesAndLeavesWhatChangedWhileTheLedgerAnswered) {
    TestLoop loop;
    std::vector<StoredUploadTask> tasks{taskOf("known", queued), taskOf("changed", queued),
                                        taskOf("lost", success, UploadAcknowledgement::transfer),
                                        taskOf("reviewed", ready), taskOf("new", queued)};
    // The pointers lead into the vector itself. It neither grows nor shrinks during the test, so
    // they stay valid while the lookups run.
    auto find = [&](const std::string& id) -> StoredUploadTask* {
        for (auto& task : tasks) {
            if (task.id() == id) {
                return &task;
            }
        }
        return nullptr;
    };
    std::vector<std::string> asked;
    // The file is taken by value, so it lives in the coroutine's own frame. The captures live in
    // the lambda object, which must outlast each coroutine made from it; as a local it does, since
    // the loop runs to the end before the test goes on.
    auto lookup = [&](UploadLedgerFile file) -> Async<std::optional<UploadLedgerEntry>> {
        asked.push_back(file.canonicalPath);
        // The user cancels this file while the ledger looks it up.
        if (file.canonicalPath == "/photos/changed") {
            // The change falls between the question and its answer, and the answer still reports a
            // delivery. The task's state therefore has to be checked again after the wait, or the
            // cancelled file would be marked as sent.
            find("changed")->setStatus(cancelled);
        }
        if (file.canonicalPath == "/photos/lost" || file.canonicalPath == "/photos/new") {
            co_return std::nullopt;
        }
        // Dated five seconds after the tasks were added, which is what lets the ready "reviewed"
        // count as sent by this batch.
        co_return entryOf(UploadLedgerSource::upload, "2026-03-01T10:00:05.000Z");
    };
    const auto reconciled = loop.run(PhotoQueueRestore::reconcile(
        {"known", "changed", "lost", "reviewed", "new"}, find, lookup, [] { return std::string("now"); }));
    // Both "known" and "reviewed" end as success, yet only "known" was waiting to be sent again,
    // so the count is 1.
    EXPECT_EQ(reconciled.delivered, 1) << "only a restarted file counts as one not sent again";
    // The ledger had no entry for this sent file, so the task itself is handed back, which gives
    // the caller what it needs to record the delivery again.
    ASSERT_EQ(reconciled.lost.size(), 1u);
    EXPECT_EQ(reconciled.lost[0].id(), "lost");
    EXPECT_EQ(find("known")->status(), success);
    EXPECT_EQ(find("known")->imageId(), 77);
    EXPECT_EQ(find("known")->ack(), UploadAcknowledgement::server);
    EXPECT_EQ(find("changed")->status(), cancelled) << "the ledger's word overrode the user's cancel";
    EXPECT_EQ(find("reviewed")->status(), success);
    EXPECT_EQ(find("new")->status(), queued);
    // Each id is asked about once, the already sent "lost" included.
    EXPECT_EQ(asked.size(), 5u);
}

} // namespace
} // namespace korvane
