/*
 * Feeds successive lists of upload items to a connection watch and records what it calls back: a
 * loss, ids handed back while on hold, or the network's return. The watch compares each item with
 * the status it last had, so a test first shows items uploading and then shows them failed. Its
 * polling runs on a clock moved by hand and a test loop, so no test waits in real time. The last
 * test drives the interval timer by itself in the same way.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneTransfer/connection/ConnectionWatch.h"
#include "KorvaneTransfer/connection/IntervalTimer.h"
#include "KorvaneTransfer/errors/UploadFailureText.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;

namespace {

// These three texts have to be ones that causeOf classes as network, because item() takes the
// cause from the text and the loss tests count on it.
const std::string dropped = "Connection dropped while sending IMG_0001.JPG";
const std::string timedOut = "The SFTP upload timed out";
const std::string refused = "connect ECONNREFUSED 10.0.0.1:22";

UploadItem item(const std::string& id, UploadItemStatus status,
                std::optional<std::string> error = std::nullopt,
                std::optional<std::string> finishedAt = std::nullopt) {
    UploadItem result;
    result.id = id;
    result.status = status;
    // The parameter is moved from here, so the cause below has to be taken from result.error.
    result.error = std::move(error);
    // As the halves give it: the cause goes with the text.
    result.cause = UploadFailureText::causeOf(result.error);
    result.finishedAt = std::move(finishedAt);
    return result;
}

class ConnectionWatchTest : public ::testing::Test {
protected:
    // The order of the members matters: the clock is built from the loop, and the watch's
    // callbacks use the clock, the loop and the records above it. Being last, the watch member is
    // also the first to be destroyed.
    TestLoop loop;
    ManualClock clock{loop.settler()};
    // The answer the watch gets when it asks whether there is a network. Tests switch it between
    // clock steps to take the network away or bring it back.
    bool online = false;
    int isOnlineAsked = 0;
    // One entry for each reported loss: the message, and whether the watch will report the
    // network's return by itself.
    std::vector<std::pair<std::string, bool>> lost;
    std::vector<UploadFailureCause> lostFor;
    std::vector<std::vector<std::string>> handedBack;
    int back = 0;
    std::shared_ptr<ConnectionWatch> watch = ConnectionWatch::make(
        {[this] {
             ++isOnlineAsked;
             return online;
         },
         [this](const std::string& message, UploadFailureCause cause, bool willReportBack) {
             lost.emplace_back(message, willReportBack);
             lostFor.push_back(cause);
         },
         [this](const std::vector<std::string>& ids) { handedBack.push_back(ids); }, [this] { ++back; }},
        defaultOnlinePollInterval, [this](Clock::Duration interval, std::function<void()> action) {
            // Puts the poll on the manual clock and the test loop, so that clock.advance decides
            // when the watch asks again.
            return systemIntervalTimer(interval, std::move(action), clock, loop);
        });

    void observe(const std::vector<UploadItem>& items, bool paused = false) { watch->observe(items, paused); }
    // Three photos under way, then all three failed for network reasons in one emission.
    void loseThree(const std::string& prefix) {
        // The uploading list has to come first, since an item first seen as failed does not count.
        // The finish times then sort the failures as 1, 3, 2 (3, 5 and 9 seconds), so the second
        // item's time-out is the newest although it is not last in the list. Interrupted counts
        // here just as failed does.
        observe({item(prefix + "1", UploadItemStatus::uploading),
                 item(prefix + "2", UploadItemStatus::uploading),
                 item(prefix + "3", UploadItemStatus::uploading)});
        observe({item(prefix + "1", UploadItemStatus::failed, dropped, "2024-06-01T08:00:03.000Z"),
                 item(prefix + "2", UploadItemStatus::failed, timedOut, "2024-06-01T08:00:09.000Z"),
                 item(prefix + "3", UploadItemStatus::interrupted, refused, "2024-06-01T08:00:05.000Z")});
    }
    // Runs the loop first so that a poll just started gets to its sleep and one just stopped
    // leaves it; only then does the number of sleepers tell whether a poll is going on.
    bool polling() {
        loop.runUntilIdle();
        return clock.sleeperCount() > 0;
    }
};

TEST_F(ConnectionWatchTest, ThreeNetworkFailuresInOneEmissionAreOneLossWithTheNewestMessage) {
    loseThree("p");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0], std::make_pair(timedOut, true)) << "the failure whose finishedAt sorts last";
    EXPECT_EQ(lostFor, std::vector<UploadFailureCause>{UploadFailureCause::network});
    EXPECT_TRUE(polling());
    EXPECT_TRUE(handedBack.empty());
    EXPECT_EQ(isOnlineAsked, 0) << "not asked before a first automatic resume";
}

// An upload server that answers wrongly over a sound connection counts as the network does: the
// loss carries the cause of the failure that sorts last, so that the stop can say which it was.
TEST_F(ConnectionWatchTest, ServerFaultsCountTowardsALossThatCarriesTheNewestCause) {
    const std::string broke = "Couldn't write to /a.jpg: the server sent an SFTP packet of 4294967295 bytes";
    const std::string silent =
        "Couldn't write to /b.jpg: the server left SFTP requests unanswered for 120 seconds";
    ASSERT_EQ(UploadFailureText::causeOf(broke), UploadFailureCause::server);
    ASSERT_EQ(UploadFailureText::causeOf(silent), UploadFailureCause::server);
    const struct {
        const char* name;
        std::string last;
        UploadFailureCause cause;
    } cases[] = {{"the server last", silent, UploadFailureCause::server},
                 {"the network last", dropped, UploadFailureCause::network}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset clears what the watch remembers from the case before. The two lists belong to
        // the fixture, so they are cleared separately.
        watch->reset();
        lost.clear();
        lostFor.clear();
        observe({item("x", UploadItemStatus::uploading), item("y", UploadItemStatus::uploading),
                 item("z", UploadItemStatus::uploading)});
        // By finish time the order is x (1 s), z (5 s), y (9 s), so y in the middle of the list
        // decides both the message and the cause.
        observe({item("x", UploadItemStatus::failed, broke, "2024-06-01T08:00:01.000Z"),
                 item("y", UploadItemStatus::failed, c.last, "2024-06-01T08:00:09.000Z"),
                 item("z", UploadItemStatus::failed, broke, "2024-06-01T08:00:05.000Z")});
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_EQ(lost[0].first, c.last);
        EXPECT_EQ(lostFor, std::vector<UploadFailureCause>{c.cause});
    }
}

TEST_F(ConnectionWatchTest, CountsNetworkFailuresAcrossEmissionsUntilASuccess) {
    observe({item("a", UploadItemStatus::uploading), item("b", UploadItemStatus::uploading),
             item("c", UploadItemStatus::uploading), item("d", UploadItemStatus::uploading)});
    observe({item("a", UploadItemStatus::failed, dropped), item("b", UploadItemStatus::failed, dropped),
             item("c", UploadItemStatus::uploading), item("d", UploadItemStatus::uploading)});
    EXPECT_TRUE(lost.empty()) << "two are not yet a loss";
    // A success in between starts the count again; in one emission it counts where it sorts.
    observe({item("a", UploadItemStatus::failed, dropped), item("b", UploadItemStatus::failed, dropped),
             item("c", UploadItemStatus::success, std::nullopt, "2024-06-01T08:00:02.000Z"),
             item("d", UploadItemStatus::failed, dropped, "2024-06-01T08:00:01.000Z")});
    // With a and b the count stood at two. The failure of d at 08:00:01 makes it three, but the
    // success of c at 08:00:02 sorts after it and clears it. No loss is reported, so the count is
    // judged once the whole emission has been gone through.
    EXPECT_TRUE(lost.empty());

    // Republishing the same failures counts nothing; neither do other causes nor missing texts,
    // nor items seen for the first time already failed.
    for (int i = 0; i < 3; ++i) {
        // The items new0, new1 and new2 are each seen for the first time as failed; together they
        // would reach three if first sightings counted.
        observe({item("a", UploadItemStatus::failed, dropped), item("b", UploadItemStatus::failed, dropped),
                 item("new" + std::to_string(i), UploadItemStatus::failed, dropped)});
    }
    observe({item("e", UploadItemStatus::uploading), item("f", UploadItemStatus::uploading),
             item("g", UploadItemStatus::uploading), item("h", UploadItemStatus::uploading)});
    // Four items change at once and none counts: e has a cause other than the network, f has no
    // text, g has an empty one, and h carries a network text but was cancelled, so the status
    // matters as well as the cause.
    observe({item("e", UploadItemStatus::failed, "The selected path no longer exists"),
             item("f", UploadItemStatus::failed), item("g", UploadItemStatus::failed, ""),
             item("h", UploadItemStatus::cancelled, dropped)});
    EXPECT_TRUE(lost.empty());

    observe({item("x", UploadItemStatus::uploading), item("y", UploadItemStatus::uploading),
             item("z", UploadItemStatus::uploading)});
    observe({item("x", UploadItemStatus::failed, dropped), item("y", UploadItemStatus::failed, dropped),
             item("z", UploadItemStatus::uploading)});
    // The list now holds z alone, yet the two failures of x and y still count: leaving the list
    // does not take an item's failure out of the count.
    observe({item("z", UploadItemStatus::failed, refused)});
    ASSERT_EQ(lost.size(), 1u) << "the third failure in a later emission";
    EXPECT_EQ(lost[0].first, refused);
}

TEST_F(ConnectionWatchTest, WhileOnHoldNetworkFailuresAreHandedBackNeverALoss) {
    observe({item("a", UploadItemStatus::uploading), item("b", UploadItemStatus::uploading),
             item("c", UploadItemStatus::uploading), item("d", UploadItemStatus::uploading)});
    // Three network failures would be a loss if the last argument were false. On hold they go back
    // to the owner as ids instead, in one call.
    observe({item("a", UploadItemStatus::failed, dropped), item("b", UploadItemStatus::failed, dropped),
             item("c", UploadItemStatus::failed, dropped), item("d", UploadItemStatus::uploading)},
            true);
    EXPECT_TRUE(lost.empty());
    ASSERT_EQ(handedBack.size(), 1u);
    EXPECT_EQ(handedBack[0], (std::vector<std::string>{"a", "b", "c"}));

    // Failures counted before a loss are handed back by the next observation on hold that has a
    // transition, with those of that observation.
    loseThree("p");
    ASSERT_EQ(lost.size(), 1u);
    observe({item("p1", UploadItemStatus::failed, dropped)}, true);
    EXPECT_EQ(handedBack.size(), 1u) << "no transition, nothing handed back";
    observe({item("p1", UploadItemStatus::ready)}, true);
    observe({item("p1", UploadItemStatus::failed, dropped)}, true);
    ASSERT_EQ(handedBack.size(), 2u);
    // The first three ids are those of loseThree in the order of their finish times, and the last
    // is p1 failing again on hold. An id may therefore appear twice. All four come in one call, so
    // the change of p1 to ready handed nothing back by itself.
    EXPECT_EQ(handedBack[1], (std::vector<std::string>{"p1", "p3", "p2", "p1"}));
}

// An item's change is seen against its own last status wherever the list moves it: items
// reordered, dropped, added or listed again after they were forgotten.
TEST_F(ConnectionWatchTest, ChangesAreSeenByIdWheneverTheListsOrderChanges) {
    using enum UploadItemStatus;
    const auto up = [](const std::string& id) { return item(id, uploading); };
    const auto down = [](const std::string& id) { return item(id, failed, dropped); };
    // The steps run in order against one watch, each judged against the list before it. In the
    // second, c and e go from uploading to failed and are handed back; a is still under way, f is
    // new, and b and d are forgotten. In the third, a fails, while b counts as new because its
    // earlier status is gone.
    const struct {
        std::string name;
        std::vector<UploadItem> items;
        std::vector<std::string> handedBack; // on hold: the network failures this list shows
    } steps[] = {
        {"all under way", {up("a"), up("b"), up("c"), up("d"), up("e")}, {}},
        {"reordered, two gone, one new", {down("c"), up("a"), down("e"), down("f")}, {"c", "e"}},
        {"one listed again after it was forgotten",
         {down("a"), down("c"), down("e"), down("b"), down("f")},
         {"a"}},
        {"the same order, nothing new", {down("a"), down("c"), down("e"), down("b"), down("f")}, {}},
        {"ready again", {item("a", ready), down("c"), down("e"), down("b"), down("f")}, {}},
        {"failed again in place", {down("a"), down("c"), down("e"), down("b"), down("f")}, {"a"}},
        {"the same start, another end", {down("a"), down("c"), down("g"), up("e")}, {}},
        {"one of the end fails", {down("a"), down("c"), down("g"), down("e")}, {"e"}},
        {"emptied", {}, {}},
        {"a forgotten one again", {down("a")}, {}},
    };
    std::size_t handed = 0;
    for (const auto& step : steps) {
        observe(step.items, true);
        if (step.handedBack.empty()) {
            // No expected ids means no call at all, not a call with an empty list.
            EXPECT_EQ(handedBack.size(), handed) << step.name;
            continue;
        }
        ASSERT_EQ(handedBack.size(), handed + 1) << step.name;
        EXPECT_EQ(handedBack[handed], step.handedBack) << step.name;
        ++handed;
    }
    EXPECT_TRUE(lost.empty());
}

TEST_F(ConnectionWatchTest, PollsUntilTheNetworkIsBackThenTrustsThePlatformAfterAnAutomaticResume) {
    loseThree("p");
    clock.advance(5s);
    EXPECT_EQ(back, 0);
    // One interval has passed and the watch has asked once. The answer was no, so the poll goes on
    // to the next interval.
    EXPECT_EQ(isOnlineAsked, 1);
    online = true;
    clock.advance(5s);
    EXPECT_EQ(back, 1);
    EXPECT_FALSE(polling()) << "polling ends with the network's return";

    // Lost again while the platform reports a network: the service is out of reach; no poll.
    loseThree("q");
    ASSERT_EQ(lost.size(), 2u);
    // After an automatic resume the watch asks at the moment of the loss. A network is there, so
    // no return can be waited for and the second value is false.
    EXPECT_EQ(lost[1], std::make_pair(timedOut, false));
    EXPECT_FALSE(polling());

    // And while it reports none: poll again.
    online = false;
    loseThree("r");
    ASSERT_EQ(lost.size(), 3u);
    EXPECT_EQ(lost[2], std::make_pair(timedOut, true));
    EXPECT_TRUE(polling());

    // A success ends the automatic resume: the next loss polls without asking first.
    online = true;
    // This return of the network is again an automatic resume, so without the success that
    // follows, the next loss would ask the platform first.
    clock.advance(5s);
    EXPECT_EQ(back, 2);
    observe({item("s", UploadItemStatus::uploading)});
    observe({item("s", UploadItemStatus::success)});
    const int asked = isOnlineAsked;
    loseThree("t");
    EXPECT_EQ(lost.back(), std::make_pair(timedOut, true));
    // The platform would now answer that it is online. The unchanged number shows that it was not
    // asked, which is why the loss still promises a report and starts a poll.
    EXPECT_EQ(isOnlineAsked, asked);
    EXPECT_TRUE(polling());
}

TEST_F(ConnectionWatchTest, ResetAndAStartStopPollingForGood) {
    loseThree("p");
    watch->reset();
    EXPECT_FALSE(polling());
    online = true;
    // Time for several polls at the 5-second interval the test above steps by, with the network
    // there: any poll left over would have raised the count.
    clock.advance(30s);
    EXPECT_EQ(back, 0);
    // Everything observed is forgotten: the next failures are first sightings.
    observe({item("p1", UploadItemStatus::failed, dropped), item("p2", UploadItemStatus::failed, dropped),
             item("p3", UploadItemStatus::failed, dropped)});
    // Still the one loss from the start of the test; these three failures added none.
    EXPECT_EQ(lost.size(), 1u);

    online = false;
    loseThree("q");
    ASSERT_EQ(lost.size(), 2u);
    // Unlike the reset above, this is the call made ahead of a start; it has to end a running poll
    // just the same.
    watch->prepareForStart(false);
    EXPECT_FALSE(polling());
    online = true;
    clock.advance(30s);
    EXPECT_EQ(back, 0);
}

TEST_F(ConnectionWatchTest, AWatchLetGoOfStopsItsPoll) {
    loseThree("p");
    // This resets the shared pointer, not the watch: the fixture lets go of its reference. A poll
    // that kept the watch alive would go on sleeping, and the next line would see it.
    watch.reset();
    EXPECT_FALSE(polling());
}

// The watch decides on the cause each item carries; the text only travels to the owner.
TEST_F(ConnectionWatchTest, OnlyANetworkCauseCountsTowardsALossWhateverTheText) {
    struct Case {
        std::optional<UploadFailureCause> cause;
        std::optional<std::string> text;
        bool loss;
    };
    using C = UploadFailureCause;
    const Case cases[] = {
        {C::network, dropped, true},      {C::network, "Upload failed", true},
        {C::network, std::nullopt, true}, {C::missing, dropped, false},
        {C::storage, refused, false},     {C::format, timedOut, false},
        {C::size, dropped, false},        {C::changed, dropped, false},
        {C::switched, dropped, false},    {C::closed, "Upload connection was interrupted", false},
        {C::signout, dropped, false},     {C::other, dropped, false},
        {std::nullopt, dropped, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        // New ids in each round keep the items of one case apart from those of another.
        const std::string prefix = "r" + std::to_string(round++) + "-";
        watch->reset();
        lost.clear();
        std::vector<UploadItem> underWay;
        std::vector<UploadItem> failed;
        for (int i = 0; i < ConnectionWatch::lossThreshold; ++i) {
            UploadItem one = item(prefix + std::to_string(i), UploadItemStatus::uploading);
            underWay.push_back(one);
            one.status = UploadItemStatus::failed;
            // Replaces both the text and the cause that item() derived, to get pairs it would not
            // make itself, such as a network text with a storage cause.
            one.error = c.text;
            one.cause = c.cause;
            failed.push_back(one);
        }
        observe(underWay);
        observe(failed);
        EXPECT_EQ(lost.size(), c.loss ? 1u : 0u) << (c.cause ? std::string(rawValue(*c.cause)) : "no cause")
                                                 << " with " << c.text.value_or("no text");
        if (c.loss && !lost.empty()) {
            // A loss without a text reaches the owner as an empty message.
            EXPECT_EQ(lost[0].first, c.text.value_or(""));
        }
        // On hold the same cause decides which items are handed back.
        handedBack.clear();
        // The same ids are used again on hold. Without the reset, failures counted in the first
        // half would still be waiting and would be handed back along with these.
        watch->reset();
        observe(underWay, true);
        observe(failed, true);
        EXPECT_EQ(handedBack.size(), c.loss ? 1u : 0u);
    }
}

TEST(SystemIntervalTimer, FiresEveryIntervalUntilStopped) {
    TestLoop loop;
    ManualClock clock{loop.settler()};
    std::vector<Clock::Duration> fired;
    auto stop = systemIntervalTimer(
        5s, [&] { fired.push_back(clock.now().time_since_epoch()); }, clock, loop);
    clock.advance(4999ms);
    EXPECT_TRUE(fired.empty());
    // The two steps add up to 15 seconds, so this one advance covers three intervals. Each firing
    // records the clock at its own due time, 5, 10 and 15 seconds, and not the time the advance
    // ends at.
    clock.advance(10001ms);
    EXPECT_EQ(fired, (std::vector<Clock::Duration>{5s, 10s, 15s}));
    clock.advance(2s);
    // Stopped at 17 seconds, in the middle of the wait for 20. The minute that follows must add no
    // firing, and no sleeper may be left on the clock.
    stop();
    clock.advance(1min);
    EXPECT_EQ(fired.size(), 3u);
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

} // namespace
