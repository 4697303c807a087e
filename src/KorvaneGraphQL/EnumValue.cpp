#include "KorvaneGraphQL/EnumValue.h"

namespace korvane::KorvaneAPI::detail {

EnumValueStorage::EnumValueStorage(std::span<const std::string_view> wireValues, std::string raw)
    : index_(unknown) {
    for (std::size_t i = 0; i < wireValues.size(); ++i) {
        if (wireValues[i] == raw) {
            index_ = i;
            return;
        }
    }
    unknownRaw_ = std::move(raw);
}

std::string_view EnumValueStorage::textOf(const JSONValue& json, std::vector<std::string> path) {
    if (const auto* s = json.stringValue()) {
        return *s;
    }
    throw GraphQLDecodingError(GraphQLDecodingError::Kind::couldNotConvert, std::move(path), json, "String");
}

} // namespace korvane::KorvaneAPI::detail

namespace korvane::KorvaneAPI {

// EnumValue<E> is a typed wrapper over the same storage, so this reads and writes exactly as an
// EnumValue of the entry's enumeration would.
EnumCatalogEntry::RoundTrip EnumCatalogEntry::roundTrip(std::string_view raw) const {
    detail::EnumValueStorage value(wireValues,
                                   std::string(detail::EnumValueStorage::textOf(JSONValue(raw), {})));
    JSONValue written(value.raw(wireValues));
    return {*written.stringValue(), value.index() != detail::EnumValueStorage::unknown};
}

} // namespace korvane::KorvaneAPI
