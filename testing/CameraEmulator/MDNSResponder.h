#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvane::testing {

// The camera's side of DNS-SD over multicast DNS: what it announces of its control API.
struct MDNSService {
    std::string instanceName = "Emulated Camera";
    std::string serviceType = "_ccapi._tcp";
    // The host the SRV names (".local" is added) and its IPv4 address.
    std::string hostName = "emulated-camera";
    std::string address = "127.0.0.1";
    std::uint16_t port = 0;
    // False: a service that is announced but never says where it is (its SRV and A go unsent).
    bool resolvable = true;
};

// A multicast DNS responder for one camera: it joins 224.0.0.251:5353 on the loopback, announces
// the service when it starts, answers questions for the service's PTR, the instance's SRV (with
// the host's A beside it) and the host's A by multicast, as a camera does, and says goodbye (TTL
// 0) when it leaves or goes. Like SSDPResponder, it starts only inside a `NetworkNamespace` the
// test made, and throws anywhere else.
class MDNSResponder {
public:
    explicit MDNSResponder(MDNSService service);
    ~MDNSResponder();
    MDNSResponder(const MDNSResponder&) = delete;
    MDNSResponder& operator=(const MDNSResponder&) = delete;

    // Sends the goodbye and stops answering.
    void leave();

    // Questions answered so far (announcements not counted).
    std::size_t questionsAnswered() const;
    // Waits until more than `count` questions were answered; false after the timeout.
    bool waitForQuestionsAnswered(std::size_t count, std::chrono::milliseconds timeout) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace korvane::testing
