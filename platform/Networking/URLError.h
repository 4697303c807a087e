#pragma once

#include "Base/Error.h"

#include <cstdint>
#include <string>

namespace korvane {

// A transport failure: the request did not produce an HTTP answer (or lost it midway). Kept apart
// from HTTP statuses, which are answers and never errors at this layer. The codes and their
// numbers are those the rest of the program knows from the platform's URL loading.
class URLError : public Error {
public:
    enum class Code : int {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        dnsLookupFailed = -1006,
        httpTooManyRedirects = -1007,
        resourceUnavailable = -1008,
        notConnectedToInternet = -1009,
        badServerResponse = -1011,
        cannotDecodeContentData = -1016,
        cannotParseResponse = -1017,
        dataLengthExceedsMaximum = -1103,
        secureConnectionFailed = -1200,
        serverCertificateUntrusted = -1202,
        cannotCreateFile = -3000,
        cannotOpenFile = -3001,
        cannotWriteToFile = -3003,
    };

    explicit URLError(Code code, std::string detail = {});

    // An answer whose body was to be read whole and is longer than `limit` bytes (or says it
    // will be): `dataLengthExceedsMaximum`, with a message that names the limit.
    static URLError answerTooLarge(std::uint64_t limit);
    // A request that asked not to be sent again as it is (`HTTPRequest::resendAsIsOnClosedConnection`
    // off) met a kept-alive connection that closed before anything of an answer came:
    // `networkConnectionLost`, and the request may go out again on a new connection.
    static URLError closedBeforeAnswer();
    bool isClosedBeforeAnswer() const noexcept { return closedBeforeAnswer_; }

    Code code() const noexcept { return code_; }
    int rawValue() const noexcept { return static_cast<int>(code_); }
    // What went wrong below the code (curl's own words), for logs.
    const std::string& detail() const noexcept { return detail_; }

    static const char* describe(Code code);

private:
    Code code_;
    std::string detail_;
    bool closedBeforeAnswer_ = false;
};

} // namespace korvane
