#include "KorvaneCCAPI/models/CCAPIAFAreaInformation.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto afAreaInformationFields = CCAPIFieldTable<CCAPIAFAreaInformation>("CCAPIAFAreaInformation")
                                             .optional("auto", &CCAPIAFAreaInformation::auto_)
                                             .optional("zone", &CCAPIAFAreaInformation::zone)
                                             .optional("visible", &CCAPIAFAreaInformation::visible)
                                             .optional("large_zone", &CCAPIAFAreaInformation::largeZone);

} // namespace

CCAPIAFAreaInformation CCAPIAFAreaInformation::decodeJSON(const JSONValue& json) {
    return afAreaInformationFields.decode(json);
}

} // namespace korvane
