#include "testing/CameraEmulator/SSDPResponder.h"

#include "Text/ASCIICase.h"
#include "Text/Text.h"
#include "testing/NetworkNamespace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvane::testing {

namespace {

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("SSDP responder: " + what + ": " + std::strerror(errno));
}

} // namespace

struct SSDPResponder::State {
    int socket = -1;
    int wake[2] = {-1, -1}; // written to end the thread
    std::string answer;
    std::thread thread;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::size_t answered = 0;

    ~State() {
        for (const int descriptor : {socket, wake[0], wake[1]}) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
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
                sockaddr_in sender{};
                socklen_t senderSize = sizeof sender;
                const ssize_t size = ::recvfrom(socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                                reinterpret_cast<sockaddr*>(&sender), &senderSize);
                if (size < 0) {
                    break;
                }
                const auto target =
                    searchTarget(std::string_view(buffer.data(), static_cast<std::size_t>(size)));
                if (target != serviceType) {
                    continue;
                }
                ::sendto(socket, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&sender),
                         senderSize);
                std::lock_guard lock(mutex);
                ++answered;
                changed.notify_all();
            }
        }
    }
};

std::optional<std::string> SSDPResponder::searchTarget(std::string_view datagram) {
    bool first = true;
    bool discover = false;
    std::optional<std::string> target;
    while (!datagram.empty()) {
        const auto end = datagram.find('\n');
        std::string_view line = datagram.substr(0, end);
        datagram.remove_prefix(end == std::string_view::npos ? datagram.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (first) {
            if (line != "M-SEARCH * HTTP/1.1") {
                return std::nullopt;
            }
            first = false;
            continue;
        }
        if (line.empty()) {
            break;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string name = Text::asciiLowercased(Text::trimmingBytes(line.substr(0, colon), " \t"));
        const std::string_view value = Text::trimmingBytes(line.substr(colon + 1), " \t");
        if (name == "man") {
            discover = value == "\"ssdp:discover\"";
        } else if (name == "st") {
            target = std::string(value);
        }
    }
    if (first || !discover) {
        return std::nullopt;
    }
    return target;
}

std::string SSDPResponder::answer(const SSDPDevice& device, std::string_view location) {
    std::string text = "HTTP/1.1 200 OK\r\n";
    text += "CACHE-CONTROL: max-age=1800\r\n";
    text += "EXT:\r\n";
    text += "LOCATION: " + std::string(location) + "\r\n";
    text += "SERVER: Linux UPnP/1.0 korvane-camera-emulator/1.0\r\n";
    text += "ST: " + std::string(serviceType) + "\r\n";
    text += "USN: " + device.udn + "::" + std::string(serviceType) + "\r\n";
    text += "\r\n";
    return text;
}

std::string SSDPResponder::description(const SSDPDevice& device) {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    text += "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n";
    text += "  <specVersion><major>1</major><minor>0</minor></specVersion>\n";
    text += "  <device>\n";
    text += "    <deviceType>" + std::string(deviceType) + "</deviceType>\n";
    text += "    <friendlyName>" + escaped(device.friendlyName) + "</friendlyName>\n";
    text += "    <manufacturer>" + escaped(device.manufacturer) + "</manufacturer>\n";
    text += "    <modelName>" + escaped(device.modelName) + "</modelName>\n";
    text += "    <serialNumber>" + escaped(device.serialNumber) + "</serialNumber>\n";
    text += "    <UDN>" + escaped(device.udn) + "</UDN>\n";
    text += "    <serviceList>\n";
    text += "      <service>\n";
    text += "        <serviceType>" + std::string(serviceType) + "</serviceType>\n";
    text += "        <serviceId>urn:upnp-org:serviceId:CameraControlAPIService</serviceId>\n";
    text += "        <X_accessURL>" + escaped(device.accessURL) + "</X_accessURL>\n";
    text += "      </service>\n";
    text += "    </serviceList>\n";
    text += "  </device>\n";
    text += "</root>\n";
    return text;
}

HTTPTestServer::Options SSDPResponder::insideNamespaceOnly() {
    if (!NetworkNamespace::callerIsInside()) {
        throw std::runtime_error("SSDP responder: start it inside a test's NetworkNamespace, never in this "
                                 "computer's own network");
    }
    return {};
}

SSDPResponder::SSDPResponder(SSDPDevice device)
    : device_(std::move(device))
    , server_(insideNamespaceOnly())
    , state_(std::make_shared<State>()) {
    server_.route(std::string(descriptionPath),
                  ScriptedResponse{.headers = {{"Content-Type", "text/xml; charset=\"utf-8\""}},
                                   .body = description(device_)});
    state_->answer = answer(device_, location());

    State& s = *state_;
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
    any.sin_port = htons(multicastPort);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(s.socket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        fail("bind to port 1900");
    }
    ip_mreqn group{};
    ::inet_pton(AF_INET, std::string(multicastAddress).c_str(), &group.imr_multiaddr);
    group.imr_ifindex = static_cast<int>(::if_nametoindex("lo"));
    if (::setsockopt(s.socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) != 0) {
        fail("join 239.255.255.250 on the loopback");
    }
    s.thread = std::thread([state = state_] { state->serve(); });
}

SSDPResponder::~SSDPResponder() {
    const char stop = 0;
    [[maybe_unused]] const auto written = ::write(state_->wake[1], &stop, 1);
    if (state_->thread.joinable()) {
        state_->thread.join();
    }
}

std::string SSDPResponder::location() const {
    return server_.url(descriptionPath);
}

std::size_t SSDPResponder::searchesAnswered() const {
    std::lock_guard lock(state_->mutex);
    return state_->answered;
}

bool SSDPResponder::waitForSearchesAnswered(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [&] { return state_->answered > count; });
}

} // namespace korvane::testing
