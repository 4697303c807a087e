#include "KorvaneCCAPI/models/CCAPIMovieNumber.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto movieNumberFields = CCAPIFieldTable<CCAPIMovieNumber>("CCAPIMovieNumber")
                                       .required("value", &CCAPIMovieNumber::value)
                                       .optional("ability", &CCAPIMovieNumber::ability);

} // namespace

CCAPIMovieNumber CCAPIMovieNumber::decodeJSON(const JSONValue& json) {
    return movieNumberFields.decode(json);
}

OrderedJSON CCAPIMovieNumber::encodeJSON() const {
    return movieNumberFields.encode(*this);
}

} // namespace korvane
