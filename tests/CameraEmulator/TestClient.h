#pragma once

#include "testing/CameraEmulator/CameraEmulator.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

// One answer as the test's client read it.
struct Answer {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<std::string> header(std::string_view name) const;
};

// One connection of the tests' own to the emulator, plain or TLS, speaking HTTP/1.1 by hand so
// that a test can send what it likes (any target, any Authorization, bytes out of order).
class TestConnection {
public:
    // TLS with `trustedPEM` verifies that the emulator presents that certificate; without it, any.
    TestConnection(const std::string& address, std::uint16_t port, bool tls = false,
                   std::optional<std::string> trustedPEM = std::nullopt);
    // Plain or TLS as the emulator serves.
    explicit TestConnection(const CameraEmulator& camera);

    void send(std::string_view bytes);
    Answer read();
    // Reads an answer expecting it to fail; gives the error.
    boost::system::error_code readFailure();
    // Reads whatever comes until the emulator closes the connection.
    std::string readToEnd();
    Answer request(const std::string& method, const std::string& target,
                   const std::vector<std::pair<std::string, std::string>>& headers = {},
                   const std::string& body = {});
    // Reads an answer's head alone (up to its blank line); what follows stays to be read.
    std::string readHead();
    // Reads a chunked answer's head and its body as it comes until the body holds `size` bytes
    // (the body may go on). Gives the head and the body read so far.
    std::pair<std::string, std::string> readChunkedBody(std::size_t size);
    // Bytes that arrived and are not read yet.
    std::size_t available();

private:
    boost::asio::io_context io_;
    boost::asio::ssl::context context_{boost::asio::ssl::context::tls_client};
    boost::asio::ip::tcp::socket socket_{io_};
    std::unique_ptr<boost::asio::ssl::stream<boost::asio::ip::tcp::socket&>> tls_;
    std::string buffered_;
    std::string host_;
};

// The request's text: request line, Host, the headers, Content-Length when there is a body.
std::string requestText(const std::string& method, const std::string& target,
                        const std::vector<std::pair<std::string, std::string>>& headers,
                        const std::string& body);

// Signs requests under a challenge as a Digest client does: qop "auth" when offered, "auth-int"
// when that alone is, else the RFC 2069 form; nc counting from 1.
struct DigestSigner {
    std::map<std::string, std::string> challenge;
    std::string user, password;
    std::uint64_t nc = 0;
    bool authInt = false; // sign with auth-int where offered instead of the RFC 2069 form

    static DigestSigner from(const Answer& unauthorized, std::string user, std::string password);
    // The Authorization value for the next request (the count goes up by one).
    std::string sign(const std::string& method, const std::string& uri, const std::string& body = {});
    // The same with a count of its own, the signer's left as it is.
    std::string signWithCount(const std::string& method, const std::string& uri, std::uint64_t count,
                              const std::string& body = {}) const;
};

} // namespace korvane::testing
