#include "KorvaneCCAPI/models/CCAPILens.h"

namespace korvane {

using RecordCoding::optional;

CCAPILens CCAPILens::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPILens");
    return {optional<std::string>(m, "name"), optional<bool>(m, "mount")};
}

OrderedJSON CCAPILens::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("name", name).putIfPresent("mount", mount).take();
}

} // namespace korvane
