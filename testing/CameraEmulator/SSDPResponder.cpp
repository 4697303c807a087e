/*
 * Plays a camera's SSDP side: it answers searches for one service type and serves the device
 * description they lead to. The constructor first makes sure it runs inside a test's namespace,
 * then routes the description on an HTTP server, builds the answer with that server's address, and
 * finally starts the multicast thread. That thread parses each datagram with searchTarget() and
 * sends the prepared answer straight to the sender. The answer is fixed before the thread starts,
 * so it is read without a lock.
 */
#include "testing/CameraEmulator/SSDPResponder.h"

#include "Text/ASCIICase.h"
#include "Text/Text.h"
#include "testing/CameraEmulator/LoopbackMulticast.h"
#include "testing/NetworkNamespace.h"

#include <memory>
#include <netinet/in.h>
#include <stdexcept>

namespace korvane::testing {

namespace {

// Makes text fit for XML content. Each input character is looked at once, so the ampersands of the
// entities it writes are not escaped again.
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

} // namespace

struct SSDPResponder::State {
    std::string answer;
    // Last, so that its thread ends before the answer goes.
    std::unique_ptr<LoopbackMulticast> group;

    void receive(std::string_view datagram, const sockaddr_in& sender) {
        // An empty result compares unequal to the service type, so malformed datagrams and other
        // searches both end here. The match is exact, case included.
        if (searchTarget(datagram) != serviceType) {
            return;
        }
        group->sendTo(answer, sender);
        group->noteAnswered();
    }
};

// Reads the datagram line by line as an HTTP-like request and returns its ST value. Nothing comes
// back when the request line differs, when MAN is absent or wrong, or when there is no ST.
std::optional<std::string> SSDPResponder::searchTarget(std::string_view datagram) {
    bool first = true;
    bool discover = false;
    std::optional<std::string> target;
    while (!datagram.empty()) {
        const auto end = datagram.find('\n');
        std::string_view line = datagram.substr(0, end);
        datagram.remove_prefix(end == std::string_view::npos ? datagram.size() : end + 1);
        // Lines may end in CR LF or in a bare LF.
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
        // The blank line ends the headers; whatever follows is ignored.
        if (line.empty()) {
            break;
        }
        // Splits at the first colon, so a value keeps its own: "ST: urn:a:b" gives "urn:a:b".
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string name = Text::asciiLowercased(Text::trimmingBytes(line.substr(0, colon), " \t"));
        const std::string_view value = Text::trimmingBytes(line.substr(colon + 1), " \t");
        if (name == "man") {
            // The quotes belong to the value, so an unquoted ssdp:discover does not count. A
            // repeated header overrides the earlier one.
            discover = value == "\"ssdp:discover\"";
        } else if (name == "st") {
            target = std::string(value);
        }
    }
    // `first` is still true here when the datagram was empty.
    if (first || !discover) {
        return std::nullopt;
    }
    return target;
}

// Header lines end in CR LF and an empty line closes the message. The values go in as given, so
// they must hold no line breaks.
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

// The device's fields are escaped since a test may put any text in them; the constants are written
// as they are.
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

// Returns default server options; its use is the check, which runs while the server's argument is
// evaluated and so throws before that server opens a socket.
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
    // Needs the running server's URL, and must be in place before start() below, since the thread
    // reads it.
    state_->answer = answer(device_, location());

    State& s = *state_;
    s.group = std::make_unique<LoopbackMulticast>("SSDP responder", multicastAddress, multicastPort);
    s.group->start(
        [&s](std::string_view datagram, const sockaddr_in& sender) { s.receive(datagram, sender); });
}

SSDPResponder::~SSDPResponder() = default;

std::string SSDPResponder::location() const {
    return server_.url(descriptionPath);
}

std::size_t SSDPResponder::searchesAnswered() const {
    return state_->group->answered();
}

// As in the group's own wait, `count` is the number seen before the search: with 0, the first
// answer ends the wait.
bool SSDPResponder::waitForSearchesAnswered(std::size_t count, std::chrono::milliseconds timeout) const {
    return state_->group->waitForAnswered(count, timeout);
}

} // namespace korvane::testing
