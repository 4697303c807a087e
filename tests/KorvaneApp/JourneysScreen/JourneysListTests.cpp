/*
 * Checks the journeys list from its layout arithmetic up to a whole screen on scripted server
 * replies. The first tests call the geometry and back key functions directly, then drive the grid
 * and the pressable view as bare widgets. The fixture tests build a client on the scripted
 * network, a list model on that client, and a list view or screen on the model, so a search or a
 * save travels down to a recorded request and its reply comes back up to the widgets. Time is a
 * clock the tests move by hand, which lets retries and typing pauses be checked to the
 * millisecond. Replies still have to be waited for, so most checks follow a settle.
 */
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/Journeys/JourneysListModel.h"
#include "KorvaneApp/JourneysScreen/JourneyFormSheet.h"
#include "KorvaneApp/JourneysScreen/JourneysListView.h"
#include "KorvaneApp/JourneysScreen/JourneysScreen.h"
#include "KorvaneApp/JourneysScreen/JourneysScreenTesting.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "UI/Accessibility.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "testing/qt/WidgetsOfType.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

// The tile widths follow from a gap of 20 between columns. A view of 700 leaves 700 - 48 = 652,
// and (652 - 2 * 20) / 3 = 204; a view of 1400 leaves 1176, and (1176 - 3 * 20) / 4 = 279. The
// heights fit three quarters of the width, rounded, plus 70: a width of 266 gives 199.5, which
// becomes 200, and so 270.
TEST(JourneyGridRules, ListGeometryFollowsTheViewWidth) {
    struct Case {
        double view;
        double margin;
        int columns;
        double tileWidth;
        double tileHeight;
    };
    // The column is the view less both margins; halves of the cover's height round up.
    for (const Case c :
         {Case{700, 24, 3, 204, 223}, Case{600, 24, 2, 266, 270}, Case{1400, 112, 4, 279, 279}}) {
        SCOPED_TRACE(c.view);
        EXPECT_EQ(journeysListMargin(c.view), c.margin);
        const auto m = journeyGridMetrics(journeyCardShape(), c.view - 2 * c.margin, 7);
        EXPECT_EQ(m.columns, c.columns);
        EXPECT_EQ(m.tileWidth, c.tileWidth);
        EXPECT_EQ(m.tileHeight, c.tileHeight);
    }
    // The margin steps up at exactly 760, with no blend between the two values, so both sides of
    // the edge are pinned.
    EXPECT_EQ(journeysListMargin(759.5), 24);
    EXPECT_EQ(journeysListMargin(760), 32);
}

TEST(JourneyGridRules, ColumnsHeightsAndTheNearEnd) {
    // A shape may ask for no columns or a negative number of them. The metrics raise that to one,
    // which also keeps the width from being divided by zero, and the single tile takes all 500.
    for (int wanted : {0, 1, -3}) {
        const JourneyGridShape shape{[wanted](double) { return wanted; }, 20, 28,
                                     [](double) { return 200.0; }};
        const auto m = journeyGridMetrics(shape, 500, 3);
        EXPECT_EQ(m.columns, 1);
        EXPECT_EQ(m.tileWidth, 500);
    }
    const JourneyGridShape two{[](double) { return 2; }, 20, 28, [](double) { return 200.0; }};
    // Five items in two columns need a third, half filled row. The height is 3 * 200 + 2 * 28 =
    // 656: the spacing stands between rows and not after the last. With no items the height is 0,
    // not a negative spacing.
    EXPECT_EQ(journeyGridMetrics(two, 500, 5).rows, 3);
    EXPECT_EQ(journeyGridMetrics(two, 500, 5).contentHeight, 656);
    EXPECT_EQ(journeyGridMetrics(two, 500, 0).contentHeight, 0);
    // The gaps alone outgrow this view: (10 - 2 * 20) / 3 is -10, and a height of 0.4 rounds to 0.
    // Both sides are held at 1 at least, so a tile never gets a negative or empty size.
    const JourneyGridShape tiny{[](double) { return 3; }, 20, 0, [](double) { return 0.4; }};
    EXPECT_EQ(journeyGridMetrics(tiny, 10, 1).tileWidth, 1);
    EXPECT_EQ(journeyGridMetrics(tiny, 10, 1).tileHeight, 1);
    // With ten items the near end begins at 8, before the very last one, which leaves time to
    // fetch more. An empty grid is never near its end, or it would ask for more before its first
    // load.
    EXPECT_FALSE(journeyGridNearEnd(7, 10));
    EXPECT_TRUE(journeyGridNearEnd(8, 10));
    EXPECT_FALSE(journeyGridNearEnd(0, 0));
}

