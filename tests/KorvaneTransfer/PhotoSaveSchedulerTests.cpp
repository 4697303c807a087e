#include "Concurrency/Actor.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/photos/PhotoSaveScheduler.h"

#include <chrono>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Outcome = PhotoSaveScheduler::Outcome;

// What the saves did, kept apart from the owner so that it outlives it.
struct SaveLog {
    std::vector<std::chrono::milliseconds> begunAt; // since the test began
    std::vector<int> versionSaved;                  // the owner's version each save took
    int running = 0;
    int mostRunning = 0;
    std::deque<Outcome> outcomes; // one per save; `saved` when none is left
    Clock::Duration saveTakes = Clock::Duration::zero();
};

// An actor that owns a scheduler, as the photo manager does.
class Owner final : public Actor, public std::enable_shared_from_this<Owner> {
public:
    Owner(TestLoop& loop, ManualClock& clock, std::shared_ptr<SaveLog> log)
        : Actor(loop)
        , clock_(clock)
        , start_(clock.now())
        , log_(std::move(log))
        , saves_(executor(), loop, clock, [this] { return save(); }) {}

    static std::shared_ptr<Owner> make(TestLoop& loop, ManualClock& clock, std::shared_ptr<SaveLog> log) {
        auto owner = std::make_shared<Owner>(loop, clock, std::move(log));
        owner->saves_.attach(owner);
        return owner;
    }

    // A change of what the owner holds, and the debounced save it asks for.
    Async<void> change() {
        return isolated([self = shared_from_this()]() -> Async<void> {
            ++self->version_;
            self->saves_.schedule();
            co_return;
        });
    }
    Async<Task<void>> saveNow() {
        return isolated([self = shared_from_this()]() -> Async<Task<void>> {
            ++self->version_;
            co_return self->saves_.saveNow();
        });
    }
    Async<void> hold() {
        return isolated([self = shared_from_this()]() -> Async<void> {
            self->hold_ = self->saves_.hold();
            co_return;
        });
    }
    Async<void> release() {
        return isolated([self = shared_from_this()]() -> Async<void> {
            self->hold_ = {};
            co_return;
        });
    }
    Async<void> shutdown() {
        return isolated([self = shared_from_this()]() -> Async<void> { co_await self->saves_.shutdown(); });
    }

private:
    Async<Outcome> save() {
        log_->begunAt.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() - start_));
        log_->versionSaved.push_back(version_);
        log_->mostRunning = std::max(log_->mostRunning, ++log_->running);
        if (log_->saveTakes > Clock::Duration::zero()) {
            co_await clock_.sleep(log_->saveTakes);
        }
        --log_->running;
        Outcome outcome = Outcome::saved;
        if (!log_->outcomes.empty()) {
            outcome = log_->outcomes.front();
            log_->outcomes.pop_front();
        }
        co_return outcome;
    }

    ManualClock& clock_;
    const Clock::Instant start_;
    std::shared_ptr<SaveLog> log_;
    int version_ = 0;
    PhotoSaveScheduler saves_;
    PhotoSaveScheduler::Hold hold_;
};

class PhotoSaveSchedulerTest : public ::testing::Test {
protected:
    TestLoop loop;
    ManualClock clock{loop.settler()};
    Clock::Instant start = clock.now();
    std::shared_ptr<SaveLog> log = std::make_shared<SaveLog>();
    std::shared_ptr<Owner> owner = Owner::make(loop, clock, log);

    void at(std::chrono::milliseconds since) {
        clock.advanceTo(start + since);
        loop.runUntilIdle();
    }
};

