#include "KorvaneCCAPI/models/CCAPIModifyContentValueRequest.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto modifyContentValueRequestFields =
    CCAPIFieldTable<CCAPIModifyContentValueRequest>("CCAPIModifyContentValueRequest")
        .required("action", &CCAPIModifyContentValueRequest::action)
        .required("value", &CCAPIModifyContentValueRequest::value);

} // namespace

CCAPIModifyContentValueRequest CCAPIModifyContentValueRequest::decodeJSON(const JSONValue& json) {
    return modifyContentValueRequestFields.decode(json);
}

OrderedJSON CCAPIModifyContentValueRequest::encodeJSON() const {
    return modifyContentValueRequestFields.encode(*this);
}

} // namespace korvane
