/*
 * Reads and writes a record of one required text, sharing one key table between both directions.
 */
#include "KorvaneCCAPI/models/CCAPIDirectoryName.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// The name is bound as it is; no length or character rule is applied here.
constexpr auto directoryNameFields = CCAPIFieldTable<CCAPIDirectoryName>("CCAPIDirectoryName")
                                         .required("directoryname", &CCAPIDirectoryName::directoryname);

} // namespace

CCAPIDirectoryName CCAPIDirectoryName::decodeJSON(const JSONValue& json) {
    return directoryNameFields.decode(json);
}

OrderedJSON CCAPIDirectoryName::encodeJSON() const {
    return directoryNameFields.encode(*this);
}

} // namespace korvane
