/*
 * Builds a delayed, bandwidth-capped link out of two network namespaces, a switch process in each
 * and one wire process between them, and measures it with plain TCP. The constructor starts the
 * switches, then the wire, and repeats a one-ping measurement until a connection gets across. Each
 * process writes its id to a file in the link's folder, and both the normal teardown and the sweep
 * after a killed run end processes through those files. The folder's name carries its maker's
 * process id, which lets a later run tell an abandoned link from a live one.
 */
#include "EmulatedLink.h"

#include "testing/ChildProcess.h"
#include "testing/FileContents.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace korvane::bench {

using korvane::testing::runCommand;
namespace fs = std::filesystem;

namespace {

// The maker's process id must follow this prefix directly: removeLeftOvers reads the number from
// the first character after it.
constexpr const char* linkFolderPrefix = "korvane-link-";

// Process 4321 gets korvane-link-4321-0, then korvane-link-4321-1, so several links in one process
// never share a folder.
std::string linkFolder() {
    static std::atomic<unsigned> counter{0};
    return (fs::temp_directory_path() /
            (linkFolderPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
        .string();
}

void mustRun(const std::vector<std::string>& argv) {
    const auto result = runCommand(argv);
    if (result.exitCode != 0) {
        std::string line;
        for (const auto& arg : argv) {
            line += arg + " ";
        }
        throw std::runtime_error(line + "failed: " + result.output);
    }
}

// A process id read from an old file may by now belong to something unrelated, so the name is
// compared before any signal is sent. The kernel ends comm with a newline, which has to go first.
bool isLinkProcess(pid_t pid) {
    std::string name = korvane::testing::readText("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name == "vde_switch" || name == "wirefilter";
}

// Ends one of the link's own processes, named by the file it wrote its id to, and waits for it.
void endLinkProcess(const std::string& pidFile) {
    std::error_code error;
    if (!fs::exists(pidFile, error)) {
        return;
    }
    // An empty or non-numeric file gives 0, which is refused below: kill with 0 or a negative id
    // would signal whole process groups.
    const pid_t pid = static_cast<pid_t>(std::atol(korvane::testing::readText(pidFile).c_str()));
    if (pid <= 0 || !isLinkProcess(pid)) {
        return;
    }
    ::kill(pid, SIGTERM);
    // Signal 0 only asks whether the process exists. The daemon is not a direct child, so waitpid
    // cannot be used; it is polled for about 2 s (200 × 10 ms) before SIGKILL. The name is checked
    // each time in case the id passes to another process meanwhile.
    for (int i = 0; i < 200 && ::kill(pid, 0) == 0 && isLinkProcess(pid); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (::kill(pid, 0) == 0 && isLinkProcess(pid)) {
        ::kill(pid, SIGKILL);
    }
}

// A socket belongs to the network namespace of the thread that creates it, so this has to be
// called inside the run() of the side it is meant for.
int tcpSocket() {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    }
    return descriptor;
}

sockaddr_in serverEndpoint(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, EmulatedLink::serverAddress, &address.sin_addr);
    return address;
}

// A stream may deliver fewer bytes than asked, hence the loop. False means the peer closed, an
// error, or an expired receive timeout.
bool readAll(int descriptor, char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::read(descriptor, bytes, size);
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= std::size_t(got);
    }
    return true;
}

bool writeAll(int descriptor, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::write(descriptor, bytes, size);
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        size -= std::size_t(sent);
    }
    return true;
}

} // namespace

// A delay of 0 is accepted, a cap of 0 is not: "0/100" parses, while "40/0" and "40" throw.
LinkSetting LinkSetting::parse(const std::string& text) {
    LinkSetting setting;
    if (std::sscanf(text.c_str(), "%lf/%lf", &setting.roundTripMs, &setting.megabitsPerSecond) != 2 ||
        setting.roundTripMs < 0 || setting.megabitsPerSecond <= 0) {
        throw std::invalid_argument("a link is given as ROUNDTRIP_MS/MEGABITS, as 40/200: " + text);
    }
    return setting;
}

std::string LinkSetting::text() const {
    char line[64];
    std::snprintf(line, sizeof line, "%g ms round trip, %g Mbit/s", roundTripMs, megabitsPerSecond);
    return line;
}

