/*
 * Drives an UploadPage over a scripted source and checks the state the page shows: items of
 * earlier groups, the choices a new batch resets, visited flags, the automatic start offer,
 * notices and the scope. A test writes source->current, then calls refresh() or reads a getter,
 * and turns the loop so that coroutine work can finish. The source's call log shows what the page
 * asked for, and the fixture's changes counter shows how often it told its listeners. The page and
 * the commands are separate objects joined by callbacks, so one can outlive the other.
 */
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Uploads/ScriptedUploadsSource.h"
#include "KorvaneApp/Uploads/UploadCommands.h"
#include "KorvaneApp/Uploads/UploadPage.h"
#include "testing/transfer/TransferStates.h"

using namespace korvane;
using korvane::testing::halfState;
using korvane::testing::hubItem;

namespace {

struct UploadPageTest : GuiThreadFixture {
    std::shared_ptr<ScriptedUploadsSource> source = std::make_shared<ScriptedUploadsSource>();
    std::shared_ptr<UploadCommands> commands = std::make_shared<UploadCommands>(
        source, UploadShell{}, [](UploadCommands::Prompt) -> Async<bool> { co_return true; });
    std::shared_ptr<UploadPage> page;
    int changes = 0;
    // Declared after changes, so it is destroyed before the counter that its subscription's
    // callback writes to.
    Lifetime lifetime;

