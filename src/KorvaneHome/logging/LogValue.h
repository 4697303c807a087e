#pragma once

#include "KorvaneHome/json/OrderedJSON.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

class LogFields;

// One value of a log call's fields. It only ever holds JSON, so that a record can be
// written without knowing where its values came from.
struct LogValue {
    OrderedJSON json;

    LogValue(const char* text)
        : json(std::string(text)) {}
    LogValue(std::string text)
        : json(std::move(text)) {}
    LogValue(std::string_view text)
        : json(std::string(text)) {}
    LogValue(bool flag)
        : json(flag) {}
    // Integers become doubles: the record is JSON and JSON has one number type.
    template <std::integral Integer>
        requires(!std::same_as<Integer, bool> && !std::same_as<Integer, char>)
    LogValue(Integer number)
        : json(static_cast<double>(number)) {}
    template <std::floating_point Floating>
    LogValue(Floating number)
        : json(static_cast<double>(number)) {}
    LogValue(const std::optional<std::string>& text)
        : json(text ? OrderedJSON(*text) : OrderedJSON()) {}
    LogValue(OrderedJSON value)
        : json(std::move(value)) {}
    LogValue(const LogFields& fields);
};

} // namespace korvane
