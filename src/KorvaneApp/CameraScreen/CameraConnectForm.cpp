/*
 * Turns typed connect fields, a found camera or a saved one into the same kind of request, and
 * words the rows that list those cameras. Nothing here keeps state or talks to a camera: the page
 * fills a form, calls in and acts on the value returned. Empty login text leaves as an absent
 * value.
 */
#include "KorvaneApp/CameraScreen/CameraConnectForm.h"

#include "KorvaneApp/CameraScreen/CameraPresentation.h"
#include "KorvaneHome/text/WhiteSpace.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace korvane {

namespace {

std::optional<std::string> unlessEmpty(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

std::string CameraConnectForm::portDigits(std::string_view text) {
    std::string digits;
    std::ranges::copy_if(text, std::back_inserter(digits), [](char c) { return c >= '0' && c <= '9'; });
    return digits;
}

std::string CameraConnectForm::portAfterSchemeChange(bool https, const std::string& port) {
    if (port.empty()) {
        return https ? "443" : "8080";
    }
    return CameraPresentation::portFor(https, port);
}

std::variant<std::monostate, CameraConnectForm::FocusHost, CameraConnectRequest>
CameraConnectForm::submit(bool connecting) const {
    const std::string trimmed(trimWhiteSpaceAndNewlines(host));
    // Tested before the host, so a repeated submit during a connect does not move the focus, even
    // when the address is blank.
    if (connecting) {
        return std::monostate{};
    }
    if (trimmed.empty()) {
        return FocusHost{};
    }
    // Parsed wider than an int so that a long number still reaches the clamp below: 99999999999
    // becomes 1073741824, while 70000 passes unchanged.
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars stops at the first character that does not fit, so the end check turns away text
    // such as "80a"; a number too big for 64 bits comes back as an error.
    if (port.empty() || error != std::errc() || end != port.data() + port.size()) {
        return std::monostate{};
    }
    CameraConnectRequest request;
    request.host = trimmed;
    // Beyond an int the service's own check refuses it as out of range.
    request.port = static_cast<int>(std::clamp<std::int64_t>(number, -1, 1 << 30));
    request.useTLS = useTLS;
    request.username = unlessEmpty(username);
    request.password = unlessEmpty(password);
    request.remember = remember;
    return request;
}

CameraConnectRequest CameraConnectForm::requestFor(const FoundCamera& camera) const {
    CameraConnectRequest request;
    request.host = camera.host;
    request.port = camera.port;
    request.useTLS = camera.useTLS;
    request.username = unlessEmpty(username);
    request.password = unlessEmpty(password);
    request.remember = remember;
    return request;
}

CameraConnectRequest requestFor(const SavedCameraConnection& camera) {
    CameraConnectRequest request;
    request.host = camera.host;
    request.port = camera.port;
    request.useTLS = camera.useTLS;
    request.remember = true;
    return request;
}

std::string cameraRowTitle(const std::optional<std::string>& model, const std::string& host) {
    return model ? *model : host;
}

std::string cameraRowDetail(const std::string& host, int port, bool useTLS, bool savedLogin) {
    std::string detail = host + ":" + std::to_string(port) + " \u00B7 " + (useTLS ? "HTTPS" : "HTTP");
    if (savedLogin) {
        detail += " \u00B7 saved login";
    }
    return detail;
}

} // namespace korvane
