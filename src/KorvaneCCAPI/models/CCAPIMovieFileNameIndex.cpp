#include "KorvaneCCAPI/models/CCAPIMovieFileNameIndex.h"

namespace korvane {

using RecordCoding::required;

CCAPIMovieFileNameIndex CCAPIMovieFileNameIndex::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIMovieFileNameIndex"), "index")};
}

OrderedJSON CCAPIMovieFileNameIndex::encodeJSON() const {
    return CCAPIObjectWriter().put("index", index).take();
}

} // namespace korvane
