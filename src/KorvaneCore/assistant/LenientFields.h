#pragma once

#include "KorvaneCore/assistant/LenientReading.h"
#include "KorvaneCore/json/TrimmedNonEmpty.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Members of the assistant's records for `RecordCoding::FieldTable::member`, read as
// LenientReading.h reads them and written as RecordCoding writes the field's type. A record's
// table is read with `read(decodeObject(value, type))`, so that what is no object fails as every
// assistant record does.
namespace korvane::LenientFields {

// The record's number: there and an integer, as decodeLenientInt reads it; always written.
template <class R> struct Int {
    std::string_view key;
    std::int64_t R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        record.*field = decodeLenientInt(members, key);
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.put(key, record.*field);
    }
};

// None when missing, null or malformed; left out when none.
template <class R, class T> struct Optional {
    std::string_view key;
    std::optional<T> R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        record.*field = decodeLenient<T>(members, key);
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.putIfPresent(key, record.*field);
    }
};

// The fallback when missing, null or malformed; always written.
template <class R, class T> struct Defaulted {
    std::string_view key;
    T R::*field;
    T fallback;

    void read(const JSONValue::Object& members, R& record) const {
        record.*field = decodeLenient<T>(members, key).value_or(fallback);
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.put(key, record.*field);
    }
};

// A text trimmed of white space, none when nothing is left; left out when none.
template <class R> struct TrimmedText {
    std::string_view key;
    std::optional<std::string> R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        const std::optional<std::string> text = decodeLenient<std::string>(members, key);
        record.*field = text ? trimmedNonEmpty(*text) : std::nullopt;
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.putIfPresent(key, record.*field);
    }
};

// A name that falls back to one made from the members read before it (as the record's id);
// trimmed first when `trimmed`, so that a blank one falls back too. Always written.
template <class R> struct Named {
    std::string_view key;
    std::string R::*field;
    std::string (*fallback)(const R& record);
    bool trimmed = false;

    void read(const JSONValue::Object& members, R& record) const {
        std::optional<std::string> name = decodeLenient<std::string>(members, key);
        if (trimmed && name) {
            name = trimmedNonEmpty(*name);
        }
        record.*field = name ? std::move(*name) : fallback(record);
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.put(key, record.*field);
    }
};

// A text as decodeLenientText reads it (trimmed, none when nothing is left); left out when none.
template <class R> struct Text {
    std::string_view key;
    std::optional<std::string> R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        record.*field = decodeLenientText(members, key);
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.putIfPresent(key, record.*field);
    }
};

// A list with the elements that do not read left out, as decodeLossyArray reads it; always written.
template <class R, class T> struct LossyList {
    std::string_view key;
    std::vector<T> R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        record.*field = decodeLossyArray<T>(members, key);
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.put(key, record.*field);
    }
};

// A text that must be there and a string, as decodeRequiredString reads it; always written.
template <class R> struct RequiredText {
    std::string_view key;
    std::string R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        record.*field = decodeRequiredString(members, key);
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.put(key, record.*field);
    }
};

// A member read strictly by its type's own reader, from null when it is missing, so that the
// reader's own error is the record's; always written.
template <class R, class T> struct Coded {
    std::string_view key;
    T R::*field;

    void read(const JSONValue::Object& members, R& record) const {
        static const JSONValue missing;
        const auto found = members.find(key);
        record.*field = JSONCoder<T>::decode(found == members.end() ? missing : found->second);
    }
    template <class Writer> void write(Writer& writer, const R& record) const {
        writer.put(key, record.*field);
    }
};

template <class R> constexpr Int<R> integer(std::string_view key, std::int64_t R::*field) {
    return {key, field};
}
template <class R, class T>
constexpr Optional<R, T> optional(std::string_view key, std::optional<T> R::*field) {
    return {key, field};
}
template <class R, class T, class Fallback>
Defaulted<R, T> defaulted(std::string_view key, T R::*field, Fallback fallback) {
    return {key, field, T(std::move(fallback))};
}
template <class R>
constexpr TrimmedText<R> trimmedText(std::string_view key, std::optional<std::string> R::*field) {
    return {key, field};
}
template <class R>
constexpr Named<R> named(std::string_view key, std::string R::*field,
                         std::type_identity_t<std::string (*)(const R&)> fallback, bool trimmed = false) {
    return {key, field, fallback, trimmed};
}

template <class R> constexpr Text<R> text(std::string_view key, std::optional<std::string> R::*field) {
    return {key, field};
}
template <class R, class T>
constexpr LossyList<R, T> lossyList(std::string_view key, std::vector<T> R::*field) {
    return {key, field};
}

template <class R> constexpr RequiredText<R> requiredText(std::string_view key, std::string R::*field) {
    return {key, field};
}
template <class R, class T> constexpr Coded<R, T> coded(std::string_view key, T R::*field) {
    return {key, field};
}

} // namespace korvane::LenientFields
