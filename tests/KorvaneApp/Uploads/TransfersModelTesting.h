/*
 * Shared setup for tests that publish states on fake halves and look at what the model makes of
 * them. A published state travels from the half through the hub to the model, and settle carries
 * it the whole way. The constructor builds in a fixed order: stores loaded, hub options, hub,
 * engine, model, and last the relay's handler, which is made from the model. The hub's options and
 * the engine share the same labels, preferences and account box, so both sides work on the same
 * data. The destructor takes the hub down before it flushes the stores.
 */
#pragma once

#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ErrorCenter.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/SignIn/SignedInUser.h"
#include "KorvaneApp/Uploads/FailureRelay.h"
#include "KorvaneApp/Uploads/IncomingFiles.h"
#include "KorvaneApp/Uploads/TransfersModel.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/hub/UploadHub.h"
#include "KorvaneTransfer/inputs/UploadExtensions.h"
#include "Observation/ObservationTracking.h"
#include "testing/EnvironmentVariables.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"
#include "testing/transfer/FakeTransferHalves.h"
#include "testing/transfer/TransferStates.h"

#include <filesystem>

namespace korvane::uploadstest {

namespace fixtures = korvane::testing;
using fixtures::halfState;
using fixtures::hubItem;

// The real hub over the two scripted halves, on the test's GUI thread and manual clock, with
// real label and unconfirmed-photo stores on their files, and the model over all of it.
struct TransfersModelTest : GuiThreadFixture {
    // Comes before the stores because their initialisers build file paths from it; as the first
    // member it is also the last of them to be destroyed.
    fixtures::TemporaryDirectory folder;
    std::shared_ptr<fixtures::FakePhotoHalf> photos = std::make_shared<fixtures::FakePhotoHalf>();
    std::shared_ptr<fixtures::FakeVideoHalf> videos = std::make_shared<fixtures::FakeVideoHalf>();
    // The 250 ms debounce runs on the manual clock, so a recorded label reaches the file only once
    // a test advances the time or something flushes the store. Errors passed to the empty callback
    // are dropped.
    std::shared_ptr<UploadLabelsStore> labels = std::make_shared<UploadLabelsStore>(
        folder / "upload-labels.json", std::chrono::milliseconds(250), [](std::exception_ptr) {}, clock,
        loop);
    std::shared_ptr<UnconfirmedPhotosStore> unconfirmed = std::make_shared<UnconfirmedPhotosStore>(
        folder / "upload-unconfirmed.json", std::chrono::milliseconds(250), [](std::exception_ptr) {}, clock,
        loop);
    // Concurrency 8, automatic start off, and the offer of automatic start not yet recorded.
    std::shared_ptr<InMemoryUploadPreferences> preferences =
        std::make_shared<InMemoryUploadPreferences>(UploadPreferences(8, false, false));
    std::shared_ptr<HubAccountBox> account = std::make_shared<HubAccountBox>();
    std::shared_ptr<FailureRelay> relay = std::make_shared<FailureRelay>();
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    std::shared_ptr<KorvaneLogger> logger = std::make_shared<KorvaneLogger>(
        LogLevel::info, OrderedJSON::Object{}, std::vector<std::string>{}, log);
    // Filled by the two close callbacks of the engine, so that a test can check the order in which
    // they were called.
    std::vector<std::string> quitSteps;
    std::shared_ptr<UploadHub> hub;
    TransfersModel::Engine engine;
    std::shared_ptr<TransfersModel> model;

    TransfersModelTest() {
        labels->load();
        unconfirmed->load();
        TransferHubOptions options;
        // Runs ahead of the assignments below, so that the test's own preferences, labels, clock
        // and timer have the last word.
        TransfersModel::fillHubOptions(options, account, relay, [] { return true; });
        options.preferences = preferences;
        options.labels = labels;
        // The options hold a bare pointer to the fixture's clock, so the hub must be finished with
        // it before the fixture goes; the destructor sees to that by disposing of the hub.
        options.clock = &clock;
        // Interval timers are tied to the fixture's clock and loop, so periodic work follows the
        // time the test sets rather than the time of day.
        options.intervalTimer = [this](Clock::Duration interval, std::function<void()> action) {
            return systemIntervalTimer(interval, std::move(action), clock, loop);
        };
        options.timeZone = Text::TimeZone::utc();
        hub = UploadHub::make(photos, videos, options, loop);

        engine.hub = hub;
        engine.closeVideos = [this]() -> Async<void> {
            quitSteps.push_back("videos");
            co_return;
        };
        engine.closePhotos = [this]() -> Async<void> {
            quitSteps.push_back("photos");
            co_return;
        };
        engine.labels = labels;
        engine.unconfirmed = unconfirmed;
        engine.preferences = preferences;
        engine.account = account;
        engine.logger = logger;
        model = TransfersModel::make(engine);
        relay->setHandler(TransfersModel::failureHandler(model));
    }
    // Disposal comes first, so that a change the hub makes on its way out would still be covered
    // by the flushes. The final run lets leftover tasks finish while the loop and the members they
    // may refer to still exist.
    ~TransfersModelTest() override {
        loop.run(hub->dispose());
        loop.run(labels->flush());
        loop.run(unconfirmed->flush());
        loop.runUntilIdle();
    }

    // Lets the hub merge and emit what the halves published, and the model take it in.
    void settle() {
        loop.runUntilIdle();
        clock.advance(std::chrono::milliseconds(100));
        loop.runUntilIdle();
    }
    // The first `successes` photos are uploaded and the others queued: publishPhotos(1, 2) gives
    // p-0 as success and p-1 as queued. A total of 0 publishes an empty list. The model is up to
    // date on return.
    void publishPhotos(int successes, int total) {
        std::vector<UploadItem> items;
        for (int i = 0; i < total; ++i) {
            items.push_back(hubItem("p-" + std::to_string(i), "b1",
                                    i < successes ? UploadItemStatus::success : UploadItemStatus::queued));
        }
        photos->publish(halfState("b1", std::move(items), UploadPhase::running, true));
        settle();
    }
    // Works out the number of ids from the commas in the recorded line: "localPaths a,b,c" has two
    // commas and counts as 3. This holds only for ids without commas and calls with at least one
    // id.
    std::vector<std::size_t> idsPerLocalPathsCall() const {
        std::vector<std::size_t> sizes;
        for (const auto& call : photos->calls()) {
            if (call.rfind("localPaths ", 0) == 0) {
                sizes.push_back(static_cast<std::size_t>(std::count(call.begin(), call.end(), ',')) + 1);
            }
        }
        return sizes;
    }
    // Follows the order of the log lines, so record i belongs to the i-th line and tests can
    // compare fields rather than raw text.
    std::vector<OrderedJSON> records() const {
        std::vector<OrderedJSON> parsed;
        for (const auto& line : log->lines()) {
            parsed.push_back(OrderedJSON::parse(std::string_view(line)));
        }
        return parsed;
    }
};

} // namespace korvane::uploadstest
