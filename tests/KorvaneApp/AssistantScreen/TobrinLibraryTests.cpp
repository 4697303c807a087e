/*
 * Checks the library pane at two levels: its layout, status and drag rules as plain function
 * calls, then the pane itself against a service running in this process. The fixture starts the
 * service, puts a session into the fake host and builds the pane over that host. Tests act through
 * the pane's own widgets, let its work finish with settle(), then compare what is on screen with
 * the requests the service recorded. Time moves only when a test advances the manual clock, so
 * search pauses cost no real waiting. The session's tray and the pane's picks are separate lists,
 * and several tests are about when one follows the other.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/AssistantScreen/TobrinDrag.h"
#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinLibraryRules.h"
#include "KorvaneApp/AssistantScreen/TobrinLibraryView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/SelectionCheckView.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "Observation/Observable.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "testing/LocalService/LocalService.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;
using korvane::testing::LocalService;
using korvane::testing::LocalServiceEntry;

namespace {

// The store as the pane sees it: one session, observed, that the test can replace.
class FakeHost final : public TobrinHost {
public:
    // Replacing the value is what tells observers of a new session. session() hands out a bare
    // pointer into it, valid only as long as something still owns that session.
    Observable<std::shared_ptr<ChatSessionModel>> current;
    // A plain flag that notifies nobody: a test sets it first and then replaces the session, so
    // that whoever reacts to the new session reads the new answer.
    bool signedInNow = true;
    ChatSessionModel* session() override { return current.get().get(); }
    bool signedIn() override { return signedInNow; }
    void openScreen(const ScreenRoute&) override {}
    void openWeb(const ChatLink&) override {}
    void openLink(const QUrl&) override {}
    void addContext(const AssistantContextRefData&) override {}
    void attachFiles() override {}
    void focusComposer() override {}
    void toggleLibrary() override {}
};

TEST(TobrinLibraryRules, TilesStatusAndCountLine) {
    // 3 columns 4 apart: (300 − 8) / 3 → 97; photos square, the others with caption room.
    EXPECT_EQ(TobrinLibraryRules::tile(300, ChatLibraryKind::photo), (TobrinLibraryRules::Tile{97, 97}));
    // The caption room is 22 high: 97 + 22 = 119. With no kind given the tile gets that room too.
    EXPECT_EQ(TobrinLibraryRules::tile(300, ChatLibraryKind::album), (TobrinLibraryRules::Tile{97, 119}));
    EXPECT_EQ(TobrinLibraryRules::tile(300, std::nullopt), (TobrinLibraryRules::Tile{97, 119}));
    // The gaps alone take 8 of the 5 available, which would leave a negative width, so the result
    // is held at 1.
    EXPECT_EQ(TobrinLibraryRules::tile(5, ChatLibraryKind::photo).width, 1);

    using Status = TobrinLibraryRules::Status;
    // The cases run in order of precedence: items on screen silence everything, then a failure is
    // shown with its flag set, then a list that has not loaded says nothing, and only a loaded
    // empty list gets a sentence.
    const std::optional<std::string> failed = "The network is down.";
    EXPECT_EQ(TobrinLibraryRules::status(true, failed, true, "", ChatLibraryKind::photo), Status{})
        << "a failure over items shows nothing";
    EXPECT_EQ(TobrinLibraryRules::status(false, failed, false, "", ChatLibraryKind::photo),
              (Status{failed, true}));
    EXPECT_EQ(TobrinLibraryRules::status(false, std::nullopt, false, "", ChatLibraryKind::photo), Status{});
    // The search text is trimmed before it is quoted, so "  Oslo \n" reads as Oslo. In the next
    // case a lone space trims to nothing and counts as no search, which gives the line for an
    // empty kind instead.
    EXPECT_EQ(TobrinLibraryRules::status(false, std::nullopt, true, "  Oslo \n", ChatLibraryKind::video),
              (Status{"Nothing matches “Oslo”.", false}));
    EXPECT_EQ(TobrinLibraryRules::status(false, std::nullopt, true, " ", ChatLibraryKind::article),
              (Status{"No articles yet — write one from a journey.", false}));

    EXPECT_EQ(TobrinLibraryRules::countLine(0, false),
              (TobrinLibraryRules::CountLine{"Nothing picked", false}));
    EXPECT_EQ(TobrinLibraryRules::countLine(2, false),
              (TobrinLibraryRules::CountLine{"2 in the chat", false}));
    // The flag, not the number, selects the limit line: it is set when a pick was refused, and it
    // also marks the line for the warning colour.
    EXPECT_EQ(TobrinLibraryRules::countLine(6, true),
              (TobrinLibraryRules::CountLine{"Up to 6 a message", true}));

    // Both references have id 1 and differ only in kind, so the comparisons below hold only if
    // kind is part of what identifies an item.
    const AssistantContextRefData a{AssistantEntityKind::photo, 1, "A", std::nullopt};
    const AssistantContextRefData b{AssistantEntityKind::album, 1, "B", std::nullopt};
    // The two lists are compared as sets: the same items in another order leave nothing to attach,
    // while an empty list against a list of one is a difference.
    EXPECT_FALSE(TobrinLibraryRules::canAttach({a, b}, {b, a}));
    EXPECT_FALSE(TobrinLibraryRules::canAttach({}, {}));
    EXPECT_TRUE(TobrinLibraryRules::canAttach({}, {a}));

    // The next page is due when less than 300 is left below the part in view: 1100 − 801 = 299
    // loads, 1100 − 800 = 300 does not. The first flag says there is a further page and the second
    // that a load is already running; either can forbid loading even at the very end.
    EXPECT_TRUE(TobrinLibraryRules::shouldLoadMore(true, false, 801, 1100));
    EXPECT_FALSE(TobrinLibraryRules::shouldLoadMore(true, false, 800, 1100));
    EXPECT_FALSE(TobrinLibraryRules::shouldLoadMore(false, false, 1100, 1100));
    EXPECT_FALSE(TobrinLibraryRules::shouldLoadMore(true, true, 1100, 1100));
}

TEST(TobrinLibraryRules, ADraggedItemCarriesItsReferenceAlone) {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    const AssistantContextRefData reference{AssistantEntityKind::album, 12, "Lisbon Light",
                                            AssistantEntityImage{"https://x/12.jpg", 640, 480, {}, {}}};
    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(TobrinLibraryRules::dragData(reference));
    EXPECT_FALSE(data->hasText()) << "nothing another program could take";
    EXPECT_EQ(data->data(TobrinDrag::pasteboardType()).toStdString(), TobrinDrag::encode(reference));
    // Reading back gives an equal reference, image address and size included, so encode and read
    // must change together when a field is added.
    EXPECT_EQ(TobrinDrag::read(*data).refs, std::vector{reference});
}

// The pane against the local service in this process, over a session of a fake host; the
// service's journal tells what was sent.
struct LibraryPaneTest : KitFixture {
    // Declaration order matters from here on: the executor and the clock are built on the loop,
    // and the preferences on the folder. Members are destroyed in reverse, so each goes before
    // what it was built on.
    TestLoop loop;
    ScopedMainExecutor main{loop};
    ManualClock clock{loop.settler()};
    korvane::testing::TemporaryDirectory folder;
    PreferenceStore defaults{"library-pane", folder.path()};
    std::unique_ptr<LocalService> service;
    std::shared_ptr<NetworkService> network;
    FakeHost host;
    std::unique_ptr<TobrinLibraryView> pane;
    // SetUp reads this and the photo count. Derived fixtures change them in their constructors,
    // which run before SetUp; a change made in a test body would come too late.
    bool gates = false;
    int photos = 9;

    std::shared_ptr<ChatSessionModel> makeSession() {
        ChatSessionModel::Dependencies d;
        d.aiEnabledOverride = [] { return true; };
        // The session's waits run on the manual clock. The lambda holds the fixture and the
        // preferences are passed by address, so a session must have ended before the fixture goes.
        d.sleep = [this](Clock::Duration duration) { return clock.sleep(duration); };
        d.prepare = ChatAttachmentStore::passThroughPrepare();
        d.defaults = &defaults;
        return ChatSessionModel::make(std::move(d));
    }

    void SetUp() override {
        KitFixture::SetUp();
        // Skipping returns from SetUp here, with no service, session or pane made. GoogleTest
        // still calls TearDown, which therefore has to cope with all of them being absent.
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        Brand::registerFonts(brandFontsFolder());
        service = std::make_unique<LocalService>(
            LocalService::Options{.folder = folder.path(), .gates = gates, .pickerLibrary = true});
        for (int i = 0; i < photos; ++i) {
            service->addLibraryPhoto("IMG_" + std::to_string(100 + i) + ".JPG");
        }
        // The addresses and the sign-in come from the running service, so it has to be started
        // before the client is configured.
        configureTestClient(service->apiURL(), service->webURL(),
                            std::make_shared<FakeSessionStore>(service->issueSignIn().first),
                            std::make_shared<FakeAuthRecovery>());
        // Answers are cached in memory only, so no test finds responses stored by an earlier one
        // and the request counts start from nothing.
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        host.current.set(makeSession());
    }
    void TearDown() override {
        // There is no pane when SetUp skipped. Otherwise its loads are finished first, then it is
        // destroyed while the host's session and the network it was given still exist.
        if (pane) {
            settle();
        }
        pane.reset();
        // The grid's thumbnails the closed pane gave up.
        EXPECT_TRUE(waitForNoPictureLoads(loop));
        endSession();
        network.reset();
        loop.runUntilIdle();
        KorvaneClient::configure({});
        KitFixture::TearDown();
    }

    // The local pointer keeps the session alive while its remaining tasks run out; only then does
    // the host drop it. The loop is not run after the host is emptied, so a caller that sets a new
    // session at once lets no turn pass in between.
    void endSession() {
        if (auto session = host.current.get()) {
            session->shutdown();
            loop.run(session->waitForTasks());
        }
        host.current.set(nullptr);
    }
    void open(int height = 640) {
        pane = std::make_unique<TobrinLibraryView>(&host, network, clock);
        pane->resize(320, height);
        pane->show();
        settle();
    }
    // Every load and the pending search ended, and the pane's loops have caught up. A change just
    // made reaches the pane's observations in a later turn, and only they start its loads: they
    // run first, or the wait below would find nothing pending yet.
    void settle() {
        loop.runUntilIdle();
        // A timeout here marks the test as failed but returns only from this helper; the calling
        // test carries on with its next line.
        ASSERT_TRUE(loop.runUntil([&] { return pane->pendingTasks() == 0; }, 20s));
        loop.runUntilIdle();
        QApplication::processEvents();
    }
    void type(const QString& text) {
        pane->search()->setText(text);
        // Advancing by exactly the pause makes the search due at once; settle() then waits for its
        // answer.
        clock.advance(TobrinLibraryView::searchPause);
        settle();
    }
    void chooseKind(ChatLibraryKind kind) {
        // The kind's enum value serves as the segment's index, so the picker's segments must stand
        // in the order of the enum.
        pane->kinds()->activateSegment(int(kind));
        settle();
    }
    void click(int item) {
        // Item rectangles are in the coordinates of the whole content. Taking off the scroll
        // offset gives the place in the viewport: with an offset of 100, an item whose centre is
        // at 250 is clicked at 150. The item must be in view for the click to reach it.
        const QRect rect = pane->grid()->rectOfItem(item).translated(0, -pane->grid()->scrollOffset());
        QTest::mouseClick(pane->grid()->viewport(), Qt::LeftButton, {}, rect.center());
        loop.runUntilIdle();
    }
    // GraphQL operations only: the tiles' picture downloads are no load of the pane's.
    std::size_t operations() const {
        std::size_t count = 0;
        for (const LocalServiceEntry& entry : service->entries(LocalServiceEntry::Kind::request)) {
            count += entry.operation.empty() ? 0 : 1;
        }
        return count;
    }
    // One entry for each request of that operation: the tests take size() as the number sent and
    // back() as the latest, which needs at least one to exist.
    std::vector<std::string> sent(const std::string& operation) const {
        return service->variablesSent(operation);
    }
    int ringsOn() const {
        int on = 0;
        // Only items that have a cell at the moment are counted, so the result equals the number
        // of picks only while every picked item has one. The cast is unchecked and relies on the
        // grid holding nothing but library items.
        for (const auto& [index, cell] : pane->grid()->liveCells()) {
            on += static_cast<TobrinLibraryItem*>(cell)->isPicked() ? 1 : 0;
        }
        return on;
    }
};

TEST_F(LibraryPaneTest, AOneCharacterPhotoSearchIsNoSearchAndALoadedKindIsNotAskedAgain) {
    open();
    ASSERT_EQ(sent("ImagesQuery").size(), 1u);
    EXPECT_EQ(pane->items().size(), std::size_t(photos));
    EXPECT_FALSE(pane->itemView(0)->caption()->isVisible()) << "photos show no caption";

    // One character on photos, spaces around it or not: the unfiltered photos, nothing sent.
    type(" a ");
    EXPECT_EQ(sent("ImagesQuery").size(), 1u);
    EXPECT_EQ(pane->items().size(), std::size_t(photos));

    // The same character is a search on journeys; the search text stays across kinds.
    chooseKind(ChatLibraryKind::album);
    EXPECT_EQ(pane->search()->placeholderText(), "Search journeys");
    ASSERT_EQ(sent("JourneysQuery").size(), 1u);
    EXPECT_NE(sent("JourneysQuery").back().find(R"("keyword":"a")"), std::string::npos);

    // Back to photos and to journeys again: each kind's pages answer, no operation is sent.
    const std::size_t before = operations();
    chooseKind(ChatLibraryKind::photo);
    EXPECT_EQ(pane->items().size(), std::size_t(photos));
    chooseKind(ChatLibraryKind::album);
    EXPECT_EQ(operations(), before);

    // Keystrokes within the pause are one search.
    pane->search()->setText("Li");
    // 100 ms is shorter than the pause, so "Li" is still waiting when "Lis" replaces it and starts
    // the pause over. The journeys requests go from 1 to 2, not 3.
    clock.advance(100ms);
    pane->search()->setText("Lis");
    clock.advance(TobrinLibraryView::searchPause);
    settle();
    EXPECT_EQ(sent("JourneysQuery").size(), 2u);
    EXPECT_NE(sent("JourneysQuery").back().find(R"("keyword":"Lis")"), std::string::npos);
    ASSERT_EQ(pane->items().size(), 1u);
    EXPECT_TRUE(pane->itemView(0)->caption()->isVisible());
    EXPECT_EQ(pane->itemView(0)->caption()->text(), "Lisbon Light");

    type("Nowhere");
    EXPECT_TRUE(pane->items().empty());
    EXPECT_TRUE(pane->status()->isVisible());
    EXPECT_EQ(pane->status()->text(), "Nothing matches “Nowhere”.");
    // Finding nothing is an answer, not a failure, so there is nothing to retry.
    EXPECT_FALSE(pane->retry()->isVisible());
}

TEST_F(LibraryPaneTest, TheSeventhPickOnlyChangesTheCountLineAndAttachFollowsTheTray) {
    open();
    ChatSessionModel& session = *host.current.get();
    EXPECT_EQ(pane->count()->text(), "Nothing picked");
    EXPECT_FALSE(pane->attach()->isEnabled()) << "no picks and an empty tray";

    for (int item = 0; item < 6; ++item) {
        click(item);
    }
    EXPECT_EQ(pane->count()->text(), "6 in the chat");
    EXPECT_EQ(ringsOn(), 6);
    EXPECT_TRUE(pane->attach()->isEnabled());
    // A copy, so that the comparison after the refused click is with the picks as they were before
    // it.
    const auto picks = pane->model()->selected();

    click(6);
    EXPECT_EQ(pane->count()->text(), "Up to 6 a message");
    // Colours depend on the appearance, so both sides are resolved for the same one before they
    // are compared.
    EXPECT_EQ(pane->count()->textColor().resolve(AppearanceName::light),
              Brand::warning().resolve(AppearanceName::light));
    EXPECT_EQ(pane->model()->selected(), picks);
    EXPECT_EQ(ringsOn(), 6);
    EXPECT_FALSE(pane->itemView(6)->isPicked());
    // Picks live in the model and show as rings; the grid's own selection stays empty throughout.
    EXPECT_TRUE(pane->grid()->selectedItems().empty());

    // Unpicking one gives the normal line back.
    click(0);
    EXPECT_EQ(pane->count()->text(), "5 in the chat");
    EXPECT_EQ(pane->count()->textColor().resolve(AppearanceName::light),
              TobrinPalette::inkSecondary().resolve(AppearanceName::light));

    pane->attach()->click();
    loop.runUntilIdle();
    EXPECT_EQ(session.contextRefs().refs(), pane->model()->selected());
    EXPECT_FALSE(pane->attach()->isEnabled()) << "the picks are the tray";

    // The picks in step: a chip removed in the composer is unpicked here.
    const AssistantContextRefData removed = session.contextRefs().refs().front();
    session.contextRefs().remove(removed.key());
    loop.runUntilIdle();
    EXPECT_EQ(pane->model()->selected().size(), 4u);
    EXPECT_EQ(pane->count()->text(), "4 in the chat");
    EXPECT_FALSE(pane->attach()->isEnabled());

    // The same picks in another order are no change.
    auto reordered = session.contextRefs().refs();
    std::reverse(reordered.begin(), reordered.end());
    session.contextRefs().setRefs(reordered);
    loop.runUntilIdle();
    EXPECT_FALSE(pane->attach()->isEnabled());

    // A tray item the current kind has not loaded: the pane starts afresh from the tray.
    const auto* seeded = pane->model().get();
    const AssistantContextRefData elsewhere{AssistantEntityKind::video, 404, "Elsewhere", std::nullopt};
    ASSERT_TRUE(session.contextRefs().add(elsewhere));
    settle();
    EXPECT_NE(pane->model().get(), seeded);
    EXPECT_EQ(TobrinLibraryRules::keysOf(pane->model()->selected()),
              TobrinLibraryRules::keysOf(session.contextRefs().refs()));
    EXPECT_EQ(pane->items().size(), std::size_t(photos)) << "the kind loads again";
    EXPECT_FALSE(pane->attach()->isEnabled());

    // Picks the user changed and did not attach are left alone by a tray change.
    click(8);
    const auto changed = pane->model()->selected();
    session.contextRefs().remove(elsewhere.key());
    loop.runUntilIdle();
    EXPECT_EQ(pane->model()->selected(), changed);
    EXPECT_TRUE(pane->attach()->isEnabled());

    // A new session starts the pane afresh from its (empty) tray.
    const std::size_t before = sent("ImagesQuery").size();
    endSession();
    host.current.set(makeSession());
    settle();
    EXPECT_TRUE(pane->model()->selected().empty()) << "the tray of the new session";
    EXPECT_EQ(pane->count()->text(), "Nothing picked");
    EXPECT_EQ(sent("ImagesQuery").size(), before + 1) << "the new model loads its kind";
}

// Signed out, the session the store makes for nobody starts the pane afresh, and the pane asks
// the service for nothing, whatever the user does there, until an account is signed in again.
TEST_F(LibraryPaneTest, SignedOutThePaneAsksForNothingUntilSignedInAgain) {
    open();
    ASSERT_EQ(sent("ImagesQuery").size(), 1u);
    const std::size_t before = operations();

    // Set before the session is replaced: the new session is what makes the pane start again, and
    // it must already find nobody signed in.
    host.signedInNow = false;
    endSession();
    host.current.set(makeSession());
    settle();
    // Choosing a kind, searching, retrying and being shown again are each a way to start a load,
    // and all of them must stay silent.
    chooseKind(ChatLibraryKind::album);
    type("Lisbon");
    pane->retryLoad();
    pane->hide();
    pane->show();
    settle();
    EXPECT_EQ(operations(), before);

    host.signedInNow = true;
    endSession();
    host.current.set(makeSession());
    settle();
    // The kind and the search text chosen while signed out outlive the change of session: the
    // single request is for journeys and carries "Lisbon".
    ASSERT_EQ(sent("JourneysQuery").size(), 1u) << "the kind shown loads for the new account";
    EXPECT_NE(sent("JourneysQuery").back().find(R"("keyword":"Lisbon")"), std::string::npos);
}

struct LibraryPaneFailureTest : LibraryPaneTest {
    LibraryPaneFailureTest() { gates = true; }
};

TEST_F(LibraryPaneFailureTest, AFailureLineOnlyOverAnEmptyGrid) {
    // Stopped before the pane opens, so that its very first load fails with no items to fall back
    // on.
    service->stop();
    open();
    EXPECT_TRUE(pane->items().empty());
    EXPECT_TRUE(pane->status()->isVisible());
    EXPECT_FALSE(pane->status()->text().empty());
    EXPECT_TRUE(pane->retry()->isVisible());
    EXPECT_FALSE(pane->spinner()->isVisible());

    service->start();
    pane->retry()->click();
    settle();
    EXPECT_EQ(pane->items().size(), std::size_t(photos));
    EXPECT_FALSE(pane->status()->isVisible());
    EXPECT_FALSE(pane->retry()->isVisible());

    // With photos on screen a failed search shows nothing over them.
    service->stop();
    type("Harbour");
    // The model does hold the error; it is the nine photos still on screen that keep it from being
    // shown.
    EXPECT_NE(pane->model()->error(), std::nullopt);
    EXPECT_EQ(pane->items().size(), std::size_t(photos));
    EXPECT_FALSE(pane->status()->isVisible());
    EXPECT_FALSE(pane->retry()->isVisible());
    service->start();
}

struct LibraryPanePagingTest : LibraryPaneTest {
    // More than one page: 48 photos come first and the remaining 12 with page 2.
    LibraryPanePagingTest() { photos = 60; }
};

TEST_F(LibraryPanePagingTest, TheNextPageOnlyNearTheEnd) {
    open(420);
    ASSERT_EQ(pane->items().size(), 48u);
    EXPECT_EQ(sent("ImagesQuery").size(), 1u) << "the first rows in view ask for nothing more";

    // Halfway down is still far from the end.
    QScrollBar* bar = pane->grid()->verticalScrollBar();
    bar->setValue(bar->maximum() / 3);
    settle();
    EXPECT_EQ(sent("ImagesQuery").size(), 1u);

    // Jumping to the end brings the second page, and 48 + 12 = 60 photos are then loaded.
    bar->setValue(bar->maximum());
    settle();
    ASSERT_EQ(sent("ImagesQuery").size(), 2u);
    EXPECT_NE(sent("ImagesQuery").back().find(R"("page":2)"), std::string::npos);
    EXPECT_EQ(pane->items().size(), 60u);

    // No next page: the end asks for nothing.
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(sent("ImagesQuery").size(), 2u);
}

TEST_F(LibraryPaneTest, ScreenshotsInLightAndDark) {
    open(560);
    // Two picks, so that the pictures show tiles with and without their rings.
    click(1);
    click(3);
    QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
    const auto shoot = [&](const char* name) {
        for (auto [appearance, suffix] :
             {std::pair{AppearanceName::light, "-light.png"}, std::pair{AppearanceName::dark, "-dark.png"}}) {
            Appearance::set(pane.get(), appearance);
            // Delivers the events the change of appearance has posted, so that the picture is
            // taken in the new colours.
            QCoreApplication::sendPostedEvents();
            const QImage image = pane->grab().toImage();
            ASSERT_TRUE(image.save(out.filePath(QString::fromLatin1(name) + suffix))) << name;
            // The image is in device pixels: at a ratio of 2 the point (2, 2) is read at (4, 4).
            // That close to the corner only the background is expected, which shows the pane was
            // really drawn in this appearance.
            EXPECT_EQ(image.pixelColor(QPoint(2, 2) * image.devicePixelRatio()).rgb(),
                      TobrinPalette::canvas().resolve(appearance).rgb())
                << name << suffix;
        }
    };
    shoot("tobrin-library-photos");
    chooseKind(ChatLibraryKind::album);
    shoot("tobrin-library-journeys");
    // The search runs on journeys, the kind chosen above, so this last pair shows the line for no
    // matches over an empty grid.
    type("Nowhere");
    shoot("tobrin-library-no-match");
}

} // namespace
