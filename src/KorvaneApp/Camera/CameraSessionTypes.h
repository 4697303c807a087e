#pragma once

#include "KorvaneCore/json/ValueHash.h"
#include "KorvaneHome/text/RawValues.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// The records the camera session publishes: plain values, compared member by member, safe to hand
// from the session's strand to the main executor. Raw texts read as `rawValue(phase)` and
// `fromRawValue<CameraPhase>("idle")` (an unknown word gives no value).

enum class CameraPhase { idle, connecting, connected, failed };

template <> struct RawValues<CameraPhase> {
    static constexpr std::array cases{
        std::pair{CameraPhase::idle, std::string_view("idle")},
        std::pair{CameraPhase::connecting, std::string_view("connecting")},
        std::pair{CameraPhase::connected, std::string_view("connected")},
        std::pair{CameraPhase::failed, std::string_view("failed")},
    };
};

// How far the shutter button is held; a released button is no value at all. The texts are the
// words the shutter button is driven with.
enum class CameraShutterPhase { halfPress, fullPress };

template <> struct RawValues<CameraShutterPhase> {
    static constexpr std::array cases{
        std::pair{CameraShutterPhase::halfPress, std::string_view("half_press")},
        std::pair{CameraShutterPhase::fullPress, std::string_view("full_press")},
    };
};

// What the shutter button is driven with: held half or fully pressed, or let go.
enum class CameraShutterAction { halfPress, fullPress, release };

template <> struct RawValues<CameraShutterAction> {
    static constexpr std::array cases{
        std::pair{CameraShutterAction::halfPress, std::string_view("half_press")},
        std::pair{CameraShutterAction::fullPress, std::string_view("full_press")},
        std::pair{CameraShutterAction::release, std::string_view("release")},
    };
};

// The connected camera, made once per connection.
struct CameraDeviceSummary {
    std::string host;
    int port = 0;
    bool useTLS = false;
    std::optional<std::string> model;
    std::optional<std::string> firmware;
    std::optional<std::string> serial;
    std::optional<std::string> lens;
    std::optional<std::string> apiVersion;

    bool operator==(const CameraDeviceSummary&) const = default;
};

// Which optional endpoints the connected camera offers, one flag per endpoint path. No flag
// implies another: a camera listing only part of a family gets exactly those flags.
struct CameraCapabilities {
    bool liveViewDetail = false;
    bool level = false;
    bool afFramePosition = false;
    bool clickWb = false;
    bool shutterManual = false;
    bool record = false;
    bool movieMode = false;
    bool autofocus = false;
    bool driveFocus = false;
    bool zoom = false;
    bool powerZoom = false;
    bool powerZoomSettings = false;
    bool powerZoomStatus = false;
    bool flickerDetection = false;
    bool hfFlickerDetection = false;
    bool hfFlickerTv = false;
    bool modeDialOverride = false;
    bool cardFormat = false;
    bool sensorCleaning = false;

    using Row = std::pair<bool CameraCapabilities::*, std::string_view>;

    // Each flag with the endpoint path (after "ccapi/<version>/") that sets it, in flag order.
    static const std::array<Row, 19>& endpointPaths() noexcept;

    // Every row's flag set from whether the camera lists that exact path; a camera without a
    // listing answers false throughout.
    static CameraCapabilities derive(const std::function<bool(std::string_view path)>& hasEndpoint);

    bool operator==(const CameraCapabilities&) const = default;
};

// A camera found on the network. Findings repeat by host and port alone, but the value compares
// and hashes over all four members.
struct FoundCamera {
    std::string host;
    int port = 0;
    bool useTLS = false;
    std::optional<std::string> model;

    bool operator==(const FoundCamera&) const = default;
};

// A saved connection as the screens list it, identified by `id`. It never carries the password.
struct SavedCameraConnection {
    std::string id;
    std::string host;
    int port = 0;
    bool useTLS = false;
    std::optional<std::string> username;
    bool hasPassword = false;
    std::optional<std::string> model;
    // ISO 8601 in UTC with milliseconds; empty when the record has none.
    std::string lastUsedAt;

    bool operator==(const SavedCameraConnection&) const = default;
};

// A camera reached over HTTPS that showed a certificate other than the one pinned for it: the
// camera by its host and port, and the SHA-256 of the pinned certificate and of the one it shows
// now (lower-case hexadecimal). Only the user makes the new one trusted.
struct CameraCertificateChange {
    std::string host;
    int port = 0;
    std::string pinned;
    std::string offered;
    // Which refusal of the run this is: every connect or session the change ends counts anew, so
    // that each is asked about.
    std::int64_t occasion = 0;

    bool operator==(const CameraCertificateChange&) const = default;
};

// The whole session, published complete after every change; the defaults are a fresh service's.
struct CameraState {
    CameraPhase phase = CameraPhase::idle;
    std::optional<CameraDeviceSummary> camera;
    std::optional<CameraCapabilities> capabilities;
    std::optional<std::string> batteryLevel;
    std::optional<std::string> batteryKind;
    bool liveViewActive = false;
    bool movieMode = false;
    bool recording = false;
    std::optional<CameraShutterPhase> shutterHeld;
    std::optional<std::string> message;
    // Why the last connect failed or the session ended, when it was the camera's certificate;
    // cleared by the next connect and by a disconnect.
    std::optional<CameraCertificateChange> certificateChange;
    std::vector<SavedCameraConnection> saved;
    bool discovering = false;
    std::vector<FoundCamera> discovered;

    bool operator==(const CameraState&) const = default;
};

// One path of the camera's API listing with the methods and versions that list it.
struct CameraEndpointSummary {
    std::string path;
    std::vector<std::string> methods;
    std::vector<std::string> versions;

    bool operator==(const CameraEndpointSummary&) const = default;
};

struct CameraDiagnosticsData {
    std::optional<std::string> apiVersion;
    std::vector<CameraEndpointSummary> endpoints;

    bool operator==(const CameraDiagnosticsData&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::FoundCamera> {
    std::size_t operator()(const korvane::FoundCamera& camera) const {
        return korvane::hashValues(camera.host, camera.port, camera.useTLS, camera.model);
    }
};
