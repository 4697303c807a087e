#include "KorvaneCCAPI/models/CCAPICORSOrigin.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto corsOriginFields =
    CCAPIFieldTable<CCAPICORSOrigin>("CCAPICORSOrigin").required("origin", &CCAPICORSOrigin::origin);

} // namespace

CCAPICORSOrigin CCAPICORSOrigin::decodeJSON(const JSONValue& json) {
    return corsOriginFields.decode(json);
}

OrderedJSON CCAPICORSOrigin::encodeJSON() const {
    return corsOriginFields.encode(*this);
}

} // namespace korvane
