/*
 * Checks how a caught exception becomes the texts, tags, trace identifier and retry verdict shown
 * to the user or to support, without any network. Small builders make the errors, alone or nested
 * as underlying causes, and most tests run a table of them through one function. The functions
 * look through the chain of causes from the outermost error inwards, so several rows put the
 * decisive error below a wrapper. Expected texts are compared whole, so a change of wording has to
 * be made here too.
 */
#include "Concurrency/CancellationError.h"
#include "KorvaneApp/Runtime/ServiceFailureText.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/graphql/GraphQLResponseError.h"
#include "KorvaneClients/rest/AuthenticatedRESTError.h"
#include "Networking/URLError.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// The new error becomes the outer link and the given one its cause, so repeated calls build a
// chain from the inside out.
std::exception_ptr wrapped(std::string message, std::exception_ptr underlying) {
    return std::make_exception_ptr(Error(std::move(message), std::move(underlying)));
}

// Takes the error by its concrete type, because `make_exception_ptr` stores the static type and
// the summary lines print the class name.
template <class E> std::exception_ptr error(E e) {
    return std::make_exception_ptr(std::move(e));
}

// Without a trace argument the error's text has no "(Trace ID: ...)" at its end.
std::exception_ptr restServer(int status, std::string message,
                              std::optional<std::string> trace = std::nullopt) {
    return error(AuthenticatedRESTError::server(status, std::move(message), std::nullopt, std::move(trace)));
}

// Makes a plain `Error` without a cause that only carries the facts of an HTTP answer. The path
// matters: the session text and the retry verdict count answers under "/api/" or without a path,
// but not those of a storage address.
std::exception_ptr withAnswer(int status, std::optional<std::string> path,
                              std::optional<std::string> body = {}, std::optional<std::string> trace = {}) {
    HTTPResponseFacts answer;
    answer.status = status;
    answer.traceID = std::move(trace);
    answer.path = std::move(path);
    answer.body = std::move(body);
    return error(Error("The request failed.", nullptr, std::move(answer)));
}

// The renewal text without a status, expected whenever the failure's detail is not exactly "HTTP "
// followed by a number.
const std::string renewal = "Korvane couldn't renew your session right now. Try again in a moment.";
const std::string ended = "Your Korvane session has ended. Sign in again.";

TEST(ServiceFailureText, ChainsFollowUnderlyingErrorsUpToSix) {
    // Nine wrappers around the URL error make ten links. The six that are kept are "level 8" down
    // to "level 3".
    std::exception_ptr chain = error(URLError(URLError::Code::timedOut));
    for (int i = 0; i < 9; ++i) {
        chain = wrapped("level " + std::to_string(i), chain);
    }
    EXPECT_EQ(errorChain(chain).size(), 6u);
    EXPECT_EQ(errorChain(nullptr).size(), 0u);
    // The URL error is the tenth link, beyond the cut: nothing below it counts.
    EXPECT_FALSE(isOfflineError(chain));
    // One wrapper leaves the URL error as the second link, well within the cut, so it decides the
    // verdict.
    EXPECT_TRUE(isOfflineError(wrapped("one", error(URLError(URLError::Code::timedOut)))));
}

TEST(ServiceFailureText, StatusTextsFollowTheTableInOrder) {
    // The rows mark the edges of the ranges. 200 and 299 both read as a response without data, 499
    // is still a refusal and 500 is the first unavailable server. 401, 404, 408 and 429 have texts
    // of their own, and what is left, such as 101 and 302, reads as a refusal.
    const std::vector<std::pair<int, std::string>> cases = {
        {200, "Korvane's server sent a response without data (HTTP 200)."},
        {299, "Korvane's server sent a response without data (HTTP 299)."},
        {302, "Korvane's server refused the request (HTTP 302)."},
        {101, "Korvane's server refused the request (HTTP 101)."},
        {401, "Korvane's server did not accept your sign-in (HTTP 401)."},
        {404,
         "Korvane's API was not found at this address (HTTP 404). Check the API host for this environment."},
        {408, "The request to Korvane's server timed out (HTTP 408). Try again in a moment."},
        {429, "Korvane's server is busy right now (HTTP 429). Try again in a moment."},
        {499, "Korvane's server refused the request (HTTP 499)."},
        {500, "Korvane's server is unavailable right now (HTTP 500). Try again in a moment."},
        {502, "Korvane's server is unavailable right now (HTTP 502). Try again in a moment."},
    };
    for (const auto& [status, text] : cases) {
        EXPECT_EQ(httpStatusText(status), text) << status;
    }
}

