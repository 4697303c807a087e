#pragma once

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korvane::testing {

// A network namespace made for one test (`ip netns add`), removed again when the object goes: its
// loopback is up and carries multicast, with a route for 224.0.0.0/4 through it, so that a test
// can multicast (SSDP searches and their answers) without reaching this computer's own network.
// Code runs inside it through `run`; the sockets it opens, and the threads it starts, stay inside
// for as long as they live. Making one needs root and a working `ip netns`: a test asks
// `unavailableReason` first and skips with that text.
class NetworkNamespace {
public:
    // Why this process cannot make a namespace (not root, no `ip`, or `ip netns` refused); none
    // when it can. The answer is found once and kept.
    static std::optional<std::string> unavailableReason();

    // Makes the namespace; throws std::runtime_error when that fails. Its name tells `purpose`
    // ("test" unless given) and this process's id, so that what a killed run left behind can be
    // told apart from a live run's (`removeLeftOvers`).
    NetworkNamespace();
    explicit NetworkNamespace(const std::string& purpose);

    // Deletes the namespaces of `purpose` whose making process is gone (a run killed before it
    // could remove its own); the names of what was deleted.
    static std::vector<std::string> removeLeftOvers(const std::string& purpose);
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    const std::string& name() const { return name_; }

    // Runs `body` on a thread of its own inside the namespace and waits for it to end; what it
    // throws is thrown here.
    void run(const std::function<void()>& body) const;

    // Whether the calling thread is inside a namespace that a live NetworkNamespace made; for
    // peers that must never multicast from anywhere else.
    static bool callerIsInside();

private:
    std::string name_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace korvane::testing
