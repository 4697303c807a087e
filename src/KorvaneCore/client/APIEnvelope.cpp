/*
 * Supplies a fallback message for an HTTP status. APIEnvelope::evaluate uses it when an answer
 * outside 200 to 299 carries no readable envelope, and so no message of its own.
 */
#include "KorvaneCore/client/APIResponse.h"

namespace korvane {

std::string APIEnvelope::standardStatusText(int status) {
    // Exact matches come first; the ranges below catch the rest of their class, so 404 gives "not
    // found" but 418 falls through to "client error".
    switch (status) {
    case 400:
        return "bad request";
    case 401:
        return "unauthorized";
    case 402:
        return "payment required";
    case 403:
        return "forbidden";
    case 404:
        return "not found";
    case 405:
        return "method not allowed";
    case 406:
        return "unacceptable";
    case 408:
        return "request timed out";
    case 409:
        return "conflict";
    case 410:
        return "no longer exists";
    case 411:
        return "length required";
    case 412:
        return "precondition failed";
    case 413:
        return "request too large";
    case 415:
        return "unsupported media type";
    case 422:
        return "unprocessable entity";
    case 429:
        return "too many requests";
    case 500:
        return "internal server error";
    case 501:
        return "unimplemented";
    case 502:
        return "bad gateway";
    case 503:
        return "service unavailable";
    case 504:
        return "gateway timed out";
    case 505:
        return "unsupported version";
    default:
        break;
    }
    if (status >= 100 && status < 200) {
        return "informational";
    }
    if (status >= 200 && status < 300) {
        return "success";
    }
    if (status >= 300 && status < 400) {
        return "redirected";
    }
    if (status >= 400 && status < 500) {
        return "client error";
    }
    // Reached by unlisted 5xx statuses such as 599, and also by numbers outside 100 to 599,
    // including 0, so there is always some text.
    return "server error";
}

} // namespace korvane
