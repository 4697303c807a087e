#include "KorvaneCCAPI/discovery/CameraDiscovery.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/Strand.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "Concurrency/ThreadPool.h"
#include "KorvaneCCAPI/discovery/DNSMessage.h"
#include "Networking/UDPSocket.h"
#include "Text/ASCIICase.h"
#include "Text/Text.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace korvane {

namespace {

constexpr std::string_view groupAddress = "224.0.0.251";
constexpr std::uint16_t mdnsPort = 5353;
constexpr std::uint16_t ptrType = static_cast<std::uint16_t>(DNSType::ptr);
constexpr std::uint16_t srvType = static_cast<std::uint16_t>(DNSType::srv);
constexpr std::uint16_t aType = static_cast<std::uint16_t>(DNSType::a);
// The questions for the service repeat at growing intervals, as multicast DNS wants, from one
// second up to this one.
constexpr auto longestQueryInterval = std::chrono::seconds(60);
// A resolution asks again after 1, 2 and 4 seconds and gives up after these.
constexpr int resolveQuestions = 4;
// A record said goodbye (TTL 0) lives on for one second, in case it is corrected meanwhile.
constexpr auto goodbyeDelay = std::chrono::seconds(1);

// The key of a name in the tables: its labels without ASCII case, kept apart.
std::string keyOf(const DNSName& name) {
    std::string key;
    for (const auto& label : name) {
        key += Text::asciiLowercased(label);
        key += '\0';
    }
    return key;
}

DNSName serviceName(const std::string& type) {
    DNSName name;
    std::string_view rest = type;
    while (!rest.empty()) {
        const auto dot = rest.find('.');
        name.emplace_back(rest.substr(0, dot));
        rest.remove_prefix(dot == std::string_view::npos ? rest.size() : dot + 1);
    }
    name.emplace_back("local");
    return name;
}

} // namespace

struct CameraDiscovery::State : std::enable_shared_from_this<CameraDiscovery::State> {
    State(Executor& base, Clock& clock)
        : strand(base)
        , clock(clock) {}

    struct Instance {
        DNSName name;
        Clock::Instant expiry;
    };
    struct Service {
        DNSName target;
        std::uint16_t port = 0;
    };
    // The running browse: its socket and its tasks, and what it learnt. A new browse makes a new
    // one, so that nothing of an old browse reaches the new one's tables.
    struct Browser {
        std::shared_ptr<UDPSocket> socket;
        DNSName service;
        std::map<std::string, Instance> instances;    // the browse results, by the instance's key
        std::map<std::string, Service> services;      // SRV, by the instance's key
        std::map<std::string, std::string> addresses; // A, by the host's key
        std::map<std::string, Task<void>> resolving;  // by instance label
        std::vector<Task<void>> tasks;
        std::optional<Task<void>> expiryTimer;
        std::optional<Clock::Instant> expiryArmed;

        void cancel() {
            for (auto& task : tasks) {
                task.cancel();
            }
            for (auto& [name, task] : resolving) {
                task.cancel();
            }
            if (expiryTimer) {
                expiryTimer->cancel();
            }
            socket->close();
        }
    };

    Strand strand;
    Clock& clock;
    TaskScope work;
    std::shared_ptr<Browser> browser;
    std::map<std::string, DiscoveredCamera> resolved;
    std::set<std::string> pending;
    OnUpdate onUpdate;

    // On the strand from here on.

    void begin(std::shared_ptr<UDPSocket> socket, std::string type, OnUpdate update) {
        if (browser) {
            browser->cancel();
        }
        browser.reset();
        resolved.clear();
        pending.clear();
        onUpdate = std::move(update);
        if (!socket) {
            return;
        }
        browser = std::make_shared<Browser>();
        browser->socket = std::move(socket);
        browser->service = serviceName(type);
        auto self = shared_from_this();
        auto current = browser;
        browser->tasks.push_back(
            work.spawn(strand, [self, current]() -> Async<void> { co_await self->receive(current); }));
        browser->tasks.push_back(
            work.spawn(strand, [self, current]() -> Async<void> { co_await self->ask(current); }));
    }

    void end() {
        if (browser) {
            browser->cancel();
        }
        browser.reset();
        resolved.clear();
        pending.clear();
        onUpdate = nullptr;
    }

    static Async<void> send(const std::shared_ptr<Browser>& current, std::vector<DNSQuestion> questions) {
        const auto query = DNSMessage::query(questions);
        if (!query) {
            co_return;
        }
        try {
            co_await current->socket->send(*query, {std::string(groupAddress), mdnsPort});
        } catch (const UDPSocketError&) {
            // A question that could not leave is asked again at the next interval.
        }
    }

