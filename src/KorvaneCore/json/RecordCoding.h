#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

// Helpers for records that travel as JSON objects whose keys are exactly their field names:
// a required member must be present (not null) and of its type, an optional one may be missing
// or null, unknown members are ignored; encoding leaves absent optional members out.
namespace korvane::RecordCoding {

// The object a record is read from; throws JSONValue::DecodingError for any other kind.
inline const JSONValue::Object& object(const JSONValue& value, std::string_view type) {
    const auto* members = value.objectValue();
    if (!members) {
        throw JSONValue::DecodingError("Expected to decode " + std::string(type) + " from an object");
    }
    return *members;
}

template <class T> T required(const JSONValue::Object& members, std::string_view key) {
    auto found = members.find(key);
    if (found == members.end() || found->second.isNull()) {
        throw JSONValue::DecodingError("No value associated with key \"" + std::string(key) + "\"");
    }
    try {
        return JSONCoder<T>::decode(found->second);
    } catch (const JSONValue::DecodingError& error) {
        throw JSONValue::DecodingError("Key \"" + std::string(key) + "\": " + error.message());
    }
}

template <class T> std::optional<T> optional(const JSONValue::Object& members, std::string_view key) {
    auto found = members.find(key);
    if (found == members.end() || found->second.isNull()) {
        return std::nullopt;
    }
    try {
        return JSONCoder<T>::decode(found->second);
    } catch (const JSONValue::DecodingError& error) {
        throw JSONValue::DecodingError("Key \"" + std::string(key) + "\": " + error.message());
    }
}

template <class T> void put(JSONValue::Object& members, std::string key, const T& value) {
    members.insert_or_assign(std::move(key), JSONCoder<T>::encode(value));
}

template <class T>
void putIfPresent(JSONValue::Object& members, std::string key, const std::optional<T>& value) {
    if (value) {
        members.insert_or_assign(std::move(key), JSONCoder<T>::encode(*value));
    }
}

// Decodes bytes as T; a body that is not JSON counts as a value that does not fit.
template <class T> T decodeBytes(std::string_view bytes) {
    JSONValue value;
    try {
        value = JSONValue::fromJSONData(bytes);
    } catch (const JSONValue::ParseError& error) {
        throw JSONValue::DecodingError(error.message());
    }
    return JSONCoder<T>::decode(value);
}

// The same, answering none instead of throwing.
template <class T> std::optional<T> tryDecodeBytes(std::string_view bytes) {
    try {
        return decodeBytes<T>(bytes);
    } catch (const JSONValue::DecodingError&) {
        return std::nullopt;
    }
}

// An enumeration carried as one of a fixed set of texts, matched exactly.
template <class E, std::size_t N>
E enumeration(const JSONValue& value, const std::pair<E, std::string_view> (&cases)[N],
              std::string_view type) {
    if (const std::string* text = value.stringValue()) {
        for (const auto& [e, name] : cases) {
            if (*text == name) {
                return e;
            }
        }
    }
    throw JSONValue::DecodingError("Cannot initialize " + std::string(type) + " from the value");
}

template <class E, std::size_t N>
JSONValue enumerationText(E value, const std::pair<E, std::string_view> (&cases)[N]) {
    for (const auto& [e, name] : cases) {
        if (e == value) {
            return std::string(name);
        }
    }
    return JSONValue();
}

template <class T> std::string encodeBytes(const T& value) {
    return JSONCoder<T>::encode(value).compactJSONString();
}

// ---- field tables ----
// One list of a record's members drives both its reader and its writer: each member is its key,
// the record's field it fills and how it may be missing; the field's type chooses the value's
// codec. Members are read in list order, so the first failing one is the one reported, and
// written in the same order (which an ordered writer keeps), absent optional ones left out.
// Records whose JSON changes shape keep their own code.
//
// Built as a constant, member by member:
//   constexpr auto batteryFields = RecordCoding::FieldTable<Battery>("Battery")
//                                      .required("name", &Battery::name)
//                                      .optional("level", &Battery::level);
// and used as `batteryFields.decode(json)` and `batteryFields.encode(battery)`. The type name is
// the one a failure to find an object names.

// The writer of a JSONValue object (keys sorted, as JSONValue::Object keeps them).
class ObjectWriter {
public:
    template <class T> ObjectWriter& put(std::string_view key, const T& value) {
        RecordCoding::put(members_, std::string(key), value);
        return *this;
    }
    template <class T> ObjectWriter& putIfPresent(std::string_view key, const std::optional<T>& value) {
        RecordCoding::putIfPresent(members_, std::string(key), value);
        return *this;
    }
    JSONValue take() { return JSONValue(std::move(members_)); }

private:
    JSONValue::Object members_;
};

template <class R, class T> struct RequiredField {
    std::string_view key;
    T R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        record.*field = required<T>(members, key);
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.put(key, record.*field);
    }
};

