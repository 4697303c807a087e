#include "KorvaneCCAPI/models/CCAPIMovieNumber.h"

namespace korvane {

using RecordCoding::optional;
using RecordCoding::required;

CCAPIMovieNumber CCAPIMovieNumber::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIMovieNumber");
    return {required<std::int64_t>(m, "value"), optional<CCAPIIntRange>(m, "ability")};
}

OrderedJSON CCAPIMovieNumber::encodeJSON() const {
    return CCAPIObjectWriter().put("value", value).putIfPresent("ability", ability).take();
}

} // namespace korvane
