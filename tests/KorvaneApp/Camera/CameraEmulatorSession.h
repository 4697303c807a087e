#pragma once

#include "CameraTestSupport.h"
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Camera/CCAPICameraClient.h"
#include "KorvaneApp/Camera/CameraService.h"
#include "KorvaneHome/logging/MemoryLogDestination.h"
#include "testing/CameraEmulator/CameraEmulator.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace korvane::testing {

// A session talking to the camera emulator through the real client, on a test loop with a manual
// clock; every state the session publishes is kept in `states`.
class CameraEmulatorSessionTest : public ::testing::Test {
protected:
    using Emulator = CameraEmulator;

    // The emulator lists its defaults and `endpoints`; the session (dependencies adjusted by
    // `adjust`) connects to it, and a failed connect fails the test.
    void connect(const std::vector<Emulator::Endpoint>& endpoints,
                 const std::function<void(CameraService::Dependencies&)>& adjust = {}) {
        auto listing = Emulator::defaultEndpoints();
        listing.insert(listing.end(), endpoints.begin(), endpoints.end());
        emulator.setEndpoints(std::move(listing));
        service = makeSession("cameras.json", adjust);
        const CameraState state = run(service->session().connect(
            {.host = emulator.address(), .port = emulator.port(), .useTLS = false}));
        ASSERT_EQ(state.phase, CameraPhase::connected) << state.message.value_or("");
    }
    // Another session on the same loop, saving its cameras in `file`, not connected.
    std::shared_ptr<CameraService>
    makeSession(const std::string& file,
                const std::function<void(CameraService::Dependencies&)>& adjust = {}) {
        auto dependencies = sessionDependencies(
            [](const CameraClientOptions& options) { return makeClient(options); }, clock);
        if (adjust) {
            adjust(dependencies);
        }
        return CameraService::make(CameraConnectionsStore(home / file), logger, std::move(dependencies),
                                   output, loop);
    }
    void TearDown() override {
        if (service) {
            run(service->shutdown());
        }
    }

    template <class T> T run(Async<T> work) { return loop.run(std::move(work), std::chrono::seconds(20)); }
    template <class T> std::exception_ptr failure(Async<T> work) {
        return loop.failure(std::move(work), std::chrono::seconds(20));
    }

    Emulator emulator{{.authentication = false}};
    TestLoop loop;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(loop.settler());
    TemporaryDirectory home;
    KorvaneLogger logger{LogLevel::debug, {}, {}, std::make_shared<MemoryLogDestination>()};
    std::shared_ptr<testing::RecordingCameraOutput> output =
        std::make_shared<testing::RecordingCameraOutput>();
    std::vector<CameraState>& states = output->states;
    std::shared_ptr<CameraService> service;
};

} // namespace korvane::testing
