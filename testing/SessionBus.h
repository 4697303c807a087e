#pragma once

#include "testing/ChildProcess.h"
#include "testing/EnvironmentVariables.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <memory>
#include <string>

namespace korvane::testing {

// A private session bus: a dbus-daemon of its own on a socket in a temporary folder, named in
// DBUS_SESSION_BUS_ADDRESS while it lives (the former value comes back afterwards).
class SessionBus {
public:
    // Nothing when dbus-daemon is not installed or does not come up; `why` says which.
    static std::unique_ptr<SessionBus> start(std::string& why);
    // The bus of the whole test process, started on the first call and kept until the process
    // ends. Qt makes its session connection once per process and never remakes it, so every test
    // that reaches the session bus through Qt shares this one: a bus of a suite's own would be
    // gone, and Qt's connection with it, when the next suite of the same run posts.
    static SessionBus* forProcess(std::string& why);
    ~SessionBus();

    const std::string& address() const { return address_; }
    const TemporaryDirectory& folder() const { return folder_; }
    // Stops and continues the daemon (SIGSTOP, SIGCONT): the kernel still accepts a connection
    // meanwhile, but nothing on it is answered, not even the handshake.
    void freeze();
    void thaw();

private:
    SessionBus() = default;

    TemporaryDirectory folder_;
    std::string address_;
    std::unique_ptr<ChildProcess> daemon_;
    EnvironmentVariables environment_;
};

// The Secret Service of GNOME Keyring on a private session bus, with its login collection
// created and unlocked, keeping its files in a temporary folder of its own.
class SecretService {
public:
    // Nothing when dbus-daemon, gnome-keyring-daemon or secret-tool is missing or does not come
    // up; `why` says which.
    static std::unique_ptr<SecretService> start(std::string& why);
    ~SecretService();

    // Stores a generic password item with the attributes "service" and "account" (secret-tool);
    // false when the service refused.
    bool store(const std::string& service, const std::string& account, const std::string& secret);
    bool remove(const std::string& service, const std::string& account);
    // Stops and continues the daemon (SIGSTOP, SIGCONT): a query sent meanwhile waits unanswered.
    // Calls to the service are watched (dbus-monitor) while it is stopped; false when the watch
    // is not installed or did not come up, and then the daemon runs on.
    bool freeze();
    void thaw();
    // While stopped: waits until a call has reached the service, where it now waits unanswered;
    // false when none came within `limit`.
    bool waitForUnansweredCall(std::chrono::milliseconds limit = std::chrono::seconds(10));
    SessionBus& bus() { return *bus_; }

private:
    SecretService() = default;

    std::unique_ptr<SessionBus> bus_;
    std::unique_ptr<ChildProcess> keyring_;
    std::unique_ptr<ChildProcess> monitor_;
};

} // namespace korvane::testing
