#pragma once

#include "testing/HTTPTestServer.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::testing {

// What the camera says of itself in its device description.
struct SSDPDevice {
    std::string friendlyName = "Emulated Camera";
    std::string manufacturer = "Korvane Test Devices";
    std::string modelName = "Camera Emulator";
    std::string serialNumber = "000000000001";
    std::string udn = "uuid:00000000-0000-1000-8000-00000000c0de";
    // Where the camera's control API starts ("http://127.0.0.1:8080/ccapi"), named by the
    // description's access URL.
    std::string accessURL{};
};

// The camera's side of SSDP discovery: it answers an M-SEARCH for the camera's control service,
// sent to 239.255.255.250:1900, with a unicast answer whose LOCATION names its device
// description, and serves that description over HTTP on 127.0.0.1 (an `HTTPTestServer`). It
// multicasts nowhere but inside a network namespace a test made: made on any other thread it
// throws.
class SSDPResponder {
public:
    static constexpr std::string_view serviceType =
        "urn:schemas-canon-com:service:ICPO-CameraControlAPIService:1";
    static constexpr std::string_view deviceType = "urn:schemas-upnp-org:device:Basic:1";
    static constexpr std::string_view descriptionPath = "/upnp/CameraDevDesc.xml";
    static constexpr std::string_view multicastAddress = "239.255.255.250";
    static constexpr unsigned short multicastPort = 1900;

    // The search target of an SSDP M-SEARCH datagram ("M-SEARCH * HTTP/1.1", MAN
    // "ssdp:discover"); none for any other datagram.
    static std::optional<std::string> searchTarget(std::string_view datagram);
    // The answer to a search for the camera's service, naming the description at `location`.
    static std::string answer(const SSDPDevice& device, std::string_view location);
    // The device description document (XML, its texts escaped).
    static std::string description(const SSDPDevice& device);

    // Joins the multicast group on the loopback and starts answering. Call it inside a
    // `NetworkNamespace::run`; throws std::runtime_error anywhere else, or when the socket fails.
    explicit SSDPResponder(SSDPDevice device);
    ~SSDPResponder();
    SSDPResponder(const SSDPResponder&) = delete;
    SSDPResponder& operator=(const SSDPResponder&) = delete;

    // The description's address, as the answers' LOCATION says it.
    std::string location() const;
    HTTPTestServer& descriptionServer() { return server_; }

    // Searches for the camera's service answered so far.
    std::size_t searchesAnswered() const;
    // Waits until more than `count` searches were answered; false after the timeout.
    bool waitForSearchesAnswered(std::size_t count, std::chrono::milliseconds timeout) const;

    struct State; // the receiving thread's insides

private:
    // The description server's options, once the calling thread is known to be inside a test's
    // namespace; throws otherwise, before any socket opens.
    static HTTPTestServer::Options insideNamespaceOnly();

    SSDPDevice device_;
    HTTPTestServer server_;
    std::shared_ptr<State> state_;
};

} // namespace korvane::testing
