// The settings window of a signed-in run against the local service, as a newcomer opens it: every
// tab loads what it shows from the service, the assistant's switches are kept by it, and the
// account shows what the uploads stored.
#include "Concurrency/ManualClock.h"
#include "EndToEndTesting.h"
#include "KorvaneApp/App/AccountActions.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/Entry/SettingsHostOverApp.h"
#include "KorvaneApp/Settings/AdvancedSettingsPane.h"
#include "KorvaneApp/Settings/SettingsForm.h"
#include "KorvaneApp/Settings/SettingsWindowController.h"
#include "KorvaneApp/Settings/TobrinSettingsPane.h"
#include "KorvaneApp/Settings/UpdateController.h"
#include "KorvaneClients/assistant/AIPreferences.h"
#include "KorvaneClients/assistant/TobrinSettings.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "UI/Appearance.h"
#include "UI/Label.h"

#include <QCoreApplication>
#include <QPixmap>

using namespace korvane;
using namespace korvane::endtoend;

namespace {

constexpr int tabCount = 5;
constexpr int accountTab = 3;

// What a pane says when it could not load or save: none of it may show against the local service.
const std::vector<std::string> errorFragments{"Couldn’t", "couldn’t",    "HTTP status", "went wrong",
                                              "Unable",   "unavailable", "not reach",   "failed"};

struct SettingsRoadTest : RunFixture {
    // The update checks' first wait never ends: nothing asks the update feed.
    ManualClock updateWaits{loop.settler()};
    std::shared_ptr<AppController> app;

    void TearDown() override {
        shutDown();
        Appearance::setApplication(std::nullopt);
        RunFixture::TearDown();
    }

    // The application as the program starts it, signed in as the command-line tool left it.
    void startApp() {
        if (!fs::exists(KorvaneHomePaths().credentialsPath())) {
            const auto [access, refresh] = service->issueSignIn();
            loop.run(
                CredentialsStore(KorvaneHomePaths().credentialsPath(), "default").save({access, refresh}));
        }
        SessionRuntime::Dependencies dependencies;
        dependencies.makeTransfers = [this](const SessionRuntime::TransfersInputs& inputs) {
            stack = makeTransfersModel(inputs);
            return runtimeTransfers(stack->model);
        };
        dependencies.openURL = [this](const std::string& url, std::function<void()>) {
            opened.push_back(url);
        };
        dependencies.observeActivation = [](std::function<void()>) { return std::function<void()>([] {}); };
        dependencies.scanMemoryCards = [] { return std::vector<MemoryCards::Card>{}; };
        app = AppController::make({.runtime = std::move(dependencies)});
        loop.run(app->start(), 30s);
        runtime = app->readyRuntime();
        ASSERT_TRUE(runtime && runtime->auth()->user()) << "not signed in";
    }
    void shutDown() {
        if (!app) {
            return;
        }
        loop.run(app->shutdown(), 30s);
        app.reset();
        runtime.reset();
        stack.reset();
        loop.runUntilIdle();
    }

