/*
 * Checks how changes for the upload ledger are gathered, written one batch at a time, kept when
 * the disk refuses them and tried again. The writer belongs to an Owner actor and is used only on
 * its strand, so the tests reach it through coroutines run on a TestLoop. Its apply function is
 * replaced by one that notes each batch in a LedgerLog and then sleeps or throws as the test asks.
 * Time comes from a ManualClock, so gathering and retries happen only when a test moves it on.
 */
#include "Base/Error.h"
#include "Concurrency/Actor.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneTransfer/photos/PhotoLedgerWriter.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;

// The ledger as the writer sees it: what each apply was handed, and the ways a file can refuse.
struct LedgerLog {
    std::vector<std::vector<std::string>> applied; // the paths of every apply, in its order
    // Measured from the creation of the owner, one entry for each batch in applied.
    std::vector<std::chrono::milliseconds> appliedAt;
    std::set<std::string> invalid; // refused as invalid input, for ever
    bool full = false;             // the disk takes nothing
    // How long a write stays open on the manual clock; zero lets it end at once.
    Clock::Duration applyTakes = Clock::Duration::zero();
    int running = 0;
    // The highest value running has reached; above 1 it would mean that two writes overlapped.
    int mostRunning = 0;
    // Counts calls of the writer's callback, not changes.
    int unrecordedChanges = 0;
};

// A change is either a record or a request to forget a file; both carry a path.
std::string pathOf(const UploadLedgerChange& change) {
    if (const auto* record = std::get_if<UploadLedgerEntry>(&change.value)) {
        return record->path;
    }
    return std::get<UploadLedgerChange::Forget>(change.value).path;
}

// Size and file time keep their defaults, which the test of kept changes later asks for as 0 and
// 0.
std::vector<UploadLedgerChange> records(std::initializer_list<const char*> paths) {
    std::vector<UploadLedgerChange> out;
    for (const char* path : paths) {
        UploadLedgerEntry record;
        record.scope = "s";
        record.path = path;
        out.push_back(UploadLedgerChange::record(record));
    }
    return out;
}

// Keeps itself alive through the shared pointer that its coroutines capture, so work still under
// way does not lose the writer.
class Owner final : public Actor, public std::enable_shared_from_this<Owner> {
public:
    // Without a ledger the writer gets a null apply function, which is how it learns that there is
    // nothing to write to.
    Owner(TestLoop& loop, ManualClock& clock, std::shared_ptr<LedgerLog> log,
          std::shared_ptr<KorvaneLogger> logger, bool withLedger)
        : Actor(loop)
        , writer(executor(), loop, clock, withLedger ? apply(clock, log) : nullptr, std::move(logger),
                 [log] { ++log->unrecordedChanges; }) {}

    // Attaching needs a shared pointer to the owner, which does not exist yet inside the
    // constructor. Owners are therefore made here.
    static std::shared_ptr<Owner> make(TestLoop& loop, ManualClock& clock, std::shared_ptr<LedgerLog> log,
                                       std::shared_ptr<KorvaneLogger> logger, bool withLedger = true) {
        auto owner = std::make_shared<Owner>(loop, clock, std::move(log), std::move(logger), withLedger);
        owner->writer.attach(owner);
        return owner;
    }

    // Runs `fn(writer)` on the strand.
    template <class F> auto on(F fn) {
        return isolated([self = shared_from_this(), fn = std::move(fn)]() mutable -> Async<void> {
            fn(self->writer);
            co_return;
        });
    }
    Async<void> writeNowAndWait() {
        return isolated([self = shared_from_this()]() -> Async<void> {
            // The result is empty when there is nothing to write, and then there is nothing to
            // wait for.
            if (auto write = self->writer.writeLedgerNow()) {
                co_await *write;
            }
        });
    }
    Async<void> shutdown() {
        return isolated([self = shared_from_this()]() -> Async<void> { co_await self->writer.shutdown(); });
    }

