#include "KorvaneCCAPI/models/CCAPIRTPStatus.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto rtpStatusFields = CCAPIFieldTable<CCAPIRTPStatus>("CCAPIRTPStatus")
                                     .optional("status", &CCAPIRTPStatus::status)
                                     .optional("ipaddress", &CCAPIRTPStatus::ipaddress);

} // namespace

CCAPIRTPStatus CCAPIRTPStatus::decodeJSON(const JSONValue& json) {
    return rtpStatusFields.decode(json);
}

} // namespace korvane
