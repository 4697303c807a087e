#include "KorvaneCCAPI/models/CCAPIVisibleRegion.h"

namespace korvane {

using RecordCoding::optional;
using Integer = std::int64_t;

CCAPIVisibleRegion CCAPIVisibleRegion::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIVisibleRegion");
    return {optional<Integer>(m, "x"), optional<Integer>(m, "y"), optional<Integer>(m, "width"),
            optional<Integer>(m, "height")};
}

} // namespace korvane
