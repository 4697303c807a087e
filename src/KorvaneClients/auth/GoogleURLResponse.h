#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <string>

namespace korvane {

// The address to open for signing in with Google.
struct GoogleURLResponse {
    std::string url;

    bool operator==(const GoogleURLResponse&) const = default;
};

template <> struct JSONCoder<GoogleURLResponse> {
    static JSONValue encode(const GoogleURLResponse& value);
    static GoogleURLResponse decode(const JSONValue& value);
};

} // namespace korvane