    Async<void> ask(std::shared_ptr<Browser> current) {
        auto interval = std::chrono::duration_cast<Clock::Duration>(std::chrono::seconds(1));
        for (;;) {
            co_await send(current, {{current->service, ptrType}});
            co_await clock.sleep(interval);
            interval = std::min<Clock::Duration>(interval * 2, longestQueryInterval);
        }
    }

    Async<void> receive(std::shared_ptr<Browser> current) {
        for (;;) {
            UDPDatagram datagram;
            try {
                datagram = co_await current->socket->receive();
            } catch (const UDPSocketError&) {
                co_return; // closed
            }
            // Answers of multicast DNS come from its own port; anything else is no responder.
            if (browser != current || datagram.sender.port != mdnsPort) {
                continue;
            }
            const auto message = DNSMessage::parse(datagram.bytes);
            if (message && message->isResponse) {
                take(current, *message);
            }
        }
    }

    void take(const std::shared_ptr<Browser>& current, const DNSMessage& message) {
        const auto now = clock.now();
        bool resultsChanged = false;
        for (const auto& record : message.records) {
            if (record.type == ptrType && sameDNSName(record.name, current->service)) {
                // The instance must be a name under the service it was asked for.
                if (record.target.size() != current->service.size() + 1 ||
                    !sameDNSName(DNSName(record.target.begin() + 1, record.target.end()), current->service)) {
                    continue;
                }
                const auto key = keyOf(record.target);
                const auto expiry =
                    record.ttl == 0 ? now + goodbyeDelay : now + std::chrono::seconds(record.ttl);
                auto [entry, added] = current->instances.try_emplace(key, Instance{record.target, expiry});
                entry->second.expiry = expiry;
                resultsChanged = resultsChanged || added;
            } else if (record.type == srvType) {
                if (record.ttl == 0) {
                    current->services.erase(keyOf(record.name));
                } else {
                    current->services[keyOf(record.name)] = Service{record.target, record.port};
                }
            } else if (record.type == aType) {
                if (record.ttl == 0) {
                    current->addresses.erase(keyOf(record.name));
                } else {
                    current->addresses[keyOf(record.name)] = record.address;
                }
            }
        }
        if (resultsChanged) {
            handleResults(current);
        }
        advanceResolutions(current);
        armExpiry(current);
    }

    // The browse results changed: resolve the names not seen before, and drop the cameras whose
    // service left.
    void handleResults(const std::shared_ptr<Browser>& current) {
        std::set<std::string> seen;
        for (const auto& [key, instance] : current->instances) {
            const std::string& name = instance.name.front();
            seen.insert(name);
            if (resolved.contains(name) || pending.contains(name)) {
                continue;
            }
            pending.insert(name);
            auto self = shared_from_this();
            current->resolving.insert_or_assign(
                name,
                work.spawn(strand, [self, current, name, instanceName = instance.name]() -> Async<void> {
                    co_await self->resolve(current, name, instanceName);
                }));
        }
        std::vector<std::string> gone;
        for (const auto& [name, camera] : resolved) {
            if (!seen.contains(name)) {
                gone.push_back(name);
            }
        }
        if (gone.empty()) {
            return;
        }
        for (const auto& name : gone) {
            resolved.erase(name);
        }
        publish();
    }

    // Asks for the instance's host and port and the host's address until they are known; gives
    // the name up after the last question, so that the next change of the results tries again.
    Async<void> resolve(std::shared_ptr<Browser> current, std::string name, DNSName instance) {
        auto wait = std::chrono::duration_cast<Clock::Duration>(std::chrono::seconds(1));
        for (int question = 0; question < resolveQuestions; ++question) {
            std::vector<DNSQuestion> questions{{instance, srvType}};
            if (const auto service = current->services.find(keyOf(instance));
                service != current->services.end()) {
                questions.push_back({service->second.target, aType});
            }
            co_await send(current, std::move(questions));
            co_await clock.sleep(wait);
            wait *= 2;
        }
        if (browser == current) {
            current->resolving.erase(name);
            pending.erase(name);
        }
    }

    void advanceResolutions(const std::shared_ptr<Browser>& current) {
        for (const auto& [key, instance] : current->instances) {
            const std::string& name = instance.name.front();
            if (!pending.contains(name)) {
                continue;
            }
            const auto service = current->services.find(key);
            if (service == current->services.end()) {
                continue;
            }
            const auto address = current->addresses.find(keyOf(service->second.target));
            if (address == current->addresses.end()) {
                continue;
            }
            if (auto resolving = current->resolving.find(name); resolving != current->resolving.end()) {
                resolving->second.cancel();
                current->resolving.erase(resolving);
            }
            recordResolved(name, address->second, service->second.port);
        }
    }

