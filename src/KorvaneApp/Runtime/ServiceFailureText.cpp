#include "KorvaneApp/Runtime/ServiceFailureText.h"

#include "Base/Error.h"
#include "Base/FindError.h"
#include "Base/TypeName.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/rest/AuthenticatedRESTError.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Networking/URLError.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace korvane {

namespace {

constexpr std::size_t chainLimit = 6;
constexpr std::string_view urlErrorDomain = "NSURLErrorDomain";

// The URL error codes that mean the network or the service cannot be reached right now. Three of
// them (international roaming off, a call is active, data not allowed) are never raised on this
// platform but keep their numbers, so that an error that carries one is still read right.
constexpr std::array<int, 9> offlineURLErrorCodes = {
    static_cast<int>(URLError::Code::notConnectedToInternet),
    static_cast<int>(URLError::Code::networkConnectionLost),
    static_cast<int>(URLError::Code::timedOut),
    static_cast<int>(URLError::Code::cannotFindHost),
    static_cast<int>(URLError::Code::cannotConnectToHost),
    static_cast<int>(URLError::Code::dnsLookupFailed),
    -1018, // international roaming off
    -1020, // data not allowed
    -1019, // call is active
};

// What one error of a chain is. The pointers stay valid as long as the exception_ptr they came
// from.
struct Facets {
    const std::exception* any = nullptr;
    const Error* error = nullptr;
    const URLError* url = nullptr;
    const AuthError* auth = nullptr;
    const AuthenticatedRESTError* rest = nullptr;
    const std::type_info* type = nullptr;
};

// The type of a thrown value that is no std::exception (a number, a text), as the C++ ABI
// records it while the value is being handled.
const std::type_info* foreignTypeOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (...) {
        return abi::__cxa_current_exception_type();
    }
}

Facets facetsOf(const std::exception_ptr& error) {
    Facets facets;
    if (!error) {
        return facets;
    }
    if (const auto* e = findError<std::exception>(error)) {
        facets.any = e;
        facets.error = dynamic_cast<const Error*>(e);
        facets.url = dynamic_cast<const URLError*>(e);
        facets.auth = dynamic_cast<const AuthError*>(e);
        facets.rest = dynamic_cast<const AuthenticatedRESTError*>(e);
        facets.type = &typeid(*e);
    } else {
        facets.type = foreignTypeOf(error);
    }
    return facets;
}

bool isRESTServer(const Facets& f) {
    return f.rest && f.rest->kind() == AuthenticatedRESTError::Kind::server;
}

// The error's own words: its message, or nothing for errors that carry none.
std::string descriptionOf(const Facets& f) {
    return f.any ? std::string(f.any->what()) : std::string();
}

// The class name of the error as written in the code, without the program's namespace.
std::string typeName(const Facets& f) {
    if (!f.type) {
        return "unknown error";
    }
    std::string name = demangledTypeName(*f.type);
    constexpr std::string_view ours = "korvane::";
    if (name.starts_with(ours)) {
        name.erase(0, ours.size());
    }
    return name;
}

std::optional<int> statusOf(const Facets& f) {
    if (isRESTServer(f)) {
        return f.rest->statusCode();
    }
    if (!f.error || !f.error->response()) {
        return std::nullopt;
    }
    // Answers of other addresses (presigned storage, for one) say nothing about the service.
    const HTTPResponseFacts& answer = *f.error->response();
    if (answer.path && !answer.path->starts_with("/api/")) {
        return std::nullopt;
    }
    return answer.status;
}

bool isOfflineCode(int code) {
    return std::find(offlineURLErrorCodes.begin(), offlineURLErrorCodes.end(), code) !=
           offlineURLErrorCodes.end();
}

// The status in a renewal's underlying message "HTTP <n>": an optional sign and digits only,
// the whole rest of the text.
std::optional<long long> renewalStatus(std::string_view message) {
    constexpr std::string_view prefix = "HTTP ";
    if (!message.starts_with(prefix)) {
        return std::nullopt;
    }
    std::string_view rest = message.substr(prefix.size());
    if (rest.starts_with('+')) {
        rest.remove_prefix(1);
        if (rest.starts_with('-')) {
            return std::nullopt;
        }
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec != std::errc() || end != rest.data() + rest.size()) {
        return std::nullopt;
    }
    return value;
}

std::string renewalText(std::optional<long long> status) {
    std::string text = "Korvane couldn't renew your session right now";
    if (status) {
        text += " (HTTP " + std::to_string(*status) + ")";
    }
    return text + ". Try again in a moment.";
}

} // namespace

std::vector<std::exception_ptr> errorChain(const std::exception_ptr& error) {
    std::vector<std::exception_ptr> chain;
    std::exception_ptr current = error;
    while (current && chain.size() < chainLimit) {
        chain.push_back(current);
        const Facets f = facetsOf(current);
        current = f.error ? f.error->underlying() : nullptr;
    }
    return chain;
}

bool isUnauthorizedError(const std::exception_ptr& error) {
    for (const auto& link : errorChain(error)) {
        const Facets f = facetsOf(link);
        if (f.auth && f.auth->kind() == AuthError::Case::unauthorized) {
            return true;
        }
    }
    return false;
}