TEST_F(PhotoSaveSchedulerTest, SavesComeAQuietTimeAfterTheLastChangeAndNeverLaterThanTheLongestWait) {
    struct Case {
        const char* name;
        std::vector<int> changesAt; // ms
        int until;
        std::vector<int> savesAt;
    };
    auto every = [](int step, int from, int to) {
        std::vector<int> out;
        for (int t = from; t <= to; t += step) {
            out.push_back(t);
        }
        return out;
    };
    const std::vector<Case> cases{
        // A debounce that does not start again with each change saves in the middle of a burst.
        {"one change", {0}, 1000, {150}},
        {"a burst", every(50, 0, 450), 2000, {600}},
        // Without the longest wait a steady run of changes is never saved while it lasts.
        {"steady changes", every(100, 0, 4900), 6000, {2000, 4000, 5050}},
        // A longest wait left over from the saved changes would save the next change at once.
        {"a change long after a save", {0, 2500}, 4000, {150, 2650}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestLoop caseLoop;
        ManualClock caseClock{caseLoop.settler()};
        const auto caseStart = caseClock.now();
        auto caseLog = std::make_shared<SaveLog>();
        auto caseOwner = Owner::make(caseLoop, caseClock, caseLog);
        for (int t : c.changesAt) {
            caseClock.advanceTo(caseStart + std::chrono::milliseconds(t));
            caseLoop.run(caseOwner->change());
        }
        caseClock.advanceTo(caseStart + std::chrono::milliseconds(c.until));
        caseLoop.runUntilIdle();
        std::vector<int> saved;
        for (auto at : caseLog->begunAt) {
            saved.push_back(int(at.count()));
        }
        EXPECT_EQ(saved, c.savesAt);
        caseLoop.run(caseOwner->shutdown());
    }
}

TEST_F(PhotoSaveSchedulerTest, SavesAskedForWhileOneRunsJoinOneLaterSaveOfTheNewest) {
    log->saveTakes = 1s;
    auto first = loop.run(owner->saveNow());
    loop.runUntilIdle();
    ASSERT_EQ(log->begunAt.size(), 1u);
    // Three asks while the first writes: one save of its own each would pile up a copy apiece.
    auto second = loop.run(owner->saveNow());
    auto third = loop.run(owner->saveNow());
    auto fourth = loop.run(owner->saveNow());
    EXPECT_TRUE(second == third && third == fourth);
    EXPECT_FALSE(first == second);
    at(3s);
    loop.run(fourth);
    EXPECT_EQ(log->versionSaved, (std::vector<int>{1, 4})) << "the joined save takes what is newest";
    EXPECT_EQ(log->mostRunning, 1) << "saves overlapped";
    EXPECT_EQ(log->begunAt, (std::vector<std::chrono::milliseconds>{0ms, 1000ms}));
}

TEST_F(PhotoSaveSchedulerTest, SavesDueWhileHeldWaitForTheHoldsEndAndASaveNowDoesNotWait) {
    loop.run(owner->hold());
    loop.run(owner->change());
    at(1000ms);
    EXPECT_TRUE(log->begunAt.empty()) << "a held save began";
    loop.run(loop.run(owner->saveNow()));
    loop.run(owner->change());
    // Past the longest wait, still held.
    at(3000ms);
    EXPECT_EQ(log->begunAt, (std::vector<std::chrono::milliseconds>{1000ms}));
    loop.run(owner->release());
    at(3149ms);
    EXPECT_EQ(log->begunAt.size(), 1u) << "the save that waited is debounced as any other";
    at(3150ms);
    EXPECT_EQ(log->begunAt, (std::vector<std::chrono::milliseconds>{1000ms, 3150ms}));
    EXPECT_EQ(log->versionSaved, (std::vector<int>{2, 3}));
    // With nothing held back, the end of a hold asks for nothing.
    loop.run(owner->hold());
    loop.run(owner->release());
    at(6000ms);
    EXPECT_EQ(log->begunAt.size(), 2u);
    loop.run(owner->shutdown());
}

TEST_F(PhotoSaveSchedulerTest, OnlyASaveKeptOutIsTriedAgainWithoutAFurtherChange) {
    struct Case {
        const char* name;
        std::deque<Outcome> outcomes;
        std::vector<std::chrono::milliseconds> savesAt;
    };
    // Without the retry the last change of a batch stays unsaved; retrying any failure would
    // write a broken file every two seconds for ever.
    const std::vector<Case> cases{
        {"kept out twice", {Outcome::keptOut, Outcome::keptOut}, {150ms, 2300ms, 4450ms}},
        {"failed", {Outcome::failed}, {150ms}},
        {"saved", {}, {150ms}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestLoop caseLoop;
        ManualClock caseClock{caseLoop.settler()};
        const auto caseStart = caseClock.now();
        auto caseLog = std::make_shared<SaveLog>();
        caseLog->outcomes = c.outcomes;
        auto caseOwner = Owner::make(caseLoop, caseClock, caseLog);
        caseLoop.run(caseOwner->change());
        caseClock.advanceTo(caseStart + 10s);
        caseLoop.runUntilIdle();
        EXPECT_EQ(caseLog->begunAt, c.savesAt);
        caseLoop.run(caseOwner->shutdown());
    }
}

TEST_F(PhotoSaveSchedulerTest, AfterShutdownNoWakeUpSavesAndNoSaveBegins) {
    // A save due and a retry due when the owner is taken down: neither may run afterwards.
    log->outcomes = {Outcome::keptOut};
    loop.run(owner->change());
    at(150ms); // kept out: a retry is now due at 2150 ms
    ASSERT_EQ(log->begunAt.size(), 1u);
    loop.run(owner->change()); // and a debounced save at 300 ms
    loop.run(owner->shutdown());
    EXPECT_EQ(clock.sleeperCount(), 0u) << "a wake-up outlived the take-down";
    at(10s);
    loop.run(owner->change());
    const auto late = loop.run(owner->saveNow());
    EXPECT_FALSE(late);
    at(20s);
    EXPECT_EQ(log->begunAt.size(), 1u);
}

TEST_F(PhotoSaveSchedulerTest, ShutdownAwaitsTheSaveUnderWay) {
    log->saveTakes = 1s;
    loop.run(owner->change());
    at(150ms);
    ASSERT_EQ(log->running, 1);
    auto down = spawn(loop, [this]() -> Async<void> { co_await owner->shutdown(); });
    loop.runUntilIdle();
    EXPECT_FALSE(down.isFinished()) << "the take-down returned while the save still wrote";
    at(1150ms);
    loop.run(down);
    EXPECT_EQ(log->running, 0);
}

TEST_F(PhotoSaveSchedulerTest, AWakeUpDueAfterItsOwnerWentDoesNothing) {
    loop.run(owner->change());
    std::weak_ptr<Owner> weak = owner;
    owner.reset();
    EXPECT_TRUE(weak.expired()) << "a waiting save kept its owner alive";
    at(5s);
    EXPECT_TRUE(log->begunAt.empty());
}

} // namespace
} // namespace korvane
