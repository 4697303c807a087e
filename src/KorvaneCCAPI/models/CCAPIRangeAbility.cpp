#include "KorvaneCCAPI/models/CCAPIRangeAbility.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto rangeAbilityFields = CCAPIFieldTable<CCAPIRangeAbility>("CCAPIRangeAbility")
                                        .optional("min", &CCAPIRangeAbility::min)
                                        .optional("max", &CCAPIRangeAbility::max)
                                        .optional("step", &CCAPIRangeAbility::step);

} // namespace

CCAPIRangeAbility CCAPIRangeAbility::decodeJSON(const JSONValue& json) {
    return rangeAbilityFields.decode(json);
}

OrderedJSON CCAPIRangeAbility::encodeJSON() const {
    return rangeAbilityFields.encode(*this);
}

} // namespace korvane
