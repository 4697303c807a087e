/*
 * Speaks HTTP/1.1 to the camera emulator over one blocking socket, plain or wrapped in TLS, and
 * builds Digest Authorization values for its requests. Requests are sent as plain text, while
 * answers go through Beast's parser or, when only a head or part of a chunked body is wanted, are
 * cut from the raw bytes. The reading methods share buffered_, which can hold bytes that came in
 * past an earlier answer, so each starts there before it turns to the socket.
 */
#include "TestClient.h"

#include "Text/ASCIICase.h"
#include "testing/MD5.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <stdexcept>

namespace korvane::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Names compare without regard to case, as HTTP has them, and the first match wins when a header
// is repeated.
std::optional<std::string> Answer::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (Text::asciiCaseInsensitiveEqual(k, name)) {
            return v;
        }
    }
    return std::nullopt;
}

// Connects, and for TLS shakes hands, before it returns; either failing throws. The address must
// be a numeric IP, as make_address resolves no names.
TestConnection::TestConnection(const std::string& address, std::uint16_t port, bool tls,
                               std::optional<std::string> trustedPEM)
    : host_(address + ":" + std::to_string(port)) {
    socket_.connect(tcp::endpoint(asio::ip::make_address(address), port));
    if (tls) {
        if (trustedPEM) {
            context_.add_certificate_authority(asio::buffer(*trustedPEM));
            context_.set_verify_mode(asio::ssl::verify_peer);
        } else {
            context_.set_verify_mode(asio::ssl::verify_none);
        }
        // The stream takes its verify mode from the context when it is built, so the context has
        // to be set up first.
        tls_ = std::make_unique<asio::ssl::stream<tcp::socket&>>(socket_, context_);
        tls_->handshake(asio::ssl::stream_base::client);
    }
}

TestConnection::TestConnection(const CameraEmulator& camera)
    : TestConnection(camera.address(), camera.port(), camera.baseURL().starts_with("https")) {}

void TestConnection::send(std::string_view bytes) {
    if (tls_) {
        asio::write(*tls_, asio::buffer(bytes));
    } else {
        asio::write(socket_, asio::buffer(bytes));
    }
}

