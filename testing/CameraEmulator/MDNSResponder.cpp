#include "testing/CameraEmulator/MDNSResponder.h"

#include "Text/ASCIICase.h"
#include "testing/NetworkNamespace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::testing {

namespace {

constexpr std::uint16_t typeA = 1, typePTR = 12, typeSRV = 33, typeANY = 255;
constexpr std::uint32_t recordTTL = 120;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("mDNS responder: " + what + ": " + std::strerror(errno));
}

std::vector<std::string> labelsOf(std::string_view dotted) {
    std::vector<std::string> labels;
    while (!dotted.empty()) {
        const auto dot = dotted.find('.');
        labels.emplace_back(dotted.substr(0, dot));
        dotted.remove_prefix(dot == std::string_view::npos ? dotted.size() : dot + 1);
    }
    return labels;
}

void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value >> 16));
    put16(out, static_cast<std::uint16_t>(value & 0xffff));
}

std::string wireName(const std::vector<std::string>& labels) {
    std::string out;
    for (const auto& label : labels) {
        out += static_cast<char>(label.size());
        out += label;
    }
    out += '\0';
    return out;
}

// The questions of a query, names compared without case; none when the datagram is no query
// this responder can read (it reads uncompressed questions only, as the browse sends them).
std::optional<std::vector<std::pair<std::string, std::uint16_t>>> questionsOf(std::string_view datagram) {
    if (datagram.size() < 12 || (static_cast<unsigned char>(datagram[2]) & 0x80) != 0) {
        return std::nullopt;
    }
    const unsigned count =
        static_cast<unsigned char>(datagram[4]) << 8 | static_cast<unsigned char>(datagram[5]);
    std::size_t at = 12;
    std::vector<std::pair<std::string, std::uint16_t>> questions;
    for (unsigned i = 0; i < count; ++i) {
        std::string name;
        for (;;) {
            if (at >= datagram.size()) {
                return std::nullopt;
            }
            const auto length = static_cast<unsigned char>(datagram[at++]);
            if (length == 0) {
                break;
            }
            if (length > 63 || at + length > datagram.size()) {
                return std::nullopt;
            }
            if (!name.empty()) {
                name += '.';
            }
            name += Text::asciiLowercased(datagram.substr(at, length));
            at += length;
        }
        if (at + 4 > datagram.size()) {
            return std::nullopt;
        }
        const auto type = static_cast<std::uint16_t>(static_cast<unsigned char>(datagram[at]) << 8 |
                                                     static_cast<unsigned char>(datagram[at + 1]));
        at += 4;
        questions.emplace_back(std::move(name), type);
    }
    return questions;
}

} // namespace

struct MDNSResponder::State {
    MDNSService service;
    std::vector<std::string> serviceLabels, instanceLabels, hostLabels;
    int socket = -1;
    int wake[2] = {-1, -1};
    std::thread thread;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::size_t answered = 0;
    bool left = false;

    ~State() {
        for (const int descriptor : {socket, wake[0], wake[1]}) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
    }

    // The records, each a whole resource record, with the cache-flush bit on the unique ones.
    std::string ptr(std::uint32_t ttl) const {
        std::string out = wireName(serviceLabels);
        put16(out, typePTR);
        put16(out, 1);
        put32(out, ttl);
        const std::string target = wireName(instanceLabels);
        put16(out, static_cast<std::uint16_t>(target.size()));
        return out + target;
    }
    std::string srv(std::uint32_t ttl) const {
        std::string out = wireName(instanceLabels);
        put16(out, typeSRV);
        put16(out, 0x8001);
        put32(out, ttl);
        const std::string target = wireName(hostLabels);
        put16(out, static_cast<std::uint16_t>(6 + target.size()));
        put16(out, 0);
        put16(out, 0);
        put16(out, service.port);
        return out + target;
    }
    std::string a(std::uint32_t ttl) const {
        std::string out = wireName(hostLabels);
        put16(out, typeA);
        put16(out, 0x8001);
        put32(out, ttl);
        put16(out, 4);
        in_addr address{};
        ::inet_pton(AF_INET, service.address.c_str(), &address);
        out.append(reinterpret_cast<const char*>(&address), 4);
        return out;
    }

