/*
 * Reads and writes a pair of counts, using one key table for both directions.
 */
#include "KorvaneCCAPI/models/CCAPIContentsNumber.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Both keys are required. The zeros in the struct are the values of a freshly made record, not
// defaults for a key left out.
constexpr auto contentsNumberFields = CCAPIFieldTable<CCAPIContentsNumber>("CCAPIContentsNumber")
                                          .required("contentsnumber", &CCAPIContentsNumber::contentsNumber)
                                          .required("pagenumber", &CCAPIContentsNumber::pageNumber);

} // namespace

CCAPIContentsNumber CCAPIContentsNumber::decodeJSON(const JSONValue& json) {
    return contentsNumberFields.decode(json);
}

OrderedJSON CCAPIContentsNumber::encodeJSON() const {
    return contentsNumberFields.encode(*this);
}

} // namespace korvane
