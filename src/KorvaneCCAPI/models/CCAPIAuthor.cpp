#include "KorvaneCCAPI/models/CCAPIAuthor.h"

namespace korvane {

using RecordCoding::required;

CCAPIAuthor CCAPIAuthor::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIAuthor"), "author")};
}

OrderedJSON CCAPIAuthor::encodeJSON() const {
    return CCAPIObjectWriter().put("author", author).take();
}

} // namespace korvane
