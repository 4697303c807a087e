/*
 * Runs the camera's hub page against a real CameraModel whose client, clock and event loop are all
 * under the test's control. start connects the model and shows the page; event then answers the
 * waiting poll with JSON, so a change travels from the client through the model to the page. The
 * tests check what is shown, that views are rebuilt only for changes the hub displays, and how a
 * card opens its route. TearDown has to answer the last poll itself, because the session cannot
 * finish while that request is waiting.
 */
#include "CameraScreenTesting.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/Camera/CameraTestSupport.h"
#include "KorvaneApp/Camera/FakeCameraClient.h"
#include "KorvaneApp/CameraScreen/CameraHubPage.h"
#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "UI/Accessibility.h"
#include "UI/Label.h"
#include "testing/TemporaryDirectory.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>
#include <optional>

using namespace korvane;

namespace {

using namespace std::chrono_literals;

// A camera in memory whose event poll waits until the test sends the camera's next event.
class HubCamera final : public korvane::testing::FakeCameraClient {
public:
    // Holds the poll now waiting for an answer; empty between an answer and the next poll.
    std::optional<Continuation<CCAPIEvent>> poll;
};

// The texts of the labels found below a view, narrowed to one object name when it is given.
std::vector<std::string> texts(const QWidget* view, const QString& name = {}) {
    std::vector<std::string> out;
    for (const Label* label : korvane::testing::viewsOf<Label>(view, name)) {
        out.push_back(label->text());
    }
    return out;
}

class CameraHubPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera->listed = {"event/polling"};
        // The poll does not return by itself: its continuation is parked in the camera, and the
        // model's coroutine sleeps until event or TearDown resumes it.
        camera->onPollEvent = [this]() -> Async<CCAPIEvent> {
            return withContinuation<CCAPIEvent>(
                [this](Continuation<CCAPIEvent> poll) { camera->poll.emplace(std::move(poll)); });
        };
        camera->onBattery = []() -> Async<CCAPIBattery> {
            co_return CCAPIBattery{.name = "LP-E6NH", .kind = "battery", .level = "80", .quality = "good"};
        };
    }
    // Kept apart from SetUp so that a test can first change what the camera answers; the
    // connection made here already uses those answers.
    void start() {
        auto dependencies = korvane::testing::sessionDependencies(
            [this](const CameraClientOptions&) -> std::shared_ptr<CameraClient> { return camera; }, clock);
        model = CameraModel::make(CameraConnectionsStore(home / "cameras.json"), logger,
                                  std::move(dependencies), {.serviceBase = &loop});
        loop.run(model->service()->session().connect({.host = "192.168.1.2", .port = 8080, .useTLS = false}));
        // Lets the session go on after connecting until nothing is left to do, which is when its
        // first poll is waiting.
        loop.runUntilIdle();
        ASSERT_EQ(model->state().phase, CameraPhase::connected);
        ground.resize(900, 520);
        auto* layout = new QVBoxLayout(&ground);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new CameraHubPage(model);
        layout->addWidget(page);
        ground.show();
        loop.runUntilIdle();
    }
    void TearDown() override {
        // The page goes before the model shuts down, so it no longer reacts to the closing
        // session. If start never ran the pointer is null and the delete does nothing.
        delete page.data();
        if (!model) {
            return;
        }
        // The session ends while its poll waits: the poll ends as the cancelled request it is.
        auto ended = spawn(loop, [model = model]() -> Async<void> { co_await model->shutdown(); });
        // Lets the shutdown get as far as it can; it is then held up only by the parked poll,
        // which is ended next.
        loop.runUntilIdle();
        if (camera->poll) {
            camera->poll->resumeThrowing(std::make_exception_ptr(CancellationError()));
        }
        loop.run(ended);
    }
    // The camera's next event, as the answer of the poll that waits for it.
    void event(const std::string& json) {
        ASSERT_TRUE(camera->poll);
        // Taken out and cleared before resuming, since the resumed session may park its next poll
        // in the same place, and clearing afterwards would throw that one away.
        auto poll = std::move(*camera->poll);
        camera->poll.reset();
        poll.resume(CCAPICoding::decodeBytes<CCAPIEvent>(json));
        loop.runUntilIdle();
        // The pause before the next poll.
        clock->advance(5s);
        loop.runUntilIdle();
    }
    std::vector<CameraHubCard*> cards() const { return korvane::testing::viewsOf<CameraHubCard>(page); }

    // Declared first because the main executor and the clock are built on it, and so it is also
    // the last to go.
    TestLoop loop;
    ScopedMainExecutor main{loop};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    korvane::testing::TemporaryDirectory home;
    KorvaneLogger logger{LogLevel::debug, {}, {}, std::make_shared<MemoryLogDestination>()};
    std::shared_ptr<HubCamera> camera = std::make_shared<HubCamera>();
    std::shared_ptr<CameraModel> model;
    korvane::testing::CameraGround ground;
    // The ground's layout makes the page its child; the guarded pointer turns null once the page
    // is deleted.
    QPointer<CameraHubPage> page;
};

