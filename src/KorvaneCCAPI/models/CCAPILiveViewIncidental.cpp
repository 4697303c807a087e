#include "KorvaneCCAPI/models/CCAPILiveViewIncidental.h"

namespace korvane {

using RecordCoding::optional;
using Integer = std::int64_t;
using Incidental = CCAPILiveViewIncidental;

Incidental::AFFrame Incidental::AFFrame::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "AFFrame");
    return {optional<Integer>(m, "status"), optional<Integer>(m, "select"), optional<Integer>(m, "x"),
            optional<Integer>(m, "y"),      optional<Integer>(m, "width"),  optional<Integer>(m, "height")};
}

Incidental::Rect Incidental::Rect::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "Rect");
    return {optional<Integer>(m, "positionx"),     optional<Integer>(m, "positiony"),
            optional<Integer>(m, "positionwidth"), optional<Integer>(m, "positionheight"),
            optional<Integer>(m, "sizex"),         optional<Integer>(m, "sizey"),
            optional<Integer>(m, "magnification")};
}

Incidental::SystemTime Incidental::SystemTime::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "SystemTime");
    return {optional<Integer>(m, "sec"), optional<Integer>(m, "subsec")};
}

Incidental::AngleInformation Incidental::AngleInformation::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "AngleInformation");
    return {optional<Integer>(m, "cameraposture"), optional<Integer>(m, "rolling"),
            optional<Integer>(m, "pitching")};
}

Incidental::LiveViewData Incidental::LiveViewData::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "LiveViewData");
    return {optional<std::vector<std::vector<Integer>>>(m, "histogram"),
            optional<std::vector<AFFrame>>(m, "afframe"),
            optional<Rect>(m, "image"),
            optional<Rect>(m, "visible"),
            optional<Rect>(m, "zoom"),
            optional<Rect>(m, "diorama"),
            optional<SystemTime>(m, "systemtime")};
}

Incidental Incidental::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPILiveViewIncidental");
    return {optional<LiveViewData>(m, "liveviewdata"), optional<AngleInformation>(m, "angleinformation")};
}

} // namespace korvane
