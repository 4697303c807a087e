#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

namespace korvane {

// The usual body that sets one setting: {"value": …}, the value a text, an integer or a record.
template <class Value> struct CCAPISettingPut {
    Value value;

    static CCAPISettingPut decodeJSON(const JSONValue& json)
        requires requires(const JSONValue& v) { JSONCoder<Value>::decode(v); }
    {
        return {RecordCoding::required<Value>(RecordCoding::object(json, "CCAPISettingPut"), "value")};
    }
    OrderedJSON encodeJSON() const { return CCAPIObjectWriter().put("value", value).take(); }

    bool operator==(const CCAPISettingPut&) const = default;
};

} // namespace korvane
