#include "KorvaneGraphQL/SelectionSet.h"

#include "KorvaneGraphQL/SelectionSetRead.h"

namespace korvane::KorvaneAPI {

SelectionSet::SelectionSet(std::shared_ptr<const ResponseObject> object)
    : object_(std::move(object)) {}

std::size_t SelectionSet::hashValue() const {
    return object_->hash();
}

bool operator==(const SelectionSet& a, const SelectionSet& b) {
    return a.object_ == b.object_ || *a.object_ == *b.object_;
}

namespace detail {

void unexpectedNull() {
    throw GraphQLDecodingError(GraphQLDecodingError::Kind::unexpectedNull, {});
}

namespace {
const JSONValue& scalarOf(const ResponseValue& value) {
    if (value.kind != ResponseValue::Kind::scalar) {
        unexpectedNull();
    }
    return value.scalar;
}
} // namespace

std::int64_t readInt(const ResponseValue& value) {
    return scalarOf(value).intValue().value_or(0);
}
double readDouble(const ResponseValue& value) {
    return scalarOf(value).doubleValue().value_or(0);
}
bool readBool(const ResponseValue& value) {
    return scalarOf(value).boolValue().value_or(false);
}
std::string readString(const ResponseValue& value) {
    const auto* s = scalarOf(value).stringValue();
    return s ? *s : std::string();
}

const ResponseValue& fieldValue(const ResponseObject& object, std::string_view key) {
    static const ResponseValue null;
    const ResponseValue* value = object.field(key);
    return value ? *value : null;
}

} // namespace detail

} // namespace korvane::KorvaneAPI
