/*
 * Splits absolute URLs into parts and resolves references against a base, both through libcurl's
 * URL API. Each call refuses control characters and spaces first, then works on a curl handle of
 * its own, so calls share no state. Any refusal comes back as an empty optional.
 */
#include "Networking/URLComponents.h"

#include "Text/ASCIICase.h"

#include <algorithm>
#include <charconv>
#include <curl/curl.h>
#include <memory>

namespace korvane {

namespace {

struct URLHandle {
    CURLU* handle = curl_url();
    ~URLHandle() { curl_url_cleanup(handle); }
};

// Copies curl's string so that it can be freed here; a part the URL lacks and a failed read both
// give none.
std::optional<std::string> part(CURLU* h, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(h, which, &text, 0) != CURLUE_OK || !text) {
        return std::nullopt;
    }
    std::string out(text);
    curl_free(text);
    return out;
}

// Refusing NUL here also keeps the later c_str() calls from cutting the text short. Bytes from
// 0x80 up pass.
bool hasControlOrSpace(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

} // namespace

std::optional<URLComponents> URLComponents::parse(std::string_view url) {
    if (url.empty() || hasControlOrSpace(url)) {
        return std::nullopt;
    }
    URLHandle u;
    if (curl_url_set(u.handle, CURLUPART_URL, std::string(url).c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        return std::nullopt;
    }
    URLComponents c;
    c.scheme = Text::asciiLowercased(part(u.handle, CURLUPART_SCHEME).value_or(""));
    c.host = Text::asciiLowercased(part(u.handle, CURLUPART_HOST).value_or(""));
    if (c.host.size() > 1 && c.host.front() == '[' && c.host.back() == ']') {
        c.host = c.host.substr(1, c.host.size() - 2);
    }
    if (auto port = part(u.handle, CURLUPART_PORT)) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(port->data(), port->data() + port->size(), value);
        // Checked before the cast, which would wrap 65536 to port 0.
        if (ec != std::errc() || value > 65535) {
            return std::nullopt;
        }
        c.port = static_cast<std::uint16_t>(value);
    }
    c.path = part(u.handle, CURLUPART_PATH).value_or("/");
    c.query = part(u.handle, CURLUPART_QUERY);
    c.user = part(u.handle, CURLUPART_USER).value_or("");
    c.password = part(u.handle, CURLUPART_PASSWORD).value_or("");
    return c;
}

std::optional<std::string> URLComponents::resolve(std::string_view base, std::string_view reference) {
    if (hasControlOrSpace(base) || hasControlOrSpace(reference)) {
        return std::nullopt;
    }
    URLHandle u;
    if (curl_url_set(u.handle, CURLUPART_URL, std::string(base).c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        return std::nullopt;
    }
    if (curl_url_set(u.handle, CURLUPART_URL, std::string(reference).c_str(), CURLU_NON_SUPPORT_SCHEME) !=
        CURLUE_OK) {
        return std::nullopt;
    }
    return part(u.handle, CURLUPART_URL);
}

} // namespace korvane
