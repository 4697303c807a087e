#include "KorvaneCCAPI/models/CCAPIOpticalAFFrame.h"

namespace korvane {

using RecordCoding::optional;
using Integer = std::int64_t;

CCAPIOpticalAFFrame CCAPIOpticalAFFrame::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIOpticalAFFrame");
    return {optional<Integer>(m, "select"), optional<Integer>(m, "x"), optional<Integer>(m, "y"),
            optional<Integer>(m, "width"), optional<Integer>(m, "height")};
}

} // namespace korvane
