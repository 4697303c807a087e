/*
 * Holds the plain records that the memory tools answer with, together with their JSON readers and
 * hashes. The codecs only decode, so these records can be read from JSON but not written through
 * them. Equality and hash cover the same fields, which lets the records serve as keys in unordered
 * containers.
 */
#pragma once

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <string>

namespace korvane {

// What "rememberFact" answers: the memory the assistant saved.
struct RememberFactOutput {
    bool success = false;
    std::int64_t memoryId = 0;
    std::string content; // as sent; may be empty

    bool operator==(const RememberFactOutput&) const = default;
};

// What "forgetMemory" answers.
struct ForgetMemoryOutput {
    bool success = false;
    std::int64_t memoryId = 0;

    bool operator==(const ForgetMemoryOutput&) const = default;
};

template <> struct JSONCoder<RememberFactOutput> {
    static RememberFactOutput decode(const JSONValue& value);
};
template <> struct JSONCoder<ForgetMemoryOutput> {
    static ForgetMemoryOutput decode(const JSONValue& value);
};

} // namespace korvane

// Equal records must hash alike, so only fields that == compares may enter.
template <> struct std::hash<korvane::RememberFactOutput> {
    std::size_t operator()(const korvane::RememberFactOutput& v) const {
        return korvane::hashValues(v.success, v.memoryId, v.content);
    }
};
template <> struct std::hash<korvane::ForgetMemoryOutput> {
    std::size_t operator()(const korvane::ForgetMemoryOutput& v) const {
        return korvane::hashValues(v.success, v.memoryId);
    }
};
