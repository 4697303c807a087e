/*
 * Checks the AI preference and the assistant's switches twice: first AIPreferences and
 * TobrinSettings alone, then TobrinSettingsPane in a shown window over a signed-in AppController.
 * Both levels use the same fake clients, which log saves and can refuse them or hold them on the
 * fixture's clock. A held save lets a test look at the value that changed at once, then advance
 * the clock and see whether it stays or is put back. In the pane tests open() signs in, builds the
 * pane and finishes its first load, so values meant for that load must be set before it.
 */
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/RuntimeTesting.h"
#include "KorvaneApp/Entry/SettingsHostOverApp.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Settings/TobrinSettingsPane.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneClients/assistant/AIPreferences.h"
#include "KorvaneClients/assistant/TobrinSettings.h"
#include "UI/Appearance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvane;
using namespace korvane::runtimetest;
using Switch = TobrinSettings::Switch;

namespace {

// Answers after `takes` on the test's clock; fails when told to.
struct FakeAIClient final : AIPreferenceClient {
    Clock& clock;
    bool enabled = false;
    bool refuses = false;
    // Zero means that a save answers without sleeping; with a longer time it stays pending until
    // the test advances the clock.
    Clock::Duration takes = 0s;
    std::vector<std::string> calls;
    explicit FakeAIClient(Clock& clock)
        : clock(clock) {}
    Async<bool> load() override {
        calls.push_back("load");
        co_return enabled;
    }
    Async<bool> save(bool on, std::optional<std::string> provider) override {
        calls.push_back(std::string("save ") + (on ? "on" : "off") + " " + provider.value_or("-"));
        if (takes > 0s) {
            co_await clock.sleep(takes);
        }
        if (refuses) {
            throw std::runtime_error("refused");
        }
        // Reached only when the save is not refused, so after a refusal load() still answers with
        // the old value.
        enabled = on;
        co_return on;
    }
};

struct FakeSettingsClient final : TobrinSettings::Client {
    Clock& clock;
    TobrinSettings::Values values;
    // Refusals and delays are kept for each switch, so one save can hang or fail while another
    // goes through.
    std::set<Switch> refused;
    std::map<Switch, Clock::Duration> takes;
    bool loadFails = false;
    std::vector<std::string> saves;
    explicit FakeSettingsClient(Clock& clock)
        : clock(clock) {}
    Async<TobrinSettings::Values> fetchValues() override {
        if (loadFails) {
            throw std::runtime_error("offline");
        }
        co_return values;
    }
    Async<void> save(Switch which, bool on) override {
        // The entry is the switch's enum number followed by + for on or - for off. It is added
        // before any wait or refusal, so the list counts attempts and not successes.
        saves.push_back(std::to_string(static_cast<int>(which)) + (on ? "+" : "-"));
        if (takes.contains(which)) {
            co_await clock.sleep(takes[which]);
        }
        if (refused.contains(which)) {
            throw std::runtime_error("refused");
        }
        // Skipped when the save throws, so the stored values change only on success.
        values.set(which, on);
    }
};

// The base fixture is constructed before these members, so its clock is ready when the fakes bind
// to it.
struct TobrinModelsTest : GuiThreadFixture {
    FakeAIClient ai{clock};
    FakeSettingsClient client{clock};
};

} // namespace

TEST_F(TobrinModelsTest, AIPreferenceSavesOnlyWhenLoadedAndRestoresOnRefusal) {
    AIPreferences preferences;
    // Nothing has been loaded yet, so the save must return without reaching the client.
    loop.run(preferences.save(true, ai, std::nullopt));
    EXPECT_TRUE(ai.calls.empty());

    ai.enabled = true;
    loop.run(preferences.load(ai));
    EXPECT_TRUE(preferences.isLoaded());
    EXPECT_TRUE(preferences.isEnabled());
    ai.refuses = true;
    ai.takes = 1s;
    // Spawned instead of run to its end, so that the test can look at the preference while the
    // save sleeps for its second.
    auto off = spawn(loop, [&]() -> Async<void> { co_await preferences.save(false, ai, std::nullopt); });
    loop.runUntilIdle();
    EXPECT_FALSE(preferences.isEnabled()); // at once
    EXPECT_TRUE(preferences.isSaving());
    // The fake still holds true at this point, so a load that was accepted could undo the pending
    // false.
    loop.run(preferences.load(ai)); // ignored while saving
    clock.advance(1s);
    loop.run(off);
    // The refusal arrives after the second has passed and brings back the value from before the
    // save, true.
    EXPECT_TRUE(preferences.isEnabled());
    EXPECT_EQ(preferences.errorMessage(), std::string(AIPreferences::saveFailureMessage));
    EXPECT_FALSE(preferences.isSaving());

    // A reset during a save drops its answer.
    ai.refuses = false;
    auto on = spawn(
        loop, [&]() -> Async<void> { co_await preferences.save(true, ai, std::string("https://llm")); });
    loop.runUntilIdle();
    // The save is still asleep here. Its later success sets the fake to true, yet the preference
    // must stay false, because the answer belongs to the state before the reset.
    preferences.reset();
    EXPECT_FALSE(preferences.isSaving());
    clock.advance(1s);
    loop.run(on);
    EXPECT_FALSE(preferences.isEnabled());
    EXPECT_EQ(ai.calls.back(), "save on https://llm");
}