    void sendResponse(const std::vector<std::string>& answers,
                      const std::vector<std::string>& additionals) const {
        std::string message;
        put16(message, 0);
        put16(message, 0x8400); // a response, authoritative
        put16(message, 0);
        put16(message, static_cast<std::uint16_t>(answers.size()));
        put16(message, 0);
        put16(message, static_cast<std::uint16_t>(additionals.size()));
        for (const auto& record : answers) {
            message += record;
        }
        for (const auto& record : additionals) {
            message += record;
        }
        sockaddr_in group{};
        group.sin_family = AF_INET;
        group.sin_port = htons(5353);
        ::inet_pton(AF_INET, "224.0.0.251", &group.sin_addr);
        ::sendto(socket, message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&group),
                 sizeof group);
    }

    void announce() const {
        if (service.resolvable) {
            sendResponse({ptr(recordTTL), srv(recordTTL), a(recordTTL)}, {});
        } else {
            sendResponse({ptr(recordTTL)}, {});
        }
    }
    void goodbye() const { sendResponse({ptr(0)}, {}); }

    std::string joined(const std::vector<std::string>& labels) const {
        std::string out;
        for (const auto& label : labels) {
            out += (out.empty() ? "" : ".") + Text::asciiLowercased(label);
        }
        return out;
    }

    void answer(std::string_view datagram) {
        const auto questions = questionsOf(datagram);
        if (!questions) {
            return;
        }
        std::vector<std::string> answers, additionals;
        for (const auto& [name, type] : *questions) {
            const bool any = type == typeANY;
            if (name == joined(serviceLabels) && (type == typePTR || any)) {
                answers.push_back(ptr(recordTTL));
                if (service.resolvable) {
                    additionals = {srv(recordTTL), a(recordTTL)};
                }
            } else if (!service.resolvable) {
                continue;
            } else if (name == joined(instanceLabels) && (type == typeSRV || any)) {
                answers.push_back(srv(recordTTL));
                additionals = {a(recordTTL)};
            } else if (name == joined(hostLabels) && (type == typeA || any)) {
                answers.push_back(a(recordTTL));
            }
        }
        if (answers.empty()) {
            return;
        }
        {
            std::lock_guard lock(mutex);
            if (left) {
                return;
            }
        }
        sendResponse(answers, additionals);
        std::lock_guard lock(mutex);
        ++answered;
        changed.notify_all();
    }

    void serve() {
        std::vector<char> buffer(65536);
        for (;;) {
            pollfd watched[2] = {{socket, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (watched[1].revents != 0) {
                return;
            }
            for (;;) {
                const ssize_t size = ::recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (size < 0) {
                    break;
                }
                answer(std::string_view(buffer.data(), static_cast<std::size_t>(size)));
            }
        }
    }
};

MDNSResponder::MDNSResponder(MDNSService service)
    : state_(std::make_shared<State>()) {
    if (!NetworkNamespace::callerIsInside()) {
        throw std::runtime_error("mDNS responder: start it inside a test's NetworkNamespace, never in this "
                                 "computer's own network");
    }
    State& s = *state_;
    s.service = std::move(service);
    s.serviceLabels = labelsOf(s.service.serviceType);
    s.serviceLabels.emplace_back("local");
    s.instanceLabels = s.serviceLabels;
    s.instanceLabels.insert(s.instanceLabels.begin(), s.service.instanceName);
    s.hostLabels = {s.service.hostName, "local"};

    if (::pipe2(s.wake, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    s.socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s.socket < 0) {
        fail("socket");
    }
    const int on = 1;
    ::setsockopt(s.socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(5353);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(s.socket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        fail("bind to port 5353");
    }
    ip_mreqn group{};
    ::inet_pton(AF_INET, "224.0.0.251", &group.imr_multiaddr);
    group.imr_ifindex = static_cast<int>(::if_nametoindex("lo"));
    if (::setsockopt(s.socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0) {
        fail("join 224.0.0.251 on the loopback");
    }
    s.announce();
    s.thread = std::thread([state = state_] { state->serve(); });
}

MDNSResponder::~MDNSResponder() {
    leave();
    const char stop = 0;
    [[maybe_unused]] const auto written = ::write(state_->wake[1], &stop, 1);
    if (state_->thread.joinable()) {
        state_->thread.join();
    }
}

void MDNSResponder::leave() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->left) {
            return;
        }
        state_->left = true;
    }
    state_->goodbye();
}

std::size_t MDNSResponder::questionsAnswered() const {
    std::lock_guard lock(state_->mutex);
    return state_->answered;
}

bool MDNSResponder::waitForQuestionsAnswered(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->answered > count; });
}

} // namespace korvane::testing