    PhotoLedgerWriter writer; // touched on the strand only

private:
    // Static, because it is called while the writer is still being constructed and must not use
    // the owner.
    static PhotoLedgerWriter::Apply apply(ManualClock& clock, std::shared_ptr<LedgerLog> log) {
        const auto start = clock.now();
        return [&clock, start, log](std::vector<UploadLedgerChange> changes) -> Async<void> {
            std::vector<std::string> paths;
            for (const auto& change : changes) {
                paths.push_back(pathOf(change));
            }
            // Noted before any waiting or failure, so applied also holds writes that are still
            // open and writes that were refused.
            log->applied.push_back(paths);
            log->appliedAt.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start));
            log->mostRunning = std::max(log->mostRunning, ++log->running);
            if (log->applyTakes > Clock::Duration::zero()) {
                co_await clock.sleep(log->applyTakes);
            }
            // Counted down before the throws below, so a refused write does not count as still
            // running.
            --log->running;
            // Checked before the full disk, so a batch with an invalid path is refused for that
            // path even when there is no room either.
            for (const auto& path : paths) {
                if (log->invalid.contains(path)) {
                    throw UploadLedgerInvalidInput("not a canonical path: " + path);
                }
            }
            if (log->full) {
                throw Error("No space left on device");
            }
        };
    }
};

class PhotoLedgerWriterTest : public ::testing::Test {
protected:
    TestLoop loop;
    ManualClock clock{loop.settler()};
    Clock::Instant start = clock.now();
    std::shared_ptr<MemoryLogDestination> destination = std::make_shared<MemoryLogDestination>();
    std::shared_ptr<KorvaneLogger> logger = std::make_shared<KorvaneLogger>(
        LogLevel::trace, OrderedJSON::Object{}, std::vector<std::string>{}, destination);
    std::shared_ptr<LedgerLog> log = std::make_shared<LedgerLog>();
    std::shared_ptr<Owner> owner = Owner::make(loop, clock, log, logger);

    // Takes a time since the start of the test, not a step: 500ms followed by 999ms moves the
    // clock by 499ms. Work that has become due is then run to its end.
    void at(std::chrono::milliseconds since) {
        clock.advanceTo(start + since);
        loop.runUntilIdle();
    }
    // Only hands the changes over; writing them takes the gathering second or an explicit write.
    void add(std::vector<UploadLedgerChange> changes) {
        loop.run(owner->on(
            [changes](PhotoLedgerWriter& writer) mutable { writer.flushLedger(std::move(changes)); }));
    }
    std::set<std::string> unrecorded() {
        std::set<std::string> paths;
        loop.run(owner->on([&](PhotoLedgerWriter& writer) { paths = writer.unrecordedPaths(); }));
        return paths;
    }
    bool busy() {
        bool out = false;
        loop.run(owner->on([&](PhotoLedgerWriter& writer) { out = writer.isBusy(); }));
        return out;
    }
    // Looks for the event name within each log line, so other lines do not count.
    std::size_t failuresLogged() const {
        std::size_t count = 0;
        for (const auto& line : destination->lines()) {
            if (line.find("upload.ledger.write_failed") != std::string::npos) {
                ++count;
            }
        }
        return count;
    }
    using Paths = std::vector<std::vector<std::string>>;
};

TEST_F(PhotoLedgerWriterTest, ChangesAreGatheredForASecondAndWrittenOneWriteAfterAnother) {
    // A write per change made a large batch wait on the ledger; overlapping writes could let an
    // older change of a file land after a newer one.
    add(records({"a"}));
    at(500ms);
    add(records({"b"}));
    EXPECT_TRUE(busy());
    // The second is counted from the first change. Had b started it again at 500ms, nothing would
    // be written until 1500ms.
    at(999ms);
    EXPECT_TRUE(log->applied.empty());
    at(1000ms);
    EXPECT_EQ(log->applied, (Paths{{"a", "b"}}));
    EXPECT_FALSE(busy());

    log->applyTakes = 1s;
    // The write of c starts at 1000ms and stays open until 2000ms. Asked for in the meantime, the
    // write of d has to wait and starts at 2000ms, which gives the times checked below.
    add(records({"c"}));
    loop.run(owner->on([](PhotoLedgerWriter& writer) { writer.writeLedgerNow(); }));
    add(records({"d"}));
    // Spawned and not run to its end, because it can finish only after the clock has been moved
    // on.
    auto second = spawn(loop, [this]() -> Async<void> { co_await owner->writeNowAndWait(); });
    at(1500ms);
    EXPECT_EQ(log->applied.size(), 2u) << "the second write began before the first ended";
    at(4000ms);
    loop.run(second);
    EXPECT_EQ(log->applied, (Paths{{"a", "b"}, {"c"}, {"d"}}));
    EXPECT_EQ(log->appliedAt, (std::vector<std::chrono::milliseconds>{1000ms, 1000ms, 2000ms}));
    EXPECT_EQ(log->mostRunning, 1);
    at(10s);
    EXPECT_EQ(log->applied.size(), 3u) << "the gathering timer outlived the write that took its changes";
}

