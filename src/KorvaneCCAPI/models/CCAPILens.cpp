/*
 * Reads and writes the lens record through one field table, shared by both directions.
 */
#include "KorvaneCCAPI/models/CCAPILens.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Both optional, so an empty object decodes to a lens with neither field set.
constexpr auto lensFields = CCAPIFieldTable<CCAPILens>("CCAPILens")
                                .optional("name", &CCAPILens::name)
                                .optional("mount", &CCAPILens::mount);

} // namespace

CCAPILens CCAPILens::decodeJSON(const JSONValue& json) {
    return lensFields.decode(json);
}

OrderedJSON CCAPILens::encodeJSON() const {
    return lensFields.encode(*this);
}

} // namespace korvane
