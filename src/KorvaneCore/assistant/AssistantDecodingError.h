#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <string>
#include <utility>

namespace korvane {

// Why a record of the assistant's data could not be read: the member it failed at, when there is
// one, and a message in the program's own words. It is a JSON decoding error, so the callers that
// turn any unreadable value into an absent field catch it the same way.
class AssistantDecodingError : public JSONValue::DecodingError {
public:
    AssistantDecodingError(std::string key, std::string message)
        : JSONValue::DecodingError(std::move(message))
        , key_(std::move(key)) {}

    // The member the reading failed at; empty when it failed for the value as a whole.
    const std::string& key() const noexcept { return key_; }

private:
    std::string key_;
};

} // namespace korvane
