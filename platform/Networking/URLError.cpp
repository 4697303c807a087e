/*
 * Builds transport errors from a code and a detail. The code selects a fixed message, while the
 * detail is stored apart from it. Two factories adjust the finished error: one replaces the
 * message with one that names the limit, the other sets a flag that callers can test.
 */
#include "Networking/URLError.h"

namespace korvane {

URLError::URLError(Code code, std::string detail)
    : Error(describe(code))
    , code_(code)
    , detail_(std::move(detail)) {}

URLError URLError::answerTooLarge(std::uint64_t limit) {
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    // Only exact multiples are shown in MB: 5242880 becomes "5 MB", while 1500000 stays "1500000
    // bytes", so the message never rounds the limit.
    const std::string size =
        limit % mebibyte == 0 ? std::to_string(limit / mebibyte) + " MB" : std::to_string(limit) + " bytes";
    URLError error(Code::dataLengthExceedsMaximum, "answer longer than " + std::to_string(limit) + " bytes");
    // Replaces the general text that the constructor took from describe().
    error.setMessage("The server’s answer was larger than " + size + ".");
    return error;
}

URLError URLError::closedBeforeAnswer() {
    URLError error(Code::networkConnectionLost, "a kept-alive connection closed before any answer");
    // The code alone cannot tell this case from other lost connections; the flag marks the one
    // where the request may go out again.
    error.closedBeforeAnswer_ = true;
    return error;
}

// Returns string literals, so the pointer stays valid for the whole run and nobody frees it.
const char* URLError::describe(Code code) {
    switch (code) {
    case Code::cancelled:
        return "cancelled";
    case Code::badURL:
        return "bad URL";
    case Code::timedOut:
        return "The request timed out.";
    case Code::unsupportedURL:
        return "unsupported URL";
    case Code::cannotFindHost:
        return "A server with the specified hostname could not be found.";
    case Code::cannotConnectToHost:
        return "Could not connect to the server.";
    case Code::networkConnectionLost:
        return "The network connection was lost.";
    case Code::dnsLookupFailed:
        return "The DNS lookup failed.";
    case Code::httpTooManyRedirects:
        return "too many HTTP redirects";
    case Code::resourceUnavailable:
        return "The requested resource is unavailable.";
    case Code::notConnectedToInternet:
        return "The Internet connection appears to be offline.";
    case Code::badServerResponse:
        return "The server returned a bad response.";
    case Code::cannotDecodeContentData:
        return "The server’s data could not be decoded.";
    case Code::cannotParseResponse:
        return "cannot parse response";
    case Code::dataLengthExceedsMaximum:
        return "resource exceeds maximum size";
    case Code::secureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case Code::serverCertificateUntrusted:
        return "The certificate for this server is invalid.";
    case Code::cannotCreateFile:
        return "The file couldn’t be created.";
    case Code::cannotOpenFile:
        return "The file couldn’t be opened.";
    case Code::cannotWriteToFile:
        return "The file couldn’t be written.";
    // Leaves the switch for the fallback below, which also serves a number that matches no
    // enumerator. Without a default label, compilers can warn when a new code has no text.
    case Code::unknown:
        break;
    }
    return "An unknown error occurred.";
}

} // namespace korvane