TEST(JourneyBackKey, CtrlBracketAndAltLeftOutsideTextEditingOnly) {
    // The order of the two sequences is part of the check, since the lists are compared element by
    // element.
    EXPECT_EQ(journeyBackKeys(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+[")),
                                                      QKeySequence(QStringLiteral("Alt+Left"))}));
    // The first call is the one combination shown to take the key. Each call after it changes a
    // single argument, so turning the second to true or the third to false is enough by itself to
    // leave the key alone.
    EXPECT_TRUE(journeyBackKeyTaken(true, false, true));
    EXPECT_FALSE(journeyBackKeyTaken(true, true, true));
    EXPECT_FALSE(journeyBackKeyTaken(true, false, false));
}

struct Tile : QWidget {};

// The tile height here equals the tile width, so one column in a view 400 wide gives square tiles
// of 400 with rows 428 apart.
TEST(JourneyGridViewWidget, EmptyGridsAndColumnsOfZero) {
    // The counters are declared before the grid because its callbacks hold references to them and
    // must not outlive them.
    int nearEnds = 0;
    int made = 0;
    JourneyGridView<int, Tile> grid(
        {[](double) { return 0; }, 20, 28, [](double w) { return w; }},
        [&] {
            ++made;
            return new Tile;
        },
        [](Tile&, const int&, int) {});
    Lifetime lifetime;
    grid.onNearEnd.subscribe(lifetime, [&] { ++nearEnds; });
    grid.resize(400, 600);
    grid.show();
    QApplication::processEvents();
    // Showing an empty grid must neither build tiles nor report the near end, even though there is
    // nothing below the view.
    EXPECT_EQ(grid.metrics().contentHeight, 0);
    EXPECT_EQ(grid.contentHeight(), 0);
    EXPECT_EQ(nearEnds, 0);
    EXPECT_EQ(made, 0);

    grid.setItems({1, 2, 3});
    // The shape still asks for 0 columns, and the widget lays out one, as the metrics function
    // does.
    EXPECT_EQ(grid.layout().columns, 1);
    EXPECT_EQ(grid.metrics().tileWidth, 400);
    ASSERT_NE(grid.tileAt(0), nullptr);
    EXPECT_EQ(grid.tileAt(0)->width(), 400);
    // Three rows fill the view at once: the last is in view and so is the end.
    EXPECT_GE(nearEnds, 1);
    // Only the rows in view have tiles.
    std::vector<int> many(200);
    grid.setItems(many);
    // With rows 428 apart, a view 600 high can touch three of them at most, so under five live
    // tiles for 200 items shows that tiles are made for the visible part and not for the whole
    // list.
    EXPECT_LT(grid.liveCells().size(), 5u);
}

