#include "KorvaneGraphQL/ObjectType.h"

#include <string_view>

namespace korvane::KorvaneAPI {

namespace {

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

void combineList(std::size_t& seed, const std::vector<std::string>& list) {
    combine(seed, list.size());
    for (const auto& s : list) {
        combine(seed, std::hash<std::string_view>{}(s));
    }
}

} // namespace

ObjectType::ObjectType(std::vector<InterfaceType> implementedInterfaces, std::string typename_,
                       std::optional<std::vector<std::string>> keyFields)
    : implementedInterfaces_(std::move(implementedInterfaces))
    , typename__(std::move(typename_))
    , keyFields_(std::move(keyFields)) {
    if (keyFields_ && keyFields_->empty()) {
        keyFields_.reset();
    }
}

std::size_t ObjectType::hashValue() const noexcept {
    std::size_t seed = 0;
    combine(seed, implementedInterfaces_.size());
    for (const auto& i : implementedInterfaces_) {
        combine(seed, std::hash<std::string_view>{}(i.name));
        combine(seed, i.keyFields.has_value());
        if (i.keyFields) {
            combineList(seed, *i.keyFields);
        }
        combineList(seed, i.implementingObjects);
    }
    combine(seed, std::hash<std::string_view>{}(typename__));
    combine(seed, keyFields_.has_value());
    if (keyFields_) {
        combineList(seed, *keyFields_);
    }
    return seed;
}

} // namespace korvane::KorvaneAPI
