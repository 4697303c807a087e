#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Clock.h"
#include "KorvaneApp/Camera/CameraDiscovering.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane {

class UDPSocket;
class URLSession;

// Finds cameras of the camera control service with SSDP: three searches sent to the SSDP group a
// second apart, the unicast answers read on the search's own socket, each answer's description
// fetched and every camera reported once per search, which ends by itself after a window.
class CameraSSDPDiscovery final : public CameraDiscovering,
                                  public Actor,
                                  public std::enable_shared_from_this<CameraSSDPDiscovery> {
public:
    struct Timing {
        Clock::Duration searchInterval = std::chrono::seconds(1);
        Clock::Duration window = std::chrono::seconds(15);
        Clock::Duration descriptionTimeout = std::chrono::seconds(5);
    };

    // `base` runs the actor's strand and its searches' tasks; `clock` outlives the discovery.
    static std::shared_ptr<CameraSSDPDiscovery> make(Timing timing, Clock& clock,
                                                     Executor& base = ThreadPool::shared());
    ~CameraSSDPDiscovery() override;

    Async<void> start(std::function<void(FoundCamera)> found, std::function<void()> finished) override;
    Async<void> stop() override;

    // The keys ("host:port") of the cameras reported in the current or the last search.
    Async<std::set<std::string>> seen();
    // Description fetches still running.
    Async<std::size_t> pendingCount();

    CameraSSDPDiscovery(Timing timing, Clock& clock, Executor& base);

private:
    using Found = std::function<void(FoundCamera)>;

    Async<void> startOnStrand(Found found, std::function<void()> finished);
    // Ends the search and answers its tasks, cancelled.
    std::vector<Task<void>> stopIsolated();
    Async<void> stopOnStrand();
    // One datagram of the search of `generation`, sent from `sender`.
    void receive(std::string text, std::string sender, std::int64_t generation, Found found);
    void finishFetch(std::uint64_t key, std::optional<FoundCamera> camera, std::string sender,
                     std::int64_t generation, const Found& found);
    bool isCurrent(std::int64_t generation) const { return generation == generation_ && socket_ != nullptr; }

    Timing timing_;
    Clock& clock_;
    Executor& base_;
    std::shared_ptr<UDPSocket> socket_;
    std::vector<Task<void>> timers_;
    // The tasks of a search that ended by itself, cancelled and perhaps still ending.
    std::vector<Task<void>> ending_;
    std::map<std::uint64_t, Task<void>> pending_;
    std::uint64_t nextFetch_ = 0;
    std::set<std::string> seen_;
    std::int64_t generation_ = 0;
    std::shared_ptr<URLSession> session_;
};

} // namespace korvane
