#include "KorvaneCCAPI/models/CCAPIOpticalFinderAF.h"

namespace korvane {

using RecordCoding::optional;
using Integer = std::int64_t;
using Frames = std::map<std::string, CCAPIOpticalAFFrame>;

CCAPIOpticalAFFrame CCAPIOpticalAFFrame::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIOpticalAFFrame");
    return {optional<Integer>(m, "select"), optional<Integer>(m, "x"), optional<Integer>(m, "y"),
            optional<Integer>(m, "width"), optional<Integer>(m, "height")};
}

CCAPIVisibleRegion CCAPIVisibleRegion::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIVisibleRegion");
    return {optional<Integer>(m, "x"), optional<Integer>(m, "y"), optional<Integer>(m, "width"),
            optional<Integer>(m, "height")};
}

CCAPIAFFrameInformation CCAPIAFFrameInformation::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIAFFrameInformation");
    return {optional<Integer>(m, "afframenum"), optional<Frames>(m, "afframe"),
            optional<CCAPIVisibleRegion>(m, "visible")};
}

CCAPIAFAreaGroup CCAPIAFAreaGroup::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIAFAreaGroup");
    return {optional<Integer>(m, "afareanum"), optional<Frames>(m, "afarea")};
}

CCAPIAFAreaInformation CCAPIAFAreaInformation::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIAFAreaInformation");
    CCAPIAFAreaInformation info;
    // Read in the order that decides which failure is reported first.
    info.auto_ = optional<CCAPIAFAreaGroup>(m, "auto");
    info.zone = optional<CCAPIAFAreaGroup>(m, "zone");
    info.visible = optional<CCAPIVisibleRegion>(m, "visible");
    info.largeZone = optional<CCAPIAFAreaGroup>(m, "large_zone");
    return info;
}

} // namespace korvane
