#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraClient.h"
#include "KorvaneApp/Camera/CameraDiscovering.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"
#include "KorvaneApp/Camera/CameraSettingsTypes.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct CameraEventNotice;

// The camera service's timing; the defaults are the application's.
struct CameraServiceTiming {
    using Duration = Clock::Duration;

    std::vector<Duration> busyRetryDelays{std::chrono::milliseconds(300), std::chrono::milliseconds(600),
                                          std::chrono::milliseconds(900)};
    Duration minPollInterval = std::chrono::seconds(1);
    std::vector<Duration> pollBackoff{std::chrono::seconds(1), std::chrono::seconds(2),
                                      std::chrono::seconds(5), std::chrono::seconds(10)};
    int maxPollFailures = 5;
    Duration quietHold = std::chrono::seconds(40);
    Duration liveViewInfoInterval = std::chrono::milliseconds(125);
    // The longest wait for each of the teardown's two release requests.
    Duration teardownRelease = std::chrono::milliseconds(1500);
    Duration progressInterval = std::chrono::milliseconds(250);
    Duration downloadIdle = std::chrono::seconds(30);
    // A card read (a listing, a file's facts, a preview: each a small answer) not answered
    // within this fails: a camera that stopped answering, far past the pauses of a busy one.
    Duration cardReadIdle = std::chrono::seconds(30);
};

// What the camera service is given to reach cameras, the user and time.
struct CameraServiceDependencies {
    // A client for one connection attempt; nothing is sent until its first operation.
    std::function<std::shared_ptr<CameraClient>(const CameraClientOptions&)> makeClient;
    // A discovery for one run.
    std::function<std::shared_ptr<CameraDiscovering>()> makeDiscovery;
    // Asks the user for a folder; none when cancelled.
    std::function<Async<std::optional<std::string>>()> chooseDirectory;
    // Why a TCP connection to the camera fails; none when the port answers.
    std::function<Async<std::optional<std::string>>(std::string host, int port)> unreachableCause;
    // Forgets what was kept of a saved camera besides its record (its certificate pin).
    std::function<void(const std::string& id)> forgetCamera = [](const std::string&) {};
    // Pins the certificate (its SHA-256) the user chose to trust for the camera `id`, in place
    // of the one pinned before.
    std::function<void(const std::string& id, const std::string& sha256)> trustCertificate =
        [](const std::string&, const std::string&) {};
    CameraServiceTiming timing{};
    // The session's timers (the continuous clock in the application).
    std::shared_ptr<Clock> clock;
    // The wall clock a saved connection's "lastUsedAt" is read from.
    std::function<std::chrono::system_clock::time_point()> now = [] {
        return std::chrono::system_clock::now();
    };
};

// What the camera service tells the screens. Called one at a time in the order of the changes,
// from the service's strands; none may block. What an owner does not override is dropped.
class CameraServiceOutput {
public:
    virtual ~CameraServiceOutput() = default;

    virtual void state(const CameraState& state) { (void)state; }
    virtual void event(const CameraEventNotice& notice) { (void)notice; }
    // Each live-view picture's bytes, handed over to be kept.
    virtual void frame(std::string bytes) { (void)bytes; }
    virtual void liveViewInfo(const std::optional<CameraLiveViewInfo>& info) { (void)info; }
    virtual void transfer(const CameraTransferState& state) { (void)state; }
};

// Live view for the live-view page.
struct CameraLiveViewRequest {
    CameraLiveViewSize size = CameraLiveViewSize::small;
    // Sent as the camera's "cameradisplay"; the camera model sends "on".
    std::string cameraDisplay;
    // Whether the detailed stream (pictures and overlay facts) is wanted.
    bool detail = false;
};

} // namespace korvane