std::string EmulatedLink::unavailableReason() {
    if (auto reason = korvane::testing::NetworkNamespace::unavailableReason()) {
        return *reason;
    }
    for (const char* tool : {"vde_switch", "wirefilter"}) {
        // `command -v` is built into the shell, so it cannot be run as a program of its own.
        if (runCommand({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) {
            return std::string(tool) + " is not installed (scripts/install-deps installs vde2)";
        }
    }
    if (!fs::exists("/dev/net/tun")) {
        return "no /dev/net/tun for the link's taps";
    }
    return {};
}

void EmulatedLink::removeLeftOvers() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(linkFolderPrefix) || !entry.is_directory(error)) {
            continue;
        }
        // atol stops at the dash: "korvane-link-4321-0" gives 4321.
        const pid_t maker = static_cast<pid_t>(std::atol(name.c_str() + std::strlen(linkFolderPrefix)));
        // Only ESRCH proves the maker gone; a failure such as EPERM means the process exists under
        // another user. Its folder is then left alone, as is one of this process.
        if (maker <= 0 || maker == ::getpid() || ::kill(maker, 0) == 0 || errno != ESRCH) {
            continue;
        }
        // The processes end before the folder is removed, because their ids are recorded only
        // there.
        for (const char* pidFile : {"wire.pid", "client-switch.pid", "server-switch.pid"}) {
            endLinkProcess((entry.path() / pidFile).string());
        }
        fs::remove_all(entry.path(), error);
        std::fprintf(stderr, "removed the left-overs of a link bench killed before its end: %s\n",
                     entry.path().c_str());
    }
    for (const auto& name : korvane::testing::NetworkNamespace::removeLeftOvers("link")) {
        std::fprintf(stderr, "removed its network namespace %s\n", name.c_str());
    }
}

