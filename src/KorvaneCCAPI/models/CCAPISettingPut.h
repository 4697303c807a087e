#pragma once

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

// The usual body that sets one setting: {"value": …}, the value a text, an integer or a record.
template <class Value> struct CCAPISettingPut {
    Value value;

    static CCAPISettingPut decodeJSON(const JSONValue& json)
        requires requires(const JSONValue& v) { JSONCoder<Value>::decode(v); }
    {
        return fields().decode(json);
    }
    OrderedJSON encodeJSON() const { return fields().encode(*this); }

    bool operator==(const CCAPISettingPut&) const = default;

private:
    static constexpr auto fields() {
        return CCAPIFieldTable<CCAPISettingPut>("CCAPISettingPut").required("value", &CCAPISettingPut::value);
    }
};

} // namespace korvane
