/*
 * Makes, enters and deletes named network namespaces by running the `ip` program, and keeps a
 * process-wide list of those whose objects are alive. The constructor adds the namespace, sets up
 * its loopback and then lists the device and inode of its file; the destructor takes that entry
 * out before it deletes the name. `run` moves a fresh thread into the namespace, and
 * `callerIsInside` looks for the calling thread's own namespace in the list.
 */
#include "testing/NetworkNamespace.h"

#include "testing/ChildProcess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <random>
#include <sched.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace korvane::testing {

namespace {

// Guards `live`; it is held around the list alone, not while `ip` runs.
std::mutex liveMutex;
// The namespaces of the live objects, by the device and inode of their namespace file.
std::vector<std::pair<dev_t, ino_t>> live;

CommandResult ip(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "ip");
    return runCommand(arguments);
}

// Shared by `uniqueName` and `removeLeftOvers`, which must agree on it. The closing dash keeps
// "test" from matching the names of "tests".
std::string namePrefix(const std::string& purpose) {
    return "korvane-" + purpose + "-";
}

// Gives names such as "korvane-test-4242-0-09af31c2". The process id must come right after the
// prefix, where `removeLeftOvers` reads it; the counter tells apart the names of one process, the
// random part those of processes that had the same id.
std::string uniqueName(const std::string& purpose = "test") {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    char suffix[9];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    return namePrefix(purpose) + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + suffix;
}

std::string namespacePath(const std::string& name) {
    return "/run/netns/" + name;
}

} // namespace

std::optional<std::string> NetworkNamespace::unavailableReason() {
    // Initialised by its first caller; others arriving meanwhile wait for the same answer.
    static const std::optional<std::string> reason = []() -> std::optional<std::string> {
        if (::geteuid() != 0) {
            return "needs root to make a network namespace of its own (ip netns add)";
        }
        const std::string probe = uniqueName();
        const CommandResult added = ip({"netns", "add", probe});
        if (added.exitCode != 0) {
            return "cannot make a network namespace (ip netns add): " + added.output;
        }
        ip({"netns", "delete", probe});
        return std::nullopt;
    }();
    return reason;
}

NetworkNamespace::NetworkNamespace()
    : NetworkNamespace("test") {}

std::vector<std::string> NetworkNamespace::removeLeftOvers(const std::string& purpose) {
    std::vector<std::string> removed;
    const std::string prefix = namePrefix(purpose);
    // With an error code, a missing /run/netns gives an empty loop instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix)) {
            continue;
        }
        // "<prefix><pid>-<count>-<random>": the process that made it, still alive or not.
        const std::string rest = name.substr(prefix.size());
        // The number ends at the first dash: "4242-0-09af31c2" gives 4242. Text that starts with
        // no number gives 0 and is skipped below.
        const pid_t maker = static_cast<pid_t>(std::strtol(rest.c_str(), nullptr, 10));
        // Signal 0 only asks whether the process exists. Ids of 0 or less are ruled out first,
        // since `kill` takes them for groups of processes. Only ESRCH proves the maker gone: EPERM
        // means it lives under another user.
        if (maker <= 0 || maker == ::getpid() || ::kill(maker, 0) == 0 || errno != ESRCH) {
            continue;
        }
        if (ip({"netns", "delete", name}).exitCode == 0) {
            removed.push_back(name);
        }
    }
    return removed;
}

NetworkNamespace::NetworkNamespace(const std::string& purpose)
    : name_(uniqueName(purpose)) {
    const CommandResult added = ip({"netns", "add", name_});
    if (added.exitCode != 0) {
        throw std::runtime_error("ip netns add " + name_ + " failed: " + added.output);
    }
    // The order counts: the loopback must be up before a route through it is accepted.
    const std::vector<std::vector<std::string>> setUp = {
        {"-n", name_, "link", "set", "dev", "lo", "multicast", "on", "up"},
        // Searches leave from the loopback's own address, so that answers have one to go back to.
        {"-n", name_, "route", "add", "224.0.0.0/4", "dev", "lo", "src", "127.0.0.1"},
    };
    for (const auto& step : setUp) {
        const CommandResult result = ip(step);
        if (result.exitCode != 0) {
            // The destructor does not run when a constructor throws, so each failure from here on
            // deletes the name itself.
            ip({"netns", "delete", name_});
            throw std::runtime_error("setting up network namespace " + name_ + " failed: " + result.output);
        }
    }
    struct stat status {};
    if (::stat(namespacePath(name_).c_str(), &status) != 0) {
        ip({"netns", "delete", name_});
        throw std::runtime_error("network namespace " + name_ + " has no file under /run/netns");
    }
    device_ = status.st_dev;
    inode_ = status.st_ino;
    std::lock_guard lock(liveMutex);
    live.emplace_back(device_, inode_);
}

NetworkNamespace::~NetworkNamespace() {
    {
        std::lock_guard lock(liveMutex);
        auto found = std::find(live.begin(), live.end(), std::pair{device_, inode_});
        if (found != live.end()) {
            live.erase(found);
        }
    }
    // Sockets still open inside keep the namespace itself until they close; its name goes now.
    ip({"netns", "delete", name_});
}

// `setns` moves only the calling thread, so the caller stays in its own namespace. An exception
// leaving a thread's function would end the process; it is carried over in `failure` instead,
// which is read only after the join.
void NetworkNamespace::run(const std::function<void()>& body) const {
    std::exception_ptr failure;
    std::thread([&] {
        try {
            const int descriptor = ::open(namespacePath(name_).c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor < 0) {
                throw std::runtime_error("cannot open " + namespacePath(name_) + ": " + std::strerror(errno));
            }
            const int entered = ::setns(descriptor, CLONE_NEWNET);
            // Kept before `close`, which may change errno.
            const int error = errno;
            ::close(descriptor);
            if (entered != 0) {
                throw std::runtime_error("cannot enter network namespace " + name_ + ": " +
                                         std::strerror(error));
            }
            body();
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

bool NetworkNamespace::callerIsInside() {
    struct stat status {};
    // "thread-self", not "self": the latter shows the main thread's namespace, which `run` leaves
    // as it was.
    if (::stat("/proc/thread-self/ns/net", &status) != 0) {
        return false;
    }
    std::lock_guard lock(liveMutex);
    return std::find(live.begin(), live.end(), std::pair{status.st_dev, status.st_ino}) != live.end();
}

} // namespace korvane::testing