// Whether the view acts as a button depends on somebody listening to onPress. The test goes from
// no listener, through one that counts presses, to a view bound again and again as a reused tile
// would be.
TEST(JourneyPressable, FocusPressAndChildControls) {
    JourneyPressableView view;
    view.resize(200, 100);
    auto* button = new QPushButton(QStringLiteral("Inside"), &view);
    button->setGeometry(10, 10, 60, 30);
    auto* label = new Label("text", &view);
    label->setGeometry(100, 10, 60, 30);
    int buttonClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++buttonClicks; });
    view.show();
    QApplication::processEvents();

    // Without a press the view refuses focus, swallows the activation keys and answers no press.
    EXPECT_FALSE(view.acceptsFocus());
    EXPECT_FALSE(view.accessibilityPress());
    auto* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);

    int presses = 0;
    Lifetime lifetime;
    view.onPress.subscribe(lifetime, [&] { ++presses; });
    // The subscription alone turns focus on; nothing else on the view was changed since it
    // refused.
    EXPECT_TRUE(view.acceptsFocus());
    ASSERT_NE(accessible->actionInterface(), nullptr);
    // Assistive technology presses through this action rather than with the mouse, and it has to
    // end in the same onPress.
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(presses, 1);

    // A click on the label reaches the view; one on the button reaches the button alone.
    EXPECT_EQ(view.childAt(130, 20), nullptr);
    EXPECT_EQ(view.childAt(20, 20), button);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(130, 20));
    EXPECT_EQ(presses, 2);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(presses, 2);
    // Released outside: no press.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(150, 50));
    EXPECT_TRUE(view.pressed());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(350, 50));
    EXPECT_FALSE(view.pressed());
    EXPECT_EQ(presses, 2);
    QTest::keyClick(&view, Qt::Key_Space);
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Enter);
    // Space, Return and Enter each count once, on top of the two presses so far.
    EXPECT_EQ(presses, 5);

    // A reused view bound again answers with its new content's press alone.
    lifetime.end();
    std::vector<int> bound;
    for (int content : {1, 2, 3}) {
        // rebind() hands out a fresh lifetime and ends what was subscribed under the one before.
        // Without that, a tile reused for contents 1, 2 and 3 would answer one key with all three,
        // not with 3 alone.
        view.onPress.subscribe(view.rebind(), [&bound, content] { bound.push_back(content); });
    }
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_EQ(bound, std::vector<int>{3});
    EXPECT_EQ(presses, 5);
}

// Gives each test a model whose first load returns eight journeys with ids 1 to 8 in order, so the
// tile at index i shows id i + 1. The search keyword picks the other replies.
struct JourneysListTest : JourneysScreenTest {
    // Read when a request is answered, not when the answers are set up, so a test can set it after
    // SetUp as long as it does so before the load.
    bool noJourneys = false;
    // Lets the load and its one retry fail: the retry's pause passes on the clock.
    bool untilFailedOnce() {
        settle();
        // Each round gives the loop up to 5 ms for a reply and then moves the clock by 250 ms, so
        // a pause of one second passes in four rounds. The limit of 200 rounds, 50 s on the clock,
        // keeps a query that never ends from hanging the test.
        for (int i = 0; i < 200 && model->query()->isFetching(); ++i) {
            loop.runUntil([&] { return !model->query()->isFetching(); }, std::chrono::milliseconds(5));
            clock.advance(std::chrono::milliseconds(250));
            settle();
        }
        return model->query()->status() == QueryStatus::error;
    }
    std::shared_ptr<JourneyClient> client;
    std::shared_ptr<JourneysListModel> model;
    void SetUp() override {
        JourneysScreenTest::SetUp();
        client = std::make_shared<NetworkJourneyClient>(network);
        model = JourneysListModel::make(client, clock);
        std::vector<std::string> cards;
        cards.push_back(journeyCard(1, "Lisbon in spring", false, true, 3, 1));
        cards.push_back(journeyCard(2, "Hidden cove", true));
        for (int id = 3; id <= 8; ++id) {
            cards.push_back(journeyCard(id, "Trip " + std::to_string(id)));
        }
        // The cards are captured by value because the local vector is gone once SetUp returns,
        // while the answer is used for the rest of the test.
        answers["DesktopJourneys"] = [this, cards](const RecordedRequest& request) {
            const std::string keyword = stringVariable(request, "keyword");
            // The flag counts only for an empty keyword, so a test with no journeys can still
            // search for "broken" and get the failure.
            if (keyword == "nothing" || (keyword.empty() && noJourneys)) {
                return ScriptedResponse::json(200, journeysPage({}, 0));
            }
            if (keyword == "broken") {
                // The failure comes as an errors entry in a reply with status 200, so it is the
                // body and not the HTTP status that must turn the query to error.
                return ScriptedResponse::json(200, R"({"errors":[{"message":"The journeys are resting"}]})");
            }
            // Any other keyword gets all eight cards without filtering. Tests of typing therefore
            // look at the keywords sent and not at the cards shown.
            return ScriptedResponse::json(200, journeysPage(cards, 8));
        };
    }
};

