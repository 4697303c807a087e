#include "TestClient.h"

#include <gtest/gtest.h>

using namespace korvane::testing;

namespace {

using Mode = DigestVerifier::Mode;

CameraEmulator::Options optionsFor(Mode mode, std::size_t nonceUses = 0) {
    CameraEmulator::Options options;
    options.digest.mode = mode;
    options.digest.nonceUses = nonceUses;
    return options;
}

// Asks once without credentials and takes the challenge of the 401.
DigestSigner challenged(CameraEmulator& camera, TestConnection& connection,
                        const std::string& target = "/ccapi/") {
    const Answer refused = connection.request("GET", target);
    EXPECT_EQ(refused.status, 401);
    return DigestSigner::from(refused, camera.user(), camera.password());
}

Answer signedGet(TestConnection& connection, DigestSigner& signer, const std::string& target) {
    return connection.request("GET", target, {{"Authorization", signer.sign("GET", target)}});
}

} // namespace

// The worked example of RFC 2617 section 3.5.
TEST(DigestVerifier, ComputesTheRFC2617Example) {
    EXPECT_EQ(DigestVerifier::expectedResponse({.user = "Mufasa",
                                                .realm = "testrealm@host.com",
                                                .password = "Circle Of Life",
                                                .method = "GET",
                                                .uri = "/dir/index.html",
                                                .nonce = "dcd98b7102dd2f0e8b11d0f600bfb0c093",
                                                .qop = "auth",
                                                .nc = "00000001",
                                                .cnonce = "0a4f113b"}),
              "6629fae49393a05397450978507c4ef1");
}

// The example's own header, as the RFC prints it (unfolded), reads back parameter by parameter;
// quoted values come back without their escapes, and keys in lower case.
TEST(DigestVerifier, ReadsAHeaderAsClientsWriteIt) {
    const auto p = DigestVerifier::parameters(
        "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
        "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\","
        " uri=\"/dir/index.html\", qop=auth, nc=00000001, cnonce=\"0a4f113b\","
        " response=\"6629fae49393a05397450978507c4ef1\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->at("qop"), "auth");
    EXPECT_EQ(p->at("nc"), "00000001");
    EXPECT_EQ(p->at("realm"), "testrealm@host.com");
    const auto escaped = DigestVerifier::parameters(R"(digest username="a\"b\\c", REALM=x)");
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->at("username"), "a\"b\\c");
    EXPECT_EQ(escaped->at("realm"), "x");
    EXPECT_FALSE(DigestVerifier::parameters("Basic realm=\"x\""));
    EXPECT_FALSE(DigestVerifier::parameters("Digest realm=\"unclosed"));
}

