#include "KorvaneCCAPI/models/CCAPILiveViewInfo.h"

namespace korvane {

using RecordCoding::optional;

CCAPILiveViewInfo CCAPILiveViewInfo::decodeJSON(const JSONValue& json) {
    return {optional<std::vector<CCAPIAFFrame>>(RecordCoding::object(json, "CCAPILiveViewInfo"), "afframe")};
}

} // namespace korvane
