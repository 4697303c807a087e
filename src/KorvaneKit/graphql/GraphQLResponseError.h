#pragma once

#include "Base/Error.h"

#include <optional>
#include <string>

namespace korvane {

// An HTTP answer the GraphQL client cannot use: a status that is not a success, or a body that is
// not a GraphQL answer. Carries the status and the answer's trace identifier.
class GraphQLResponseError : public Error {
public:
    enum class Kind { invalidResponseCode, invalidResponse };

    static GraphQLResponseError invalidResponseCode(int status, std::optional<std::string> traceID);
    static GraphQLResponseError invalidResponse(int status, std::optional<std::string> traceID,
                                                std::exception_ptr underlying = nullptr);

    Kind kind() const noexcept { return kind_; }
    int status() const noexcept { return response() ? response()->status : 0; }
    std::optional<std::string> traceID() const { return response() ? response()->traceID : std::nullopt; }

private:
    GraphQLResponseError(Kind kind, std::string message, HTTPResponseFacts facts, std::exception_ptr underlying)
        : Error(std::move(message), std::move(underlying), std::move(facts)), kind_(kind) {}

    Kind kind_;
};

} // namespace korvane
