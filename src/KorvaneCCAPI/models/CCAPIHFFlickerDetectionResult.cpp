#include "KorvaneCCAPI/models/CCAPIHFFlickerDetectionResult.h"

namespace korvane {

using RecordCoding::optional;
using Text = std::string;

CCAPIHFFlickerDetectionResult CCAPIHFFlickerDetectionResult::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIHFFlickerDetectionResult");
    return {optional<Text>(m, "result"), optional<Text>(m, "frequency"), optional<Text>(m, "tv")};
}

} // namespace korvane