EmulatedLink::EmulatedLink(LinkSetting setting)
    : setting_(setting)
    , folder_(linkFolder()) {
    fs::create_directories(folder_);
    try {
        // The cap in bytes: 200 Mbit/s is 25,000,000 bytes/s, which at 40 ms gives a queue of
        // 1,000,000 bytes. Round trips under 10 ms count as 10, so that a link without delay still
        // has a queue, here 250,000 bytes.
        const double bytesPerSecond = setting_.megabitsPerSecond * 1e6 / 8;
        // A bottleneck's queue of about one round trip at the cap, as a line's modem has: with no
        // bound the queue would grow with every sender's window and the round trip with it.
        const auto queueBytes =
            static_cast<long long>(bytesPerSecond * std::max(setting_.roundTripMs, 10.0) / 1e3);
        // The names also form the switches' socket paths, which the wire's --vde-plug argument
        // below repeats.
        const struct {
            const korvane::testing::NetworkNamespace& side;
            const char* name;
            const char* address;
        } sides[] = {{client_, "client", clientAddress}, {server_, "server", serverAddress}};
        for (const auto& side : sides) {
            // No IPv6 on the taps: nothing then sends router or listener solicitations.
            for (const char* key :
                 {"net.ipv6.conf.all.disable_ipv6=1", "net.ipv6.conf.default.disable_ipv6=1"}) {
                mustRun({"ip", "netns", "exec", side.side.name(), "sysctl", "-qw", key});
            }
            const std::string pidFile = folder_ + "/" + side.name + "-switch.pid";
            // Noted before the switch starts, so that a failure halfway still finds it; a file
            // that was never written is skipped at teardown.
            pidFiles_.push_back(pidFile);
            // Started inside its namespace, so that its tap is made there.
            side.side.run([&] {
                mustRun({"vde_switch", "--sock", folder_ + "/" + side.name, "--tap",
                         std::string("tap-") + side.name, "--daemon", "--pidfile", pidFile});
            });
            const std::string tap = std::string("tap-") + side.name;
            // The tap exists only once the switch is running. With /24 both addresses share one
            // subnet, so no route has to be added.
            mustRun(
                {"ip", "-n", side.side.name(), "addr", "add", std::string(side.address) + "/24", "dev", tap});
            mustRun({"ip", "-n", side.side.name(), "link", "set", "dev", tap, "up"});
        }
        const std::string wirePid = folder_ + "/wire.pid";
        pidFiles_.push_back(wirePid);
        char delay[32], band[32], queue[32];
        // The delay applies to each direction, so a 40 ms round trip becomes 20.
        std::snprintf(delay, sizeof delay, "%g", setting_.roundTripMs / 2);
        // Printed with %.0f because %g would turn 25000000 into 2.5e+07.
        std::snprintf(band, sizeof band, "%.0f", bytesPerSecond);
        std::snprintf(queue, sizeof queue, "%lld", queueBytes);
        // Runs in neither namespace: it reaches both switches through their socket paths in the
        // file system, which the namespaces do not separate.
        mustRun({"wirefilter", "--vde-plug", folder_ + "/client:" + folder_ + "/server", "--delay", delay,
                 "--band", band, "--chanbufsize", queue, "--daemon", "--pidfile", wirePid});
        // Up once a frame crosses: the first connection's handshake waits for the switches to
        // learn the taps' addresses.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The deadline is looked at only after a failed try, so the last try may run past it; its
        // exception is the one passed on.
        for (;;) {
            try {
                measure(1, 0);
                break;
            } catch (const std::exception&) {
                if (std::chrono::steady_clock::now() > deadline) {
                    throw;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    } catch (...) {
        // A constructor that throws gets no destructor call, so the processes and folder are
        // removed here. The namespaces are complete members by now and are destroyed on their own.
        takeDown();
        throw;
    }
}

EmulatedLink::~EmulatedLink() {
    takeDown();
}

void EmulatedLink::takeDown() {
    // The wire first, then the switches (their taps go with them); the namespaces go after this.
    for (auto file = pidFiles_.rbegin(); file != pidFiles_.rend(); ++file) {
        endLinkProcess(*file);
    }
    pidFiles_.clear();
    std::error_code error;
    fs::remove_all(folder_, error);
}

// The server side listens, a thread plays the far end, and the client side connects and holds the
// clock. Failures on the client side are thrown only after the thread has been joined.
LinkMeasure EmulatedLink::measure(int pings, std::uint64_t bytes) const {
    int listener = -1;
    std::uint16_t port = 0;
    server_.run([&] {
        // Port 0 lets the kernel choose a free one; getsockname then reads it back for the client.
        listener = tcpSocket();
        sockaddr_in address = serverEndpoint(0);
        socklen_t length = sizeof address;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener);
            throw std::runtime_error(std::string("cannot listen on the link's server side: ") +
                                     std::strerror(errno));
        }
        port = ntohs(address.sin_port);
    });
    // The far end: echoes each ping byte, then reads to the end and answers one byte.
    std::thread far([&] {
        // The thread needs no run() of its own: an accepted socket stays in its listener's
        // namespace.
        const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            return;
        }
        const int on = 1;
        ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        char byte = 0;
        for (int i = 0; i < pings; ++i) {
            if (!readAll(peer, &byte, 1) || !writeAll(peer, &byte, 1)) {
                break;
            }
        }
        std::vector<char> buffer(1 << 20);
        // Ends when the client shuts down its sending half. The answer therefore leaves only after
        // the last byte has arrived.
        while (::read(peer, buffer.data(), buffer.size()) > 0) {
        }
        writeAll(peer, "k", 1);
        ::close(peer);
    });
    LinkMeasure measured;
    std::exception_ptr failure;
    try {
        client_.run([&] {
            const int descriptor = tcpSocket();
            // Bounds each blocking connect, read and write to 5 s, not the whole transfer, so that
            // a dead link ends in an error instead of a hang.
            timeval limit{5, 0};
            ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            const sockaddr_in address = serverEndpoint(port);
            if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::close(descriptor);
                throw std::runtime_error(std::string("cannot connect across the link: ") +
                                         std::strerror(errno));
            }
            const int on = 1;
            ::setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            bool sound = true;
            for (int i = 0; i < pings && sound; ++i) {
                char byte = 'p';
                const auto from = std::chrono::steady_clock::now();
                sound = writeAll(descriptor, &byte, 1) && readAll(descriptor, &byte, 1);
                // A broken ping is recorded too, but the throw at the end discards the whole
                // measurement.
                measured.roundTripsMs.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
                        .count());
            }
            const std::vector<char> block(1 << 20, 'x');
            // Connecting and pinging are left out of the transfer's time; the answer's way back is
            // included.
            const auto from = std::chrono::steady_clock::now();
            for (std::uint64_t sent = 0; sent < bytes && sound; sent += block.size()) {
                // The last block is cut to what remains: 1,500,000 bytes go as 1,048,576 and then
                // 451,424.
                sound =
                    writeAll(descriptor, block.data(), std::min<std::uint64_t>(block.size(), bytes - sent));
            }
            ::shutdown(descriptor, SHUT_WR);
            // Only the sending half is closed above, so the answer can still be read. It can
            // arrive only after everything sent has crossed, where timing the writes alone would
            // count bytes still waiting in buffers.
            char answer = 0;
            sound = sound && readAll(descriptor, &answer, 1);
            measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
            measured.bytes = bytes;
            ::close(descriptor);
            if (!sound) {
                throw std::runtime_error("the link's measuring connection broke off");
            }
        });
    } catch (...) {
        // Held back because leaving with the thread unjoined would end the program through
        // std::terminate.
        failure = std::current_exception();
    }
    ::shutdown(listener, SHUT_RDWR);
    // If the client never connected, the thread is still blocked in accept4; shutting down the
    // listener wakes it, and without that this join would not return. The descriptor is closed
    // only afterwards, so its number cannot be reused while the thread still holds it.
    far.join();
    ::close(listener);
    if (failure) {
        std::rethrow_exception(failure);
    }
    return measured;
}

} // namespace korvane::bench