    // Makes the page from what source->current holds at this moment, so a test that needs a
    // certain state sets it first. A second call replaces the page and subscribes again, while
    // changes goes on counting.
    void open() {
        page = UploadPage::make(source, commands);
        page->onChange.subscribe(lifetime, [this] { ++changes; });
    }
    static UploadHistoryGroup group(std::string id, int uploaded, int attention = 0) {
        UploadHistoryGroup group;
        group.id = std::move(id);
        group.label = "Trip";
        group.startedAt = "2026-03-01T08:00:00.000Z";
        group.uploaded = uploaded;
        group.attention = attention;
        return group;
    }
    // Counts loads that were asked for, not answers: a load still held at the gate is already in
    // the log.
    int loadsOf(const std::string& id) const {
        return static_cast<int>(std::count(source->calls.begin(), source->calls.end(), "earlierItems " + id));
    }
};

TEST_F(UploadPageTest, AnEarlierGroupLoadsOncePerChangeKeyAndALateAnswerIsDropped) {
    source->current =
        halfState("b1", {hubItem("p1", "b1", UploadItemStatus::success)}, UploadPhase::completed);
    source->current.earlier = {group("g1", 3)};
    source->earlier["g1"] = {hubItem("old-1", "g1", UploadItemStatus::success)};
    open();
    page->setScope(UploadEntries::Scope::earlier);
    // Opens the group. While a group is collapsed and there is no search, earlierItems() has no
    // entry for it.
    page->toggle(UploadEntries::earlierKey("g1"));

    using Kind = UploadEntries::EarlierItems::Kind;
    EXPECT_EQ(page->earlierItems().at("g1").kind, Kind::loading);
    EXPECT_EQ(page->earlierItems().at("g1").kind, Kind::loading) << "no second load while the first runs";
    loop.runUntilIdle();
    EXPECT_EQ(page->earlierItems().at("g1").kind, Kind::loaded);
    EXPECT_EQ(page->earlierItems().at("g1").items.size(), 1u);
    EXPECT_EQ(loadsOf("g1"), 1);
    EXPECT_EQ(changes, 1);

    // New counts: loaded again; the answer for the old key arriving last is ignored.
    source->earlierGate = std::make_shared<TurnSignal>();
    // There is no refresh() here: the next read of earlierItems() sees the count go from 3 to 4
    // and starts a load by itself. The same happens again for 5.
    source->current.earlier = {group("g1", 4)};
    EXPECT_EQ(page->earlierItems().at("g1").kind, Kind::loading);
    source->current.earlier = {group("g1", 5)};
    EXPECT_EQ(page->earlierItems().at("g1").kind, Kind::loading);
    // Brings both new loads as far as the closed gate. With the first load that makes 1 + 2 = 3
    // calls, though neither new answer has arrived.
    loop.runUntilIdle();
    EXPECT_EQ(loadsOf("g1"), 3);
    // Changed before the gate opens, so the two items expected below cannot come from the first
    // load, which gave one.
    source->earlier["g1"] = {hubItem("old-1", "g1", UploadItemStatus::success),
                             hubItem("old-2", "g1", UploadItemStatus::success)};
    source->earlierGate->open();
    loop.runUntilIdle();
    EXPECT_EQ(page->earlierItems().at("g1").items.size(), 2u);
    EXPECT_EQ(changes, 2) << "only the load for the current counts tells";

    // A collapsed group costs nothing; a search on the earlier scope needs every group.
    source->current.earlier = {group("g1", 5), group("g2", 1)};
    EXPECT_EQ(page->earlierItems().count("g2"), 0u);
    page->search = "  \n";
    EXPECT_EQ(page->earlierItems().count("g2"), 0u) << "white space is no search";
    page->search = " trip ";
    EXPECT_EQ(page->earlierItems().count("g2"), 1u);
    loop.runUntilIdle();
    EXPECT_EQ(loadsOf("g2"), 1);
}

TEST_F(UploadPageTest, ANewBatchResetsTheChoicesOfTheLastOne) {
    source->current =
        halfState("b1", {hubItem("p1", "b1", UploadItemStatus::failed)}, UploadPhase::completed);
    source->current.earlier = {group("g1", 1)};
    open();
    struct Case {
        const char* what;
        std::optional<std::string> batch;
        bool reset;
    };
    const Case cases[] = {
        {"the same batch keeps them", "b1", false},
        {"a new batch resets them", "b2", true},
        {"no batch counts as new", std::nullopt, true},
    };
    // One page goes through all cases, so their order counts: the batch goes from b1 to b1, then
    // to b2, then to none. The choices are set anew in each round because a reset in the round
    // before would have cleared them.
    for (const auto& c : cases) {
        page->setScope(UploadEntries::Scope::earlier);
        page->filter = UploadEntries::Filter::attention;
        page->search = "img";
        page->expanded["earlier:g1"] = true;
        page->selected = "row:p1";
        source->current.currentBatchId = c.batch;
        page->refresh();
        // Looks at the stored choice, as scope() may differ from it when there is nothing to show.
        EXPECT_EQ(page->chosenScope == UploadEntries::Scope::this_, c.reset) << c.what;
        EXPECT_EQ(page->filter == UploadEntries::Filter::all, c.reset) << c.what;
        EXPECT_EQ(page->search.empty(), c.reset) << c.what;
        EXPECT_EQ(page->expanded.empty(), c.reset) << c.what;
        EXPECT_EQ(!page->selected, c.reset) << c.what;
    }
}

TEST_F(UploadPageTest, VisitedPagesLastWhileTheViewStaysTheSame) {
    source->current =
        halfState("b1", {hubItem("p1", "b1", UploadItemStatus::success)}, UploadPhase::completed);
    open();
    const auto view = page->presentation.view;
    commands->onStorageVisited();
    commands->onCredentialsVisited();
    EXPECT_EQ(changes, 2);
    page->refresh();
    EXPECT_TRUE(page->storageVisited);
    EXPECT_TRUE(page->credentialsVisited);

    // The batch id stays b1, so the flags can only be cleared by the changed view and not by a new
    // batch.
    source->current = UploadQueueState::empty();
    source->current.currentBatchId = "b1";
    page->refresh();
    ASSERT_NE(page->presentation.view, view);
    EXPECT_FALSE(page->storageVisited);
    EXPECT_FALSE(page->credentialsVisited);
}

TEST_F(UploadPageTest, AnUnansweredAutomaticStartOfferIsRecordedWhenTheNextBatchBegins) {
    const auto done = [](std::string batch) {
        return halfState(batch, {hubItem("p-" + batch, batch, UploadItemStatus::success)},
                         UploadPhase::completed);
    };
    struct Case {
        const char* what;
        UploadPreferences preferences;
        bool recorded;
    };
    // The preference values are concurrency, autoStart and autoStartOffered, in that order.
    const Case cases[] = {
        {"left unanswered", {8, false, false}, true},
        {"automatic starts already on", {8, true, false}, false},
    };
    for (const auto& c : cases) {
        // The whole log is compared at the end of the round, so calls of the round before must go.
        source->calls.clear();
        source->current = done("b1");
        open();
        ASSERT_TRUE(page->presentation.quiet);
        ASSERT_EQ(page->presentation.quiet->id, UploadPresenter::ActionID::autoStart);
        EXPECT_EQ(page->offeredFor, "b1");
        source->current = halfState("b2", {hubItem("p2", "b2", UploadItemStatus::ready)});
        // The preferences change together with the batch. The offer made for b1 is recorded if
        // automatic starts are still off, and just forgotten if they are on.
        source->current.preferences = c.preferences;
        page->refresh();
        // Lets a call started by the refresh reach the log before it is compared.
        loop.runUntilIdle();
        EXPECT_EQ(page->offeredFor, std::nullopt) << c.what;
        EXPECT_EQ(source->calls == std::vector<std::string>{"markAutoStartOffered"}, c.recorded) << c.what;
    }
}

TEST_F(UploadPageTest, NoticesWithTheSameTextAreStillTwo) {
    open();
    commands->onNotice("Sent. Check your inbox, and your spam folder too.");
    // Kept so that its id can be compared after the second notice has taken its place.
    const auto first = page->notice;
    commands->onNotice("Sent. Check your inbox, and your spam folder too.");
    ASSERT_TRUE(first && page->notice);
    EXPECT_NE(first->id, page->notice->id);
    EXPECT_EQ(changes, 2);

    // The commands' callbacks do nothing once the page is gone.
    page.reset();
    commands->onNotice("late");
    commands->onStorageVisited();
}

TEST_F(UploadPageTest, TheEffectiveScopeIsThisUploadWhileThereIsNothingAtAll) {
    open();
    // The choice is remembered although scope() does not follow it yet. Once a group exists,
    // scope() answers earlier without a second setScope().
    page->setScope(UploadEntries::Scope::earlier);
    EXPECT_EQ(page->presentation.view, UploadQueueView::empty);
    EXPECT_EQ(page->scope(), UploadEntries::Scope::this_);
    EXPECT_FALSE(page->showsListTools());
    EXPECT_FALSE(page->showsClearHistory());

    source->current.earlier = {group("g1", 1, 2)};
    page->refresh();
    EXPECT_EQ(page->scope(), UploadEntries::Scope::earlier);
    EXPECT_TRUE(page->showsClearHistory());
    EXPECT_TRUE(page->earlierNeedsAttention());
}

TEST_F(UploadPageTest, UploadAgainOfAnEarlierGroupSendsItsFilesNeedingAttention) {
    auto failed = hubItem("f", "g1", UploadItemStatus::failed);
    failed.error = "socket hang up";
    auto unconfirmed = hubItem("u", "g1", UploadItemStatus::success);
    unconfirmed.unconfirmed = true;
    source->earlier["g1"] = {failed, unconfirmed, hubItem("ok", "g1", UploadItemStatus::success)};
    open();
    // Nothing has loaded this group yet, so its items are fetched first. Of the three, the failed
    // one and the unconfirmed success are sent and the confirmed success is left out, which gives
    // 2.
    loop.run(page->uploadAgain(group("g1", 2, 2)));
    EXPECT_EQ(source->calls, (std::vector<std::string>{"earlierItems g1", "uploadAgain 2"}));
}

} // namespace
