/*
 * Builds the fields of a log call from key and value pairs, and describes an error under "err" by
 * its type name and message, working on a copy so the original fields stay unchanged.
 */
#include "KorvaneHome/logging/LogFields.h"

#include "Base/FindError.h"
#include "Base/TypeName.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace korvane {

namespace {

// The unqualified name of a type: "korvane::POSIXFailure" is logged as "POSIXFailure", so
// that records name error types the same way whichever namespace they live in.
std::string unqualifiedName(std::string name) {
    int depth = 0;
    std::size_t start = 0;
    // Only a "::" outside brackets moves the start, so "a::Box<b::C>" becomes "Box<b::C>" and
    // "(anonymous namespace)::Failure" becomes "Failure".
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<' || c == '(') {
            ++depth;
        } else if (c == '>' || c == ')') {
            --depth;
        } else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            start = i + 2;
        }
    }
    return name.substr(start);
}

std::string typeName(const std::type_info& type) {
    return unqualifiedName(demangledTypeName(type));
}

LogFields withErr(const LogFields& fields, std::string type, std::string message) {
    OrderedJSON::Object err;
    err.setValue("type", OrderedJSON(std::move(type)));
    err.setValue("message", OrderedJSON(std::move(message)));
    LogFields result = fields;
    result.object.setValue("err", OrderedJSON(std::move(err)));
    return result;
}

} // namespace

LogFields::LogFields(std::initializer_list<std::pair<std::string, LogValue>> pairs) {
    for (const auto& [key, value] : pairs) {
        object.setValue(key, value.json);
    }
}

LogFields LogFields::error(const std::exception& error) const {
    // typeid on a reference to a polymorphic class gives the dynamic type, so a derived error is
    // logged under its own name.
    return withErr(*this, typeName(typeid(error)), error.what());
}

LogFields LogFields::error(const std::exception_ptr& error) const {
    // A null pointer means no error: the fields come back without an added "err".
    if (!error) {
        return *this;
    }
    if (const auto* e = findError<std::exception>(error)) {
        return this->error(*e);
    }
    return withErr(*this, "unknown", "unknown error");
}

} // namespace korvane
