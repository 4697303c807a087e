// The assistant's home, plan card and notices over a real store whose session talks to the local
// service's scripted assistant; the service's journal tells what each turn sent.
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneApp/AssistantScreen/TobrinFooterViews.h"
#include "KorvaneApp/AssistantScreen/TobrinHomeRules.h"
#include "KorvaneApp/AssistantScreen/TobrinHomeView.h"
#include "KorvaneApp/AssistantScreen/TobrinInteractiveViews.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/ScreenTesting.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/ChatLink.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/assistant/AssistantEntity.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "testing/LocalService/LocalService.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;
using Notice = TobrinHomeRules::Notice;
using Reason = AssistantTurnError::Reason;

namespace {

// The chat pane as the home and footer reach it: the store's session, and what they ask of it.
class PaneHost final : public TobrinHost {
public:
    // Not owned and null until SetUp fills it in. session() goes through it on each call, so a
    // view holding this host gets no session before that, and nothing may ask the host for one
    // after TearDown has let the store go.
    TobrinStore* store = nullptr;
    // Counts the calls of focusComposer(), the one request this host records; the other requests
    // are dropped without a trace.
    int composerFocused = 0;
    ChatSessionModel* session() override { return store ? &store->session() : nullptr; }
    bool signedIn() override { return true; }
    void openScreen(const ScreenRoute&) override {}
    void openWeb(const ChatLink&) override {}
    void openLink(const QUrl&) override {}
    void addContext(const AssistantContextRefData&) override {}
    void attachFiles() override {}
    void focusComposer() override { ++composerFocused; }
    void toggleLibrary() override {}
};

TEST(TobrinHomeRules, ColumnRowsAndPhotoPlaces) {
    // The column is the width less 32 on each side, held between 0 and 720: 784 - 64 is exactly
    // 720, 1400 is cut to 720, 600 - 64 is 536, and 40 - 64 would be negative, so it gives 0.
    EXPECT_EQ(TobrinHomeRules::columnWidth(784), 720);
    EXPECT_EQ(TobrinHomeRules::columnWidth(1400), 720);
    EXPECT_EQ(TobrinHomeRules::columnWidth(600), 536);
    EXPECT_EQ(TobrinHomeRules::columnWidth(40), 0);

    using Row = std::vector<std::optional<std::size_t>>;
    // Indices are paired in reading order. An odd count still ends in a row of two places, the
    // second one empty, and no suggestions give no row at all rather than an empty one.
    EXPECT_EQ(TobrinHomeRules::suggestionRows(4), (std::vector<Row>{{0, 1}, {2, 3}}));
    EXPECT_EQ(TobrinHomeRules::suggestionRows(3), (std::vector<Row>{{0, 1}, {2, std::nullopt}}));
    EXPECT_TRUE(TobrinHomeRules::suggestionRows(0).empty());

    // Ids run from 1 to 11, so a last shown id of 8 tells that the first eight were kept in the
    // order given: a sort by falling id would have ended at 4.
    std::vector<PhotoEntity> photos(11);
    for (std::size_t i = 0; i < photos.size(); ++i) {
        photos[i].id = std::int64_t(i + 1);
    }
    const auto shown = TobrinHomeRules::shownPhotos(photos);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown.back().id, 8);
    // Places are filled up to eight only when there is something to show: 3 photos leave 5 empty,
    // while 0 photos leave none, not eight.
    EXPECT_EQ(TobrinHomeRules::emptyPlaces(0), 0u);
    EXPECT_EQ(TobrinHomeRules::emptyPlaces(3), 5u);
    EXPECT_EQ(TobrinHomeRules::emptyPlaces(8), 0u);

    // The distance is measured along the straight line and must exceed 4. A move of (0, 4) is
    // exactly 4 and still a click; (3, 3) is about 4.24 and a drag, although neither axis alone
    // passes the limit.
    EXPECT_FALSE(TobrinHomeRules::isDrag(3, 0));
    EXPECT_FALSE(TobrinHomeRules::isDrag(0, 4));
    EXPECT_TRUE(TobrinHomeRules::isDrag(5, 0));
    EXPECT_TRUE(TobrinHomeRules::isDrag(3, 3));
}

