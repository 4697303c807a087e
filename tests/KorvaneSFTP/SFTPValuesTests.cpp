/*
 * Pins down the plain value types of the SFTP code: how endpoints, options, host key policies, log
 * levels and transport errors are built, compared and put into words. No server or event loop is
 * needed.
 */
#include "KorvaneSFTP/SFTPConnectionOptions.h"
#include "KorvaneSFTP/SFTPTransportError.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The brackets keep the colons of an IPv6 address apart from the one before the port. Equality
// takes in the port as well as the host.
TEST(SFTPValues, EndpointsAreNamedWithIPv6HostsInBrackets) {
    EXPECT_EQ((SFTPEndpoint{"192.0.2.7", 22}).description(), "192.0.2.7:22");
    EXPECT_EQ((SFTPEndpoint{"2001:db8::1", 2222}).description(), "[2001:db8::1]:2222");
    EXPECT_EQ((SFTPEndpoint{"upload.example", 22}), (SFTPEndpoint{"upload.example", 22}));
    EXPECT_NE((SFTPEndpoint{"upload.example", 22}), (SFTPEndpoint{"upload.example", 2222}));
}

TEST(SFTPValues, OptionsStoreAtLeastOneChannelAndOneWrite) {
    // Both the 0 channels and the -3 writes are raised to 1 by the constructor.
    SFTPConnectionOptions options({"192.0.2.7", 22}, "user", "secret", HostKeyPolicy::acceptAny(), 0, -3,
                                  std::chrono::seconds(20), {});
    EXPECT_EQ(options.channelCount, 1);
    EXPECT_EQ(options.writeWindow, 1);
    options.channelCount = 0; // assigned later: stored as given
    EXPECT_EQ(options.channelCount, 0);
    EXPECT_EQ(options.connectTimeout, std::chrono::seconds(20));
}

TEST(SFTPValues, HostKeyPoliciesCompareByCaseAndExpectation) {
    EXPECT_EQ(HostKeyPolicy::verify(std::nullopt), HostKeyPolicy::verify(std::nullopt));
    EXPECT_NE(HostKeyPolicy::verify("SHA256:a"), HostKeyPolicy::verify(std::nullopt));
    // Verifying without an expected fingerprint is a different policy from accepting any key,
    // though neither names a fingerprint.
    EXPECT_NE(HostKeyPolicy::verify(std::nullopt), HostKeyPolicy::acceptAny());
    EXPECT_EQ(HostKeyPolicy::verify("SHA256:a").expected(), "SHA256:a");
}

TEST(SFTPValues, LogLevelsReadOnlyTheirExactTexts) {
    EXPECT_EQ(fromRawValue<SFTPLogRecord::Level>("warning"), SFTPLogRecord::Level::warning);
    // Texts are matched with their case, and an unknown one gives an empty optional, not an
    // exception.
    EXPECT_EQ(fromRawValue<SFTPLogRecord::Level>("Warning"), std::nullopt);
    EXPECT_EQ(rawValue(SFTPLogRecord::Level::error), "error");
}

TEST(SFTPValues, TransportErrorsSayWhatHappened) {
    EXPECT_EQ(SFTPTransportError::connectionLost("socket closed").errorDescription(), "socket closed");
    EXPECT_EQ(SFTPTransportError::notConnected().errorDescription(), "Not connected to the upload server.");
    EXPECT_EQ(SFTPTransportError::authenticationFailed().errorDescription(),
              "The upload server rejected these credentials.");
    // The endpoint goes into the sentence as given, brackets included; the expected fingerprint
    // comes before the received one.
    EXPECT_EQ(SFTPTransportError::hostKeyMismatch("[2001:db8::1]:2222", "SHA256:aa", "SHA256:bb")
                  .errorDescription(),
              "SFTP host key mismatch for [2001:db8::1]:2222: expected SHA256:aa, received SHA256:bb");

    using Kind = SFTPTransportError::Kind;
    // Lost, failed and missing connections count as connection failures. A refused login or a
    // wrong host key does not, although both can stop a connection from being made.
    EXPECT_TRUE(SFTPTransportError::connectionFailed("x").isConnectionFailure());
    EXPECT_TRUE(SFTPTransportError::connectionLost("x").isConnectionFailure());
    EXPECT_TRUE(SFTPTransportError::notConnected().isConnectionFailure());
    EXPECT_FALSE(SFTPTransportError::transferFailed("x").isConnectionFailure());
    EXPECT_FALSE(SFTPTransportError::authenticationFailed().isConnectionFailure());
    EXPECT_FALSE(SFTPTransportError::hostKeyMismatch("e", "a", "b").isConnectionFailure());

    // Equality needs both the kind and the text to match.
    EXPECT_EQ(SFTPTransportError::connectionLost("x"), SFTPTransportError::connectionLost("x"));
    EXPECT_NE(SFTPTransportError::connectionLost("x"), SFTPTransportError::connectionFailed("x"));
    EXPECT_NE(SFTPTransportError::connectionLost("x"), SFTPTransportError::connectionLost("y"));
    EXPECT_EQ(SFTPTransportError::hostKeyMismatch("e", "a", "b").kind(), Kind::hostKeyMismatch);
}

} // namespace
