/*
 * Turns transport failures into the error a failed fetch gives in Node. A search down the error
 * chain finds the URL error, a table decides whether it counts and under which code, and the
 * result is either returned or thrown in place of the original.
 */
#include "KorvaneApp/Uploads/FetchFailureError.h"

#include "Base/FindError.h"
#include "Networking/URLError.h"

namespace korvane {

namespace {

// Which transport failures count, and the code each reads as; none for those without one.
std::optional<std::optional<std::string>> transportCode(URLError::Code code) {
    using C = URLError::Code;
    switch (code) {
    case C::cannotFindHost:
    case C::dnsLookupFailed:
        return std::optional<std::string>("ENOTFOUND");
    case C::cannotConnectToHost:
        return std::optional<std::string>("ECONNREFUSED");
    case C::networkConnectionLost:
        return std::optional<std::string>("ECONNRESET");
    case C::timedOut:
        return std::optional<std::string>("ETIMEDOUT");
    case C::notConnectedToInternet:
        return std::optional<std::string>("ENETUNREACH");
    case C::secureConnectionFailed:
        // Counts as a transport failure but has no code: the outer optional is filled and the
        // inner one empty, unlike the default below.
        return std::optional<std::string>();
    default:
        return std::nullopt;
    }
}

// The URL error inside a failure when it is one of the transport failures.
std::optional<URLError> transportURLError(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    if (const auto* urlError = findError<URLError>(error)) {
        if (transportCode(urlError->code())) {
            return *urlError;
        }
        return std::nullopt;
    }
    if (const auto* other = findError<Error>(error)) {
        // Goes one error deeper; a null underlying error ends the recursion at the first check.
        return transportURLError(other->underlying());
    }
    return std::nullopt;
}

} // namespace

std::optional<NodeStyleError> fetchFailureError(const std::exception_ptr& error) {
    const std::optional<URLError> urlError = transportURLError(error);
    if (!urlError) {
        return std::nullopt;
    }
    // The code was already found to exist during the search, so value_or only flattens the two
    // optionals.
    const auto cause = std::make_exception_ptr(
        NodeStyleError("Error", urlError->message(), transportCode(urlError->code()).value_or(std::nullopt)));
    return NodeStyleError::fetchFailed(std::nullopt, cause);
}

void rethrowAsFetchFailure(const std::exception_ptr& error) {
    if (auto translated = fetchFailureError(error)) {
        throw *translated;
    }
    // The error must not be null: null is never translated and would reach this call, which needs
    // a real exception.
    std::rethrow_exception(error);
}

} // namespace korvane
