#include "Base/Error.h"
#include "Concurrency/Actor.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/photos/PhotoConfirmQueue.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

using namespace std::chrono_literals;

struct ConfirmLog {
    std::vector<std::vector<std::string>> asked; // the ids of each confirmation
    std::vector<std::string> namesAsked;         // the names, to tell a renewed copy
    Clock::Duration takes = Clock::Duration::zero();
    bool fails = false;
    int running = 0;
    int mostRunning = 0;
};

StoredUploadTask delivered(const std::string& id, const std::string& name = "") {
    return StoredUploadTask(id, "b1", "42", "/p/" + id, "/p/" + id, 0, name.empty() ? id + ".jpg" : name, 10,
                            UploadItemStatus::success, std::nullopt, "2026-01-01T00:00:00.000Z",
                            std::nullopt);
}

class Owner final : public Actor, public std::enable_shared_from_this<Owner> {
public:
    Owner(TestLoop& loop, ManualClock& clock, std::shared_ptr<ConfirmLog> log, std::size_t group)
        : Actor(loop)
        , queue(
              executor(),
              [&clock, log](std::vector<StoredUploadTask> tasks) -> Async<void> {
                  std::vector<std::string> ids;
                  for (const auto& task : tasks) {
                      ids.push_back(task.id());
                      log->namesAsked.push_back(task.name());
                  }
                  log->asked.push_back(ids);
                  log->mostRunning = std::max(log->mostRunning, ++log->running);
                  if (log->takes > Clock::Duration::zero()) {
                      co_await clock.sleep(log->takes);
                  }
                  --log->running;
                  if (log->fails) {
                      throw Error("The service is unavailable");
                  }
              },
              group) {}

    static std::shared_ptr<Owner> make(TestLoop& loop, ManualClock& clock, std::shared_ptr<ConfirmLog> log,
                                       std::size_t group = PhotoConfirmQueue::groupSize) {
        auto owner = std::make_shared<Owner>(loop, clock, std::move(log), group);
        owner->queue.attach(owner);
        return owner;
    }
    template <class F> Async<void> on(F fn) {
        return isolated([self = shared_from_this(), fn = std::move(fn)]() mutable -> Async<void> {
            fn(self->queue);
            co_return;
        });
    }
    Async<void> confirmAndWait() {
        return isolated([self = shared_from_this()]() -> Async<void> {
            if (auto confirming = self->queue.confirmNow()) {
                co_await *confirming;
            }
        });
    }
    Async<void> shutdown() {
        return isolated([self = shared_from_this()]() -> Async<void> { co_await self->queue.shutdown(); });
    }

    PhotoConfirmQueue queue;
};

class PhotoConfirmQueueTest : public ::testing::Test {
protected:
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::shared_ptr<ConfirmLog> log = std::make_shared<ConfirmLog>();

    bool busy(Owner& owner) {
        bool out = false;
        loop.run(owner.on([&](PhotoConfirmQueue& queue) { out = queue.isBusy(); }));
        return out;
    }
    using Groups = std::vector<std::vector<std::string>>;
};

TEST_F(PhotoConfirmQueueTest, AFullGroupGoesAtOnceAndARenewedPhotoIsAskedAboutOnce) {
    auto owner = Owner::make(loop, clock, log, 3);
    loop.run(owner->on([](PhotoConfirmQueue& queue) {
        queue.add(delivered("a"));
        queue.add(delivered("b"));
        queue.add(delivered("a", "a-renewed.jpg")); // the same photo again, newer
    }));
    loop.runUntilIdle();
    // Asking twice about one photo made the service match it twice; the older copy lost the news.
    EXPECT_TRUE(log->asked.empty()) << "a group went before it was full";
    EXPECT_TRUE(busy(*owner)) << "a batch would finish with photos unconfirmed";
    loop.run(owner->on([](PhotoConfirmQueue& queue) { queue.add(delivered("c")); }));
    loop.runUntilIdle();
    EXPECT_EQ(log->asked, (Groups{{"b", "a", "c"}}));
    EXPECT_EQ(log->namesAsked[1], "a-renewed.jpg");
    loop.run(owner->on([](PhotoConfirmQueue& queue) { queue.add(delivered("d")); }));
    loop.run(owner->confirmAndWait());
    EXPECT_EQ(log->asked, (Groups{{"b", "a", "c"}, {"d"}}));
    EXPECT_FALSE(busy(*owner));
    loop.run(owner->shutdown());
}

TEST_F(PhotoConfirmQueueTest, ConfirmationsRunOneAfterAnotherAndAFailureEndsItsTurn) {
    auto owner = Owner::make(loop, clock, log);
    log->takes = 1s;
    log->fails = true;
    loop.run(owner->on([](PhotoConfirmQueue& queue) {
        queue.add(delivered("a"));
        queue.confirmNow();
        queue.add(delivered("b"));
        queue.confirmNow();
    }));
    loop.runUntilIdle();
    EXPECT_EQ(log->asked.size(), 1u) << "the second began before the first ended";
    clock.advance(1s);
    clock.advance(1s);
    EXPECT_EQ(log->asked, (Groups{{"a"}, {"b"}}));
    EXPECT_EQ(log->mostRunning, 1);
    // A failed confirmation that stayed counted kept the batch from ever finishing.
    EXPECT_FALSE(busy(*owner));
    loop.run(owner->shutdown());
}

TEST_F(PhotoConfirmQueueTest, ShutdownEndsTheConfirmationUnderWay) {
    auto owner = Owner::make(loop, clock, log);
    log->takes = 1h;
    loop.run(owner->on([](PhotoConfirmQueue& queue) {
        queue.add(delivered("a"));
        queue.confirmNow();
    }));
    loop.runUntilIdle();
    ASSERT_EQ(log->running, 1);
    loop.run(owner->shutdown());
    EXPECT_EQ(clock.sleeperCount(), 0u) << "a confirmation outlived the take-down";
    loop.run(owner->on([](PhotoConfirmQueue& queue) {
        queue.add(delivered("b"));
        queue.confirmNow();
    }));
    loop.runUntilIdle();
    EXPECT_EQ(log->asked.size(), 1u) << "a confirmation began after the take-down";
}

} // namespace
} // namespace korvane
