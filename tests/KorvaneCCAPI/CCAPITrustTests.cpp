/*
 * Runs TLS handshakes between an HTTPClient and two local servers to check that a trust keeps the
 * first certificate it sees. fetch hands the client's certificate check to CCAPITrust, while
 * fingerprintOf works out the expected digest separately from the server's PEM. The record learnt
 * by one trust then seeds a second one, so the first fetch must go to the camera.
 */
#include "Concurrency/TestLoop.h"
#include "Crypto/Crypto.h"
#include "KorvaneCCAPI/transport/CCAPITrust.h"
#include "Networking/HTTPClient.h"
#include "Networking/URLError.h"
#include "testing/HTTPTestServer.h"

#include <gtest/gtest.h>
#include <sstream>

namespace korvane {
namespace {

using testing::HTTPTestServer;
using testing::ScriptedResponse;

// The digest covers the decoded DER bytes, the same form the certificate check receives, and not
// the PEM text.
std::string fingerprintOf(const std::string& pem) {
    std::string body;
    std::istringstream lines(pem);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("-----")) {
            body += line;
        }
    }
    return Crypto::hexString(Crypto::sha256(Crypto::base64Decoded(body).value_or("")));
}

// The body of a GET through a client whose handshakes the trust decides, or "refused".
std::string fetch(TestLoop& loop, CCAPITrust& trust, const HTTPTestServer& server) {
    HTTPClient client(
        {.peerCertificateCheck = [&trust](std::string_view der) { return trust.accepts(der); }});
    return loop.run([&]() -> Async<std::string> {
        HTTPRequest request;
        request.url = server.url("/ccapi/");
        try {
            co_return (co_await client.data(request)).body;
        } catch (const URLError& error) {
            // Any other URLError gives its own text, so a failed connection cannot pass for a
            // refused certificate.
            co_return error.code() == URLError::Code::serverCertificateUntrusted ? "refused" : error.what();
        }
    });
}

TEST(CCAPITrust, TheFirstCertificateIsKeptAndOnlyItIsTrustedAfter) {
    TestLoop loop;
    HTTPTestServer camera({.tls = true});
    camera.route("/ccapi/", ScriptedResponse::json(200, "{}"));
    HTTPTestServer impostor({.tls = true});
    impostor.route("/ccapi/", ScriptedResponse::json(200, R"({"fake":true})"));

    CCAPITrust firstUse({.host = "127.0.0.1", .port = camera.port()});
    EXPECT_EQ(fetch(loop, firstUse, camera), "{}");
    const CCAPITrustRecord learnt = firstUse.record();
    EXPECT_EQ(learnt.certificateSHA256, fingerprintOf(camera.certificatePEM()));
    // Once one is accepted, another certificate is refused even by the same trust.
    EXPECT_EQ(fetch(loop, firstUse, impostor), "refused");

    CCAPITrust pinned(learnt);
    EXPECT_EQ(fetch(loop, pinned, camera), "{}");
    EXPECT_EQ(fetch(loop, pinned, impostor), "refused");
    // The count also covers the earlier attempt through firstUse, so neither refusal let a request
    // through.
    EXPECT_EQ(impostor.requestCount(), 0u) << "nothing is sent to a camera whose certificate was refused";
    EXPECT_EQ(pinned.record(), learnt);
}

} // namespace
} // namespace korvane
