#include "KorvaneClients/camera/CameraVoiceRecords.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using namespace RecordCoding;

JSONValue JSONCoder<CameraVoiceSettings>::encode(const CameraVoiceSettings& value) {
    JSONValue::Object out;
    put(out, "shutter", value.shutter);
    put(out, "aperture", value.aperture);
    put(out, "iso", value.iso);
    return out;
}

CameraVoiceSettings JSONCoder<CameraVoiceSettings>::decode(const JSONValue& value) {
    const auto& in = object(value, "CameraVoiceSettings");
    return {required<std::string>(in, "shutter"), required<std::string>(in, "aperture"),
            required<std::string>(in, "iso")};
}

JSONValue JSONCoder<CameraVoiceOptions>::encode(const CameraVoiceOptions& value) {
    JSONValue::Object out;
    put(out, "shutter", value.shutter);
    put(out, "aperture", value.aperture);
    put(out, "iso", value.iso);
    return out;
}

JSONValue JSONCoder<CameraVoiceRequest>::encode(const CameraVoiceRequest& value) {
    JSONValue::Object out;
    put(out, "text", value.text);
    put(out, "current", value.current);
    put(out, "options", value.options);
    return out;
}

JSONValue JSONCoder<CameraVoiceResponse>::encode(const CameraVoiceResponse& value) {
    JSONValue::Object out;
    put(out, "shutter", value.shutter);
    put(out, "aperture", value.aperture);
    put(out, "iso", value.iso);
    put(out, "changed", value.changed);
    put(out, "explanation", value.explanation);
    put(out, "transcript", value.transcript);
    return out;
}

CameraVoiceResponse JSONCoder<CameraVoiceResponse>::decode(const JSONValue& value) {
    const auto& in = object(value, "CameraVoiceResponse");
    return {required<std::string>(in, "shutter"),     required<std::string>(in, "aperture"),
            required<std::string>(in, "iso"),         required<std::vector<std::string>>(in, "changed"),
            required<std::string>(in, "explanation"), required<std::string>(in, "transcript")};
}

} // namespace korvane