TEST(TobrinHomeRules, NoticesComeInTheirOrderAndOnlyRecoverableTurnsOfferRetry) {
    using Inputs = TobrinHomeRules::NoticeInputs;
    using LoadError = ChatSessionModel::LoadError;
    EXPECT_TRUE(TobrinHomeRules::notices({}).empty());

    // A store notice, a missing chat and the assistant off at once: three rows in that order.
    const auto three = TobrinHomeRules::notices(
        Inputs{"The chat could not be renamed.", LoadError::missing(), std::nullopt, true, true});
    // A fatal check, because the rows are indexed next. The inputs also say that a turn could
    // start, which adds no row of its own while there is no turn error.
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], (Notice{"info.circle", Notice::Tint::secondary, "The chat could not be renamed."}));
    EXPECT_EQ(three[1], (Notice{"questionmark.bubble", Notice::Tint::secondary,
                                "This chat does not exist, or it was deleted."}));
    EXPECT_EQ(three[2], (Notice{"sparkles", Notice::Tint::amber, "AI features are turned off.",
                                Notice::Action::enableAI}));
    // Both retries carry the same title, so a row's action, not its text, has to tell whether the
    // chat or the turn is tried again.
    EXPECT_EQ(TobrinHomeRules::actionTitle(Notice::Action::enableAI), "Turn on AI features");
    EXPECT_EQ(TobrinHomeRules::actionTitle(Notice::Action::retryLoad), "Retry");
    EXPECT_EQ(TobrinHomeRules::actionTitle(Notice::Action::retryTurn), "Retry");

    // A failed load: the sentence, a line break and the detail when there is one; always Retry.
    const auto failed = TobrinHomeRules::notices(Inputs{std::nullopt, LoadError::failed("HTTP 500")});
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], (Notice{"exclamationmark.triangle", Notice::Tint::red,
                                 "This chat could not be loaded. Try again in a moment.\nHTTP 500",
                                 Notice::Action::retryLoad}));
    // Without a detail the sentence stands alone, with no line break left hanging at its end.
    EXPECT_EQ(TobrinHomeRules::notices(Inputs{std::nullopt, LoadError::failed()})[0].text,
              "This chat could not be loaded. Try again in a moment.");

    // A failed turn: Retry only for the reasons worth trying again, and only while a turn could start.
    struct Case {
        Reason reason;
        bool canSubmit;
        Notice::Action action;
    };
    // Network comes twice to show that canSubmit alone can take the button away. The reasons that
    // get none even when a turn could start are a request too large, credits used up and a missing
    // authorization; an unknown reason counts as worth another try.
    for (const Case& c : {Case{Reason::network, true, Notice::Action::retryTurn},
                          Case{Reason::network, false, Notice::Action::none},
                          Case{Reason::requestTooLarge, true, Notice::Action::none},
                          Case{Reason::insufficientCredits, true, Notice::Action::none},
                          Case{Reason::streamFailed, true, Notice::Action::retryTurn},
                          Case{Reason::interrupted, true, Notice::Action::retryTurn},
                          Case{Reason::unauthorized, true, Notice::Action::none},
                          Case{Reason::unknown, true, Notice::Action::retryTurn}}) {
        const AssistantTurnError error(c.reason);
        const auto rows = TobrinHomeRules::notices(Inputs{std::nullopt, std::nullopt, error, c.canSubmit});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].tint, Notice::Tint::red);
        // The wording is looked up by the error's own key, so this table checks that the row uses
        // the right text without repeating the sentences here.
        EXPECT_EQ(rows[0].text, TobrinTexts::text(error.noticeKey()));
        EXPECT_EQ(rows[0].action, c.action) << AssistantTurnError::wireString(c.reason) << " " << c.canSubmit;
    }
}

