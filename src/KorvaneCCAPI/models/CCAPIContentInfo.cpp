/*
 * Turns the information about one file into a record and back. Both directions use the same key
 * table, so they cannot come to differ in the keys they know.
 */
#include "KorvaneCCAPI/models/CCAPIContentInfo.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// The JSON keys are all lower case while the members are in camel case: lastmodifieddate fills
// lastModifiedDate. Renaming a member therefore leaves the key alone. Only playtime and hdr are
// optional.
constexpr auto contentInfoFields = CCAPIFieldTable<CCAPIContentInfo>("CCAPIContentInfo")
                                       .required("filesize", &CCAPIContentInfo::fileSize)
                                       .required("protect", &CCAPIContentInfo::protect)
                                       .required("archive", &CCAPIContentInfo::archive)
                                       .required("rotate", &CCAPIContentInfo::rotate)
                                       .required("rating", &CCAPIContentInfo::rating)
                                       .required("lastmodifieddate", &CCAPIContentInfo::lastModifiedDate)
                                       .optional("playtime", &CCAPIContentInfo::playTime)
                                       .optional("hdr", &CCAPIContentInfo::hdr);

} // namespace

CCAPIContentInfo CCAPIContentInfo::decodeJSON(const JSONValue& json) {
    return contentInfoFields.decode(json);
}

OrderedJSON CCAPIContentInfo::encodeJSON() const {
    return contentInfoFields.encode(*this);
}

} // namespace korvane
