#include "KorvaneCCAPI/models/CCAPIAFFrameInformation.h"

namespace korvane {

using RecordCoding::optional;
using Integer = std::int64_t;
using Frames = std::map<std::string, CCAPIOpticalAFFrame>;

CCAPIAFFrameInformation CCAPIAFFrameInformation::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIAFFrameInformation");
    return {optional<Integer>(m, "afframenum"), optional<Frames>(m, "afframe"),
            optional<CCAPIVisibleRegion>(m, "visible")};
}

} // namespace korvane
