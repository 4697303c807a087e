/*
 * Checks that an answer is a JSON object and ignores its content.
 */
#include "KorvaneCCAPI/models/CCAPIEmptyResponse.h"

namespace korvane {

CCAPIEmptyResponse CCAPIEmptyResponse::decodeJSON(const JSONValue& json) {
    // Called for its check alone.
    RecordCoding::object(json, "CCAPIEmptyResponse");
    return {};
}

OrderedJSON CCAPIEmptyResponse::encodeJSON() const {
    return OrderedJSON(OrderedJSON::Object());
}

} // namespace korvane
