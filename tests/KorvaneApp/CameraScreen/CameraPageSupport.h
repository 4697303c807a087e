#pragma once

#include "CameraScreenTesting.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/Camera/CameraTestSupport.h"
#include "KorvaneApp/CameraScreen/CameraHeaderBar.h"
#include "KorvaneApp/CameraScreen/CameraRootView.h"
#include "KorvaneApp/Runtime/ErrorCenter.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "UI/Appearance.h"
#include "UI/CommandRouting.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/TemporaryDirectory.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

// A camera page's world: a real camera model whose session talks to the camera emulator on
// loopback, on a test loop that is the GUI thread, with a manual clock and the real error centre.
class CameraPageTest : public ::testing::Test {
protected:
    CameraPageTest() = default;
    // An emulator made with these options (a card, for instance).
    explicit CameraPageTest(CameraEmulator::Options options)
        : emulator(std::move(options)) {}

    void SetUp() override { emulator.setEndpoints(CameraEmulator::defaultEndpoints()); }
    void TearDown() override {
        if (model) {
            loop.run(model->shutdown(), std::chrono::seconds(20));
        }
        // The worker pool outlives the test: a decode left running there would go on while the
        // process exits, in libraries that are being torn down.
        settleUntil(
            [&] { return std::ranges::none_of(decoders, [](const auto& d) { return d->isDecoding(); }); });
    }

    // The model, its session's dependencies adjusted by `adjust`.
    void makeModel(const std::function<void(CameraService::Dependencies&)>& adjust = {}) {
        auto dependencies = sessionDependencies(
            [](const CameraClientOptions& options) { return makeClient(options); }, clock);
        if (adjust) {
            adjust(dependencies);
        }
        // The application's decoder on the worker pool and the continuous clock, counting its
        // decodes.
        decoders.push_back(
            CameraFrameDecoder::make(loop, WorkerPool::shared().executor(),
                                     std::shared_ptr<Clock>(&ContinuousClock::shared(), [](Clock*) {}),
                                     [decodes = decodes](std::string_view bytes, int shownSize) {
                                         ++*decodes;
                                         return CameraFrameDecoder::decodeWithImaging(bytes, shownSize);
                                     }));
        model =
            CameraModel::make(CameraConnectionsStore(home / "cameras.json"), logger, std::move(dependencies),
                              {.serviceBase = &loop, .decoder = decoders.back()});
        settle();
    }
    // Connects the model's session to the emulator; a failed connect fails the test.
    void connect(bool remember = false) {
        const CameraState state = loop.run(
            model->service()->session().connect(
                {.host = emulator.address(), .port = emulator.port(), .useTLS = false, .remember = remember}),
            std::chrono::seconds(20));
        ASSERT_EQ(state.phase, CameraPhase::connected) << state.message.value_or("");
        settle();
    }
    // The emulator lists these endpoints under ver100 (every method) besides its own; each with a
    // body answers with it until told otherwise.
    void offerEndpoints(const std::vector<std::pair<std::string, std::string>>& endpoints) {
        auto listing = CameraEmulator::defaultEndpoints();
        for (const auto& [suffix, body] : endpoints) {
            listing.push_back(
                {.version = "ver100", .suffix = suffix, .get = true, .post = true, .put = true, .del = true});
            if (!body.empty()) {
                emulator.override("/ccapi/ver100/" + suffix, {.body = body});
            }
        }
        emulator.setEndpoints(std::move(listing));
    }
    // Lets every task that can go on run, and the posted events after them.
    void settle() {
        loop.runUntilIdle();
        QCoreApplication::sendPostedEvents();
        loop.runUntilIdle();
    }
    // Until `done` holds, with the emulator answering on its own thread.
    void settleUntil(const std::function<bool()>& done) {
        ASSERT_TRUE(loop.runUntil(done, std::chrono::seconds(20)));
        settle();
    }
    // Puts `page` on a ground of `width` in a shown, active window.
    void show(QWidget* page, int width = 800, int height = 700) {
        auto* layout = new QVBoxLayout(&ground);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        ground.resize(width, height);
        ground.show();
        QApplication::setActiveWindow(&ground);
        settle();
    }
    // The camera screen over `pages`, shown on the route `route`.
    CameraRootView* showRoot(CameraRootPages pages, CameraRoute route, int width = 900, int height = 700) {
        model->setRoute(std::move(route));
        auto* root = new CameraRootView(model, std::move(pages));
        show(root, width, height);
        return root;
    }
    // Ctrl+R as the View menu's Refresh item takes it, with the keyboard on `focus`: whether the
    // item was enabled there (the key is sent all the same).
    bool pressRefresh(QWidget* focus) {
        CommandAction refresh(QStringLiteral("Refresh"), QStringLiteral("refresh:"), &ground);
        refresh.setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
        ground.addAction(&refresh);
        QApplication::setActiveWindow(&ground);
        focus->setFocus();
        settle();
        refresh.revalidate();
        const bool enabled = refresh.isEnabled();
        QTest::keyClick(focus, Qt::Key_R, Qt::ControlModifier);
        settle();
        ground.removeAction(&refresh);
        return enabled;
    }
    void picture(const char* name, AppearanceName appearance) {
        saveCameraPicture(&ground, name, appearance);
    }
    CameraEmulator emulator{{.authentication = false}};
    // The live-view frames decoded, on the worker pool.
    std::shared_ptr<std::atomic<int>> decodes = std::make_shared<std::atomic<int>>(0);
    TestLoop loop;
    ScopedMainExecutor main{loop};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    TemporaryDirectory home;
    std::shared_ptr<MemoryLogDestination> log = std::make_shared<MemoryLogDestination>();
    KorvaneLogger logger{LogLevel::debug, {}, {}, log};
    ErrorCenter errors;
    // Every model's decoder, the last made the current model's.
    std::vector<std::shared_ptr<CameraFrameDecoder>> decoders;
    std::shared_ptr<CameraModel> model;
    CameraGround ground;
};

} // namespace korvane::testing
