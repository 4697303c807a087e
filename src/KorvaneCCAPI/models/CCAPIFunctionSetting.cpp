#include "KorvaneCCAPI/models/CCAPIFunctionSetting.h"

namespace korvane {

using RecordCoding::optional;

CCAPIFunctionSetting CCAPIFunctionSetting::decodeJSON(const JSONValue& json) {
    return {optional<std::string>(RecordCoding::object(json, "CCAPIFunctionSetting"), "commfunction")};
}

OrderedJSON CCAPIFunctionSetting::encodeJSON() const {
    return CCAPIObjectWriter().putIfPresent("commfunction", commfunction).take();
}

} // namespace korvane
