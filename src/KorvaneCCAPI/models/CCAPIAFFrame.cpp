#include "KorvaneCCAPI/models/CCAPIAFFrame.h"

namespace korvane {

using RecordCoding::optional;
using RecordCoding::required;
using Integer = std::int64_t;

CCAPIAFFrame CCAPIAFFrame::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIAFFrame");
    return {required<Integer>(m, "positionx"), required<Integer>(m, "positiony"),
            optional<Integer>(m, "width"), optional<Integer>(m, "height")};
}

} // namespace korvane
