#include "KorvaneCCAPI/models/CCAPIMovieFileNameIndex.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto movieFileNameIndexFields = CCAPIFieldTable<CCAPIMovieFileNameIndex>("CCAPIMovieFileNameIndex")
                                              .required("index", &CCAPIMovieFileNameIndex::index);

} // namespace

CCAPIMovieFileNameIndex CCAPIMovieFileNameIndex::decodeJSON(const JSONValue& json) {
    return movieFileNameIndexFields.decode(json);
}

OrderedJSON CCAPIMovieFileNameIndex::encodeJSON() const {
    return movieFileNameIndexFields.encode(*this);
}

} // namespace korvane
