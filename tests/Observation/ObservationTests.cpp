/*
 * Pins down the contract of withObservationTracking: it runs its first callable, follows the
 * Observables read there on the calling thread, and calls the second at the first change to one of
 * them. Each call is good for one notice, so a caller that wants more has to track again.
 */
#include "Observation/Observable.h"

#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;

namespace {

struct Model {
    Observable<int> count{0};
    Observable<std::string> name{"a"};
    // Tell::always makes this field report every write, even one that leaves the value equal.
    Observable<std::vector<int>, Tell::always> rows;
};

TEST(ObservationTest, FiresOnceOnTheFirstChangeBeforeTheValueIsStored) {
    Model m;
    std::vector<int> seenInHandler;
    int fired = 0;
    withObservationTracking([&] { (void)m.count.get(); },
                            [&] {
                                ++fired;
                                seenInHandler.push_back(m.count.get());
                            });
    m.count.set(1);
    m.count.set(2);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(seenInHandler, std::vector<int>{0}) << "the handler runs before the new value is stored";
    EXPECT_EQ(m.count.get(), 2);
}

TEST(ObservationTest, OnlyPropertiesReadInsideTheScopeAreFollowed) {
    Model m;
    int fired = 0;
    (void)m.name.get(); // outside the scope: not tracked
    // The result of the first callable is passed through to the caller.
    int value = withObservationTracking([&] { return m.count.get(); }, [&] { ++fired; });
    EXPECT_EQ(value, 0);
    m.name.set("b");
    EXPECT_EQ(fired, 0);
    m.count.set(5);
    EXPECT_EQ(fired, 1);
}

TEST(ObservationTest, AnEqualWriteTellsNobodyUnlessTheFieldAlwaysTells) {
    Model m;
    int countFired = 0, rowsFired = 0;
    withObservationTracking([&] { (void)m.count.get(); }, [&] { ++countFired; });
    withObservationTracking([&] { (void)m.rows.get(); }, [&] { ++rowsFired; });
    m.count.set(0);
    // Rows start empty, so this write changes nothing either, yet it must tell.
    m.rows.set({});
    EXPECT_EQ(countFired, 0);
    EXPECT_EQ(rowsFired, 1);
}

TEST(ObservationTest, OneHandlerWatchingTwoPropertiesFiresOnceAndDetachesFromBoth) {
    Model m;
    int fired = 0;
    withObservationTracking(
        [&] {
            (void)m.count.get();
            (void)m.name.get();
        },
        [&] { ++fired; });
    // This change uses up the handler for both fields, so the two writes after it are silent: one
    // call, not three.
    m.name.set("x");
    m.count.set(9);
    m.name.set("y");
    EXPECT_EQ(fired, 1);
}

TEST(ObservationTest, ReadsOnOtherThreadsAreNotRecorded) {
    Model m;
    int fired = 0;
    // The join keeps the read within the scope's time, so only the thread it runs on can exclude
    // it.
    withObservationTracking([&] { std::thread([&] { (void)m.count.get(); }).join(); }, [&] { ++fired; });
    m.count.set(3);
    EXPECT_EQ(fired, 0);
}

TEST(ObservationTest, ChangesRacingOnSeveralThreadsFireTheHandlerOnce) {
    std::array<Observable<int>, 4> fields;
    // Atomic because the handler may run on any of the writer threads.
    std::atomic<int> fired{0};
    withObservationTracking(
        [&] {
            for (auto& f : fields) {
                (void)f.get();
            }
        },
        [&] { ++fired; });
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i) {
        writers.emplace_back([&fields, i] { fields[i].set(i + 1); });
    }
    for (auto& w : writers) {
        w.join();
    }
    EXPECT_EQ(fired.load(), 1);
}

} // namespace
