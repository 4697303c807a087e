/*
 * Fetches or sends JSON through the client and decodes the answer body into the type the caller
 * asks for, with decode failures logged in one place.
 */
#pragma once

#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "KorvaneCCAPI/transport/CCAPITypeNames.h"

#include <string>

namespace korvane {

// An answer body decoded as T; a failure writes the decode-failure line with T's name and the
// body's preview (passwords masked) and is thrown as `decoding`.
template <class T> T decodeCCAPIAnswer(const std::string& body) {
    try {
        return CCAPICoding::decodeBytes<T>(body);
    } catch (const CCAPIError& error) {
        // The error level gets the type name and the reason; the body goes only to the debug
        // level.
        CCAPILog::error(CCAPILogCategory::transport, [&] {
            return CCAPILogText::decodeFailure(CCAPITypeName<T>::value, error.description());
        });
        CCAPILog::debug(CCAPILogCategory::transport, [&] { return CCAPILogText::decodeFailureBody(body); });
        // A bare throw passes on the original exception object, so callers see the same error as
        // without the logging.
        throw;
    }
}

template <class T>
Async<T> CCAPIClient::getDecoded(std::string path, std::vector<CCAPIQueryItem> query,
                                 std::optional<std::chrono::milliseconds> timeout) {
    // Held in the coroutine frame, this pointer keeps the client alive while the request is
    // suspended, even if the caller lets go of it.
    auto self = shared_from_this();
    CCAPIAnswer answer = co_await self->getJSON(std::move(path), std::move(query), timeout);
    co_return decodeCCAPIAnswer<T>(answer.body);
}

template <class T>
Async<T> CCAPIClient::sendDecoded(CCAPIHTTPMethod method, std::string path, std::vector<CCAPIQueryItem> query,
                                  std::optional<OrderedJSON> body) {
    auto self = shared_from_this();
    CCAPIAnswer answer = co_await self->sendJSON(method, std::move(path), std::move(query), std::move(body));
    co_return decodeCCAPIAnswer<T>(answer.body);
}

// Unlike the two above, it holds no shared pointer of its own across the await, and it sends no
// query items and no timeout.
template <class T> Async<T> CCAPIClient::getDecodedOnStrand(std::string path) {
    CCAPIAnswer answer = co_await getJSONOnStrand(std::move(path), {}, std::nullopt);
    co_return decodeCCAPIAnswer<T>(answer.body);
}

} // namespace korvane