TEST(ServiceFailureText, SessionTextsWordEndedSessionsRenewalsAndServerFailures) {
    // An empty `text` means the function has nothing to say about the error and the caller must
    // find its words elsewhere.
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::optional<std::string> text;
    };
    // A renewal detail of "HTTP +503" is read as a number and printed as 503, while "HTTP 503
    // Unavailable", "503" and "HTTP " give the text without a status. A REST refusal with words is
    // left alone on top but worded, trace included, one level down; one with only blanks falls
    // back to its status. Stored answers speak by status, so 302 on an API path is worded, while
    // 204 and a storage address's 503 give nothing.
    const Case cases[] = {
        {"unauthorized below a transport error", wrapped("offline", error(AuthError::unauthorized())), ended},
        {"renewal with a status", error(AuthError::refreshFailed(true, "HTTP 503")),
         "Korvane couldn't renew your session right now (HTTP 503). Try again in a moment."},
        {"renewal with a signed status", error(AuthError::refreshFailed(true, "HTTP +503")),
         "Korvane couldn't renew your session right now (HTTP 503). Try again in a moment."},
        {"renewal with words after the status", error(AuthError::refreshFailed(true, "HTTP 503 Unavailable")),
         renewal},
        {"renewal without the prefix", error(AuthError::refreshFailed(true, "503")), renewal},
        {"renewal with the prefix alone", error(AuthError::refreshFailed(true, "HTTP ")), renewal},
        {"renewal of a transport failure",
         error(AuthError::refreshFailed(true, "Could not connect to the server.")), renewal},
        {"an unreadable success answer to the renewal", error(AuthError::refreshAnswerUnreadable(nullptr)),
         renewal},
        // A refused renewal is not worded here; it has nothing else to say.
        {"a refused renewal", error(AuthError::refreshFailed(false, "HTTP 401")), std::nullopt},
        {"a REST refusal with words, on top", restServer(409, "Name taken"), std::nullopt},
        {"a REST refusal with words, one level down",
         wrapped("Saving failed", restServer(409, "Name taken", "t-1")), "Name taken (Trace ID: t-1)"},
        {"a REST refusal with blanks only", restServer(502, " \t\n "),
         "Korvane's server is unavailable right now (HTTP 502). Try again in a moment."},
        {"a stored answer of the API", withAnswer(302, "/api/v2/graphql"),
         "Korvane's server refused the request (HTTP 302)."},
        {"a stored answer without a path", withAnswer(429, std::nullopt),
         "Korvane's server is busy right now (HTTP 429). Try again in a moment."},
        {"a stored answer of a storage address", withAnswer(503, "/bucket/part-1"), std::nullopt},
        {"a stored success", withAnswer(204, "/api/v1/x"), std::nullopt},
        {"a plain error", error(std::runtime_error("boom")), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sessionErrorText(c.error), c.text) << c.name;
    }
}

TEST(ServiceFailureText, GraphQLMessagesComeFromTheFirstNonEmptyEntryOfAListOfObjects) {
    struct Case {
        std::string body;
        std::optional<std::string> message;
    };
    // A message that is not a string, such as 7, is skipped like an empty one. An entry that is
    // not an object spoils the whole list: with "two" in second place even the good "One" before
    // it is not used. A body that is no JSON object, or whose "errors" is no list, gives no
    // message and no exception.
    const Case cases[] = {
        {R"({"errors":[{"message":""},{"message":"Second"}]})", "Second"},
        {R"({"errors":[{"message":7},{"message":"Text"}]})", "Text"},
        {R"({"errors":[{"message":"One"},"two"]})", std::nullopt}, // not a list of objects
        {R"({"errors":{"message":"One"}})", std::nullopt},
        {R"({"errors":[]})", std::nullopt},
        {"<html>Bad gateway</html>", std::nullopt},
        {R"(["errors"])", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(graphQLErrorMessage(withAnswer(400, "/api/v2/graphql", c.body)), c.message) << c.body;
    }
    // An answer stored without a body has no message either.
    EXPECT_EQ(graphQLErrorMessage(withAnswer(400, "/api/v2/graphql")), std::nullopt);
    // The server's own words stand before the table's.
    EXPECT_EQ(sessionErrorText(withAnswer(400, "/api/v2/graphql", R"({"errors":[{"message":"Bad page"}]})")),
              "Bad page");
}

TEST(ServiceFailureText, RetryLaterCoversTransientFailuresAndNeverAnEndedSession) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool offline;
    };
    // Statuses 408, 429, 500 and 503 count as worth a later try, but 404 does not, nor does a 503
    // from a storage path. Of the URL errors, a bad address and an untrusted certificate stay out.
    // A renewal follows its transient flag and not its status text, and an unreadable renewal
    // answer counts as transient. An unauthorized error gives false even two wrappers down.
    const Case cases[] = {
        {"no internet", error(URLError(URLError::Code::notConnectedToInternet)), true},
        {"connection lost", error(URLError(URLError::Code::networkConnectionLost)), true},
        {"timed out", error(URLError(URLError::Code::timedOut)), true},
        {"host not found", error(URLError(URLError::Code::cannotFindHost)), true},
        {"cannot connect", error(URLError(URLError::Code::cannotConnectToHost)), true},
        {"DNS", error(URLError(URLError::Code::dnsLookupFailed)), true},
        {"bad URL", error(URLError(URLError::Code::badURL)), false},
        {"untrusted certificate", error(URLError(URLError::Code::serverCertificateUntrusted)), false},
        {"transient renewal", error(AuthError::refreshFailed(true, "HTTP 502")), true},
        {"unreadable renewal answer", error(AuthError::refreshAnswerUnreadable(nullptr)), true},
        {"refused renewal", error(AuthError::refreshFailed(false, "HTTP 400")), false},
        {"server error", restServer(503, "down"), true},
        {"busy", withAnswer(429, "/api/v2/graphql"), true},
        {"request timeout", withAnswer(408, std::nullopt), true},
        {"not found", restServer(404, "missing"), false},
        {"storage down", withAnswer(503, "/bucket/part"), false},
        {"wrapped server error", wrapped("Loading failed", restServer(500, "")), true},
        {"ended session below a transport failure",
         wrapped("offline", wrapped("x", error(AuthError::unauthorized()))), false},
        {"cancellation", error(CancellationError()), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isOfflineError(c.error), c.offline) << c.name;
    }
}