TEST_F(CameraHubPageTest, NamesTheCameraWithItsBatteryAndRebuildsOnlyForThem) {
    start();
    EXPECT_EQ(page->maxContentWidth(), 900);
    std::vector<QWidget*> views = page->arrangedViews();
    ASSERT_EQ(views.size(), 2u);
    const auto header = texts(views[0]);
    EXPECT_NE(std::ranges::find(header, "Memory Camera"), header.end());
    EXPECT_NE(std::ranges::find(header, "No lens reported \u00B7 192.168.1.2:8080"), header.end());
    auto* badge = views[0]->findChild<QWidget*>(QStringLiteral("battery"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(texts(badge, QStringLiteral("batteryText")), std::vector<std::string>{"80%"});
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("Battery 80%"));
    std::vector<std::string> titles;
    for (const CameraHubCard* card : cards()) {
        titles.push_back(card->accessibleName().toStdString());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Live View", "Shooting Settings", "Camera Info",
                                                "Camera Controls", "Album"}));

    korvane::testing::saveCameraPicture(&ground, "camera-hub-light.png", AppearanceName::light);
    korvane::testing::saveCameraPicture(&ground, "camera-hub-dark.png", AppearanceName::dark);

    // Recording changes the camera state but not what the hub shows.
    event(R"({"recbutton":{"status":"on"}})");
    ASSERT_TRUE(model->state().recording);
    // The same pointers in the same order prove that nothing was rebuilt; equal texts alone would
    // not.
    EXPECT_EQ(page->arrangedViews(), views);

    // A new battery level builds header and cards afresh.
    const QPointer<CameraHubCard> oldCard = cards().front();
    event(R"({"battery":{"name":"LP-E6NH","kind":"battery","level":"half","quality":"good"}})");
    ASSERT_EQ(model->state().batteryLevel, "half");
    const std::vector<QWidget*> rebuilt = page->arrangedViews();
    ASSERT_EQ(rebuilt.size(), 2u);
    EXPECT_NE(rebuilt[0], views[0]);
    EXPECT_NE(rebuilt[1], views[1]);
    // A card of the column replaced, until it goes, opens nothing.
    QTest::keyClick(oldCard.data(), Qt::Key_Space);
    EXPECT_EQ(model->route(), CameraRoute::home());
    loop.runUntilIdle();
    // Qt holds back deferred deletions outside a running event loop, so they are asked for by
    // type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(oldCard);
    EXPECT_EQ(
        texts(rebuilt[0]->findChild<QWidget*>(QStringLiteral("battery")), QStringLiteral("batteryText")),
        std::vector<std::string>{"Half"});
}

TEST_F(CameraHubPageTest, ACameraWithoutAModelNameIsCalledCamera) {
    // Set before start, since the connection is made there; the empty device leaves the page
    // without a model name to show.
    camera->onConnect = []() -> Async<CCAPIConnectionSnapshot> {
        co_return CCAPIConnectionSnapshot{.apiVersion = "ver100", .device = {}};
    };
    start();
    const std::vector<QWidget*> views = page->arrangedViews();
    ASSERT_EQ(views.size(), 2u);
    const auto header = texts(views[0]);
    EXPECT_NE(std::ranges::find(header, "Camera"), header.end()) << ::testing::PrintToString(header);
}

TEST_F(CameraHubPageTest, ACardOpensItsPageOnAClickInsideSpaceReturnOrAnAccessibilityPress) {
    start();
    const std::vector<CameraHubCard*> all = cards();
    ASSERT_EQ(all.size(), 5u);
    CameraHubCard* live = all[0];
    // The centre of the card, used for the press and for the release that counts.
    const QPoint inside = live->rect().center();

    // The pointer over a card of the active window lights its stroke.
    QApplication::setActiveWindow(&ground);
    // Enter and leave are sent straight to the card, so the real pointer's place does not matter.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), live->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(live, &enter);
    EXPECT_TRUE(live->hovering());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(live, &leave);
    EXPECT_FALSE(live->hovering());

    // Pressed inside and let go outside: nothing opens.
    QTest::mousePress(live, Qt::LeftButton, {}, inside);
    // The point is 20 pixels past the right edge at the same height, so the press began on the
    // card but must not count as a click.
    QTest::mouseRelease(live, Qt::LeftButton, {}, QPoint(live->width() + 20, inside.y()));
    EXPECT_EQ(model->route(), CameraRoute::home());
    QTest::mousePress(live, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(live, Qt::LeftButton, {}, inside);
    EXPECT_EQ(model->route(), CameraRoute::live());

    EXPECT_EQ(live->focusPolicy(), Qt::StrongFocus);
    // Focus comes as if by the Tab key, the way a keyboard user reaches a card before pressing
    // space.
    all[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(all[1], Qt::Key_Space);
    EXPECT_EQ(model->route(), CameraRoute::settings());
    QTest::keyClick(all[2], Qt::Key_Return);
    EXPECT_EQ(model->route(), CameraRoute::info());
    // Any other key must leave the route alone: it is still info from the card before.
    QTest::keyClick(all[3], Qt::Key_A);
    EXPECT_EQ(model->route(), CameraRoute::info());

    const AccessibilityTraits* traits = Accessibility::traits(all[4]);
    ASSERT_NE(traits, nullptr);
    EXPECT_EQ(traits->role, QAccessible::Button);
    EXPECT_EQ(all[4]->accessibleDescription(), QStringLiteral("Browse and save photos on the card"));
    // The press is an optional function, so it is checked before the call; it returns true once it
    // has opened the album.
    ASSERT_TRUE(traits->press);
    EXPECT_TRUE(traits->press());
    EXPECT_EQ(model->route(), CameraRoute::album({}));
}

} // namespace
