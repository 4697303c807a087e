#include "KorvaneCCAPI/models/CCAPIOwnerName.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto ownerNameFields =
    CCAPIFieldTable<CCAPIOwnerName>("CCAPIOwnerName").required("ownername", &CCAPIOwnerName::ownername);

} // namespace

CCAPIOwnerName CCAPIOwnerName::decodeJSON(const JSONValue& json) {
    return ownerNameFields.decode(json);
}

OrderedJSON CCAPIOwnerName::encodeJSON() const {
    return ownerNameFields.encode(*this);
}

} // namespace korvane