template <class R, class T> struct OptionalField {
    std::string_view key;
    std::optional<T> R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        record.*field = RecordCoding::optional<T>(members, key);
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.putIfPresent(key, record.*field);
    }
};

// A member that may be missing or null on the way in, reading as the field's default value, and
// is always written.
template <class R, class T> struct DefaultedField {
    std::string_view key;
    T R::*field;
    T fallback;

    void read(const JSONValue::Object& members, R& record) const {
        auto value = RecordCoding::optional<T>(members, key);
        record.*field = value ? std::move(*value) : fallback;
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.put(key, record.*field);
    }
};

// An optional member that is written as null when absent (a peer that tells "none" apart from
// "not said").
template <class R, class T> struct NullableField {
    std::string_view key;
    std::optional<T> R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        record.*field = RecordCoding::optional<T>(members, key);
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.put(key, record.*field);
    }
};

// An optional member whose value travels in a form of its own, not its type's: Codec::encode
// gives the JSON of a value and Codec::decode (throwing DecodingError) reads it back.
template <class R, class T, class Codec> struct CodedOptionalField {
    std::string_view key;
    std::optional<T> R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        auto value = RecordCoding::optional<JSONValue>(members, key);
        try {
            record.*field = value ? std::optional<T>(Codec::decode(*value)) : std::nullopt;
        } catch (const JSONValue::DecodingError& error) {
            throw JSONValue::DecodingError("Key \"" + std::string(key) + "\": " + error.message());
        }
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        if (record.*field) {
            writer.put(key, Codec::encode(*(record.*field)));
        }
    }
};

template <class R, class Writer = ObjectWriter, class... Fields> class FieldTable {
public:
    using Record = R;

    constexpr explicit FieldTable(std::string_view type)
        requires(sizeof...(Fields) == 0)
        : type_(type) {}

    // Members that several records share, by the same keys, in one place: `fragment` takes the
    // table and answers it with those members added (a generic lambda naming
    // `decltype(table)::Record`'s fields).
    template <class Fragment> constexpr auto append(Fragment fragment) const { return fragment(*this); }

    // An optional member that the record holds from one of its bases.
    template <class T, class Base>
        requires(std::is_base_of_v<Base, R> && !std::is_same_v<Base, R>)
    constexpr auto optional(std::string_view key, std::optional<T> Base::*field) const {
        return optional(key, static_cast<std::optional<T> R::*>(field));
    }

    template <class T> constexpr auto required(std::string_view key, T R::*field) const {
        return with(RequiredField<R, T>{key, field});
    }
    template <class T> constexpr auto optional(std::string_view key, std::optional<T> R::*field) const {
        return with(OptionalField<R, T>{key, field});
    }
    template <class T, class Fallback>
    constexpr auto defaulted(std::string_view key, T R::*field, Fallback fallback) const {
        return with(DefaultedField<R, T>{key, field, T(fallback)});
    }
    template <class T> constexpr auto nullable(std::string_view key, std::optional<T> R::*field) const {
        return with(NullableField<R, T>{key, field});
    }
    template <class Codec, class T>
    constexpr auto codedOptional(std::string_view key, std::optional<T> R::*field) const {
        return with(CodedOptionalField<R, T, Codec>{key, field});
    }

    // A member of a kind its record's module defines: anything with `read(members, record)` and
    // `write(writer, record)`, as the kinds above.
    template <class F> constexpr auto member(F field) const { return with(field); }

    // Throws JSONValue::DecodingError, with RecordCoding's messages. Every member is set over
    // `record`, which a record without an empty state is given.
    R decode(const JSONValue& json, R record = R()) const {
        return read(object(json, type_), std::move(record));
    }

    // The same from the object's members, for a record that finds its object its own way.
    R read(const JSONValue::Object& members, R record = R()) const {
        std::apply([&](const auto&... field) { (field.read(members, record), ...); }, fields_);
        return record;
    }

    // Writes every member into `writer`, beside what it holds already.
    void write(Writer& writer, const R& record) const {
        std::apply([&](const auto&... field) { (field.write(writer, record), ...); }, fields_);
    }

    auto encode(const R& record) const {
        Writer writer;
        write(writer, record);
        return writer.take();
    }

    std::string_view type() const { return type_; }

private:
    template <class, class, class...> friend class FieldTable;

    constexpr FieldTable(std::string_view type, std::tuple<Fields...> fields)
        : type_(type)
        , fields_(fields) {}

    template <class F> constexpr FieldTable<R, Writer, Fields..., F> with(F field) const {
        return {type_, std::tuple_cat(fields_, std::tuple<F>(field))};
    }

    std::string_view type_;
    std::tuple<Fields...> fields_;
};

} // namespace korvane::RecordCoding