// A store signed in to the local service in this process, its session's turns played by the
// service's scripts.
struct TobrinHomeTest : KitFixture {
    // Members are built from top to bottom and destroyed in reverse, and the order matters: the
    // executor is made from the loop, and the preferences live in the folder.
    TestLoop loop;
    ScopedMainExecutor main{loop};
    korvane::testing::TemporaryDirectory folder;
    // The conversation is handed a pointer to these preferences, so they must outlive the store;
    // being declared before it, they do.
    PreferenceStore defaults{"tobrin-home", folder.path()};
    std::unique_ptr<LocalService> service;
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<TobrinStore> store;
    PaneHost host;
    std::unique_ptr<TobrinHomeView> home;
    // This and the two flags below are read once, in SetUp. A derived fixture has to set them in
    // its constructor, since a change made in a test's body comes too late.
    int photos = 10;
    bool gates = false;
    bool seeded = false;

    void SetUp() override {
        KitFixture::SetUp();
        // Skipping leaves SetUp at once and the test's body is not run, but gtest still calls
        // TearDown, which therefore has to cope with a store that was never made.
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        Brand::registerFonts(brandFontsFolder());
        service = std::make_unique<LocalService>(LocalService::Options{.folder = folder.path(),
                                                                       .gates = gates,
                                                                       .seeded = seeded,
                                                                       .assistantPauseScale = 0.01,
                                                                       .aiFeaturesEnabled = true,
                                                                       .pickerLibrary = true});
        // The names run from IMG_200 to IMG_209 for ten photos. The one added last counts as the
        // newest, which is why the tests expect IMG_209 at the front.
        for (int i = 0; i < photos; ++i) {
            service->addLibraryPhoto("IMG_" + std::to_string(200 + i) + ".JPG");
        }
        // The client is pointed at this test's service before the store exists, because the store
        // begins its first load unasked: SetUp only waits for it further down.
        configureTestClient(service->apiURL(), service->webURL(),
                            std::make_shared<FakeSessionStore>(service->issueSignIn().first),
                            std::make_shared<FakeAuthRecovery>());
        // The cache is kept in memory and made anew for each test, so no answer is carried over
        // from the one before.
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        store = TobrinStore::make({
            .network = network,
            .chats = std::make_shared<SidebarChatsModel>(),
            .signedIn = true,
            .makeConversation =
                [this](const std::shared_ptr<NetworkService>& network) {
                    // The location lookup answers "unavailable" straight away, so no turn depends
                    // on the machine's position or waits for a permission.
                    return TobrinConversation::make(
                        network, &defaults, []() -> Async<ChatLocationSharing::LocateResult> {
                            co_return ChatLocationSharing::LocateResult::unavailable();
                        });
                },
        });
        host.store = store.get();
        // The first wait proves that the home's data has arrived; the second lets the store's
        // remaining tasks finish, so that a test starts from a store at rest. If the first fails,
        // the body is not run.
        ASSERT_TRUE(loop.runUntil([&] { return store->home().hasLoaded(); }, 20s));
        loop.run(store->waitForTasks(), 20s);
    }
    void TearDown() override {
        // The view goes first because it was built on references to the store and the host.
        home.reset();
        // A picture load the home gave up runs until its download hands back: none may outlive
        // the case.
        EXPECT_TRUE(waitForNoPictureLoads(loop));
        // Closing is asynchronous and needs the loop to carry it through, so it has to finish
        // before the last references are dropped. The store is null here when SetUp skipped.
        if (store) {
            loop.run(store->close(), 20s);
            loop.runUntilIdle();
        }
        store.reset();
        network.reset();
        loop.runUntilIdle();
        // The client's configuration is not held by the fixture, so it is emptied by hand;
        // otherwise it would still point at this test's service after the service is gone.
        KorvaneClient::configure({});
        KitFixture::TearDown();
    }

