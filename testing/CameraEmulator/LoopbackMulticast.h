#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <thread>

namespace korvane::testing {

// A UDP socket that has joined a multicast group on the loopback of a test's NetworkNamespace, and
// the thread that receives on it: a responder's own network, never this computer's. Each datagram
// goes to the receiver with its sender, on that thread, until the object goes; the answers a
// responder notes are counted, for tests that wait for them.
class LoopbackMulticast {
public:
    using Receiver = std::function<void(std::string_view datagram, const sockaddr_in& sender)>;

    // Binds `port` on every address and joins `group` on the loopback. `who` names the responder in
    // the errors ("mDNS responder"). Throws std::runtime_error outside a test's NetworkNamespace
    // (before any socket opens) or when the socket fails.
    LoopbackMulticast(std::string who, std::string_view group, std::uint16_t port);
    ~LoopbackMulticast();
    LoopbackMulticast(const LoopbackMulticast&) = delete;
    LoopbackMulticast& operator=(const LoopbackMulticast&) = delete;

    // Starts receiving; once only.
    void start(Receiver receiver);

    // Sends `message` to the group's port, or to one peer.
    void sendToGroup(std::string_view message) const;
    void sendTo(std::string_view message, const sockaddr_in& peer) const;

    void noteAnswered();
    std::size_t answered() const;
    // Waits until more than `count` answers were noted; false after the timeout.
    bool waitForAnswered(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    [[noreturn]] void fail(const std::string& what) const;
    void receive();

    // Closed with the object, and when its constructor throws.
    struct Descriptors {
        int socket = -1;
        int wake[2] = {-1, -1}; // written to end the thread
        Descriptors() = default;
        ~Descriptors();
        Descriptors(const Descriptors&) = delete;
        Descriptors& operator=(const Descriptors&) = delete;
    };

    const std::string who_;
    sockaddr_in group_{};
    Descriptors descriptors_;
    Receiver receiver_;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::size_t answered_ = 0;
};

} // namespace korvane::testing
