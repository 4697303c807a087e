#include "KorvaneCCAPI/models/CCAPIMovieFileNameUserDefined.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto movieFileNameUserDefinedFields =
    CCAPIFieldTable<CCAPIMovieFileNameUserDefined>("CCAPIMovieFileNameUserDefined")
        .required("userdefined", &CCAPIMovieFileNameUserDefined::userdefined);

} // namespace

CCAPIMovieFileNameUserDefined CCAPIMovieFileNameUserDefined::decodeJSON(const JSONValue& json) {
    return movieFileNameUserDefinedFields.decode(json);
}

OrderedJSON CCAPIMovieFileNameUserDefined::encodeJSON() const {
    return movieFileNameUserDefinedFields.encode(*this);
}

} // namespace korvane