bool isOfflineError(const std::exception_ptr& error) {
    if (isUnauthorizedError(error)) {
        return false;
    }
    for (const auto& link : errorChain(error)) {
        const Facets f = facetsOf(link);
        if (f.auth && f.auth->isTransientRefreshFailure()) {
            return true;
        }
        if (auto status = statusOf(f); status && (*status >= 500 || *status == 429 || *status == 408)) {
            return true;
        }
        if (f.url && isOfflineCode(f.url->rawValue())) {
            return true;
        }
    }
    return false;
}

std::optional<int> httpStatusCode(const std::exception_ptr& error) {
    return statusOf(facetsOf(error));
}

std::string httpStatusText(int status) {
    const std::string n = std::to_string(status);
    if (status >= 200 && status <= 299) {
        return "Korvane's server sent a response without data (HTTP " + n + ").";
    }
    switch (status) {
    case 401:
        return "Korvane's server did not accept your sign-in (HTTP 401).";
    case 404:
        return "Korvane's API was not found at this address (HTTP 404). Check the API host for this "
               "environment.";
    case 408:
        return "The request to Korvane's server timed out (HTTP 408). Try again in a moment.";
    case 429:
        return "Korvane's server is busy right now (HTTP 429). Try again in a moment.";
    default:
        break;
    }
    if (status < 500) {
        return "Korvane's server refused the request (HTTP " + n + ").";
    }
    return "Korvane's server is unavailable right now (HTTP " + n + "). Try again in a moment.";
}

std::optional<std::string> graphQLErrorMessage(const std::exception_ptr& error) {
    const Facets f = facetsOf(error);
    if (!f.error || !f.error->response() || !f.error->response()->body) {
        return std::nullopt;
    }
    auto json = JSONValue::fromJSONString(*f.error->response()->body);
    const JSONValue* errors = json ? (*json)["errors"] : nullptr;
    const JSONValue::Array* list = errors ? errors->arrayValue() : nullptr;
    if (!list) {
        return std::nullopt;
    }
    // The list must be one of objects; a list of anything else is another shape of answer.
    if (!std::all_of(list->begin(), list->end(),
                     [](const JSONValue& entry) { return entry.objectValue() != nullptr; })) {
        return std::nullopt;
    }
    for (const JSONValue& entry : *list) {
        const JSONValue* message = entry["message"];
        const std::string* text = message ? message->stringValue() : nullptr;
        if (text && !text->empty()) {
            return *text;
        }
    }
    return std::nullopt;
}

std::optional<std::string> sessionErrorText(const std::exception_ptr& error) {
    if (isUnauthorizedError(error)) {
        return "Your Korvane session has ended. Sign in again.";
    }
    const auto chain = errorChain(error);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const Facets f = facetsOf(chain[i]);
        // An undecodable success answer to the renewal is as transient as a server that could not
        // answer: the session may well be fine.
        if (f.auth && f.auth->isTransientRefreshFailure()) {
            return renewalText(renewalStatus(f.auth->underlyingMessage()));
        }
        if (isRESTServer(f)) {
            if (!trimWhiteSpaceAndNewlines(f.rest->serverMessage()).empty()) {
                // At the top the caller shows the error's own description, which is the server's
                // message; further down this error's description stands for the whole failure.
                if (i == 0) {
                    return std::nullopt;
                }
                std::string description = descriptionOf(f);
                return description.empty() ? std::nullopt : std::optional(description);
            }
            return httpStatusText(f.rest->statusCode());
        }
        if (auto status = statusOf(f); status && (*status < 200 || *status > 299)) {
            if (auto message = graphQLErrorMessage(chain[i])) {
                return message;
            }
            return httpStatusText(*status);
        }
    }
    return std::nullopt;
}

ErrorSummaryLine errorSummaryLine(const std::exception_ptr& error) {
    const Facets f = facetsOf(error);
    std::vector<std::string> tags;
    if (f.url) {
        tags.push_back(std::string(urlErrorDomain) + " " + std::to_string(f.url->rawValue()));
    }
    if (auto status = statusOf(f)) {
        tags.push_back("HTTP " + std::to_string(*status));
    }
    ErrorSummaryLine line;
    line.text = f.url ? std::string("URLError") : typeName(f);
    if (!tags.empty()) {
        line.hasTags = true;
        line.text += " [";
        for (std::size_t i = 0; i < tags.size(); ++i) {
            line.text += (i ? ", " : "") + tags[i];
        }
        line.text += "]";
    }
    if (std::string description = descriptionOf(f); !description.empty()) {
        line.text += ": " + description;
    }
    return line;
}

std::optional<std::string> errorDetailText(const std::exception_ptr& error) {
    std::vector<ErrorSummaryLine> lines;
    for (const auto& link : errorChain(error)) {
        lines.push_back(errorSummaryLine(link));
    }
    if (lines.empty() || (lines.size() == 1 && !lines.front().hasTags)) {
        return std::nullopt;
    }
    std::string detail;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) {
            detail += "\n\u2190 ";
        }
        detail += lines[i].text;
    }
    return detail;
}

std::optional<std::string> errorTraceID(const std::exception_ptr& error) {
    for (const auto& link : errorChain(error)) {
        const Facets f = facetsOf(link);
        if (isRESTServer(f) && f.rest->traceID() && !f.rest->traceID()->empty()) {
            return *f.rest->traceID();
        }
        if (f.error && f.error->response() && f.error->response()->traceID) {
            std::string_view trimmed = Text::trimmingSpacesAndTabs(*f.error->response()->traceID);
            if (!trimmed.empty()) {
                return std::string(trimmed);
            }
        }
    }
    return std::nullopt;
}

} // namespace korvane