    // Shows the tab once what it loads has come back and its layout has settled.
    void open(SettingsWindowController& settings, int tab) {
        settings.selectTab(tab);
        if (auto* assistant = dynamic_cast<TobrinSettingsPane*>(settings.pane(tab));
            assistant && assistant->lastTask()) {
            loop.run(*assistant->lastTask(), 20s);
        }
        if (auto* advanced = dynamic_cast<AdvancedSettingsPane*>(settings.pane(tab));
            advanced && advanced->lastProbe()) {
            loop.run(*advanced->lastProbe(), 20s);
        }
        loop.runUntil([] { return false; }, 100ms);
        for (int turn = 0; turn < 8; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    // Every text the window's labels show.
    static std::vector<std::string> shownTexts(QWidget* window) {
        std::vector<std::string> out;
        // A label has no meta-object of its own: found among the widgets by its C++ type.
        for (auto* widget : window->findChildren<QWidget*>()) {
            if (auto* label = dynamic_cast<Label*>(widget);
                label && label->isVisibleTo(window) && !label->text().empty()) {
                out.push_back(label->text());
            }
        }
        return out;
    }

    // Kept beside the test's other pictures, for a look.
    static void keep(QWidget* window, const std::string& name) {
        EXPECT_TRUE(window->grab().save(QString::fromStdString(name + ".png"))) << name;
    }
};

TEST_F(SettingsRoadTest, EveryTabLoadsFromTheServiceWithoutAnErrorNoticeInBothAppearances) {
    startApp();
    SettingsWindowController settings(makeSettingsHost(app), UpdateController::make({.clock = &updateWaits}));
    settings.showWindow();
    for (auto [appearance, name] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::setApplication(appearance);
        for (int tab = 0; tab < tabCount; ++tab) {
            open(settings, tab);
            const auto texts = shownTexts(settings.window());
            EXPECT_FALSE(texts.empty()) << "tab " << tab;
            for (const std::string& text : texts) {
                for (const std::string& fragment : errorFragments) {
                    EXPECT_EQ(text.find(fragment), std::string::npos) << "tab " << tab << " shows " << text;
                }
            }
            keep(settings.window(), "settings-" + std::to_string(tab) + "-" + name);
        }
    }
    // The assistant's tab loaded its switches: its notice is hidden.
    for (int tab = 0; tab < tabCount; ++tab) {
        if (auto* assistant = dynamic_cast<TobrinSettingsPane*>(settings.pane(tab))) {
            EXPECT_FALSE(assistant->saveNotice()->isVisibleTo(settings.window()))
                << assistant->saveNotice()->text();
        }
    }
    expectNothingUnexpected();
}

TEST_F(SettingsRoadTest, TheAssistantsSwitchesAreKeptByTheService) {
    startApp();
    NetworkServiceTobrinSettingsClient settings(runtime->network());
    NetworkServiceAIPreferenceClient ai(runtime->network());
    EXPECT_FALSE(loop.run(ai.load(), 20s)) << "a new account has AI off";
    const TobrinSettings::Values fresh = loop.run(settings.fetchValues(), 20s);
    EXPECT_EQ(fresh, (TobrinSettings::Values{false, false, false, false, std::nullopt}));

    EXPECT_TRUE(loop.run(ai.save(true, std::nullopt), 20s));
    loop.run(settings.save(TobrinSettings::Switch::comments, true), 20s);
    loop.run(settings.save(TobrinSettings::Switch::memory, true), 20s);
    loop.run(settings.save(TobrinSettings::Switch::learnFromChats, true), 20s);
    loop.run(settings.save(TobrinSettings::Switch::learnFromChats, false), 20s);

    EXPECT_TRUE(loop.run(ai.load(), 20s));
    EXPECT_EQ(loop.run(settings.fetchValues(), 20s),
              (TobrinSettings::Values{false, true, true, false, std::nullopt}));
    expectNothingUnexpected();
}

TEST_F(SettingsRoadTest, TheAccountShowsWhatTheUploadsStored) {
    std::vector<std::string> photos;
    for (const std::string name : {"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"}) {
        photos.push_back(makeNoiseJPEG(media(), name, 64, "2024:05:01 10:0" + name.substr(7, 1) + ":00"));
    }
    korvane::testing::ClipOptions clip{.seconds = 1, .creationTime = "2024-05-01T10:00:00Z"};
    const std::string video = korvane::testing::makeClip(media(), "clip.mp4", clip);
    std::int64_t sent = 0;
    for (const std::string& path : photos) {
        sent += static_cast<std::int64_t>(fs::file_size(path));
    }
    sent += static_cast<std::int64_t>(fs::file_size(video));

    startApp();
    EXPECT_EQ(runtime->auth()->user()->storageUsedBytes, 0);
    addAndStart({media()}, photos.size() + 1);
    waitUntilSettled();
    ASSERT_TRUE(
        service->waitFor([&](const auto&) { return service->landedIdentical(photos, Kind::photo); }, 10s));
    ASSERT_EQ(service->landingsOf(video, Kind::video), 1u);

    // The next start reads the account again: what was sent, counted once, is what it stores.
    shutDown();
    startApp();
    EXPECT_EQ(runtime->auth()->user()->storageUsedBytes, sent);
    SettingsWindowController settings(makeSettingsHost(app), UpdateController::make({.clock = &updateWaits}));
    settings.showWindow();
    const std::string expected = formatStorageUsage(sent, runtime->auth()->user()->storageQuotaBytes).text;
    for (auto [appearance, name] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::setApplication(appearance);
        open(settings, accountTab);
        const auto texts = shownTexts(settings.window());
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end())
            << expected << " in " << ::testing::PrintToString(texts);
        keep(settings.window(), std::string("settings-account-after-batch-") + name);
    }
    expectNothingUnexpected();
}

} // namespace
