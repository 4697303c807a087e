#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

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

    static CCAPISettingValue decodeJSON(const JSONValue& json) {
        const auto& members = RecordCoding::object(json, "CCAPISettingValue");
        return {RecordCoding::required<Value>(members, "value"),
                RecordCoding::optional<std::vector<Value>>(members, "ability")};
    }
    OrderedJSON encodeJSON() const {
        return CCAPIObjectWriter().put("value", value).putIfPresent("ability", ability).take();
    }

    bool operator==(const CCAPISettingValue&) const = default;
};

} // namespace korvane