TEST_F(TobrinModelsTest, SettingsSaveEachSwitchAloneAndPutBackOnlyTheRefusedOne) {
    TobrinSettings settings;
    // As with the AI preference, a change before the first load is dropped and sends nothing.
    loop.run(settings.set(Switch::memory, false, client));
    EXPECT_TRUE(client.saves.empty());

    loop.run(settings.load(client));
    ASSERT_TRUE(settings.values());
    // The memory save first hangs for two seconds and then fails, which leaves time to change
    // another switch in between.
    client.takes[Switch::memory] = 2s;
    client.refused.insert(Switch::memory);
    auto memory = spawn(loop, [&]() -> Async<void> { co_await settings.set(Switch::memory, false, client); });
    loop.runUntilIdle();
    EXPECT_FALSE(settings.values()->memory);
    // A second change of the switch that is saving sends nothing.
    loop.run(settings.set(Switch::memory, true, client));
    loop.run(settings.set(Switch::learnFromChats, false, client));
    // Two attempts: memory off and learnFromChats off. The call that tried to turn memory on again
    // while it was saving added none.
    EXPECT_EQ(client.saves.size(), 2u);
    clock.advance(2s);
    loop.run(memory);
    // Only memory goes back to true. Restoring a snapshot of all the values would also undo
    // learnFromChats, which was saved in the meantime.
    EXPECT_TRUE(settings.values()->memory);
    EXPECT_FALSE(settings.values()->learnFromChats);
    EXPECT_EQ(settings.saveError(), std::string(TobrinSettings::saveFailureMessage));
    EXPECT_TRUE(settings.saving().empty());

    // A load that answers after a reset changes nothing; a failed first load says so.
    settings.reset();
    // The reset dropped the loaded values, so this failure counts as a failed first load and is
    // reported.
    client.loadFails = true;
    loop.run(settings.load(client));
    EXPECT_TRUE(settings.loadFailed());
    client.loadFails = false;
    loop.run(settings.load(client));
    EXPECT_FALSE(settings.loadFailed());
    client.loadFails = true;
    loop.run(settings.load(client));
    EXPECT_FALSE(settings.loadFailed()); // the values known stay on screen
}

namespace {

struct TobrinSettingsPaneTest : RuntimeFixture {
    std::shared_ptr<AppController> app;
    // Shared with the pane through the factories in open(), so a test can change answers and read
    // the log while the pane is using the client.
    std::shared_ptr<FakeAIClient> ai = std::make_shared<FakeAIClient>(clock);
    std::shared_ptr<FakeSettingsClient> client = std::make_shared<FakeSettingsClient>(clock);
    AIPreferences preferences;
    std::unique_ptr<QWidget> window;
    // Not owned here: adding it to the window's layout makes it a child of the window, which
    // deletes it.
    TobrinSettingsPane* pane = nullptr;

    // The window goes first, so the pane is destroyed while the app it was built over still runs.
    // app is null if a test ends before open() creates it.
    void TearDown() override {
        window.reset();
        if (app) {
            loop.run(app->shutdown());
        }
        RuntimeFixture::TearDown();
    }
    void open() {
        accept("token-7", 7);
        storePair("token-7");
        app = AppController::make({.runtime = dependencies()});
        loop.run(app->start());
        ASSERT_TRUE(app->readyRuntime()->auth()->user());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // Both factories ignore the network service they are given and return the fixture's fakes,
        // so every save and load of the pane ends up in their logs.
        TobrinSettingsClients clients{
            [this](const std::shared_ptr<NetworkService>&) -> std::shared_ptr<AIPreferenceClient> {
                return ai;
            },
            [this](const std::shared_ptr<NetworkService>&) -> std::shared_ptr<TobrinSettings::Client> {
                return client;
            }};
        pane = new TobrinSettingsPane(makeSettingsHost(app), clients, preferences);
        layout->addWidget(pane);
        pane->ensureBuilt();
        window->show();
        // Starts the load and leaves it in lastTask(). Running that task to its end means that a
        // test begins with switches that already show the fakes' values.
        pane->aboutToShow();
        loop.run(*pane->lastTask());
        loop.runUntilIdle();
    }
};

} // namespace