    ChatSessionModel& session() { return store->session(); }
    // The default width of 784 is the narrowest at which the column reaches its full 720 with 32
    // on each side.
    void openHome(int width = 784, int height = 900) {
        home = std::make_unique<TobrinHomeView>(TobrinHostRef(&host), *store);
        home->resize(width, height);
        home->show();
        settle();
    }
    void settle() {
        // The loop's tasks can change widgets, which post Qt events, and handling those can start
        // tasks again. Hence the loop is run on both sides of the Qt events; with only one pass a
        // layout or a follow-up task could still be waiting.
        loop.runUntilIdle();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        loop.runUntilIdle();
    }
    // The turn that was sent has been answered whole.
    void awaitReply(std::size_t messages) {
        ASSERT_TRUE(loop.runUntil(
            [&] {
                // Idle alone is not enough, since the session is also idle before a turn begins.
                // The count covers both sides of the chat: 2 after the first turn, 4 after the
                // second, 6 after the third. A timeout leaves only this helper, and the calling
                // test goes on.
                return session().phase() == ChatSessionModel::Phase::idle &&
                       session().messages().size() >= messages;
            },
            20s));
        settle();
    }
    std::vector<std::string> turnBodies() const {
        std::vector<std::string> bodies;
        // Only requests that reached the service are in its journal, so a turn sent while it was
        // stopped does not appear. The tests count these bodies to prove that a turn was, or was
        // not, sent.
        for (const LocalServiceEntry& entry : service->entries(LocalServiceEntry::Kind::request)) {
            if (entry.path == "/api/assistant" && entry.body) {
                bodies.push_back(*entry.body);
            }
        }
        return bodies;
    }
};

TEST_F(TobrinHomeTest, TheHomeGreetsWithFourSuggestionsInTwoEqualRowsAndTheEightNewestPhotos) {
    openHome();
    EXPECT_EQ(home->title()->text(), "Hi, I'm Tobrin!");
    EXPECT_EQ(home->column()->width(), 720) << "a home 784 wide";

    const auto cards = home->suggestionCards();
    ASSERT_EQ(cards.size(), 4u);
    // The user's own work first: the newest photo is the critique's, a journey is the story's.
    EXPECT_EQ(cards[0]->suggestion().id.rfind("story:", 0), 0u) << cards[0]->suggestion().id;
    EXPECT_EQ(cards[1]->suggestion().title, "What works in my latest photo?");
    EXPECT_EQ(cards[1]->subtitle()->text(), "IMG_209.JPG");
    const auto rows = home->suggestionsColumn()->arrangedSubviews();
    ASSERT_EQ(rows.size(), 2u);
    // Cards 0 and 1 belong to the first row, 2 and 3 to the second. Half of 720 is 360, so a width
    // above 300 shows that the two cards share the whole row and do not shrink to their text.
    for (std::size_t row = 0; row < 2; ++row) {
        EXPECT_EQ(cards[2 * row]->parentWidget(), rows[row]);
        EXPECT_EQ(cards[2 * row]->width(), cards[2 * row + 1]->width());
        EXPECT_GT(cards[2 * row]->width(), 300);
    }

    const auto tiles = home->photoTiles();
    ASSERT_EQ(tiles.size(), 8u) << "ten photos, eight shown";
    EXPECT_EQ(tiles[0]->photo().name, "IMG_209.JPG") << "newest first";
    EXPECT_TRUE(home->uploaded()->isVisible());
    EXPECT_TRUE(home->uploadedHeader()->isVisible());
    EXPECT_EQ(tiles[0]->width(), tiles[0]->height());
    // Eight tiles have seven gaps of 8 between them: 720 - 56 is 664, and an eighth of that is 83.
    // The tolerance of 1 allows for rounding to whole points.
    EXPECT_NEAR(tiles[0]->width(), (720 - 7 * 8) / 8.0, 1);

    // Narrower, the column keeps 32 on each side; wider, it stays 720 and centred.
    home->resize(600, 900);
    settle();
    EXPECT_EQ(home->column()->width(), 536);
    home->resize(1200, 900);
    settle();
    EXPECT_EQ(home->column()->width(), 720);
    EXPECT_EQ(home->column()->x(), (1200 - 720) / 2);

    // A reload that brings nothing new rebuilds neither cards nor tiles.
    const auto cardsBefore = home->suggestionCards();
    const auto tilesBefore = home->photoTiles();
    store->bootstrap();
    loop.run(store->waitForTasks(), 20s);
    settle();
    EXPECT_EQ(home->suggestionCards(), cardsBefore);
    EXPECT_EQ(home->photoTiles(), tilesBefore);

    // A new photo leads the tiles and the critique.
    service->addLibraryPhoto("IMG_999.JPG");
    store->bootstrap();
    loop.run(store->waitForTasks(), 20s);
    settle();
    // Still eight: the new photo takes the first place and the oldest one shown drops out.
    ASSERT_EQ(home->photoTiles().size(), 8u);
    EXPECT_EQ(home->photoTiles()[0]->photo().name, "IMG_999.JPG");
    EXPECT_EQ(home->suggestionCards()[1]->subtitle()->text(), "IMG_999.JPG");
}

