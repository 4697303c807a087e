#include "KorvaneCCAPI/models/CCAPIResponses.h"

namespace korvane {

CCAPIEmptyResponse CCAPIEmptyResponse::decodeJSON(const JSONValue& json) {
    RecordCoding::object(json, "CCAPIEmptyResponse");
    return {};
}

OrderedJSON CCAPIEmptyResponse::encodeJSON() const {
    return OrderedJSON(OrderedJSON::Object());
}

CCAPIPathList CCAPIPathList::decodeJSON(const JSONValue& json) {
    const auto& members = RecordCoding::object(json, "CCAPIPathList");
    if (auto paths = RecordCoding::optional<std::vector<std::string>>(members, "path"))
        return {std::move(*paths)};
    return {RecordCoding::optional<std::vector<std::string>>(members, "url")
                .value_or(std::vector<std::string>{})};
}

OrderedJSON CCAPIPathList::encodeJSON() const {
    return CCAPIObjectWriter().put("path", paths).take();
}

} // namespace korvane
