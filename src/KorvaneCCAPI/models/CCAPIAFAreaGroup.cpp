#include "KorvaneCCAPI/models/CCAPIAFAreaGroup.h"

namespace korvane {

using RecordCoding::optional;
using Integer = std::int64_t;
using Frames = std::map<std::string, CCAPIOpticalAFFrame>;

CCAPIAFAreaGroup CCAPIAFAreaGroup::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIAFAreaGroup");
    return {optional<Integer>(m, "afareanum"), optional<Frames>(m, "afarea")};
}

} // namespace korvane
