/*
 * Converts the camera voice records to and from JSON through one field table for each type. A
 * table pairs each key with its member and serves both encode and decode, so a field added to it
 * takes effect in both directions.
 */
#include "KorvaneClients/camera/CameraVoiceRecords.h"

#include "KorvaneCore/json/RecordCoding.h"

namespace korvane {

using RecordCoding::FieldTable;

namespace {

// The three exposure settings, by the same keys wherever they travel.
template <class R> constexpr auto cameraVoiceExposureFields(std::string_view type) {
    // R needs members with these three names, but their type may differ: single strings in the
    // settings and the response, lists in the options. Changing a key here changes all three
    // records on the wire.
    return FieldTable<R>(type)
        .required("shutter", &R::shutter)
        .required("aperture", &R::aperture)
        .required("iso", &R::iso);
}

// Being constexpr, the tables exist before any dynamic initialisation, so a coder never meets an
// unbuilt one.
constexpr auto cameraVoiceSettingsFields =
    cameraVoiceExposureFields<CameraVoiceSettings>("CameraVoiceSettings");
constexpr auto cameraVoiceOptionsFields = cameraVoiceExposureFields<CameraVoiceOptions>("CameraVoiceOptions");
// The settings and options are nested here, as in "current": {"shutter": "1/250", "aperture":
// "f/4.0", "iso": "800"}.
constexpr auto cameraVoiceRequestFields = FieldTable<CameraVoiceRequest>("CameraVoiceRequest")
                                              .required("text", &CameraVoiceRequest::text)
                                              .required("current", &CameraVoiceRequest::current)
                                              .required("options", &CameraVoiceRequest::options);
// Unlike the request, the response is flat: the three settings stand beside "changed",
// "explanation" and "transcript".
constexpr auto cameraVoiceResponseFields =
    cameraVoiceExposureFields<CameraVoiceResponse>("CameraVoiceResponse")
        .required("changed", &CameraVoiceResponse::changed)
        .required("explanation", &CameraVoiceResponse::explanation)
        .required("transcript", &CameraVoiceResponse::transcript);

} // namespace

JSONValue JSONCoder<CameraVoiceSettings>::encode(const CameraVoiceSettings& value) {
    return cameraVoiceSettingsFields.encode(value);
}
CameraVoiceSettings JSONCoder<CameraVoiceSettings>::decode(const JSONValue& value) {
    return cameraVoiceSettingsFields.decode(value);
}

JSONValue JSONCoder<CameraVoiceOptions>::encode(const CameraVoiceOptions& value) {
    return cameraVoiceOptionsFields.encode(value);
}
CameraVoiceOptions JSONCoder<CameraVoiceOptions>::decode(const JSONValue& value) {
    return cameraVoiceOptionsFields.decode(value);
}

JSONValue JSONCoder<CameraVoiceRequest>::encode(const CameraVoiceRequest& value) {
    return cameraVoiceRequestFields.encode(value);
}
CameraVoiceRequest JSONCoder<CameraVoiceRequest>::decode(const JSONValue& value) {
    return cameraVoiceRequestFields.decode(value);
}

JSONValue JSONCoder<CameraVoiceResponse>::encode(const CameraVoiceResponse& value) {
    return cameraVoiceResponseFields.encode(value);
}
CameraVoiceResponse JSONCoder<CameraVoiceResponse>::decode(const JSONValue& value) {
    return cameraVoiceResponseFields.decode(value);
}

} // namespace korvane