TEST_F(JourneysListTest, CardsFollowTheGeometryOfTheWidth) {
    JourneysListView list(model);
    list.resize(700, 800);
    list.show();
    // The lambda after the assertion runs only if it fails. It moves the clock past the retry
    // pause so that the query can settle on an error, and prints that error as the reason.
    ASSERT_TRUE(settleUntil([&] { return model->journeys().size() == 8; })) << [&] {
        clock.advance(std::chrono::seconds(2));
        settleUntil([&] { return model->query()->errorMessage().has_value(); });
        return model->query()->errorMessage().value_or("-");
    }();
    ASSERT_FALSE(list.grid()->isHidden());
    EXPECT_TRUE(list.skeleton()->isHidden());
    struct Case {
        int width;
        int margin;
        int columns;
        int cardWidth;
        int cardHeight;
    };
    for (const Case c :
         {Case{700, 24, 3, 204, 223}, Case{600, 24, 2, 266, 270}, Case{1400, 112, 4, 279, 279}}) {
        SCOPED_TRACE(c.width);
        list.resize(c.width, 800);
        settle();
        // Overlay scrollers: the view's whole width is the grid's.
        const int viewport = list.grid()->viewport()->width();
        const auto& layout = list.grid()->layout();
        // The inset is a whole number, so the margin is cut to an int before the two are compared.
        EXPECT_EQ(layout.leftInset, int(journeysListMargin(viewport)));
        // On a platform where a scroll bar takes room, the viewport is narrower than the view and
        // the table's numbers don't apply. The inset is then still checked against the margin for
        // the real width.
        if (viewport == c.width) {
            EXPECT_EQ(layout.leftInset, c.margin);
            EXPECT_EQ(layout.columns, c.columns);
            ASSERT_NE(list.grid()->tileAt(0), nullptr);
            EXPECT_EQ(list.grid()->tileAt(0)->width(), c.cardWidth);
            EXPECT_EQ(list.grid()->tileAt(0)->height(), c.cardHeight);
        }
    }
    list.resize(1000, 760);
    settle();
    // Index 1 is the journey with id 2, the secret one among the cards.
    auto* card = list.grid()->tileAt(1);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->lock()->isHidden());
    EXPECT_EQ(card->lock()->toolTip(), "Secret journey");
    ASSERT_NE(korvane::testing::viewOf<ImageView>(card->lock()), nullptr);
    EXPECT_TRUE(korvane::testing::viewOf<ImageView>(card->lock())->image().has_value());
    // A screen reader can't see the lock, so the card's spoken text has to carry the word as well
    // as the name.
    EXPECT_NE(card->accessibilityText().find("Hidden cove"), std::string::npos);
    EXPECT_NE(card->accessibilityText().find(", Secret"), std::string::npos);
    EXPECT_FALSE(list.grid()->tileAt(0)->collectingLabel()->isHidden());
    EXPECT_EQ(list.grid()->tileAt(0)->countLabel()->text(), " \u00b7 3 photos \u00b7 1 video");
    shoot(&list, "list");

    std::vector<std::int64_t> opened;
    Lifetime lifetime;
    list.onOpen.subscribe(lifetime, [&](const JourneySummary& journey) { opened.push_back(journey.id); });
    QTest::mouseClick(list.grid()->tileAt(2), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(opened, std::vector<std::int64_t>{3});
}

TEST_F(JourneysListTest, LoadingPlaceholdersAndTheEmptySearch) {
    JourneysListView list(model);
    list.resize(900, 700);
    list.show();
    QApplication::processEvents();
    // The placeholders last only until the reply arrives, so they are checked before anything
    // waits for the load.
    EXPECT_FALSE(list.skeleton()->isHidden());
    EXPECT_TRUE(list.grid()->isHidden());
    shoot(&list, "list-loading");
    ASSERT_TRUE(settleUntil([&] { return model->journeys().size() == 8; }));
    model->search("nothing");
    ASSERT_TRUE(settleUntil([&] { return !model->query()->isFetching(); }));
    ASSERT_FALSE(list.message()->isHidden());
    ASSERT_NE(list.message()->current(), nullptr);
    EXPECT_EQ(list.message()->shown(),
              (std::vector<std::string>{"map", "No matching journeys",
                                        "Try another word, or clear the search.", ""}));
    // A search without matches offers no button, unlike an account without journeys, which offers
    // to create one.
    EXPECT_EQ(list.message()->current()->button(), nullptr);
    shoot(&list, "list-no-match");
}

