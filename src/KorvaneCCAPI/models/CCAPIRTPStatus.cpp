#include "KorvaneCCAPI/models/CCAPIRTPStatus.h"

namespace korvane {

using RecordCoding::optional;
using Text = std::string;

CCAPIRTPStatus CCAPIRTPStatus::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIRTPStatus");
    return {optional<Text>(m, "status"), optional<Text>(m, "ipaddress")};
}

} // namespace korvane
