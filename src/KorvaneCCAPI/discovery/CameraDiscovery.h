#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Channel.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Executor.h"
#include "KorvaneCCAPI/discovery/DiscoveredCamera.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Browses the local network for cameras that announce the control API as a DNS-SD service, over
// multicast DNS (224.0.0.251:5353): the service's instances by PTR, each instance's host and port
// by SRV and the host's address by A. After every change it reports the cameras resolved so far,
// sorted by name. Its state lives on its own strand ("app.korvane.ccapi.discovery"), where the
// updates are called too.
//
// Linux has no peer-to-peer links for the browse to include: it runs on the links the multicast
// route of the network namespace it was started in leads to. The socket is opened by `start` on
// the calling thread, so it stays in that thread's namespace.
class CameraDiscovery : public std::enable_shared_from_this<CameraDiscovery> {
public:
    static constexpr std::string_view serviceType = "_ccapi._tcp";
    using OnUpdate = std::function<void(std::vector<DiscoveredCamera>)>;

    // `base` runs the strand's jobs; `clock` times the repeated questions and the records' lives.
    static std::shared_ptr<CameraDiscovery> make();
    static std::shared_ptr<CameraDiscovery> make(Executor& base, Clock& clock);
    ~CameraDiscovery();
    CameraDiscovery(const CameraDiscovery&) = delete;
    CameraDiscovery& operator=(const CameraDiscovery&) = delete;

    // Starts browsing for `type` ("_ccapi._tcp") from empty state, replacing a running browse and
    // its callback. Returns at once.
    void start(std::string type, OnUpdate onUpdate);
    // Stops browsing and forgets every camera, without reporting an empty list. Returns at once.
    void stop();
    // The owner's take-down: stops, and waits until the browse's work has ended. The discovery
    // browses no more after it.
    Async<void> shutdown();
    // Starts browsing and gives every list reported, none dropped. When the consumer leaves, the
    // browse stops, if the discovery still exists (the channel holds it only weakly).
    Channel<std::vector<DiscoveredCamera>> updates(std::string type);

    struct State;

private:
    CameraDiscovery(Executor& base, Clock& clock);
    std::shared_ptr<State> state_;
};

} // namespace korvane