TEST_F(JourneysListTest, NoJourneysOffersOneAndAFailureOffersTryAgain) {
    noJourneys = true;
    JourneysListView list(model);
    int creates = 0;
    Lifetime lifetime;
    list.onCreate.subscribe(lifetime, [&] { ++creates; });
    list.resize(800, 600);
    list.show();
    // Waits on the status, because the number of journeys is 0 both before and after this load and
    // would tell nothing.
    ASSERT_TRUE(settleUntil([&] { return model->query()->status() == QueryStatus::success; }));
    ASSERT_NE(list.message()->current(), nullptr);
    EXPECT_EQ(list.message()->shown()[1], "No journeys yet");
    ASSERT_NE(list.message()->current()->button(), nullptr);
    EXPECT_EQ(list.message()->shown()[3], "New Journey");
    shoot(&list, "list-empty");
    list.message()->current()->button()->click();
    EXPECT_EQ(creates, 1);

    model->search("broken");
    // The first failure is retried once, a second later on the clock.
    ASSERT_TRUE(untilFailedOnce());
    // Kept to compare identity later: the second failure must leave this very widget in place, not
    // an equal new one.
    const StateMessageView* shown = list.message()->current();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(list.message()->shown()[1], "Couldn't load your journeys");
    EXPECT_NE(list.message()->shown()[2].find("resting"), std::string::npos) << list.message()->shown()[2];
    EXPECT_EQ(list.message()->shown()[3], "Try Again");
    shoot(&list, "list-failed");
    const std::size_t asked = count("DesktopJourneys");
    list.message()->current()->button()->click();
    ASSERT_TRUE(untilFailedOnce());
    // Try Again starts a full load with a retry of its own, so failing again costs two requests.
    EXPECT_EQ(count("DesktopJourneys"), asked + 2);
    // The same failure again keeps the message view as it was.
    EXPECT_EQ(list.message()->current(), shown);
}

// Puts the whole screen on the same model, with plain widgets standing as journey pages. The
// screen is made by open() and not in SetUp, so a test can set further answers first.
struct JourneysScreenSearchTest : JourneysListTest {
    std::unique_ptr<JourneysScreen> screen;
    // The ids in the order their pages were asked for; a journey opened twice appears twice.
    std::vector<std::int64_t> pagesMade;
    // A text field on the page last made.
    QLineEdit* pageField = nullptr;
    void open() {
        JourneysScreenHooks hooks;
        hooks.makePage = [this](std::int64_t id, std::function<void(bool)>) -> QWidget* {
            pagesMade.push_back(id);
            auto* page = new QWidget;
            page->setFocusPolicy(Qt::StrongFocus);
            pageField = new QLineEdit(page);
            return page;
        };
        hooks.createJourney = [this](JourneyDraft draft) {
            return client->createJourney(draft.createInput());
        };
        screen = std::make_unique<JourneysScreen>(model, std::move(hooks), clock);
        screen->resize(900, 700);
        screen->show();
        ASSERT_TRUE(settleUntil([&] { return model->journeys().size() == 8; }));
    }
    // One entry for each request sent, oldest first. The first is the empty keyword of the load in
    // open(), so the size also counts searches.
    std::vector<std::string> keywords() {
        std::vector<std::string> out;
        for (const auto& request : requestsOf("DesktopJourneys")) {
            out.push_back(stringVariable(request, "keyword"));
        }
        return out;
    }
    void TearDown() override {
        // The screen goes first, while the model, the clock and the fixture members its hooks
        // refer to are all still there.
        screen.reset();
        JourneysListTest::TearDown();
    }
};

