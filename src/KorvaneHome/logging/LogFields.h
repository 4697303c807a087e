#pragma once

#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneHome/logging/LogValue.h"

#include <exception>
#include <initializer_list>
#include <string>
#include <utility>

namespace korvane {

// The fields of one log call. By convention they start with "event", a dotted name of
// what happened, then the subject's fields, and "err" on failures.
class LogFields {
public:
    OrderedJSON::Object object;

    LogFields() = default;
    explicit LogFields(OrderedJSON::Object fields)
        : object(std::move(fields)) {}
    // Pairs are set in the written order, so a repeated key keeps its first position
    // and takes its last value.
    LogFields(std::initializer_list<std::pair<std::string, LogValue>> pairs);

    // These fields with "err" set to {"type", "message"} of the error.
    LogFields error(const std::exception& error) const;
    LogFields error(const std::exception_ptr& error) const;

    bool operator==(const LogFields&) const = default;
};

inline LogValue::LogValue(const LogFields& fields)
    : json(fields.object) {}

} // namespace korvane
