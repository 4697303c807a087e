#pragma once

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

// The camera's usual answer for one setting: its current value and, when the camera sends it,
// the values it accepts now. Used with text and with integer values; an empty ability list is a
// present one, distinct from none.
template <class Value> struct CCAPISettingValue {
    Value value;
    std::optional<std::vector<Value>> ability;

    static CCAPISettingValue decodeJSON(const JSONValue& json) { return fields().decode(json); }
    OrderedJSON encodeJSON() const { return fields().encode(*this); }

    bool operator==(const CCAPISettingValue&) const = default;

private:
    static constexpr auto fields() {
        return CCAPIFieldTable<CCAPISettingValue>("CCAPISettingValue")
            .required("value", &CCAPISettingValue::value)
            .optional("ability", &CCAPISettingValue::ability);
    }
};

} // namespace korvane
