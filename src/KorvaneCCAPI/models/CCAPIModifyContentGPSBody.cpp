#include "KorvaneCCAPI/models/CCAPIModifyContentGPSBody.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto modifyContentGPSBodyFields =
    CCAPIFieldTable<CCAPIModifyContentGPSBody>("CCAPIModifyContentGPSBody")
        .required("action", &CCAPIModifyContentGPSBody::action)
        .required("gps", &CCAPIModifyContentGPSBody::gps);

} // namespace

OrderedJSON CCAPIModifyContentGPSBody::encodeJSON() const {
    return modifyContentGPSBodyFields.encode(*this);
}

} // namespace korvane
