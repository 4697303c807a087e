/*
 * Builds the two kinds of response error from the facts of an HTTP answer, which the base Error
 * then carries for status() and traceID() to read.
 */
#include "KorvaneClients/graphql/GraphQLResponseError.h"

#include "KorvaneCore/client/KorvaneClientIdentity.h"

namespace korvane {

GraphQLResponseError GraphQLResponseError::invalidResponseCode(HTTPResponseFacts answer) {
    // The message must be complete before the return statement, which moves the answer and its
    // trace identifier away.
    std::string message = KorvaneClientIdentity::appendingTraceID(
        "The server answered with HTTP status " + std::to_string(answer.status) + ".", answer.traceID);
    return GraphQLResponseError(Kind::invalidResponseCode, std::move(message), std::move(answer), nullptr);
}

GraphQLResponseError GraphQLResponseError::invalidResponse(HTTPResponseFacts answer,
                                                           std::exception_ptr underlying) {
    std::string message =
        KorvaneClientIdentity::appendingTraceID("The server's answer could not be read.", answer.traceID);
    // The underlying exception may be null, as it is by default.
    return GraphQLResponseError(Kind::invalidResponse, std::move(message), std::move(answer),
                                std::move(underlying));
}

} // namespace korvane
