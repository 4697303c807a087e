#pragma once

#include "KorvaneApp/Camera/CameraRequestValidation.h"
#include "KorvaneApp/Camera/CameraSessionTypes.h"

#include <optional>
#include <string>
#include <variant>

namespace korvane {

// The connect page's form as typed, and the rules of its fields; the page's widgets only show
// them.
struct CameraConnectForm {
    std::string host;
    std::string port = "8080";
    bool useTLS = false;
    std::string username;
    std::string password;
    bool remember = true;

    // Only the ASCII digits of what was typed or pasted, in their order.
    static std::string portDigits(std::string_view text);
    // The port after the HTTPS switch changed: an empty field or a default port takes the new
    // scheme's default, any other port stays.
    static std::string portAfterSchemeChange(bool https, const std::string& port);

    // What submitting the form does while the page is not `connecting`: a request for the
    // service (the host trimmed, login as typed, each left out when empty), or, for a blank host,
    // the address field takes the focus. A missing port, or one no 64-bit integer holds, does
    // nothing; so does a submit while connecting. The service judges the rest.
    struct FocusHost {
        bool operator==(const FocusHost&) const = default;
    };
    std::variant<std::monostate, FocusHost, CameraConnectRequest> submit(bool connecting) const;

    // A camera the network search found: its own address and scheme with the form's login and
    // "Remember this camera".
    CameraConnectRequest requestFor(const FoundCamera& camera) const;
};

// A remembered camera connects with the login the service kept for it, and stays remembered.
CameraConnectRequest requestFor(const SavedCameraConnection& camera);

// A row of the found or remembered cameras: the model, else the address; "192.168.1.2:443 ·
// HTTPS", with " · saved login" for a remembered camera whose password is kept.
std::string cameraRowTitle(const std::optional<std::string>& model, const std::string& host);
std::string cameraRowDetail(const std::string& host, int port, bool useTLS, bool savedLogin = false);

} // namespace korvane