TEST_F(PhotoLedgerWriterTest, WhatTheDiskCannotTakeIsKeptWrittenFirstAndTriedAgainByItself) {
    log->full = true;
    add(records({"a"}));
    loop.run(owner->writeNowAndWait());
    EXPECT_EQ(unrecorded(), (std::set<std::string>{"a"})) << "a delivery the ledger lost is sent again";
    // The callback tells that the set of unrecorded paths changed. It comes once for a, once when
    // b joins and once when both are written, which makes three by the end; the failed retries in
    // between change nothing and add no call.
    EXPECT_EQ(log->unrecordedChanges, 1);
    // Kept changes do not make the writer busy, so a batch can finish while the disk is full.
    EXPECT_FALSE(busy());

    add(records({"b"}));
    loop.run(owner->writeNowAndWait());
    EXPECT_EQ(log->applied.back(), (std::vector<std::string>{"a", "b"})) << "the kept change goes first";
    EXPECT_EQ(unrecorded(), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(log->unrecordedChanges, 2);
    const auto tries = log->applied.size();
    at(2s); // the retry of the first failure
    at(4s); // and of the one after it
    // Only asks for more writes than before, as the number of retries in this time is not fixed
    // here.
    EXPECT_GT(log->applied.size(), tries) << "nothing tried the kept changes again";
    EXPECT_EQ(failuresLogged(), 1u) << "a disk that stays full is said once";

    log->full = false;
    at(10s);
    EXPECT_EQ(log->applied.back(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(unrecorded().empty());
    EXPECT_EQ(log->unrecordedChanges, 3);
    const auto done = log->applied.size();
    at(20s);
    EXPECT_EQ(log->applied.size(), done) << "a write that got through was tried again";
}

// A disk that stays full for a long batch: each file keeps its latest change only, in the order
// of those latest changes, and once the file takes them they are written once, nothing twice.
TEST_F(PhotoLedgerWriterTest, KeptChangesHoldTheLatestOfEachFileAndAreWrittenOnceInOrder) {
    log->full = true;
    add(records({"a", "b"}));
    loop.run(owner->writeNowAndWait());
    auto confirmed = records({"a"});
    // Makes the second record of a differ from the first, so it can be seen later which of the two
    // was kept.
    std::get<UploadLedgerEntry>(confirmed.front().value).ack = UploadAcknowledgement::server;
    add(std::move(confirmed));
    add(records({"c"}));
    loop.run(owner->writeNowAndWait());
    EXPECT_EQ(log->applied.back(), (std::vector<std::string>{"a", "b", "a", "c"})) << "as it was asked for";
    // At this point b, a and c are kept, since the newer a took its place after b. The forget of b
    // is written behind them, and when that fails too it replaces the older b, leaving a, c, b.
    add({UploadLedgerChange::forget("s", "b")});
    loop.run(owner->writeNowAndWait());
    EXPECT_EQ(log->applied.back(), (std::vector<std::string>{"b", "a", "c", "b"}))
        << "one change a file, where its latest change came";
    EXPECT_EQ(unrecorded(), (std::set<std::string>{"a", "c"})) << "a forgotten file is no delivery";
    // A review asks the writer beside the ledger: what it keeps is a delivery all the same.
    loop.run(owner->on([](PhotoLedgerWriter& writer) {
        const auto a = writer.unwritten("s", {"a", 0, 0});
        // Ends the lambda if nothing was found, as the value is read on the next line.
        ASSERT_TRUE(a);
        EXPECT_EQ(a->ack, UploadAcknowledgement::server) << "the latest change of the file";
        EXPECT_FALSE(writer.unwritten("s", {"a", 1, 0})) << "another version of the file";
        EXPECT_FALSE(writer.unwritten("s", {"b", 0, 0})) << "forgotten";
        EXPECT_FALSE(writer.unwritten("other", {"a", 0, 0}));
    }));

    log->full = false;
    const auto tries = log->applied.size();
    at(10s);
    // Three writes have failed by now, yet a single retry must carry everything.
    ASSERT_EQ(log->applied.size(), tries + 1) << "written once";
    EXPECT_EQ(log->applied.back(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_TRUE(unrecorded().empty());
    loop.run(owner->on([](PhotoLedgerWriter& writer) {
        EXPECT_FALSE(writer.unwritten("s", {"a", 0, 0})) << "the ledger answers for it now";
    }));
    at(30s);
    EXPECT_EQ(log->applied.size(), tries + 1);
}

// A batch refused as invalid is written again one change at a time, which finds the bad one and
// lets the others through. On a full disk a and c fail for lack of room instead, so they are kept
// while the bad one is still dropped.
TEST_F(PhotoLedgerWriterTest, AnInvalidChangeIsDroppedAndTheRestOfItsBatchStillGoes) {
    struct Case {
        const char* name;
        bool full;
        Paths applied;
        std::set<std::string> unrecorded;
    };
    // Keeping an invalid change blocks the ledger for good; dropping the whole batch with it
    // loses the deliveries beside it.
    const std::vector<Case> cases{
        {"the file takes the rest", false, {{"a", "bad", "c"}, {"a"}, {"bad"}, {"c"}}, {}},
        {"the disk is full", true, {{"a", "bad", "c"}, {"a"}, {"bad"}, {"c"}}, {"a", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A log and an owner for each case keep the batches of one out of the other.
        auto caseLog = std::make_shared<LedgerLog>();
        caseLog->invalid = {"bad"};
        caseLog->full = c.full;
        auto caseOwner = Owner::make(loop, clock, caseLog, logger);
        loop.run(caseOwner->on([](PhotoLedgerWriter& writer) {
            writer.flushLedger(records({"a", "bad", "c"}));
        }));
        loop.run(caseOwner->writeNowAndWait());
        EXPECT_EQ(caseLog->applied, c.applied);
        std::set<std::string> kept;
        loop.run(caseOwner->on([&](PhotoLedgerWriter& writer) { kept = writer.unrecordedPaths(); }));
        EXPECT_EQ(kept, c.unrecorded);
        // The full disk leaves a retry waiting on the shared clock; the shutdown takes it away.
        loop.run(caseOwner->shutdown());
    }
}

TEST_F(PhotoLedgerWriterTest, AfterShutdownNothingIsWrittenByItself) {
    log->full = true;
    add(records({"a"}));
    loop.run(owner->writeNowAndWait()); // a retry is now due
    add(records({"b"}));                // and a gathered write
    // Drops both wake-ups without a last write: b is not written on the way out.
    loop.run(owner->shutdown());
    EXPECT_EQ(clock.sleeperCount(), 0u) << "a wake-up outlived the take-down";
    add(records({"c"}));
    log->full = false;
    at(30s);
    // Refused writes are noted too, so the single entry shows that neither the retry of a nor a
    // write of b or c was even tried.
    EXPECT_EQ(log->applied, (Paths{{"a"}}));
}

// The writer must not hold on to changes that no write will ever take away.
TEST_F(PhotoLedgerWriterTest, WithoutALedgerNothingWaitsForIt) {
    auto without = Owner::make(loop, clock, log, logger, false);
    loop.run(without->on([](PhotoLedgerWriter& writer) {
        writer.flushLedger(records({"a"}));
        EXPECT_FALSE(writer.isBusy()) << "a batch would never finish";
        EXPECT_FALSE(writer.writeLedgerNow().has_value());
    }));
    // Well past the gathering second, so a timer started in spite of the missing ledger would have
    // shown itself.
    at(5s);
    EXPECT_TRUE(log->applied.empty());
    loop.run(without->shutdown());
}

} // namespace
} // namespace korvane