TEST_F(TobrinSettingsPaneTest, FlippingAIOnAsksForConsentAndARefusalStaysOnTheSheet) {
    open();
    EXPECT_FALSE(pane->aiSwitch()->isOn());
    ASSERT_TRUE(pane->aiSwitch()->isEnabled());
    // isVisibleTo() asks whether the widget would show within the window, so the answer does not
    // depend on the window itself being on screen.
    EXPECT_TRUE(pane->memoryNotice()->isVisibleTo(window.get()));
    EXPECT_FALSE(pane->ratings()->isEnabled()); // AI is off
    EXPECT_TRUE(pane->memory()->isEnabled());

    pane->aiSwitch()->click();
    // The click only opens the sheet. The switch stays off until a save made from the sheet
    // succeeds.
    EXPECT_FALSE(pane->aiSwitch()->isOn());
    AIConsentSheet* sheet = pane->consentSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // Six is the count without a custom provider; a provider adds two more.
    EXPECT_EQ(sheet->paragraphs().size(), 6u);
    for (QWidget* paragraph : sheet->paragraphs()) {
        EXPECT_FALSE(AIConsentSheet::isSelectable(paragraph));
    }

    ai->refuses = true;
    sheet->enable()->click();
    loop.run(*sheet->lastSave());
    loop.runUntilIdle();
    ASSERT_NE(pane->consentSheet(), nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->error()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->error()->text(), std::string(AIPreferences::saveFailureMessage));
    // The refusal is shown twice, on the sheet that stays open and on the pane behind it.
    EXPECT_EQ(pane->aiNotice()->text(), std::string(AIPreferences::saveFailureMessage));
    EXPECT_TRUE(pane->aiNoticeRow()->isVisibleTo(window.get()));
    EXPECT_FALSE(pane->aiSwitch()->isOn());

    ai->refuses = false;
    sheet->enable()->click();
    loop.run(*sheet->lastSave());
    loop.runUntilIdle();
    EXPECT_FALSE(sheet->isVisible());
    // The closed sheet is waiting for deferred deletion, which an ordinary pass of the loop may
    // leave pending. Sending those events by hand deletes it now, so consentSheet() can be checked
    // for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pane->consentSheet(), nullptr);
    EXPECT_TRUE(pane->aiSwitch()->isOn());
    EXPECT_TRUE(pane->ratings()->isEnabled());
    // The dash shows that no provider was passed along with the consent.
    EXPECT_EQ(ai->calls.back(), "save on -");
}

TEST_F(TobrinSettingsPaneTest, TheProviderParagraphsAppearOnlyWithAProvider) {
    // Set before open(), because the pane reads the provider with its first load.
    client->values.consentProvider = "https://llm.example.test/v1";
    open();
    pane->aiSwitch()->click();
    AIConsentSheet* sheet = pane->consentSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->paragraphs().size(), 8u);
    EXPECT_TRUE(AIConsentSheet::paragraphText(sheet->paragraphs()[5]).starts_with("Custom AI provider:"));
    EXPECT_EQ(AIConsentSheet::paragraphText(sheet->paragraphs()[6]), "https://llm.example.test/v1");
    EXPECT_TRUE(AIConsentSheet::paragraphText(sheet->paragraphs()[7]).starts_with("AI stays off"));
    // Only index 6, the address itself, can be selected; the text on either side of it cannot.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(AIConsentSheet::isSelectable(sheet->paragraphs()[i]), i == 6) << i;
    }
    sheet->decline()->click();
    loop.runUntilIdle();
    // The single entry is the load from open(), so declining sent no save.
    EXPECT_TRUE(ai->calls == std::vector<std::string>{"load"});
}

TEST_F(TobrinSettingsPaneTest, AFailedCommentsSaveRestoresOnlyComments) {
    // The comments switch can be used only while AI is on, so this has to be set before the load.
    ai->enabled = true;
    open();
    ASSERT_TRUE(pane->comments()->isEnabled());
    client->takes[Switch::comments] = 2s;
    client->refused.insert(Switch::comments);
    pane->comments()->click();
    // Copied now, because the click on ratings below puts its own task in lastTask().
    auto comments = *pane->lastTask();
    loop.runUntilIdle();
    EXPECT_FALSE(pane->comments()->isOn());
    EXPECT_FALSE(pane->comments()->isEnabled()); // while saving
    // The ratings save has no delay and finishes while the comments save is still waiting. When
    // comments then fails, ratings must keep its new value.
    pane->ratings()->click();
    loop.run(*pane->lastTask());
    clock.advance(2s);
    loop.run(comments);
    loop.runUntilIdle();
    EXPECT_TRUE(pane->comments()->isOn());
    EXPECT_FALSE(pane->ratings()->isOn());
    EXPECT_EQ(pane->saveNotice()->text(), std::string(TobrinSettings::saveFailureMessage));
    EXPECT_TRUE(pane->saveNotice()->isVisibleTo(window.get()));

    // "Use memory" off disables "Learn from my chats", whose own state stays.
    pane->memory()->click();
    // The memory save has to finish first, so what is checked is the settled state and not the
    // pause while saving.
    loop.run(*pane->lastTask());
    loop.runUntilIdle();
    EXPECT_FALSE(pane->fromChats()->isEnabled());
    EXPECT_TRUE(pane->fromChats()->isOn());
}