    void recordResolved(const std::string& name, const std::string& host, int port) {
        pending.erase(name);
        resolved[name] = DiscoveredCamera{.id = name, .name = name, .host = host, .port = port};
        publish();
    }

    // Wakes at the earliest end of a browse result's life, to drop what expired.
    void armExpiry(const std::shared_ptr<Browser>& current) {
        std::optional<Clock::Instant> earliest;
        for (const auto& [key, instance] : current->instances) {
            if (!earliest || instance.expiry < *earliest) {
                earliest = instance.expiry;
            }
        }
        if (earliest == current->expiryArmed) {
            return;
        }
        if (current->expiryTimer) {
            current->expiryTimer->cancel();
        }
        current->expiryTimer.reset();
        current->expiryArmed = earliest;
        if (!earliest) {
            return;
        }
        auto self = shared_from_this();
        current->expiryTimer = work.spawn(strand, [self, current, deadline = *earliest]() -> Async<void> {
            co_await self->clock.sleepUntil(deadline);
            self->expire(current);
        });
    }

    void expire(const std::shared_ptr<Browser>& current) {
        if (browser != current) {
            return;
        }
        const auto now = clock.now();
        const auto before = current->instances.size();
        // An instance that left takes its host and port along: one that comes back is asked anew.
        std::erase_if(current->instances, [&](const auto& entry) {
            if (entry.second.expiry > now) {
                return false;
            }
            current->services.erase(entry.first);
            return true;
        });
        current->expiryArmed.reset();
        current->expiryTimer.reset();
        if (current->instances.size() != before) {
            handleResults(current);
        }
        armExpiry(current);
    }

    void publish() {
        std::vector<DiscoveredCamera> cameras;
        for (const auto& [name, camera] : resolved) {
            cameras.push_back(camera);
        }
        std::ranges::sort(cameras, [](const DiscoveredCamera& a, const DiscoveredCamera& b) {
            return Text::nfc(a.name) < Text::nfc(b.name);
        });
        if (onUpdate) {
            onUpdate(std::move(cameras));
        }
    }
};

std::shared_ptr<CameraDiscovery> CameraDiscovery::make() {
    return make(ThreadPool::shared(), ContinuousClock::shared());
}

std::shared_ptr<CameraDiscovery> CameraDiscovery::make(Executor& base, Clock& clock) {
    return std::shared_ptr<CameraDiscovery>(new CameraDiscovery(base, clock));
}

CameraDiscovery::CameraDiscovery(Executor& base, Clock& clock)
    : state_(std::make_shared<State>(base, clock)) {}

CameraDiscovery::~CameraDiscovery() {
    // Held weakly: once the browse's work has ended, nothing is left to stop, and a job on the
    // strand must not keep the state (and so the strand itself) alive.
    state_->strand.post([weak = std::weak_ptr<State>(state_)] {
        if (auto state = weak.lock()) {
            state->end();
        }
    });
}

void CameraDiscovery::start(std::string type, OnUpdate onUpdate) {
    // Opened here, on the caller's thread, so that the socket belongs to its network namespace.
    std::shared_ptr<UDPSocket> socket;
    try {
        socket = std::make_shared<UDPSocket>(UDPEndpoint{"0.0.0.0", mdnsPort});
        socket->joinGroup(std::string(groupAddress));
    } catch (const UDPSocketError&) {
        // No multicast here: the browse finds nothing, as on a network without cameras.
        socket.reset();
    }
    state_->strand.post([state = state_, socket = std::move(socket), type = std::move(type),
                         onUpdate = std::move(onUpdate)]() mutable {
        state->begin(std::move(socket), std::move(type), std::move(onUpdate));
    });
}

void CameraDiscovery::stop() {
    state_->strand.post([state = state_] { state->end(); });
}

Async<void> CameraDiscovery::shutdown() {
    auto state = state_;
    co_await onExecutor(state->strand, [state]() -> Async<void> {
        state->end();
        co_return;
    });
    co_await state->work.shutdown();
}

Channel<std::vector<DiscoveredCamera>> CameraDiscovery::updates(std::string type) {
    Channel<std::vector<DiscoveredCamera>> channel;
    start(std::move(type),
          [channel](std::vector<DiscoveredCamera> cameras) { channel.send(std::move(cameras)); });
    channel.onTermination([weak = weak_from_this()] {
        if (auto discovery = weak.lock()) {
            discovery->stop();
        }
    });
    return channel;
}

} // namespace korvane
