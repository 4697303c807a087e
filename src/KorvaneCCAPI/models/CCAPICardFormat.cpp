#include "KorvaneCCAPI/models/CCAPICardFormat.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto cardFormatFields =
    CCAPIFieldTable<CCAPICardFormat>("CCAPICardFormat").required("name", &CCAPICardFormat::name);

} // namespace

CCAPICardFormat CCAPICardFormat::decodeJSON(const JSONValue& json) {
    return cardFormatFields.decode(json);
}

OrderedJSON CCAPICardFormat::encodeJSON() const {
    return cardFormatFields.encode(*this);
}

} // namespace korvane
