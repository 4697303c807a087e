#include "KorvaneCCAPI/models/CCAPIPathList.h"

namespace korvane {

CCAPIPathList CCAPIPathList::decodeJSON(const JSONValue& json) {
    const auto& members = RecordCoding::object(json, "CCAPIPathList");
    if (auto paths = RecordCoding::optional<std::vector<std::string>>(members, "path")) {
        return {std::move(*paths)};
    }
    return {RecordCoding::optional<std::vector<std::string>>(members, "url")
                .value_or(std::vector<std::string>{})};
}

OrderedJSON CCAPIPathList::encodeJSON() const {
    return CCAPIObjectWriter().put("path", paths).take();
}

} // namespace korvane
