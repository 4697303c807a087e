#include "KorvaneCCAPI/models/CCAPIContentInfo.h"

namespace korvane {

using RecordCoding::optional;
using RecordCoding::required;

CCAPIContentsNumber CCAPIContentsNumber::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIContentsNumber");
    return {required<std::int64_t>(m, "contentsnumber"), required<std::int64_t>(m, "pagenumber")};
}

OrderedJSON CCAPIContentsNumber::encodeJSON() const {
    return CCAPIObjectWriter().put("contentsnumber", contentsNumber).put("pagenumber", pageNumber).take();
}

CCAPIContentInfo CCAPIContentInfo::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIContentInfo");
    return {required<std::int64_t>(m, "filesize"), required<std::string>(m, "protect"),
            required<std::string>(m, "archive"),   required<std::string>(m, "rotate"),
            required<std::string>(m, "rating"),    required<std::string>(m, "lastmodifieddate"),
            optional<std::int64_t>(m, "playtime"), optional<std::string>(m, "hdr")};
}

OrderedJSON CCAPIContentInfo::encodeJSON() const {
    return CCAPIObjectWriter()
        .put("filesize", fileSize)
        .put("protect", protect)
        .put("archive", archive)
        .put("rotate", rotate)
        .put("rating", rating)
        .put("lastmodifieddate", lastModifiedDate)
        .putIfPresent("playtime", playTime)
        .putIfPresent("hdr", hdr)
        .take();
}

CCAPIModifyContentValueRequest CCAPIModifyContentValueRequest::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIModifyContentValueRequest");
    return {required<std::string>(m, "action"), required<std::string>(m, "value")};
}

OrderedJSON CCAPIModifyContentValueRequest::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).put("value", value).take();
}

} // namespace korvane
