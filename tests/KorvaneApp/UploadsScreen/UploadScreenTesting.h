/*
 * Builds a working uploads screen for a test, with scripted halves feeding a real hub, the hub
 * feeding the transfer model and the model feeding the screen. They share the base fixture's event
 * loop and manual clock, so a test decides when work runs and when time passes. The constructor
 * leaves the model started but no screen; a test calls open, pushes states with publish and reads
 * the result after settle. The shell given to the screen writes into the fixture's own fields,
 * which is how prompts, reports and copied text can be checked.
 */
#pragma once

#include "Concurrency/Continuation.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Uploads/FailureRelay.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "KorvaneApp/UploadsScreen/UploadsView.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/hub/UploadHub.h"
#include "KorvaneTransfer/hub/UploadPreferencesSource.h"
#include "testing/TemporaryDirectory.h"
#include "testing/transfer/FakeTransferHalves.h"
#include "testing/transfer/TransferStates.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Upload settings in memory that refuse a change while told to, and hold it until released while
// told to: a write still under way.
struct RefusingPreferences final : korvane::UploadPreferencesSource {
    korvane::InMemoryUploadPreferences stored{korvane::UploadPreferences(8, false, false)};
    bool refuse = false;
    bool hold = false;
    // Filled while a write is parked. The test resumes it and empties it again, and the write goes
    // on whichever value it is resumed with.
    std::optional<korvane::Continuation<bool>> held;
    korvane::UploadPreferences get() const override { return stored.get(); }
    // The hold comes before the refusal, and `refuse` is read only after the write resumes, so a
    // test can park a write first and settle its outcome later. A refusal throws before `stored`
    // is touched, so get() still returns the old settings.
    korvane::Async<korvane::UploadPreferences> update(korvane::UploadPreferencesInput input) override {
        if (hold) {
            co_await korvane::withContinuation<bool>(
                [this](korvane::Continuation<bool> write) { held.emplace(std::move(write)); });
        }
        if (refuse) {
            throw std::runtime_error("the settings file is read-only");
        }
        co_return co_await stored.update(input);
    }
};

// The uploads screen over the real transfer model and hub, the two scripted halves, the test's
// GUI thread and manual clock. Prompts are answered by the test; reports are kept.
struct UploadScreenFixture : GuiThreadFixture {
    // Declared before the stores because their paths are built from it, and therefore destroyed
    // after them.
    korvane::testing::TemporaryDirectory folder;
    std::shared_ptr<korvane::testing::FakePhotoHalf> photos =
        std::make_shared<korvane::testing::FakePhotoHalf>();
    std::shared_ptr<korvane::testing::FakeVideoHalf> videos =
        std::make_shared<korvane::testing::FakeVideoHalf>();
    // The handler drops the exception it is given, so an error of this store does not turn up in
    // `reports`.
    std::shared_ptr<korvane::UploadLabelsStore> labels = std::make_shared<korvane::UploadLabelsStore>(
        folder / "upload-labels.json", std::chrono::milliseconds(250), [](std::exception_ptr) {}, clock,
        loop);
    std::shared_ptr<korvane::UnconfirmedPhotosStore> unconfirmed =
        std::make_shared<korvane::UnconfirmedPhotosStore>(
            folder / "upload-unconfirmed.json", std::chrono::milliseconds(250), [](std::exception_ptr) {},
            clock, loop);
    std::shared_ptr<RefusingPreferences> preferences = std::make_shared<RefusingPreferences>();
    std::shared_ptr<korvane::HubAccountBox> account = std::make_shared<korvane::HubAccountBox>();
    std::shared_ptr<korvane::FailureRelay> relay = std::make_shared<korvane::FailureRelay>();
    std::shared_ptr<korvane::UploadHub> hub;
    std::shared_ptr<korvane::TransfersModel> model;
    std::unique_ptr<korvane::UploadsView> screen;

    std::vector<korvane::UploadPresenter::Commands::Prompt> prompts;
    bool confirmAnswer = true;
    // While set, a prompt waits for the test's answer in `heldAnswer`.
    bool holdConfirm = false;
    std::optional<korvane::Continuation<bool>> heldAnswer;
    std::vector<std::string> reports;
    std::vector<std::string> copied;

    UploadScreenFixture() {
        labels->load();
        unconfirmed->load();
        korvane::TransferHubOptions options;
        korvane::TransfersModel::fillHubOptions(options, account, relay, [] { return true; });
        // These assignments come after fillHubOptions so that the test's preferences, labels,
        // clock and timer win over whatever it filled in.
        options.preferences = preferences;
        options.labels = labels;
        options.clock = &clock;
        options.intervalTimer = [this](korvane::Clock::Duration interval, std::function<void()> action) {
            return korvane::systemIntervalTimer(interval, std::move(action), clock, loop);
        };
        options.timeZone = korvane::Text::TimeZone::utc();
        hub = korvane::UploadHub::make(photos, videos, options, loop);
        korvane::TransfersModel::Engine engine;
        engine.hub = hub;
        engine.labels = labels;
        engine.unconfirmed = unconfirmed;
        engine.preferences = preferences;
        engine.account = account;
        engine.logger = nullptr;
        model = korvane::TransfersModel::make(engine);
        // The hub options needed the relay before there was a model, so its handler can be
        // attached only now.
        relay->setHandler(korvane::TransfersModel::failureHandler(model));
        loop.run(model->start());
        settle();
    }
    // The screen goes first, while the hub and model it draws from still exist, and the loop then
    // runs out what it left behind. The stores are flushed after the hub is disposed, so changes
    // made up to that point are covered.
    ~UploadScreenFixture() override {
        screen.reset();
        loop.runUntilIdle();
        loop.run(hub->dispose());
        loop.run(labels->flush());
        loop.run(unconfirmed->flush());
        loop.runUntilIdle();
    }

    korvane::UploadShell shell() {
        korvane::UploadShell shell;
        shell.report = [this](std::exception_ptr, std::string message) {
            reports.push_back(std::move(message));
        };
        shell.webHost = [] { return std::optional<std::string>("https://korvane.test"); };
        shell.slug = [] { return std::optional<std::string>("ada"); };
        // A coroutine reads its lambda's captures from the closure, not from its own frame, so the
        // shell's copy must live until a held answer has been resumed.
        shell.confirm = [this](korvane::UploadPresenter::Commands::Prompt prompt) -> korvane::Async<bool> {
            prompts.push_back(prompt);
            if (holdConfirm) {
                co_return co_await korvane::withContinuation<bool>(
                    [this](korvane::Continuation<bool> answer) { heldAnswer.emplace(std::move(answer)); });
            }
            co_return confirmAnswer;
        };
        shell.copy = [this](std::string text) {
            copied.push_back(std::move(text));
            return true;
        };
        shell.setup = [] { return korvane::UploadPresenter::Setup::none; };
        return shell;
    }
    void open(int width = 1200, int height = 800) {
        // On a second call the new view is built before the old one is destroyed. The null
        // argument is the place for thumbnails; a test that needs them builds its own view.
        screen = std::make_unique<korvane::UploadsView>(model, shell(), nullptr, clock);
        screen->resize(width, height);
        screen->show();
        settle();
    }
    // Lets the hub merge what the halves published, the model take it in and the screen render.
    void settle() {
        // The first run delivers what is waiting, the 100 milliseconds close the render window,
        // and the second run draws what waited for its end.
        loop.runUntilIdle();
        clock.advance(std::chrono::milliseconds(100));
        loop.runUntilIdle();
    }
    void publish(korvane::UploadQueueState state) {
        photos->publish(std::move(state));
        settle();
    }
};
