#include "KorvaneCCAPI/models/CCAPIRTPRequest.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto rtpRequestFields = CCAPIFieldTable<CCAPIRTPRequest>("CCAPIRTPRequest")
                                      .required("action", &CCAPIRTPRequest::action)
                                      .optional("ipaddress", &CCAPIRTPRequest::ipaddress);

} // namespace

OrderedJSON CCAPIRTPRequest::encodeJSON() const {
    return rtpRequestFields.encode(*this);
}

} // namespace korvane
