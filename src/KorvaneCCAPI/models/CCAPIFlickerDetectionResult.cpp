#include "KorvaneCCAPI/models/CCAPIFlickerDetectionResult.h"

namespace korvane {

using RecordCoding::optional;
using Text = std::string;

CCAPIFlickerDetectionResult CCAPIFlickerDetectionResult::decodeJSON(const JSONValue& json) {
    return {optional<Text>(RecordCoding::object(json, "CCAPIFlickerDetectionResult"), "result")};
}

} // namespace korvane
