#pragma once

#include "Base/Error.h"

#include <optional>
#include <string>

namespace korvane {

// An HTTP answer the GraphQL client cannot use: a status that is not a success, or a body that is
// not a GraphQL answer. Carries what the answer showed: its status, trace identifier, path and the
// start of its body (where a refusing server lists its errors).
class GraphQLResponseError : public Error {
public:
    enum class Kind { invalidResponseCode, invalidResponse };

    static GraphQLResponseError invalidResponseCode(HTTPResponseFacts answer);
    static GraphQLResponseError invalidResponse(HTTPResponseFacts answer,
                                                std::exception_ptr underlying = nullptr);

    Kind kind() const noexcept { return kind_; }
    int status() const noexcept { return response() ? response()->status : 0; }
    std::optional<std::string> traceID() const { return response() ? response()->traceID : std::nullopt; }

private:
    GraphQLResponseError(Kind kind, std::string message, HTTPResponseFacts facts,
                         std::exception_ptr underlying)
        : Error(std::move(message), std::move(underlying), std::move(facts))
        , kind_(kind) {}

    Kind kind_;
};

} // namespace korvane
