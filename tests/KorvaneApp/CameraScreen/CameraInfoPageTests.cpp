/*
 * Drives the camera information page against a camera emulator on a test loop, then checks its
 * card and row builders on their own with fixed values. In the page tests the fixture connects a
 * model first and shows the page, which starts reading the status by itself; the endpoint list is
 * read later, when its section is first opened. Tests act on the page, run the loop until the
 * loading flag falls, and then look at labels, accessible names and the emulator's request log.
 * The page has to go before the model is shut down.
 */
#include "CameraScreenTesting.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/Camera/CameraTestSupport.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraInfoPage.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/Widgets/PageScrollView.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "UI/Label.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/TemporaryDirectory.h"

#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <filesystem>

using namespace korvane;

namespace {

using namespace std::chrono_literals;

// Collects the labels below a view, limited to those with the given object name when there is one;
// an absent label simply adds nothing, so callers can compare the whole list.
std::vector<std::string> texts(const QWidget* view, const QString& name = {}) {
    std::vector<std::string> out;
    for (const Label* label : korvane::testing::viewsOf<Label>(view, name)) {
        out.push_back(label->text());
    }
    return out;
}

// Wants a label whose whole text is equal; a part of a longer text does not count.
bool shows(const QWidget* view, const std::string& text) {
    const auto all = texts(view);
    return std::ranges::find(all, text) != all.end();
}

// A connected camera model over the camera emulator (cards in `cardFolder` when given), and the
// information page in a window.
class CameraInfoPageTest : public ::testing::Test {
protected:
    // Builds from the outside in: the emulator must be there to give its address and port, and the
    // session must be connected before the page is made, because the page begins its read at once.
    // The loop is run until the connection is answered or 20 seconds are over. On return the page
    // is still loading, which the first test relies on.
    void start(const std::string& cardFolder = {}) {
        emulator = std::make_unique<korvane::testing::CameraEmulator>(
            korvane::testing::CameraEmulator::Options{.cardFolder = cardFolder, .authentication = false});
        model = CameraModel::make(
            CameraConnectionsStore(home / "cameras.json"), logger,
            korvane::testing::sessionDependencies(
                [](const CameraClientOptions& options) { return makeClient(options); }, clock),
            {.serviceBase = &loop});
        const CameraState state =
            loop.run(model->service()->session().connect(
                         {.host = emulator->address(), .port = emulator->port(), .useTLS = false}),
                     20s);
        ASSERT_EQ(state.phase, CameraPhase::connected) << state.message.value_or("");
        ground.resize(900, 700);
        auto* layout = new QVBoxLayout(&ground);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new CameraInfoPage(model);
        layout->addWidget(page);
        ground.show();
    }
    void TearDown() override {
        // The page goes first, while its model is still running. Deleting it also takes it out of
        // the ground window, which would otherwise delete it as a child, and clears the QPointer.
        // A start that stopped early leaves null pointers, which both steps allow for.
        delete page.data();
        if (model) {
            loop.run(model->shutdown(), 20s);
        }
    }
    // Runs the loop until the condition holds and answers false after 20 seconds, so a read that
    // never ends fails the test instead of hanging it.
    bool settle(const std::function<bool()>& done) { return loop.runUntil(done, 20s); }
    // Looked up by name at each call, so no pointer is kept over a change of the page's content.
    QWidget* section() const { return page->findChild<QWidget*>(QStringLiteral("endpointsSection")); }

