#include "KorvaneApp/Camera/CameraSSDPDiscovery.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/Race.h"
#include "KorvaneApp/Camera/CameraSSDPRules.h"
#include "Networking/UDPSocket.h"
#include "Networking/URLSession.h"

namespace korvane {

namespace {

const UDPEndpoint ssdpGroup{"239.255.255.250", 1900};

std::shared_ptr<URLSession> descriptionSession(Clock::Duration timeout) {
    URLSession::Configuration configuration;
    configuration.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(timeout);
    // A device description is a few kilobytes of XML.
    configuration.maximumBodySize = 1024 * 1024;
    // The description's address was checked against the answer's sender; a redirect would lead
    // past that check.
    configuration.followRedirects = false;
    return std::make_shared<URLSession>(std::move(configuration));
}

} // namespace

std::shared_ptr<CameraSSDPDiscovery> CameraSSDPDiscovery::make(Timing timing, Clock& clock, Executor& base) {
    return std::make_shared<CameraSSDPDiscovery>(timing, clock, base);
}

CameraSSDPDiscovery::CameraSSDPDiscovery(Timing timing, Clock& clock, Executor& base)
    : Actor(base)
    , timing_(timing)
    , clock_(clock)
    , base_(base)
    , session_(descriptionSession(timing.descriptionTimeout)) {}

CameraSSDPDiscovery::~CameraSSDPDiscovery() = default;

Async<void> CameraSSDPDiscovery::start(std::function<void(FoundCamera)> found,
                                       std::function<void()> finished) {
    return isolated(&CameraSSDPDiscovery::startOnStrand, std::move(found), std::move(finished));
}

Async<void> CameraSSDPDiscovery::stop() {
    return isolated(&CameraSSDPDiscovery::stopOnStrand);
}

Async<void> CameraSSDPDiscovery::stopOnStrand() {
    // The search's tasks end quickly once cancelled; waiting for them (and for those of a search
    // its window ended) leaves nothing of it behind when stop returns.
    std::vector<Task<void>> ending = stopIsolated();
    ending.insert(ending.end(), std::make_move_iterator(ending_.begin()),
                  std::make_move_iterator(ending_.end()));
    ending_.clear();
    for (auto& task : ending) {
        [[maybe_unused]] const auto ended = co_await attempt(task);
    }
}

Async<std::set<std::string>> CameraSSDPDiscovery::seen() {
    return isolated([self = shared_from_this()]() -> Async<std::set<std::string>> { co_return self->seen_; });
}

Async<std::size_t> CameraSSDPDiscovery::pendingCount() {
    return isolated([self = shared_from_this()]() -> Async<std::size_t> { co_return self->pending_.size(); });
}

// The tasks of a search run on the base executor and hold the discovery weakly: they move onto
// its strand only while they hold it, so that letting go of the discovery ends the search.
Async<void> CameraSSDPDiscovery::startOnStrand(Found found, std::function<void()> finished) {
    assertIsolated();
    co_await stopOnStrand();
    // A start that came in while this one waited has begun a search of its own: it gives way.
    auto superseded = stopIsolated();
    ending_.insert(ending_.end(), superseded.begin(), superseded.end());
    seen_.clear();
    const std::int64_t generation = ++generation_;
    std::shared_ptr<UDPSocket> socket;
    try {
        // Bound to any address with a port of the system's choice: the answers come back to it as
        // unicast datagrams, so it joins no group.
        socket = std::make_shared<UDPSocket>(UDPEndpoint{"0.0.0.0", 0});
    } catch (const UDPSocketError&) {
        finished();
        co_return;
    }
    socket_ = socket;
    const std::weak_ptr<CameraSSDPDiscovery> weak = weak_from_this();

    timers_.push_back(detachedWork().spawn(base_, [weak, socket, generation, found]() -> Async<void> {
        for (;;) {
            auto datagram = co_await attempt(socket->receive());
            if (!datagram.ok()) {
                co_return; // closed by stop, or cancelled
            }
            const auto self = weak.lock();
            if (!self) {
                co_return;
            }
            co_await onExecutor(self->executor(), [&]() -> Async<void> {
                if (!isCancelled()) {
                    self->receive(std::move(datagram.value().bytes), datagram.value().sender.address,
                                  generation, found);
                }
                co_return;
            });
        }
    }));

    timers_.push_back(detachedWork().spawn(
        base_, [weak, generation, &clock = clock_, interval = timing_.searchInterval]() -> Async<void> {
            const std::string message = cameraSSDPSearchMessage();
            for (int send = 0; send < 3; ++send) {
                if (send > 0 && co_await clock.sleepReporting(interval) == SleepEnd::cancelled) {
                    co_return;
                }
                std::shared_ptr<UDPSocket> target;
                if (const auto self = weak.lock()) {
                    co_await onExecutor(self->executor(), [&]() -> Async<void> {
                        if (!isCancelled() && self->isCurrent(generation)) {
                            target = self->socket_;
                        }
                        co_return;
                    });
                }
                // A send that fails is not retried: the next one goes out as planned.
                if (target) {
                    [[maybe_unused]] const auto sent = co_await attempt(target->send(message, ssdpGroup));
                }
            }
        }));

    timers_.push_back(detachedWork().spawn(
        base_, [weak, generation, finished, &clock = clock_, window = timing_.window]() -> Async<void> {
            if (co_await clock.sleepReporting(window) == SleepEnd::cancelled) {
                co_return;
            }
            const auto self = weak.lock();
            if (!self) {
                co_return;
            }
            co_await onExecutor(self->executor(), [&]() -> Async<void> {
                if (!isCancelled() && self->isCurrent(generation)) {
                    // This task is among those stopped: the next stop waits for them.
                    auto ending = self->stopIsolated();
                    self->ending_.insert(self->ending_.end(), ending.begin(), ending.end());
                    finished();
                }
                co_return;
            });
        }));
}

std::vector<Task<void>> CameraSSDPDiscovery::stopIsolated() {
    assertIsolated();
    std::vector<Task<void>> cancelled = std::move(timers_);
    timers_.clear();
    for (auto& [key, fetch] : pending_) {
        cancelled.push_back(std::move(fetch));
    }
    pending_.clear();
    for (auto& task : cancelled) {
        task.cancel();
    }
    if (socket_) {
        socket_->close();
        socket_.reset();
    }
    return cancelled;
}

void CameraSSDPDiscovery::receive(std::string text, std::string sender, std::int64_t generation,
                                  Found found) {
    assertIsolated();
    if (!isCurrent(generation)) {
        return;
    }
    const SSDPHeaders headers = parseSSDPHeaders(text);
    if (!isCameraControlAnswer(headers)) {
        return;
    }
    // Only the sender's own description is fetched.
    if (!urlNamesHost(*headers.location, sender)) {
        return;
    }
    const std::uint64_t key = nextFetch_++;
    const std::weak_ptr<CameraSSDPDiscovery> weak = weak_from_this();
    pending_.emplace(
        key,
        detachedWork().spawn(base_,
                             [weak, key, session = session_, url = *headers.location, sender, generation,
                              found, &clock = clock_, limit = timing_.descriptionTimeout]() -> Async<void> {
                                 // The session's own limit is for silence; this one
                                 // bounds the whole load.
                                 auto answer = co_await attempt(
                                     race([&] { return session->data(url); },
                                          [&]() -> Async<void> { co_await clock.sleep(limit); }));
                                 std::optional<FoundCamera> camera;
                                 if (answer.ok() && answer.value().index() == 0) {
                                     const HTTPData& data = std::get<0>(answer.value());
                                     if (data.head.isSuccess()) {
                                         camera = foundCameraFromDescription(data.body);
                                     }
                                 }
                                 const auto self = weak.lock();
                                 if (!self) {
                                     co_return;
                                 }
                                 co_await onExecutor(self->executor(), [&]() -> Async<void> {
                                     if (!isCancelled()) {
                                         self->finishFetch(key, std::move(camera), sender, generation, found);
                                     }
                                     co_return;
                                 });
                             }));
}

void CameraSSDPDiscovery::finishFetch(std::uint64_t key, std::optional<FoundCamera> camera,
                                      std::string sender, std::int64_t generation, const Found& found) {
    assertIsolated();
    pending_.erase(key);
    if (!camera || !isCurrent(generation)) {
        return;
    }
    // A description naming another machine than the one that answered is not believed.
    if (camera->host != sender) {
        return;
    }
    const std::string seenKey = camera->host + ":" + std::to_string(camera->port);
    if (!seen_.insert(seenKey).second) {
        return;
    }
    found(std::move(*camera));
}

} // namespace korvane