// Each mode's challenge offers what it says, and a client that signs the way that challenge
// asks is let in.
TEST(CameraDigest, EachModeChallengesAndAdmitsItsOwnForm) {
    struct Case {
        Mode mode;
        bool authInt;
        std::vector<std::string> offers, lacks;
    };
    const std::vector<Case> cases = {
        {Mode::qopAuth, false, {"qop=\"auth\"", "opaque=", "algorithm=MD5"}, {"stale"}},
        {Mode::noQop, false, {"opaque="}, {"qop", "algorithm"}},
        {Mode::authIntOnly, false, {"qop=\"auth-int\""}, {"qop=\"auth\"", "algorithm"}},
        {Mode::authIntOnly, true, {"qop=\"auth-int\""}, {"algorithm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.authInt);
        CameraEmulator camera(optionsFor(c.mode));
        TestConnection connection(camera);
        const Answer refused = connection.request("GET", "/ccapi/");
        ASSERT_EQ(refused.status, 401);
        const std::string challenge = refused.header("WWW-Authenticate").value_or("");
        EXPECT_TRUE(challenge.starts_with("Digest realm=")) << challenge;
        for (const auto& offer : c.offers) {
            EXPECT_NE(challenge.find(offer), std::string::npos) << offer << " in " << challenge;
        }
        for (const auto& lack : c.lacks) {
            EXPECT_EQ(challenge.find(lack), std::string::npos) << lack << " in " << challenge;
        }
        auto signer = DigestSigner::from(refused, camera.user(), camera.password());
        signer.authInt = c.authInt;
        const std::string body = R"({"value":"400"})";
        const Answer put = connection.request(
            "PUT", "/ccapi/ver100/shooting/settings/iso",
            {{"Authorization", signer.sign("PUT", "/ccapi/ver100/shooting/settings/iso", body)}}, body);
        EXPECT_EQ(put.status, 200) << put.body;
        EXPECT_EQ(signedGet(connection, signer, "/ccapi/ver100/shooting/settings/iso").body, body);
    }
}

// Signed with the form the mode does not offer: refused, with the same nonce again.
TEST(CameraDigest, RefusesAFormTheChallengeDidNotOffer) {
    CameraEmulator camera(optionsFor(Mode::noQop));
    TestConnection connection(camera);
    auto signer = challenged(camera, connection);
    signer.challenge["qop"] = "auth";
    const Answer answer = signedGet(connection, signer, "/ccapi/");
    EXPECT_EQ(answer.status, 401);
    EXPECT_NE(answer.header("WWW-Authenticate").value_or("").find(signer.challenge.at("nonce")),
              std::string::npos);
}

TEST(CameraDigest, UnchallengedModeRefusesWithoutAChallenge) {
    CameraEmulator camera(optionsFor(Mode::unchallenged));
    TestConnection connection(camera);
    const Answer answer = connection.request("GET", "/ccapi/");
    EXPECT_EQ(answer.status, 401);
    EXPECT_FALSE(answer.header("WWW-Authenticate"));
}

// The digest covers the request target exactly as it stood in the request line: query, final
// slash and all.
TEST(CameraDigest, TheURIMustBeTheRawTarget) {
    CameraEmulator camera(optionsFor(Mode::qopAuth));
    TestConnection connection(camera);
    auto signer = challenged(camera, connection);
    const std::string target = "/ccapi/ver100/contents?type=all";
    const struct {
        std::string uri;
        int status;
    } cases[] = {{"/ccapi/ver100/contents", 401}, {"/ccapi/ver100/contents?type=all", 200}};
    for (const auto& c : cases) {
        const Answer answer =
            connection.request("GET", target, {{"Authorization", signer.sign("GET", c.uri)}});
        EXPECT_EQ(answer.status, c.status) << c.uri;
    }
    EXPECT_EQ(connection.request("GET", "/ccapi", {{"Authorization", signer.sign("GET", "/ccapi/")}}).status,
              401);
    EXPECT_EQ(connection.request("GET", "/ccapi/", {{"Authorization", signer.sign("GET", "/ccapi/")}}).status,
              200);
}

// Under one nonce every count is new: a repeated count is a replay and is refused; a skipped one
// or one below the highest (requests signed in order, arriving out of it) is fine.
TEST(CameraDigest, ANonceCountIsTakenOnce) {
    CameraEmulator camera(optionsFor(Mode::qopAuth));
    TestConnection connection(camera);
    const auto signer = challenged(camera, connection);
    const struct {
        std::uint64_t nc;
        int status;
    } steps[] = {{1, 200}, {1, 401}, {2, 200}, {5, 200}, {3, 200}, {5, 401}, {3, 401}, {6, 200}};
    for (const auto& step : steps) {
        const Answer answer = connection.request(
            "GET", "/ccapi/", {{"Authorization", signer.signWithCount("GET", "/ccapi/", step.nc)}});
        EXPECT_EQ(answer.status, step.status) << "nc " << step.nc;
    }
}

// After N uses a nonce is retired: the next request is refused with stale=true and a new nonce,
// under which counting starts again; the old nonce stays stale.
TEST(CameraDigest, RotatesTheNonceAfterItsUses) {
    CameraEmulator camera(optionsFor(Mode::qopAuth, 2));
    TestConnection connection(camera);
    auto signer = challenged(camera, connection);
    EXPECT_EQ(signedGet(connection, signer, "/ccapi/").status, 200);
    EXPECT_EQ(signedGet(connection, signer, "/ccapi/").status, 200);
    const Answer stale = signedGet(connection, signer, "/ccapi/");
    ASSERT_EQ(stale.status, 401);
    const auto renewed = DigestSigner::from(stale, camera.user(), camera.password());
    EXPECT_EQ(renewed.challenge.at("stale"), "true");
    EXPECT_NE(renewed.challenge.at("nonce"), signer.challenge.at("nonce"));
    auto next = renewed;
    EXPECT_EQ(signedGet(connection, next, "/ccapi/").status, 200);
    EXPECT_EQ(next.nc, 1u);
    const Answer old = signedGet(connection, signer, "/ccapi/");
    EXPECT_EQ(old.status, 401);
    EXPECT_NE(old.header("WWW-Authenticate").value_or("").find("stale=true"), std::string::npos);
}

// A wrong password is refused again and again under the same nonce, never stale; a user the
// camera does not know likewise.
TEST(CameraDigest, RefusesAWrongPasswordUnderTheSameNonce) {
    CameraEmulator camera(optionsFor(Mode::qopAuth));
    TestConnection connection(camera);
    auto signer = challenged(camera, connection);
    for (const auto& [user, password] : {std::pair(camera.user(), std::string("wrong")),
                                         std::pair(std::string("someone"), camera.password())}) {
        signer.user = user;
        signer.password = password;
        for (int i = 0; i < 3; ++i) {
            const Answer answer = signedGet(connection, signer, "/ccapi/");
            EXPECT_EQ(answer.status, 401);
            const auto again = DigestSigner::from(answer, user, password);
            EXPECT_EQ(again.challenge.at("nonce"), signer.challenge.at("nonce"));
            EXPECT_FALSE(again.challenge.contains("stale"));
        }
    }
    camera.digest().setPassword("changed");
    signer.user = camera.user();
    signer.password = "changed";
    EXPECT_EQ(signedGet(connection, signer, "/ccapi/").status, 200);
}

// Each challenge has a nonce of its own, so two clients that both count from 1 are both let in.
TEST(CameraDigest, EachChallengeHasANonceOfItsOwn) {
    CameraEmulator camera(optionsFor(Mode::qopAuth));
    TestConnection first(camera);
    TestConnection second(camera);
    auto a = challenged(camera, first);
    auto b = challenged(camera, second);
    EXPECT_NE(a.challenge.at("nonce"), b.challenge.at("nonce"));
    EXPECT_EQ(signedGet(first, a, "/ccapi/").status, 200);
    EXPECT_EQ(signedGet(second, b, "/ccapi/").status, 200);
    EXPECT_EQ(signedGet(second, a, "/ccapi/").status, 200); // a nonce is no connection's own
}