TEST_F(TobrinHomeTest, ASuggestionSendsItsPromptWithItsReferenceAsTheFirstMessage) {
    openHome();
    const auto cards = home->suggestionCards();
    ASSERT_EQ(cards.size(), 4u);
    // Copied out of the card, so that the checks after the turn do not depend on the card still
    // being there.
    const TobrinSuggestion critique = cards[1]->suggestion();
    ASSERT_TRUE(critique.ref);

    QTest::mouseClick(cards[1], Qt::LeftButton);
    awaitReply(2);
    ASSERT_EQ(turnBodies().size(), 1u);
    const std::string body = turnBodies()[0];
    // The prompt sent is not the card's title, "What works in my latest photo?", but a longer
    // question of its own.
    EXPECT_NE(body.find("What works in this photo, and what would make it stronger?"), std::string::npos)
        << body;
    // This compares the JSON as text, so it also depends on "id" being written directly before
    // "kind"; another order of keys would fail here with the same data.
    EXPECT_NE(body.find("\"data\":{\"id\":" + std::to_string(critique.ref->id) + ",\"kind\":\"photo\""),
              std::string::npos)
        << body;
    EXPECT_TRUE(session().contextRefs().isEmpty()) << "the references went with the message";

    // With six references attached the story's journey is refused, and its prompt still goes.
    for (std::int64_t id = 1; id <= 6; ++id) {
        // Six is the most the session accepts, so each of these must succeed for the next
        // reference to be refused. Ids 9001 to 9006 are easy to find in the body: 9006 there shows
        // that the last filler went along, and no album shows that the journey did not.
        ASSERT_TRUE(
            session().contextRefs().add({AssistantEntityKind::photo, 9000 + id, "Filler", std::nullopt}));
    }
    const TobrinSuggestion story = home->suggestionCards()[0]->suggestion();
    ASSERT_TRUE(story.ref);
    ASSERT_EQ(story.ref->kind, AssistantEntityKind::album);
    home->choose(story);
    awaitReply(4);
    ASSERT_EQ(turnBodies().size(), 2u);
    const std::string full = turnBodies()[1];
    EXPECT_NE(full.find("Write a short story for this journey, in my voice."), std::string::npos) << full;
    EXPECT_NE(full.find("9006"), std::string::npos) << full;
    EXPECT_EQ(full.find("\"kind\":\"album\""), std::string::npos) << full;

    // While the session cannot take a turn, a suggestion does nothing.
    service->holdAssistantPauses();
    // The pauses are held before this turn is sent, so it stays in the streaming phase while the
    // suggestion is chosen. At the service's shortened pauses it might otherwise be over by then,
    // and the choice would rightly send a message.
    session().send("Tell me something", false);
    ASSERT_TRUE(loop.runUntil([&] { return session().phase() == ChatSessionModel::Phase::streaming; }, 20s));
    home->choose(home->suggestionCards()[2]->suggestion());
    service->releaseAssistantPauses();
    awaitReply(6);
    // Two earlier turns and the held one make three; a fourth body would mean that the suggestion
    // had been sent or queued.
    EXPECT_EQ(turnBodies().size(), 3u);
}

