#include "KorvaneCCAPI/models/CCAPIMovieFileNameUserDefined.h"

namespace korvane {

using RecordCoding::required;

CCAPIMovieFileNameUserDefined CCAPIMovieFileNameUserDefined::decodeJSON(const JSONValue& json) {
    return {
        required<std::string>(RecordCoding::object(json, "CCAPIMovieFileNameUserDefined"), "userdefined")};
}

OrderedJSON CCAPIMovieFileNameUserDefined::encodeJSON() const {
    return CCAPIObjectWriter().put("userdefined", userdefined).take();
}

} // namespace korvane
