#include "KorvaneCCAPI/models/CCAPIPowerZoomControl.h"

namespace korvane {

using RecordCoding::optional;
using Text = std::string;
using Texts = std::vector<std::string>;

CCAPIPowerZoomControl CCAPIPowerZoomControl::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIPowerZoomControl");
    return {optional<Text>(m, "value"), optional<Texts>(m, "ability")};
}

} // namespace korvane