// Does not derive from `std::exception`, so there is no description to read and only the type's
// name can be shown.
struct Thrown {
    int code;
};

TEST(ServiceFailureText, SummaryLinesNameTheClassTheTagsAndTheDescription) {
    EXPECT_EQ(errorSummaryLine(error(URLError(URLError::Code::notConnectedToInternet))).text,
              "URLError [NSURLErrorDomain -1009]: The Internet connection appears to be offline.");
    EXPECT_EQ(errorSummaryLine(restServer(502, "Bad gateway", "t-9")).text,
              "AuthenticatedRESTError [HTTP 502]: Bad gateway (Trace ID: t-9)");
    // The tag takes its status from the stored answer facts, just as the REST error's tag shows
    // its own status.
    EXPECT_EQ(errorSummaryLine(error(GraphQLResponseError::invalidResponseCode(
                                   {.status = 500, .traceID = {}, .path = "/api/v2/graphql", .body = {}})))
                  .text,
              "GraphQLResponseError [HTTP 500]: The server answered with HTTP status 500.");
    // Without an error code or HTTP status there are no square brackets, and `hasTags` is false.
    // Such an error standing alone also yields no detail text.
    auto plain = errorSummaryLine(error(AuthError::unauthorized()));
    EXPECT_EQ(plain.text, "AuthError: Your session has expired. Please sign in again.");
    EXPECT_FALSE(plain.hasTags);
    EXPECT_EQ(errorSummaryLine(error(std::runtime_error("boom"))).text, "std::runtime_error: boom");
    // An empty description drops the colon too, leaving the bare class name.
    EXPECT_EQ(errorSummaryLine(error(AuthError::serverError(""))).text, "AuthError");
    EXPECT_EQ(errorSummaryLine(error(Thrown{3})).text, "(anonymous namespace)::Thrown");
}

TEST(ServiceFailureText, DetailJoinsTheChainUnlessOneUntaggedErrorIsAll) {
    // A single untagged error would add nothing beyond its own message, so there is no detail; a
    // null pointer gives none either. One tag is enough to change that, as the timed-out error
    // shows.
    EXPECT_EQ(errorDetailText(error(AuthError::unauthorized())), std::nullopt);
    EXPECT_EQ(errorDetailText(nullptr), std::nullopt);
    EXPECT_EQ(errorDetailText(error(URLError(URLError::Code::timedOut))),
              "URLError [NSURLErrorDomain -1001]: The request timed out.");
    // The outer `Error` has no tags but is still listed, because the chain has two links. Each
    // cause follows on its own line after an arrow, outermost first.
    EXPECT_EQ(errorDetailText(wrapped("Couldn't load your journeys", restServer(503, "down"))),
              "Error: Couldn't load your journeys\n\u2190 AuthenticatedRESTError [HTTP 503]: down");
}

TEST(ServiceFailureText, TraceIdentifiersComeFromTheFirstErrorThatKnowsOne) {
    // The wrapper knows no identifier, so the search moves on to its cause.
    EXPECT_EQ(errorTraceID(wrapped("x", restServer(500, "m", " t-1 "))), " t-1 ")
        << "a REST trace is kept as it came";
    // Identifiers from a stored answer are trimmed, unlike those of a REST error, and one of
    // blanks only counts as missing.
    EXPECT_EQ(errorTraceID(withAnswer(500, "/api/x", {}, "\t t-2 ")), "t-2");
    EXPECT_EQ(errorTraceID(withAnswer(500, "/api/x", {}, " \t ")), std::nullopt);
    // The storage path that keeps an answer out of the session text and the retry verdict does not
    // keep its identifier out.
    EXPECT_EQ(errorTraceID(wrapped("x", withAnswer(500, "/bucket", {}, "t-3"))), "t-3")
        << "any answer's identifier helps support";
    EXPECT_EQ(errorTraceID(error(URLError(URLError::Code::timedOut))), std::nullopt);
}

} // namespace