TEST_F(TobrinSettingsPaneTest, SigningOutClearsAndDisablesTheSwitches) {
    ai->enabled = true;
    open();
    ASSERT_TRUE(pane->ratings()->isOn());
    loop.run(app->readyRuntime()->signOut());
    loop.runUntilIdle();
    // The fake client still holds its values, so the switches go off because of the sign-out and
    // not because of a new answer.
    for (SettingsSwitch* toggle : {pane->ratings(), pane->comments(), pane->memory(), pane->fromChats()}) {
        EXPECT_FALSE(toggle->isOn()) << toggle->accessibleName().toStdString();
        EXPECT_FALSE(toggle->isEnabled()) << toggle->accessibleName().toStdString();
    }
    EXPECT_FALSE(pane->aiSwitch()->isEnabled());
    EXPECT_FALSE(pane->saveNotice()->isVisibleTo(window.get()));
}

// The links and buttons under the consent text show their whole titles inside the sheet, in
// either appearance and at whatever text size the desktop gives (the suite also runs this with
// larger text).
TEST_F(TobrinSettingsPaneTest, TheConsentSheetShowsItsLinksAndButtonsWhole) {
    // The running application's palette, so that the sheet's own background follows too.
    installApplicationPalette();
    open();
    pane->aiSwitch()->click();
    AIConsentSheet* sheet = pane->consentSheet();
    ASSERT_NE(sheet, nullptr);
    // Optional: when the variable names a folder, a picture of the sheet is saved there for each
    // appearance. Unset or empty, only the checks run.
    const char* folder = std::getenv("KORVANE_SETTINGS_SHOTS");
    for (auto [appearance, name] :
         {std::pair{AppearanceName::light, "light"}, std::pair{AppearanceName::dark, "dark"}}) {
        Appearance::setApplication(appearance);
        // Handling a style or layout event can post further ones, so several passes are made
        // before anything is measured.
        for (int turn = 0; turn < 4; ++turn) {
            QApplication::processEvents();
        }
        // Leaves a margin of 24 at the left and right only. For a sheet 400 wide, buttons must lie
        // between x 24 and x 375, both included.
        const QRect inside = sheet->rect().adjusted(24, 0, -24, 0);
        int links = 0;
        for (auto* button : sheet->findChildren<QAbstractButton*>()) {
            const std::string title = button->text().toStdString();
            // Adds one for either link title. The count is checked after the loop, because a
            // missing or renamed link would otherwise go unnoticed.
            links += title == "AI processing and data-sharing terms" || title == "AI privacy details";
            const QRect placed(button->mapTo(sheet, QPoint(0, 0)), button->size());
            // A button narrower than its size hint would cut off its title.
            EXPECT_GE(button->width(), button->sizeHint().width()) << title << " (" << name << ")";
            EXPECT_TRUE(inside.contains(placed)) << title << " (" << name << ")";
        }
        EXPECT_EQ(links, 2);
        // The text keeps clear of the scroller beside it.
        const auto* scroll = sheet->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        const QScrollBar* scroller = scroll->verticalScrollBar();
        ASSERT_TRUE(scroller->isVisible()) << "the consent text scrolls (" << name << ")";
        // Converted to the sheet's coordinates, because the scroll bar and the paragraphs have
        // different parents and their own positions cannot be compared.
        const int scrollerLeft = scroller->mapTo(sheet, QPoint(0, 0)).x();
        for (const QWidget* paragraph : sheet->paragraphs()) {
            // The paragraph's right edge plus the gap may at most touch the scroll bar: with an
            // edge at 300 and a gap of 10, the bar must start at 310 or further right.
            EXPECT_LE(paragraph->mapTo(sheet, QPoint(paragraph->width(), 0)).x() +
                          AIConsentSheet::consentTextGap,
                      scrollerLeft)
                << AIConsentSheet::paragraphText(paragraph) << " (" << name << ")";
        }
        if (folder && *folder) {
            std::filesystem::create_directories(folder);
            sheet->grab().save(
                QString::fromStdString(std::string(folder) + "/consent-sheet-" + name + ".png"));
        }
    }
    // The forced appearance and the palette maker apply to the whole application, so both are
    // cleared to keep them from reaching later tests in the same process.
    Appearance::setApplication(std::nullopt);
    Appearance::setPaletteMaker(nullptr);
}