TEST_F(TobrinHomeTest, APhotoOpensOnAClickAndADragCarriesItsReferenceInstead) {
    openHome();
    std::vector<std::int64_t> opened;
    // Declared after the list its subscriber writes to, so the subscription ends before the list
    // is destroyed.
    Lifetime lifetime;
    home->onOpenPhoto.subscribe(lifetime, [&](const PhotoEntity& photo) { opened.push_back(photo.id); });
    TobrinPhotoTile* tile = home->photoTiles().at(0);
    std::vector<AssistantContextRefData> dragged;
    // The tile calls this hook at the point where a drag begins. Replacing it lets the test read
    // the reference and the source widget without starting a platform drag, which would run its
    // own event loop.
    tile->beginDrag = [&](const AssistantContextRefData& ref, QWidget* from) {
        EXPECT_EQ(from, tile);
        dragged.push_back(ref);
    };
    const QPointF at(10, 10);

    // Moved by 3 points and released: a click.
    sendMouse(tile, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(tile, QEvent::MouseMove, at + QPointF(3, 0), Qt::LeftButton);
    sendMouse(tile, QEvent::MouseButtonRelease, at + QPointF(3, 0), Qt::NoButton);
    EXPECT_EQ(opened, std::vector{tile->photo().id});
    EXPECT_TRUE(dragged.empty());

    // Moved by 5: a drag of the photo's reference, and the release opens nothing.
    sendMouse(tile, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(tile, QEvent::MouseMove, at + QPointF(5, 0), Qt::LeftButton);
    // Already past the limit, this second move must not begin another drag; the press has used up
    // its one.
    sendMouse(tile, QEvent::MouseMove, at + QPointF(9, 0), Qt::LeftButton);
    sendMouse(tile, QEvent::MouseButtonRelease, at + QPointF(9, 0), Qt::NoButton);
    ASSERT_EQ(dragged.size(), 1u) << "one drag for one press";
    EXPECT_EQ(dragged[0], AssistantEntity(tile->photo()).contextRef().value());
    EXPECT_EQ(dragged[0].kind, AssistantEntityKind::photo);
    EXPECT_EQ(opened.size(), 1u);

    // A release without a press of its own does nothing.
    sendMouse(tile, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(TobrinHomeTest, RunningAPlanSwitchesToEditAndSendsTheGoAheadWithoutTheComposersReferences) {
    TobrinPlanCard card{TobrinHostRef(&host)};
    EXPECT_EQ(card.header()->text(), "PLAN · NOTHING CHANGES UNTIL YOU SAY SO");
    EXPECT_EQ(card.runButton()->title(), "Run this plan");

    // The mode is set before sending because the plan must come from a turn made in plan mode;
    // only when that turn is over does canRunPlan() turn true.
    session().setMode(AssistantMode::Case::plan);
    session().send("Sketch a shoot by the river", false);
    awaitReply(2);
    ASSERT_TRUE(session().canRunPlan());

    // "Change" hands the focus to the composer and keeps the plan.
    card.changeButton()->click();
    EXPECT_EQ(host.composerFocused, 1);
    EXPECT_EQ(session().mode(), AssistantMode::Case::plan);

    // An id of four unusual digits, so that a plain text search of the body can tell whether the
    // reference was sent.
    const AssistantContextRefData ref{AssistantEntityKind::photo, 4242, "Riverbank", std::nullopt};
    ASSERT_TRUE(session().contextRefs().add(ref));
    card.runButton()->click();
    // Checked before the loop runs again: the click itself switches the mode and starts the turn,
    // so a second click right after it would find no plan ready to run.
    EXPECT_EQ(session().mode(), AssistantMode::Case::edit);
    EXPECT_FALSE(session().canRunPlan()) << "the turn runs";
    awaitReply(4);
    ASSERT_EQ(turnBodies().size(), 2u);
    const std::string body = turnBodies()[1];
    EXPECT_NE(body.find("Go ahead with this plan."), std::string::npos) << body;
    EXPECT_NE(body.find("\"mode\":\"edit\""), std::string::npos) << body;
    EXPECT_EQ(body.find("4242"), std::string::npos) << body;
    EXPECT_EQ(session().contextRefs().refs(), std::vector{ref}) << "the composer keeps its references";

    // Not ready any more (the last reply was made in edit mode): the button does nothing.
    card.runButton()->click();
    loop.runUntilIdle();
    EXPECT_EQ(turnBodies().size(), 2u);

    // Without a host neither button does anything.
    TobrinPlanCard orphan{TobrinHostRef()};
    orphan.runButton()->click();
    orphan.changeButton()->click();
    EXPECT_EQ(host.composerFocused, 1);
}

struct TobrinNoticesTest : TobrinHomeTest {
    // Set here so that it is in place when SetUp passes it to the service; the tests of this
    // fixture stop the service and start it again.
    TobrinNoticesTest() { gates = true; }
};

TEST_F(TobrinNoticesTest, ANetworkFailureWhileIdleOffersRetryThatSendsTheTurnAgain) {
    // The view does not follow the session by itself in these tests: each call of update()
    // rebuilds its state from what it is given and returns whether there is a row to show.
    TobrinNoticesView notices{TobrinHostRef(&host)};
    EXPECT_FALSE(notices.update(session(), std::nullopt));
    EXPECT_TRUE(notices.rows().empty());

    // Stopped before the send, so the connection itself fails. The wait below asks for idle as
    // well as the error, because Retry is offered only when a new turn could start.
    service->stop();
    session().send("Where should I stand for the sunrise?", false);
    ASSERT_TRUE(loop.runUntil(
        [&] {
            return session().turnError().has_value() && session().phase() == ChatSessionModel::Phase::idle;
        },
        20s));
    ASSERT_EQ(session().turnError()->reason, Reason::network);
    // The client is not configured again, so the retry relies on the service coming back at the
    // same address.
    service->start();

    EXPECT_TRUE(notices.update(session(), std::nullopt));
    ASSERT_EQ(notices.rows().size(), 1u);
    TobrinNoticeRow* row = notices.rows()[0];
    EXPECT_EQ(row->notice().tint, Notice::Tint::red);
    EXPECT_EQ(row->label()->text(), "Couldn't reach Tobrin. Check your connection.");
    ASSERT_NE(row->button(), nullptr);
    EXPECT_EQ(row->button()->text(), "Retry");

    row->button()->click();
    awaitReply(2);
    EXPECT_EQ(session().turnError(), std::nullopt);
    EXPECT_FALSE(notices.update(session(), std::nullopt));
    ASSERT_EQ(turnBodies().size(), 1u) << "the first one never arrived";
    EXPECT_NE(turnBodies()[0].find("Where should I stand for the sunrise?"), std::string::npos);
}

TEST_F(TobrinNoticesTest, AChatThatFailedToLoadShowsTheSentenceAndTheDetailAndRetryLoadsIt) {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Seeded while the service still runs, so the chat does exist and only the connection is at
    // fault; the retry can then succeed with the same id.
    const std::string id = service->seedAssistantChat("Sunrise at Belém Tower", now);
    TobrinNoticesView notices{TobrinHostRef(&host)};

    service->stop();
    store->openChat(id);
    ASSERT_TRUE(loop.runUntil([&] { return session().loadError().has_value(); }, 20s));
    // A refused connection does not tell whether the chat exists, so it must count as failed,
    // which can be retried, and not as missing.
    ASSERT_EQ(session().loadError()->kind, ChatSessionModel::LoadError::Case::failed);
    service->start();
    // A store notice is passed along with the load error, which is why the failed load is the
    // second row and the first has no button.
    EXPECT_TRUE(notices.update(session(), "The chat could not be renamed. Try again in a moment."));
    ASSERT_EQ(notices.rows().size(), 2u);
    EXPECT_EQ(notices.rows()[0]->notice().symbol, "info.circle");
    EXPECT_EQ(notices.rows()[0]->button(), nullptr);
    TobrinNoticeRow* failed = notices.rows()[1];
    const std::string sentence = "This chat could not be loaded. Try again in a moment.";
    // Copied before the button is clicked, since a successful retry clears the load error it comes
    // from.
    const auto detail = session().loadError()->detail;
    ASSERT_TRUE(detail) << "a refused connection says why";
    EXPECT_EQ(failed->label()->text(), sentence + "\n" + *detail);
    ASSERT_NE(failed->button(), nullptr);

    failed->button()->click();
    // The retry runs as a task of the notices view. Waiting for that to end as well as for the
    // chat's id makes sure nothing is under way when the next chat is opened.
    ASSERT_TRUE(loop.runUntil([&] { return notices.pendingTasks() == 0 && session().chatId() == id; }, 20s));
    EXPECT_EQ(session().loadError(), std::nullopt);
    EXPECT_FALSE(notices.update(session(), std::nullopt));

    // A chat the service does not know: the missing row, nothing to retry.
    store->openChat("00000000-0000-0000-0000-000000000000");
    // Waiting for an error to be present works only because the retry above cleared the earlier
    // one; a stale error would end the wait at once.
    ASSERT_TRUE(loop.runUntil([&] { return session().loadError().has_value(); }, 20s));
    ASSERT_TRUE(notices.update(session(), std::nullopt));
    ASSERT_EQ(notices.rows().size(), 1u);
    EXPECT_EQ(notices.rows()[0]->label()->text(), "This chat does not exist, or it was deleted.");
    EXPECT_EQ(notices.rows()[0]->button(), nullptr);
}

// The seeded library's photos, which have pictures.
struct TobrinHomeGallery : TobrinHomeTest {
    TobrinHomeGallery() {
        seeded = true;
        // No named photos are added, so the seeded ones, which have pictures to load, are what the
        // home shows.
        photos = 0;
    }
};

TEST_F(TobrinHomeGallery, PicturesOfTheHomeThePlanCardAndEveryNoticeInLightAndDark) {
    openHome(900, 860);
    // The photos' pictures come from the service; shot once they are in.
    EXPECT_TRUE(settleLoopAndQtUntil(loop, [&] {
        for (TobrinPhotoTile* tile : home->photoTiles()) {
            if (!tile->image()->loadedSize()) {
                return false;
            }
        }
        return true;
    }));
    const QString folder = QStringLiteral(KORVANE_TEST_BINARY_DIR);
    shootInBothAppearances(home.get(), folder, "tobrin-home", [&] { settleLoopAndQt(loop); });

    auto page = makeGalleryPage(12);
    // The height is only a start; adjustSize() below fits the page once all its rows are in.
    page->resize(640, 10);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    // The page's layout makes the page the parent of each widget added, so the page deletes the
    // card and the rows made with a bare new.
    layout->addWidget(new TobrinPlanCard(TobrinHostRef(&host)));
    using Inputs = TobrinHomeRules::NoticeInputs;
    std::vector<Notice> kinds =
        TobrinHomeRules::notices(Inputs{.notice = "The chat could not be renamed. Try again in a moment.",
                                        .loadError = ChatSessionModel::LoadError::missing(),
                                        .turnError = AssistantTurnError(Reason::network),
                                        .canSubmit = true,
                                        .assistantOff = true});
    // One set of inputs holds a single load error and a single turn error, so the failed load and
    // the turn that was too large are worked out separately and merged into the list.
    const auto failed =
        TobrinHomeRules::notices(Inputs{.loadError = ChatSessionModel::LoadError::failed("HTTP 500")});
    kinds.insert(kinds.begin() + 2, failed.begin(), failed.end());
    kinds.push_back(TobrinHomeRules::notices(
        Inputs{.turnError = AssistantTurnError(Reason::requestTooLarge), .canSubmit = true})[0]);
    for (const Notice& kind : kinds) {
        // A row without an action gets an empty function and so no button. The others get one that
        // does nothing, enough for the button to be drawn.
        layout->addWidget(new TobrinNoticeRow(
            kind, kind.action == Notice::Action::none ? std::function<void()>() : [] {}));
    }
    page->adjustSize();
    page->show();
    shootInBothAppearances(page.get(), folder, "tobrin-footer", [&] { settleLoopAndQt(loop); });
}

} // namespace
