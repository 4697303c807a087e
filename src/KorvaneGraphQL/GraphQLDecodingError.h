#pragma once

#include "Base/Error.h"
#include "KorvaneCore/json/JSONValue.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::KorvaneAPI {

// Why an answer does not fit an operation's selections. The whole answer is refused.
class GraphQLDecodingError : public Error {
public:
    enum class Kind {
        missingValue,    // a non-null field is not in the answer
        unexpectedNull,  // a non-null field holds null
        wrongType,       // an object or list is expected and something else came
        couldNotConvert, // a scalar of the wrong JSON kind, or a number out of range
    };

    GraphQLDecodingError(Kind kind, std::vector<std::string> path,
                         std::optional<JSONValue> value = std::nullopt, std::string expectedType = {});

    Kind kind() const noexcept { return kind_; }
    // Response keys and list positions from the root to the offending value.
    const std::vector<std::string>& path() const noexcept { return path_; }
    // The value that could not be converted.
    const std::optional<JSONValue>& value() const noexcept { return value_; }
    const std::string& expectedType() const noexcept { return expectedType_; }

private:
    Kind kind_;
    std::vector<std::string> path_;
    std::optional<JSONValue> value_;
    std::string expectedType_;
};

} // namespace korvane::KorvaneAPI
