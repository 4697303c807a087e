#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string_view>
#include <tuple>

// One list of a record's members drives both its reader and its writer: each member is its key,
// the record's field it fills and whether the camera must send it; the field's type chooses the
// value's codec (JSONCoder to read, CCAPICoding::encodeValue to write). Members are read in list
// order, so the first failing one is the one reported, and written in the same order, absent
// optional ones left out. Records whose JSON changes shape keep their own code.
namespace korvane {

template <class R, class T> struct CCAPIRequiredField {
    std::string_view key;
    T R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        record.*field = RecordCoding::required<T>(members, key);
    }
    void write(CCAPIObjectWriter& writer, const R& record) const { writer.put(key, record.*field); }
};

template <class R, class T> struct CCAPIOptionalField {
    std::string_view key;
    std::optional<T> R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        record.*field = RecordCoding::optional<T>(members, key);
    }
    void write(CCAPIObjectWriter& writer, const R& record) const { writer.putIfPresent(key, record.*field); }
};

// Built as a constant, member by member:
//   constexpr auto batteryFields = CCAPIFieldTable<CCAPIBattery>("CCAPIBattery")
//                                      .required("name", &CCAPIBattery::name)
//                                      .optional("level", &CCAPIBattery::level);
// The type name is the one a failure to find an object names.
template <class R, class... Fields> class CCAPIFieldTable {
public:
    constexpr explicit CCAPIFieldTable(std::string_view type)
        requires(sizeof...(Fields) == 0)
        : type_(type) {}

    template <class T> constexpr auto required(std::string_view key, T R::*field) const {
        return with(CCAPIRequiredField<R, T>{key, field});
    }
    template <class T> constexpr auto optional(std::string_view key, std::optional<T> R::*field) const {
        return with(CCAPIOptionalField<R, T>{key, field});
    }

    // Throws JSONValue::DecodingError, with RecordCoding's messages. Every member is set over
    // `record`, which a record without an empty state is given.
    R decode(const JSONValue& json, R record = R()) const {
        const auto& members = RecordCoding::object(json, type_);
        std::apply([&](const auto&... field) { (field.read(members, record), ...); }, fields_);
        return record;
    }

    OrderedJSON encode(const R& record) const {
        CCAPIObjectWriter writer;
        std::apply([&](const auto&... field) { (field.write(writer, record), ...); }, fields_);
        return writer.take();
    }

private:
    template <class, class...> friend class CCAPIFieldTable;

    constexpr CCAPIFieldTable(std::string_view type, std::tuple<Fields...> fields)
        : type_(type)
        , fields_(fields) {}

    template <class F> constexpr CCAPIFieldTable<R, Fields..., F> with(F field) const {
        return {type_, std::tuple_cat(fields_, std::tuple<F>(field))};
    }

    std::string_view type_;
    std::tuple<Fields...> fields_;
};

} // namespace korvane
