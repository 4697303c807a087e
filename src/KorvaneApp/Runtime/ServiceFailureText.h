#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The words a user sees for a failed request to the service, and the detail kept for support.
// An error that reaches a screen is often wrapped (a GraphQL or REST error around an HTTP answer,
// a URL error around a lower-level one); these functions walk the chain of underlying errors and
// recognise an ended session, a failed renewal, server errors by status, the server's own GraphQL
// messages, trace identifiers and the failures that mean "try again later". All of them only read
// the errors given and never fail.

// The error and its underlying errors, at most 6 in all (a cycle ends there too).
std::vector<std::exception_ptr> errorChain(const std::exception_ptr& error);

// An AuthError `unauthorized` anywhere in the chain.
bool isUnauthorizedError(const std::exception_ptr& error);

// The failure is one to retry later (no network, the service unreachable or temporarily unable),
// and not an ended session.
bool isOfflineError(const std::exception_ptr& error);

// The HTTP status of this error alone: a REST refusal's, or that of the answer it kept when the
// answer came from the service's API (a path under "/api/", or no known path).
std::optional<int> httpStatusCode(const std::exception_ptr& error);

// The product's sentence for a status.
std::string httpStatusText(int status);

// The first non-empty "message" of the "errors" list in the body of the answer this error kept.
std::optional<std::string> graphQLErrorMessage(const std::exception_ptr& error);

// The service's words for the failure, or none when nothing here applies (the caller then uses the
// error's own description).
std::optional<std::string> sessionErrorText(const std::exception_ptr& error);

// "Name [tags]: description" of one error: the class name ("URLError" for transport failures),
// the URL domain and code and the HTTP status as tags, and the error's own description.
struct ErrorSummaryLine {
    std::string text;
    bool hasTags = false;
};
ErrorSummaryLine errorSummaryLine(const std::exception_ptr& error);

// The summary lines of the whole chain joined by a line end, "←" and a blank; none when the chain
// is a single error without tags.
std::optional<std::string> errorDetailText(const std::exception_ptr& error);

// The server's trace identifier of the failed request, from the first error of the chain that
// knows one.
std::optional<std::string> errorTraceID(const std::exception_ptr& error);

} // namespace korvane
