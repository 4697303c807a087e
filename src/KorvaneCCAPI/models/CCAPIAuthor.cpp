#include "KorvaneCCAPI/models/CCAPIAuthor.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto authorFields =
    CCAPIFieldTable<CCAPIAuthor>("CCAPIAuthor").required("author", &CCAPIAuthor::author);

} // namespace

CCAPIAuthor CCAPIAuthor::decodeJSON(const JSONValue& json) {
    return authorFields.decode(json);
}

OrderedJSON CCAPIAuthor::encodeJSON() const {
    return authorFields.encode(*this);
}

} // namespace korvane
