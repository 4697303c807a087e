#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <string>
#include <vector>

namespace korvane {

// The records of a camera voice command, by their keys on the wire. Exposure values travel as the
// camera writes them ("1/250", "f/4.0", "800"); every key is always present.

// One value of each exposure setting: what the camera is set to, or what to set it to.
struct CameraVoiceSettings {
    std::string shutter;
    std::string aperture;
    std::string iso;

    bool operator==(const CameraVoiceSettings&) const = default;
};

// The values the camera offers for each setting; the service chooses among these only.
struct CameraVoiceOptions {
    std::vector<std::string> shutter;
    std::vector<std::string> aperture;
    std::vector<std::string> iso;

    bool operator==(const CameraVoiceOptions&) const = default;
};

struct CameraVoiceRequest {
    std::string text;
    CameraVoiceSettings current;
    CameraVoiceOptions options;

    bool operator==(const CameraVoiceRequest&) const = default;
};

// What the service made of the command: the three settings to apply, which of them changed, and
// the words it heard and said.
struct CameraVoiceResponse {
    std::string shutter;
    std::string aperture;
    std::string iso;
    std::vector<std::string> changed;
    std::string explanation;
    std::string transcript;

    bool operator==(const CameraVoiceResponse&) const = default;
};

template <> struct JSONCoder<CameraVoiceSettings> {
    static JSONValue encode(const CameraVoiceSettings& value);
    static CameraVoiceSettings decode(const JSONValue& value);
};
template <> struct JSONCoder<CameraVoiceOptions> {
    static JSONValue encode(const CameraVoiceOptions& value);
    static CameraVoiceOptions decode(const JSONValue& value);
};
template <> struct JSONCoder<CameraVoiceRequest> {
    static JSONValue encode(const CameraVoiceRequest& value);
    static CameraVoiceRequest decode(const JSONValue& value);
};
template <> struct JSONCoder<CameraVoiceResponse> {
    static JSONValue encode(const CameraVoiceResponse& value);
    static CameraVoiceResponse decode(const JSONValue& value);
};

} // namespace korvane
