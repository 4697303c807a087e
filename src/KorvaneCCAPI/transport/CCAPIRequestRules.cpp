/*
 * Builds the URL of a camera request and turns the status of its answer into success or an error.
 * makeCCAPIURL joins base and path, checks the joined text, then swaps in the given query items,
 * escaped byte by byte. ensureCCAPISuccess sorts the status, and decodeCCAPIMessageBody supplies
 * the camera's text both for its log line and for the errors that carry one. The functions share
 * no state.
 */
#include "KorvaneCCAPI/transport/CCAPIRequestRules.h"

#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneHome/config/URLParts.h"

namespace korvane {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Everything but the unreserved characters is escaped, so that a name or value can never end
// its item or start another ("&", "=", "#", "+" included).
void appendQueryComponent(std::string_view text, std::string& out) {
    // The digits are upper case, the form RFC 3986 recommends for percent-encoding.
    static constexpr char hex[] = "0123456789ABCDEF";
    // The loop variable has to be unsigned: a plain char may be negative from 0x80 on, and c >> 4
    // would then index before the table. Text is escaped per byte, so the UTF-8 "é" (0xC3 0xA9)
    // becomes "%C3%A9" and a space "%20".
    for (unsigned char c : text) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
}

} // namespace

std::optional<std::string> makeCCAPIURL(std::string_view baseURLString, std::string_view path,
                                        const std::vector<CCAPIQueryItem>& items) {
    // One slash is taken off, not all of them, so "//a" still yields a double slash after the
    // host.
    if (path.starts_with('/')) {
        path.remove_prefix(1);
    }
    std::string text;
    text.reserve(baseURLString.size() + 1 + path.size());
    text.append(baseURLString).append("/").append(path);
    // Checking before the items go in is enough, as they add only ASCII letters, digits and the
    // marks of a query or an escape.
    if (!URLParts::parse(text)) {
        return std::nullopt;
    }
    if (items.empty()) {
        return text;
    }

    std::string fragment;
    if (std::size_t hash = text.find('#'); hash != std::string::npos) {
        fragment = text.substr(hash);
        text.resize(hash);
    }
    if (std::size_t question = text.find('?'); question != std::string::npos) {
        text.resize(question);
    }
    text += '?';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            text += '&';
        }
        appendQueryComponent(items[i].name, text);
        // An empty value differs from an absent one: the first writes "name=", the second just
        // "name".
        if (items[i].value) {
            text += '=';
            appendQueryComponent(*items[i].value, text);
        }
    }
    return text + fragment;
}

std::optional<std::string> decodeCCAPIMessageBody(std::string_view body) {
    auto value = JSONValue::fromJSONString(body);
    if (!value) {
        return std::nullopt;
    }
    const JSONValue* message = (*value)["message"];
    if (!message || !message->stringValue()) {
        return std::nullopt;
    }
    return *message->stringValue();
}

void ensureCCAPISuccess(int status, std::string_view body) {
    if (status < 200 || status >= 300) {
        // The body is decoded inside the lambda, so that work is done only if the log runs it; the
        // string view passed on points into the local message and must not outlive it.
        CCAPILog::debug(CCAPILogCategory::transport, [&] {
            const auto message = decodeCCAPIMessageBody(body);
            return CCAPILogText::unsuccessfulStatus(
                status, message ? std::optional<std::string_view>(*message) : std::nullopt);
        });
    }
    // Other 2xx answers are no success here: 204 skips the log line above, finds no case below and
    // is thrown as http(204).
    if (status == 200 || status == 202 || status == 206) {
        return;
    }
    switch (status) {
    case 400:
        throw CCAPIError::badRequest(decodeCCAPIMessageBody(body));
    case 401:
        throw CCAPIError::unauthorized();
    case 403:
        throw CCAPIError::forbidden(decodeCCAPIMessageBody(body));
    // The same error CCAPIVersionResolver::version throws for an endpoint the camera does not
    // list, so callers meet one case for both.
    case 404:
        throw CCAPIError::notActivated(decodeCCAPIMessageBody(body));
    case 405:
        throw CCAPIError::methodNotAllowed(decodeCCAPIMessageBody(body));
    case 409:
        throw CCAPIError::conflict(decodeCCAPIMessageBody(body));
    case 416:
        throw CCAPIError::rangeNotSatisfiable(decodeCCAPIMessageBody(body));
    case 500:
        throw CCAPIError::serverError(decodeCCAPIMessageBody(body));
    case 503:
        throw CCAPIError::pairingRequired(decodeCCAPIMessageBody(body));
    default:
        throw CCAPIError::http(status);
    }
}

} // namespace korvane