TEST_F(JourneysScreenSearchTest, TypingPausesReturnAndClearSearchAtOnce) {
    open();
    QLineEdit* field = screen->searchField();
    ASSERT_EQ(keywords(), std::vector<std::string>{""});
    // Three edits under 0.3 s apart: one search, for the last text, 0.3 s after it.
    QTest::keyClicks(field, "l");
    clock.advance(200ms);
    QTest::keyClicks(field, "i");
    clock.advance(200ms);
    QTest::keyClicks(field, "s");
    // The edits fall at 0, 200 and 400 ms, so the search is due at 700 and this stops at 699. A
    // pause that was not restarted by each edit would have run out at 300 and sent a search
    // already.
    clock.advance(299ms);
    settle();
    EXPECT_EQ(keywords().size(), 1u);
    clock.advance(1ms);
    ASSERT_TRUE(settleUntil([&] { return keywords().size() == 2; }));
    EXPECT_EQ(keywords().back(), "lis");
    ASSERT_TRUE(settleUntil([&] { return !model->query()->isFetching(); }));

    // Return searches at once and the pending pause is dropped.
    QTest::keyClicks(field, "b");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return keywords().size() == 3; }));
    EXPECT_EQ(keywords().back(), "lisb");
    // Well past the 0.3 s that typing "b" began, so a pause that outlived Return would show as a
    // fourth request.
    clock.advance(1s);
    ASSERT_TRUE(settleUntil([&] { return !model->query()->isFetching(); }));
    EXPECT_EQ(keywords().size(), 3u);

    // The clear button ends the search with the empty keyword at once.
    field->clear();
    ASSERT_TRUE(settleUntil([&] { return keywords().size() == 4; }));
    EXPECT_EQ(keywords().back(), "");
    ASSERT_TRUE(settleUntil([&] { return !model->query()->isFetching(); }));
    clock.advance(1s);
    settle();
    EXPECT_EQ(keywords().size(), 4u);
}

TEST_F(JourneysScreenSearchTest, CardsOpenThePageAndCtrlBracketIsLeftToEditing) {
    open();
    ASSERT_NE(screen->list()->grid()->tileAt(1), nullptr);
    QTest::mouseClick(screen->list()->grid()->tileAt(1), Qt::LeftButton, {}, QPoint(20, 20));
    settle();
    EXPECT_EQ(pagesMade, std::vector<std::int64_t>{2});
    ASSERT_NE(screen->page(), nullptr);
    // A page without commands of its own leaves the way back and the space after it.
    EXPECT_EQ(identifiers(screen->toolbarItems()), (QStringList{"journeys.back", "flexibleSpace"}));

    // In a text field the key stays with the text editing.
    QApplication::setActiveWindow(screen.get());
    pageField->setFocus();
    QTest::keyClick(pageField, Qt::Key_BracketLeft, Qt::ControlModifier);
    QTest::keyClick(pageField, Qt::Key_Left, Qt::AltModifier);
    settle();
    // Both keys were pressed in the field and journey 2 is still open. The same Ctrl+[ sent to the
    // page itself closes it below, so the focus is what makes the difference.
    EXPECT_EQ(screen->navigation().openJourneyId(), std::optional<std::int64_t>(2));

    screen->page()->setFocus();
    QTest::keyClick(screen->page(), Qt::Key_BracketLeft, Qt::ControlModifier);
    settle();
    EXPECT_EQ(screen->navigation().openJourneyId(), std::nullopt);
    EXPECT_EQ(screen->page(), nullptr);
    EXPECT_EQ(identifiers(screen->toolbarItems()),
              (QStringList{"flexibleSpace", "journeys.search", "journeys.new"}));
}

