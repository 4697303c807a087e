#include "KorvaneCCAPI/models/CCAPIDirectoryName.h"

namespace korvane {

using RecordCoding::required;

CCAPIDirectoryName CCAPIDirectoryName::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIDirectoryName"), "directoryname")};
}

OrderedJSON CCAPIDirectoryName::encodeJSON() const {
    return CCAPIObjectWriter().put("directoryname", directoryname).take();
}

} // namespace korvane
