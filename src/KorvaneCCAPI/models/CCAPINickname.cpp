#include "KorvaneCCAPI/models/CCAPINickname.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto nicknameFields =
    CCAPIFieldTable<CCAPINickname>("CCAPINickname").required("nickname", &CCAPINickname::nickname);

} // namespace

CCAPINickname CCAPINickname::decodeJSON(const JSONValue& json) {
    return nicknameFields.decode(json);
}

OrderedJSON CCAPINickname::encodeJSON() const {
    return nicknameFields.encode(*this);
}

} // namespace korvane
