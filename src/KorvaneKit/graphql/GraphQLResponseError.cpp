/*
 * Builds the errors for unusable GraphQL answers, putting the trace identifier both into the
 * message and into the response facts.
 */
#include "KorvaneKit/graphql/GraphQLResponseError.h"

#include "KorvaneCore/client/KorvaneClientIdentity.h"

namespace korvane {

GraphQLResponseError GraphQLResponseError::invalidResponseCode(int status, std::optional<std::string> traceID) {
    // Built in a statement of its own because the identifier is moved away below.
    std::string message = KorvaneClientIdentity::appendingTraceID(
        "The server answered with HTTP status " + std::to_string(status) + ".", traceID);
    return GraphQLResponseError(Kind::invalidResponseCode, std::move(message), {status, std::move(traceID)}, nullptr);
}

// The status stays out of the message, as it may well be a success: a 200 with an unreadable body.
GraphQLResponseError GraphQLResponseError::invalidResponse(int status, std::optional<std::string> traceID,
                                                           std::exception_ptr underlying) {
    std::string message = KorvaneClientIdentity::appendingTraceID("The server's answer could not be read.", traceID);
    return GraphQLResponseError(Kind::invalidResponse, std::move(message), {status, std::move(traceID)},
                                std::move(underlying));
}

} // namespace korvane
