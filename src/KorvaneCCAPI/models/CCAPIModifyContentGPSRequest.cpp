#include "KorvaneCCAPI/models/CCAPIModifyContentGPSRequest.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto modifyContentGPSRequestFields =
    CCAPIFieldTable<CCAPIModifyContentGPSRequest>("CCAPIModifyContentGPSRequest")
        .required("action", &CCAPIModifyContentGPSRequest::action)
        .required("value", &CCAPIModifyContentGPSRequest::value);

} // namespace

CCAPIModifyContentGPSRequest CCAPIModifyContentGPSRequest::decodeJSON(const JSONValue& json) {
    return modifyContentGPSRequestFields.decode(json, CCAPIModifyContentGPSRequest(CCAPIGPSInfo{}));
}

OrderedJSON CCAPIModifyContentGPSRequest::encodeJSON() const {
    return modifyContentGPSRequestFields.encode(*this);
}

} // namespace korvane