namespace {

// Blocks until one whole answer is parsed and throws if it breaks off. Bytes past the answer stay
// in buffered for the next read.
template <class Stream> Answer readAnswer(Stream& stream, std::string& buffered) {
    auto buffer = asio::dynamic_buffer(buffered);
    http::response<http::string_body> response;
    http::response_parser<http::string_body> parser;
    // Beast caps a response body by default; without the cap a large one comes through whole.
    parser.body_limit(boost::none);
    http::read(stream, buffer, parser);
    response = parser.release();
    Answer out;
    out.status = static_cast<int>(response.result_int());
    for (const auto& field : response) {
        out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    out.body = std::move(response.body());
    return out;
}

// An empty code means that a whole answer came after all.
template <class Stream> boost::system::error_code failedAnswer(Stream& stream, std::string& buffered) {
    auto buffer = asio::dynamic_buffer(buffered);
    http::response_parser<http::string_body> parser;
    boost::system::error_code ec;
    http::read(stream, buffer, parser, ec);
    return ec;
}

template <class Stream> std::string everything(Stream& stream, std::string& buffered) {
    std::string out = std::move(buffered);
    buffered.clear();
    char chunk[4096];
    for (;;) {
        boost::system::error_code ec;
        const std::size_t n = stream.read_some(asio::buffer(chunk), ec);
        // Appended before the error is looked at, so that bytes delivered together with it are
        // kept.
        out.append(chunk, n);
        if (ec) {
            return out;
        }
    }
}

} // namespace

Answer TestConnection::read() {
    return tls_ ? readAnswer(*tls_, buffered_) : readAnswer(socket_, buffered_);
}

boost::system::error_code TestConnection::readFailure() {
    return tls_ ? failedAnswer(*tls_, buffered_) : failedAnswer(socket_, buffered_);
}

std::string TestConnection::readToEnd() {
    return tls_ ? everything(*tls_, buffered_) : everything(socket_, buffered_);
}

std::string TestConnection::readHead() {
    char chunk[4096];
    for (;;) {
        // Looking before reading avoids blocking when the head is already buffered. With "HTTP/1.1
        // 200 OK\r\n\r\nab" the blank line is found at 15, 19 bytes are handed out and "ab" stays.
        if (const auto end = buffered_.find("\r\n\r\n"); end != std::string::npos) {
            std::string head = buffered_.substr(0, end + 4);
            buffered_.erase(0, end + 4);
            return head;
        }
        const std::size_t n =
            tls_ ? tls_->read_some(asio::buffer(chunk)) : socket_.read_some(asio::buffer(chunk));
        buffered_.append(chunk, n);
    }
}

// Decodes again from the first chunk after each read, so a chunk cut short is taken up on a later
// pass. Only whole chunks are added, so the body may exceed size. The bytes read are not put back
// into buffered_.
std::pair<std::string, std::string> TestConnection::readChunkedBody(std::size_t size) {
    std::string wire = std::move(buffered_);
    buffered_.clear();
    char chunk[4096];
    for (;;) {
        if (const auto head = wire.find("\r\n\r\n"); head != std::string::npos) {
            std::string body;
            for (std::size_t at = head + 4;;) {
                const auto line = wire.find("\r\n", at);
                if (line == std::string::npos) {
                    break;
                }
                const std::size_t length = std::stoul(wire.substr(at, line - at), nullptr, 16);
                // A chunk counts once its data and closing line break are there. For
                // "5\r\nhello\r\n" at offset 0 the size line ends at 1, so 1 + 2 + 5 + 2 = 10
                // bytes are needed.
                if (length == 0 || wire.size() < line + 2 + length + 2) {
                    break;
                }
                body += wire.substr(line + 2, length);
                at = line + 2 + length + 2;
            }
            if (body.size() >= size) {
                return {wire.substr(0, head), body};
            }
        }
        const std::size_t n =
            tls_ ? tls_->read_some(asio::buffer(chunk)) : socket_.read_some(asio::buffer(chunk));
        wire.append(chunk, n);
    }
}

std::size_t TestConnection::available() {
    return buffered_.size() + socket_.available();
}

std::string requestText(const std::string& method, const std::string& target,
                        const std::vector<std::pair<std::string, std::string>>& headers,
                        const std::string& body) {
    std::string out = method + " " + target + " HTTP/1.1\r\nHost: camera\r\n";
    for (const auto& [k, v] : headers) {
        out += k + ": " + v + "\r\n";
    }
    // A PUT or POST with an empty body still gets "Content-Length: 0", so the receiver knows that
    // none follows.
    if (!body.empty() || method == "PUT" || method == "POST") {
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return out + "\r\n" + body;
}

Answer TestConnection::request(const std::string& method, const std::string& target,
                               const std::vector<std::pair<std::string, std::string>>& headers,
                               const std::string& body) {
    send(requestText(method, target, headers, body));
    return read();
}

// Uses the first WWW-Authenticate header alone, and throws when there is none or it does not
// parse.
DigestSigner DigestSigner::from(const Answer& unauthorized, std::string user, std::string password) {
    const auto header = unauthorized.header("WWW-Authenticate");
    if (!header) {
        throw std::runtime_error("no challenge");
    }
    auto parameters = DigestVerifier::parameters(*header);
    if (!parameters) {
        throw std::runtime_error("a challenge that does not parse: " + *header);
    }
    return DigestSigner{*parameters, std::move(user), std::move(password)};
}

std::string DigestSigner::sign(const std::string& method, const std::string& uri, const std::string& body) {
    return signWithCount(method, uri, ++nc, body);
}

std::string DigestSigner::signWithCount(const std::string& method, const std::string& uri,
                                        std::uint64_t count, const std::string& body) const {
    const auto value = [&](const std::string& key) {
        auto it = challenge.find(key);
        return it == challenge.end() ? std::string() : it->second;
    };
    const std::string offered = value("qop");
    std::string qop;
    // The second search is needed because "auth-int" contains "auth". With authInt unset, an offer
    // of "auth-int" alone leaves qop empty, and the count and cnonce are then left out too.
    if (offered.find("auth") != std::string::npos && offered.find("auth-int") == std::string::npos) {
        qop = "auth";
    } else if (offered == "auth-int" && authInt) {
        qop = "auth-int";
    }
    char nc[16];
    // Eight hex digits with leading zeros: a count of 26 becomes 0000001a.
    std::snprintf(nc, sizeof nc, "%08llx", static_cast<unsigned long long>(count));
    // Built from the count, not at random, so the same inputs sign to the same value.
    const std::string cnonce = qop.empty() ? "" : "0a4f113b" + std::to_string(count);
    const std::string response = DigestVerifier::expectedResponse({.user = user,
                                                                   .realm = value("realm"),
                                                                   .password = password,
                                                                   .method = method,
                                                                   .uri = uri,
                                                                   .nonce = value("nonce"),
                                                                   .qop = qop,
                                                                   .nc = qop.empty() ? "" : nc,
                                                                   .cnonce = cnonce,
                                                                   .bodyDigest = md5Hex(body)});
    std::string out = "Digest username=\"" + user + "\", realm=\"" + value("realm") + "\", nonce=\"" +
                      value("nonce") + "\", uri=\"" + uri + "\", response=\"" + response + "\"";
    if (challenge.contains("algorithm")) {
        out += ", algorithm=" + value("algorithm");
    }
    if (!qop.empty()) {
        out += ", qop=" + qop + ", nc=" + nc + ", cnonce=\"" + cnonce + "\"";
    }
    if (challenge.contains("opaque")) {
        out += ", opaque=\"" + value("opaque") + "\"";
    }
    return out;
}

} // namespace korvane::testing