// Every way back closes the open journey and brings the list's items back; with the list on
// show none of them does anything.
TEST_F(JourneysScreenSearchTest, EveryWayBackClosesTheJourneyAndNoneActsOnTheList) {
    open();
    QApplication::setActiveWindow(screen.get());
    QToolButton* back = screen->backButton();
    EXPECT_EQ(back->text(), "Journeys");
    EXPECT_EQ(back->toolTip(), "Back to Journeys (Ctrl+[)");
    EXPECT_EQ(back->accessibleName(), "Back to Journeys");
    EXPECT_FALSE(back->icon().isNull()) << "the chevron";
    const Command goBack{QStringLiteral("goBack:"), {}, nullptr};
    // Each entry looks up the page when it is called, since every round of the loop opens a new
    // one and the page before it is gone.
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"the back button", [&] { QTest::mouseClick(back, Qt::LeftButton); }},
        {"Ctrl+[", [&] { QTest::keyClick(screen->page(), Qt::Key_BracketLeft, Qt::ControlModifier); }},
        {"Alt+Left", [&] { QTest::keyClick(screen->page(), Qt::Key_Left, Qt::AltModifier); }},
        {"the goBack: command",
         [&] {
             ASSERT_TRUE(screen->respondsTo(goBack.name));
             ASSERT_TRUE(screen->validate(goBack));
             screen->perform(goBack);
         }},
    };
    // The items stand in the window's toolbar; here in a bar of the screen's window.
    QToolBar bar(screen.get());
    bar.setGeometry(0, 0, 600, 40);
    bar.show();
    Lifetime chromeWatch;
    screen->onChromeChange.subscribe(chromeWatch, [&] {
        bar.clear();
        for (ToolbarItem* item : screen->toolbarItems()) {
            bar.addAction(item);
        }
    });
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        screen->navigation().setOpenJourneyId(3);
        settle();
        ASSERT_NE(screen->page(), nullptr);
        ASSERT_TRUE(back->isVisible());
        // Focus on the page itself, not on its text field, or the two keys would be left to
        // editing.
        screen->page()->setFocus();
        settle();
        way();
        settle();
        EXPECT_EQ(screen->navigation().openJourneyId(), std::nullopt);
        EXPECT_EQ(screen->page(), nullptr);
        EXPECT_EQ(identifiers(screen->toolbarItems()),
                  (QStringList{"flexibleSpace", "journeys.search", "journeys.new"}));
    }
    // The list keeps the keys for whoever else wants them, and has nothing to go back from.
    EXPECT_FALSE(screen->validate(goBack));
    screen->list()->setFocus();
    QTest::keyClick(screen->list(), Qt::Key_Left, Qt::AltModifier);
    settle();
    // One page was made for each way and none since, so the key pressed on the list opened nothing
    // either.
    EXPECT_EQ(pagesMade.size(), ways.size());
    EXPECT_EQ(screen->navigation().openJourneyId(), std::nullopt);
    // The watch ends before the bar is emptied, so no later change can fill it again, and the bar
    // lets go of the screen's items before it is destroyed.
    chromeWatch.end();
    bar.clear();
}

TEST_F(JourneysScreenSearchTest, ANewJourneyIsMadeThroughTheFormAndOpens) {
    answer("CreateJourney", R"({"data":{"createJourney":{"__typename":"Journey","id":77,"name":"Azores",
        "description":"","slug":"azores","permission":"private","imageCount":0,"coverImage":null,"previewImages":[],
        "createdAt":0,"updatedAt":0}}})");
    open();
    QTest::mouseClick(screen->createButton(), Qt::LeftButton);
    settle();
    auto* sheet = korvane::testing::viewOf<JourneyFormSheet>(screen.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // The spaces around the name must not reach the server: the request is expected to carry
    // "Azores" trimmed.
    sheet->nameField()->setText(" Azores ");
    sheet->savePressed();
    ASSERT_TRUE(settleUntil([&] { return !pagesMade.empty(); }));
    ASSERT_EQ(count("CreateJourney"), 1u);
    EXPECT_NE(requestsOf("CreateJourney")[0].body.find(R"("name":"Azores")"), std::string::npos);
    // The id comes from the server's reply, which shows that the page opened is that of the
    // created journey.
    EXPECT_EQ(pagesMade, std::vector<std::int64_t>{77});
    // The list behind the page is loaded again.
    ASSERT_TRUE(settleUntil([&] { return count("DesktopJourneys") == 2 && !model->query()->isFetching(); }));
    EXPECT_EQ(korvane::testing::viewOf<JourneyFormSheet>(screen.get()), nullptr);
}

} // namespace
