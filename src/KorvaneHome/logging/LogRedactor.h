#pragma once

#include "KorvaneHome/json/OrderedJSON.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Masks secrets in log fields. Keys match by their normalised form ("-" and "_" removed,
// lower-cased) and never by substring, so "Set-Cookie" is redacted and "userToken" is not.
struct LogRedactor {
    std::set<std::string, std::less<>> keys;

    // The built-in names plus each configured name, trimmed and normalised.
    explicit LogRedactor(const std::vector<std::string>& configuredNames = {});

    bool shouldRedact(std::string_view key) const;
    OrderedJSON redact(const OrderedJSON& value, int depth) const;
    OrderedJSON::Object redactObject(const OrderedJSON::Object& object) const;

    // Masks the values of secret keys written as JSON inside a text, such as a request or
    // response body logged verbatim: {"password":"x"} becomes {"password":"[REDACTED]"}.
    // Keys escaped one level deeper (a JSON text inside a JSON string) are found too.
    std::string redactText(std::string_view text) const;

    static std::string normalize(std::string_view key);

    bool operator==(const LogRedactor&) const = default;
};

} // namespace korvane