    // The loop is declared first and so destroyed last; the executor, the clock and the model
    // below are all built on it.
    TestLoop loop;
    ScopedMainExecutor main{loop};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    korvane::testing::TemporaryDirectory home;
    KorvaneLogger logger{LogLevel::debug, {}, {}, std::make_shared<MemoryLogDestination>()};
    std::unique_ptr<korvane::testing::CameraEmulator> emulator;
    std::shared_ptr<CameraModel> model;
    korvane::testing::CameraGround ground;
    QPointer<CameraInfoPage> page;
};

TEST_F(CameraInfoPageTest, ReadsTheCameraThenItsEndpointsOnce) {
    start();
    ASSERT_TRUE(page->loading());
    EXPECT_TRUE(page->stateHost()->isVisible());
    EXPECT_TRUE(shows(page->stateHost(), "Reading camera status\u2026"));
    ASSERT_TRUE(settle([&] { return !page->loading(); }));
    ASSERT_TRUE(page->info()) << page->failure().value_or("");
    EXPECT_TRUE(page->scroll()->isVisible());

    // With no card folder the emulator reports no storage, and the page leaves the whole section
    // out. The endpoints therefore stand at index 2 here, but at index 3 once a card is present.
    const std::vector<QWidget*> views = page->arrangedViews();
    ASSERT_EQ(views.size(), 3u) << "header, facts and endpoints; a camera without cards has no Storage";
    EXPECT_FALSE(shows(page, "Storage"));
    EXPECT_TRUE(shows(views[0], "Camera info"));
    EXPECT_TRUE(shows(views[0], "Live status read from the camera."));
    EXPECT_NE(korvane::testing::viewOf<CameraButton>(views[0]), nullptr);
    std::vector<std::string> facts;
    for (const auto* card : korvane::testing::viewsOf<CameraMetricCard>(views[1])) {
        facts.push_back(card->accessibleName().toStdString());
    }
    EXPECT_NE(std::ranges::find(facts, "Model, Loopback Camera"), facts.end());
    EXPECT_NE(std::ranges::find(facts, "Lens, Test Zoom 24-70mm"), facts.end());
    EXPECT_NE(std::ranges::find(facts, "Connection, " + emulator->address() + ":" +
                                           std::to_string(emulator->port()) + ", HTTP \u00B7 ver110"),
              facts.end())
        << ::testing::PrintToString(facts);

    EXPECT_EQ(page->endpointsHeading()->text(), "Supported endpoints");
    EXPECT_EQ(page->endpointsDisclosure()->accessibleName(), QStringLiteral("Supported endpoints"));
    // The first expansion starts the read. Until it ends, the section shows its progress text and
    // the heading has no count, since the count comes from the answer.
    page->endpointsDisclosure()->click();
    EXPECT_TRUE(page->diagnosticsLoading());
    EXPECT_TRUE(shows(section(), "Reading the camera\u2019s endpoint list\u2026"));
    ASSERT_TRUE(settle([&] { return !page->diagnosticsLoading(); }));
    ASSERT_TRUE(page->diagnostics()) << page->diagnosticsError().value_or("");
    const std::size_t count = page->diagnostics()->endpoints.size();
    ASSERT_GT(count, 0u);
    EXPECT_EQ(page->endpointsHeading()->text(), "Supported endpoints (" + std::to_string(count) + ")");
    EXPECT_NE(section()->findChild<QWidget*>(QStringLiteral("endpointList")), nullptr);

    // Collapsed and expanded again, the list is back at once without a read; Refresh reads the
    // status only.
    const auto requests = emulator->requests().size();
    page->endpointsDisclosure()->click();
    EXPECT_EQ(section()->findChild<QWidget*>(QStringLiteral("endpointList")), nullptr);
    page->endpointsDisclosure()->click();
    EXPECT_FALSE(page->diagnosticsLoading());
    EXPECT_NE(section()->findChild<QWidget*>(QStringLiteral("endpointList")), nullptr);
    EXPECT_EQ(emulator->requests().size(), requests);
    // The heading's words open and close the list as the chevron does.
    for (const bool shown : {false, true}) {
        QTest::mouseClick(page->endpointsHeading(), Qt::LeftButton);
        ASSERT_TRUE(settle([&] { return page->showEndpoints() == shown; })) << shown;
        EXPECT_EQ(section()->findChild<QWidget*>(QStringLiteral("endpointList")) != nullptr, shown);
        EXPECT_EQ(page->endpointsDisclosure()->isChecked(), shown);
    }
    // The action name is handed over directly, without a click on the button. The reload that
    // follows arrives while this read is still running; loading must still come to an end, with
    // the endpoint count and the open section as they were.
    page->perform({QStringLiteral("refresh:"), {}, nullptr});
    EXPECT_TRUE(page->loading());
    EXPECT_TRUE(page->scroll()->isVisible()) << "the content stays during a read";
    page->reload();
    ASSERT_TRUE(settle([&] { return !page->loading(); }));
    EXPECT_EQ(page->endpointsHeading()->text(), "Supported endpoints (" + std::to_string(count) + ")");
    EXPECT_TRUE(page->showEndpoints());

    ground.resize(900, 1100);
    korvane::testing::saveCameraPicture(&ground, "camera-info-light.png", AppearanceName::light);
    korvane::testing::saveCameraPicture(&ground, "camera-info-dark.png", AppearanceName::dark);

    // A read after the camera went replaces the content with the failure and its retry.
    loop.run(model->service()->session().disconnect(), 20s);
    page->reload();
    ASSERT_TRUE(settle([&] { return !page->loading(); }));
    // The old readings are dropped on a failure, so the page can't show facts of a camera that is
    // gone. During a running read, by contrast, they stay in view.
    EXPECT_FALSE(page->info());
    EXPECT_TRUE(page->stateHost()->isVisible());
    EXPECT_TRUE(shows(page->stateHost(), "Camera information unavailable"));
    EXPECT_TRUE(shows(page->stateHost(), "No camera is connected."));
    auto* retry = korvane::testing::viewOf<CameraButton>(page->stateHost());
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->title(), "Try again");
}

