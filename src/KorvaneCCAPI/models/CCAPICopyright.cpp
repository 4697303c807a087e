/*
 * Reads and writes a record of one required text; decoding and encoding share the table, so the
 * key is spelled in one place.
 */
#include "KorvaneCCAPI/models/CCAPICopyright.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto copyrightFields =
    CCAPIFieldTable<CCAPICopyright>("CCAPICopyright").required("copyright", &CCAPICopyright::copyright);

} // namespace

CCAPICopyright CCAPICopyright::decodeJSON(const JSONValue& json) {
    return copyrightFields.decode(json);
}

OrderedJSON CCAPICopyright::encodeJSON() const {
    return copyrightFields.encode(*this);
}

} // namespace korvane
