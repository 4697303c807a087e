#pragma once

#include "KorvaneApp/Camera/CameraSessionTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The two headers of an SSDP answer that discovery reads.
struct SSDPHeaders {
    std::optional<std::string> st;
    std::optional<std::string> location;

    bool operator==(const SSDPHeaders&) const = default;
};

// What a camera's device description says of it.
struct CameraDeviceDescription {
    std::optional<std::string> accessURL;
    // The friendly name, else the model name.
    std::optional<std::string> name;

    bool operator==(const CameraDeviceDescription&) const = default;
};

// The search datagram for the camera control service (146 bytes).
std::string cameraSSDPSearchMessage();

// Lines split on LF with one trailing CR dropped; a line without a colon is skipped; names are
// trimmed and compared without case, values trimmed; the last line of a name wins.
SSDPHeaders parseSSDPHeaders(std::string_view text);

// A LOCATION that is not empty, and an ST (when there is one) naming the control service.
bool isCameraControlAnswer(const SSDPHeaders& headers);

CameraDeviceDescription parseDeviceDescription(std::string_view text);

// The camera a description names: an http (port 8080 unless named) or https (443) access URL with
// a host and a port from 1 to 65,535, and the description's name as its model.
std::optional<FoundCamera> foundCameraFromDescription(std::string_view text);

// Whether the URL's host is exactly the given address. An answer on the local network is only
// believed about the host that sent it: otherwise any machine there could make the program fetch
// any address, or list a camera somewhere else.
bool urlNamesHost(std::string_view url, std::string_view address);

} // namespace korvane