TEST_F(CameraInfoPageTest, ACameraWithACardShowsItsStorage) {
    korvane::testing::TemporaryDirectory card;
    // The folder must exist before start, which hands the path to the emulator. This one card
    // gives one storage, and with it a fourth view between the facts and the endpoints.
    std::filesystem::create_directories(card / "sd/100EMU");
    start(card.path());
    ASSERT_TRUE(settle([&] { return !page->loading(); }));
    ASSERT_TRUE(page->info()) << page->failure().value_or("");
    ASSERT_EQ(page->info()->storages.size(), 1u);
    const std::vector<QWidget*> views = page->arrangedViews();
    ASSERT_EQ(views.size(), 4u);
    EXPECT_TRUE(shows(views[2], "Storage"));
    EXPECT_EQ(korvane::testing::viewsOf<CameraCardView>(views[2]).size(), 1u);

    ground.resize(900, 700);
    korvane::testing::saveCameraPicture(&ground, "camera-info-storage-light.png", AppearanceName::light);
    korvane::testing::saveCameraPicture(&ground, "camera-info-storage-dark.png", AppearanceName::dark);
}

TEST_F(CameraInfoPageTest, AFailedEndpointReadShowsItsNoticeAndTheNextExpandTriesAgain) {
    start();
    ASSERT_TRUE(settle([&] { return !page->loading(); }));
    // The listing's first answer is a server error, wherever the client asks for it.
    for (const char* path : {"/ccapi/ver100/topurlfordev", "/ccapi/", "/ccapi"}) {
        // Set after the status read has ended, so neither the connection nor that read can use up
        // the failures. Each path fails a single time; after that the emulator answers as usual,
        // which is what lets the second attempt below succeed.
        emulator->override(path, {.status = 500, .times = 1});
    }
    page->endpointsDisclosure()->click();
    ASSERT_TRUE(settle([&] { return !page->diagnosticsLoading(); }));
    ASSERT_TRUE(page->diagnosticsError());
    // A failed read leaves the error and no list, and the heading stays without a count. The
    // failure belongs to this section alone: the header and the facts are untouched.
    EXPECT_FALSE(page->diagnostics());
    auto* notice = korvane::testing::viewOf<CameraNoticeView>(section());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->message(), *page->diagnosticsError());
    EXPECT_EQ(page->endpointsHeading()->text(), "Supported endpoints");
    EXPECT_EQ(page->arrangedViews().size(), 3u) << "the rest of the page stays";

    // Closing removes the notice. Opening again starts a new read because no list is held, unlike
    // after a success, where opening uses the list already read.
    page->endpointsDisclosure()->click();
    EXPECT_EQ(korvane::testing::viewOf<CameraNoticeView>(section()), nullptr);
    page->endpointsDisclosure()->click();
    EXPECT_TRUE(page->diagnosticsLoading());
    EXPECT_EQ(korvane::testing::viewOf<CameraNoticeView>(section()), nullptr)
        << "a new read clears the old failure";
    ASSERT_TRUE(settle([&] { return !page->diagnosticsLoading(); }));
    ASSERT_TRUE(page->diagnostics()) << page->diagnosticsError().value_or("");
    EXPECT_NE(section()->findChild<QWidget*>(QStringLiteral("endpointList")), nullptr);
}

