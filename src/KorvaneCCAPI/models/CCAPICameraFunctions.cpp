#include "KorvaneCCAPI/models/CCAPICameraFunctions.h"

namespace korvane {

using RecordCoding::optional;
using RecordCoding::required;

CCAPICopyright CCAPICopyright::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPICopyright"), "copyright")};
}
OrderedJSON CCAPICopyright::encodeJSON() const {
    return CCAPIObjectWriter().put("copyright", copyright).take();
}

CCAPIAuthor CCAPIAuthor::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIAuthor"), "author")};
}
OrderedJSON CCAPIAuthor::encodeJSON() const {
    return CCAPIObjectWriter().put("author", author).take();
}

CCAPIOwnerName CCAPIOwnerName::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIOwnerName"), "ownername")};
}
OrderedJSON CCAPIOwnerName::encodeJSON() const {
    return CCAPIObjectWriter().put("ownername", ownername).take();
}

CCAPINickname CCAPINickname::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPINickname"), "nickname")};
}
OrderedJSON CCAPINickname::encodeJSON() const {
    return CCAPIObjectWriter().put("nickname", nickname).take();
}

CCAPICardFormat CCAPICardFormat::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPICardFormat"), "name")};
}
OrderedJSON CCAPICardFormat::encodeJSON() const {
    return CCAPIObjectWriter().put("name", name).take();
}

CCAPIDirectoryName CCAPIDirectoryName::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIDirectoryName"), "directoryname")};
}
OrderedJSON CCAPIDirectoryName::encodeJSON() const {
    return CCAPIObjectWriter().put("directoryname", directoryname).take();
}

CCAPIFileNameUserSetting1 CCAPIFileNameUserSetting1::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIFileNameUserSetting1"), "usersetting1")};
}
OrderedJSON CCAPIFileNameUserSetting1::encodeJSON() const {
    return CCAPIObjectWriter().put("usersetting1", usersetting1).take();
}

CCAPIFileNameUserSetting2 CCAPIFileNameUserSetting2::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIFileNameUserSetting2"), "usersetting2")};
}
OrderedJSON CCAPIFileNameUserSetting2::encodeJSON() const {
    return CCAPIObjectWriter().put("usersetting2", usersetting2).take();
}

CCAPIMovieFileNameIndex CCAPIMovieFileNameIndex::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIMovieFileNameIndex"), "index")};
}
OrderedJSON CCAPIMovieFileNameIndex::encodeJSON() const {
    return CCAPIObjectWriter().put("index", index).take();
}

CCAPIMovieFileNameUserDefined CCAPIMovieFileNameUserDefined::decodeJSON(const JSONValue& json) {
    return {
        required<std::string>(RecordCoding::object(json, "CCAPIMovieFileNameUserDefined"), "userdefined")};
}
OrderedJSON CCAPIMovieFileNameUserDefined::encodeJSON() const {
    return CCAPIObjectWriter().put("userdefined", userdefined).take();
}

CCAPIDateTime CCAPIDateTime::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIDateTime");
    return {required<std::string>(m, "datetime"), required<bool>(m, "dst")};
}
OrderedJSON CCAPIDateTime::encodeJSON() const {
    return CCAPIObjectWriter().put("datetime", datetime).put("dst", dst).take();
}

CCAPISensorCleaning CCAPISensorCleaning::decodeJSON(const JSONValue& json) {
    return {required<bool>(RecordCoding::object(json, "CCAPISensorCleaning"), "autopoweroff")};
}
OrderedJSON CCAPISensorCleaning::encodeJSON() const {
    return CCAPIObjectWriter().put("autopoweroff", autopoweroff).take();
}

CCAPIIntRange CCAPIIntRange::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIIntRange");
    return {required<std::int64_t>(m, "min"), required<std::int64_t>(m, "max"),
            required<std::int64_t>(m, "step")};
}
OrderedJSON CCAPIIntRange::encodeJSON() const {
    return CCAPIObjectWriter().put("min", min).put("max", max).put("step", step).take();
}

CCAPIMovieNumber CCAPIMovieNumber::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIMovieNumber");
    return {required<std::int64_t>(m, "value"), optional<CCAPIIntRange>(m, "ability")};
}
OrderedJSON CCAPIMovieNumber::encodeJSON() const {
    return CCAPIObjectWriter().put("value", value).putIfPresent("ability", ability).take();
}

} // namespace korvane
