#include "testing/SessionBus.h"

#include "testing/FileContents.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvane::testing {

namespace {

// The daemon makes its socket file when it binds, a moment before it listens: a client
// connecting in between is refused, so ready means a connection is accepted.
bool accepting(const std::string& socket) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
    const bool accepted = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(probe);
    return accepted;
}

bool installed(const std::string& program) {
    return runCommand({"sh", "-c", "command -v " + program}).exitCode == 0;
}

} // namespace

std::unique_ptr<SessionBus> SessionBus::start(std::string& why) {
    if (!installed("dbus-daemon")) {
        why = "dbus-daemon is not installed";
        return nullptr;
    }
    std::unique_ptr<SessionBus> bus(new SessionBus);
    const std::string socket = bus->folder_ / "bus";
    bus->address_ = "unix:path=" + socket;
    // A configuration of its own, without the system's service folders: the standard session
    // configuration would start installed services (a second keyring, a notification server)
    // on the first call to their names.
    const std::string configuration = bus->folder_ / "session.conf";
    writeText(configuration,
              "<busconfig><type>session</type><listen>" + bus->address_ +
                  "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                  "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                  "<allow own=\"*\"/></policy></busconfig>\n");
    bus->daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + configuration, "--nofork"},
        bus->folder_ / "dbus-daemon.log");
    if (!waitUntil([&] { return accepting(socket); }, std::chrono::seconds(20))) {
        why = "dbus-daemon did not come up";
        return nullptr;
    }
    bus->environment_.set("DBUS_SESSION_BUS_ADDRESS", bus->address_);
    return bus;
}

SessionBus::~SessionBus() {
    thaw();
}

SessionBus* SessionBus::forProcess(std::string& why) {
    static std::string failure;
    static std::unique_ptr<SessionBus> bus = start(failure);
    why = failure;
    return bus.get();
}

std::unique_ptr<SecretService> SecretService::start(std::string& why) {
    for (const char* program : {"gnome-keyring-daemon", "secret-tool"}) {
        if (!installed(program)) {
            why = std::string(program) + " is not installed";
            return nullptr;
        }
    }
    std::unique_ptr<SecretService> service(new SecretService);
    service->bus_ = SessionBus::start(why);
    if (!service->bus_) {
        return nullptr;
    }
    const TemporaryDirectory& folder = service->bus_->folder();
    const std::string runtime = folder / "run";
    ::mkdir(runtime.c_str(), 0700);
    // Unlocking with a password on standard input makes the login collection, where items
    // without a collection go; `exec` keeps the daemon the process this object stops.
    service->keyring_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"env", "XDG_DATA_HOME=" + (folder / "keyring"), "XDG_RUNTIME_DIR=" + runtime,
                                 "sh", "-c",
                                 "printf unlock | exec gnome-keyring-daemon --foreground --unlock "
                                 "--components=secrets"},
        folder / "gnome-keyring.log");
    // Ready once the unlock has written the login collection, where items without a collection
    // go: a store sent before that would wait on an unlock prompt nobody answers.
    const std::string login = folder / "keyring/keyrings/login.keyring";
    SecretService* starting = service.get();
    if (!waitUntil([&] { return std::filesystem::exists(login); }, std::chrono::seconds(10)) ||
        !waitUntil([&] { return starting->store("korvane.test", "probe", "probe"); },
                   std::chrono::seconds(5))) {
        why = "gnome-keyring-daemon did not come up: " + readText(folder / "gnome-keyring.log");
        return nullptr;
    }
    return service;
}

SecretService::~SecretService() {
    thaw();
    keyring_.reset();
    bus_.reset();
}

bool SecretService::store(const std::string& service, const std::string& account, const std::string& secret) {
    return runCommand({"secret-tool", "store", "--label=" + service, "service", service, "account", account},
                      secret)
               .exitCode == 0;
}

bool SecretService::remove(const std::string& service, const std::string& account) {
    return runCommand({"secret-tool", "clear", "service", service, "account", account}).exitCode == 0;
}

} // namespace korvane::testing

namespace korvane::testing {

void SessionBus::freeze() {
    ::kill(daemon_->pid(), SIGSTOP);
}

void SessionBus::thaw() {
    if (daemon_) {
        ::kill(daemon_->pid(), SIGCONT);
    }
}

namespace {

std::string monitorLog(const SessionBus& bus) {
    return bus.folder() / "dbus-monitor.log";
}

} // namespace

bool SecretService::freeze() {
    if (!installed("dbus-monitor")) {
        return false;
    }
    const std::string log = monitorLog(*bus_);
    std::filesystem::remove(log);
    monitor_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-monitor", "--address", bus_->address(),
                                 "type='method_call',path_namespace='/org/freedesktop/secrets'"},
        log);
    // Becoming a monitor, it gives up its name: once that is reported, every later call is seen.
    if (!waitUntil([&] { return readText(log).find("member=NameLost") != std::string::npos; },
                   std::chrono::seconds(10))) {
        monitor_.reset();
        return false;
    }
    ::kill(keyring_->pid(), SIGSTOP);
    return true;
}

void SecretService::thaw() {
    if (keyring_) {
        ::kill(keyring_->pid(), SIGCONT);
    }
    monitor_.reset();
}

bool SecretService::waitForUnansweredCall(std::chrono::milliseconds limit) {
    const std::string log = monitorLog(*bus_);
    return monitor_ &&
           waitUntil([&] { return readText(log).find("method call") != std::string::npos; }, limit);
}

} // namespace korvane::testing
