#include "KorvaneCCAPI/models/CCAPILiveViewInfo.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto liveViewInfoFields =
    CCAPIFieldTable<CCAPILiveViewInfo>("CCAPILiveViewInfo").optional("afframe", &CCAPILiveViewInfo::afframe);

} // namespace

CCAPILiveViewInfo CCAPILiveViewInfo::decodeJSON(const JSONValue& json) {
    return liveViewInfoFields.decode(json);
}

} // namespace korvane