TEST(CameraInfoCardViews, MetricCardsSayTheFactsAndTheirDetails) {
    CameraInfoData info;
    info.device = {.host = "192.168.1.2", .port = 8080, .useTLS = false, .apiVersion = "ver100"};
    info.recordable = CameraRecordable{.stillImage = std::nullopt, .movieDuration = 125};
    info.batteryLevel = "80";
    std::vector<std::vector<std::string>> cards;
    std::vector<std::string> announced;
    // The views come without an owner, so each is deleted once its texts are copied. The number of
    // labels matters too: Battery has two because no quality was reported, Connection has three
    // because its detail is present.
    for (QWidget* view : CameraInfoPage::metricCards(info)) {
        auto* card = dynamic_cast<CameraMetricCard*>(view);
        ASSERT_NE(card, nullptr);
        std::vector<std::string> labels;
        for (const Label* label : card->labels()) {
            labels.push_back(label->text());
        }
        cards.push_back(labels);
        announced.push_back(card->accessibleName().toStdString());
        delete card;
    }
    EXPECT_EQ(cards, (std::vector<std::vector<std::string>>{
                         {"Battery", "80%"},
                         {"Movie time", "2 min"},
                         {"Connection", "192.168.1.2:8080", "HTTP \u00B7 ver100"}}));
    EXPECT_EQ(announced, (std::vector<std::string>{"Battery, 80%", "Movie time, 2 min",
                                                   "Connection, 192.168.1.2:8080, HTTP \u00B7 ver100"}));
}

TEST(CameraInfoCardViews, StorageCardsShowFreeSpaceFullnessAndItems) {
    const struct {
        CameraStorageSummary storage;
        bool recording;
        std::vector<std::string> texts;
        bool meter;
        std::string meterLabel;
    } cases[] = {
        {{.name = "card1", .maxSizeBytes = 1000, .freeSizeBytes = 270, .contentsCount = 1},
         true,
         {"card1 \u00B7 Recording", "270 B free", "1 item"},
         true,
         "73% used"},
        {{.name = "card2", .maxSizeBytes = 1000}, false, {"card2", "\u2014"}, false, ""},
        {{.name = "card3", .maxSizeBytes = 0, .freeSizeBytes = 0}, false, {"card3", "0 B free"}, false, ""},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CameraCardView> card(CameraInfoPage::storageCard(c.storage, c.recording));
        std::vector<std::string> shown;
        // The names are asked for in this fixed order to match the expected texts, whatever the
        // order of the labels in the card. A storage without an item count has no items label and
        // so gives two texts.
        for (const char* name : {"title", "value", "items"}) {
            for (const Label* label :
                 korvane::testing::viewsOf<Label>(card.get(), QString::fromLatin1(name))) {
                shown.push_back(label->text());
            }
        }
        EXPECT_EQ(shown, c.texts) << c.storage.name;
        auto* meter = korvane::testing::viewOf<CameraMeterView>(card.get());
        // Has to stop the test on a mismatch, as the next lines read the meter when there is one.
        ASSERT_EQ(meter != nullptr, c.meter) << c.storage.name;
        if (meter) {
            EXPECT_EQ(meter->accessibleName().toStdString(), c.meterLabel);
        }
    }
}

TEST(CameraInfoCardViews, AnEndpointRowSaysPathMethodsAndVersions) {
    std::unique_ptr<QWidget> row(
        makeCameraEndpointRow({"/ccapi/ver100/devicestatus/lens", {"GET", "PUT"}, {"ver100", "ver110"}}));
    EXPECT_EQ(texts(row.get(), QStringLiteral("path")),
              std::vector<std::string>{"/ccapi/ver100/devicestatus/lens"});
    EXPECT_EQ(texts(row.get(), QStringLiteral("methods")), std::vector<std::string>{"GET PUT"});
    EXPECT_EQ(texts(row.get(), QStringLiteral("versions")), std::vector<std::string>{"ver100, ver110"});
    // The accessible name joins the three columns with commas, while the methods keep the space
    // between them: GET PUT.
    EXPECT_EQ(row->accessibleName().toStdString(),
              "/ccapi/ver100/devicestatus/lens, GET PUT, ver100, ver110");

    // Without an API version the list starts with the first group's card; a group per first segment.
    std::unique_ptr<QWidget> list(makeCameraEndpointList(
        std::nullopt,
        {{"ccapi/ver100/a", {"GET"}, {}}, {"other/x", {"GET"}, {}}, {"ccapi/ver110/b", {"GET"}, {}}}));
    EXPECT_EQ(korvane::testing::viewOf<Label>(list.get(), QStringLiteral("apiVersion")), nullptr);
    const auto cards = korvane::testing::viewsOf<CameraCardView>(list.get());
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->rows().size(), 2u);
    EXPECT_EQ(cards[1]->rows().size(), 1u);
    // The version line depends on the version alone and appears even when there are no endpoints.
    std::unique_ptr<QWidget> versioned(makeCameraEndpointList("1.3.0", {}));
    EXPECT_EQ(texts(versioned.get(), QStringLiteral("apiVersion")), std::vector<std::string>{"CCAPI 1.3.0"});
}

} // namespace
