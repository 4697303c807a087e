#include "KorvaneCCAPI/models/CCAPIControlStatus.h"

namespace korvane {

using RecordCoding::optional;
using Text = std::string;

CCAPIControlStatus CCAPIControlStatus::decodeJSON(const JSONValue& json) {
    return {optional<Text>(RecordCoding::object(json, "CCAPIControlStatus"), "status")};
}

} // namespace korvane
