/*
 * Pins how errors compare, by case and payload together, and which of them count as transient.
 */
#include "KorvaneCCAPI/errors/CCAPIError.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(CCAPIError, EqualityComparesTheCaseAndItsPayload) {
    EXPECT_EQ(CCAPIError::http(418), CCAPIError::http(418));
    EXPECT_NE(CCAPIError::http(418), CCAPIError::http(419));
    // No message and an empty message are different payloads.
    EXPECT_NE(CCAPIError::notActivated(), CCAPIError::notActivated(""));
    EXPECT_EQ(CCAPIError::notActivated("x"), CCAPIError::notActivated("x"));
    EXPECT_NE(CCAPIError::notActivated("x"), CCAPIError::forbidden("x"));
    EXPECT_NE(CCAPIError::decoding("a"), CCAPIError::decoding("b"));
}

TEST(CCAPIError, OnlyABusyCameraAndATransportFailureAreTransient) {
    EXPECT_TRUE(CCAPIError::pairingRequired().isTransient());
    EXPECT_TRUE(CCAPIError::pairingRequired("busy").isTransient());
    EXPECT_TRUE(CCAPIError::notReachable().isTransient());
    EXPECT_FALSE(CCAPIError::unauthorized().isTransient());
    // A bare status is never judged by its number here, so even 503 is not transient; a busy
    // camera has to arrive as pairingRequired.
    EXPECT_FALSE(CCAPIError::http(503).isTransient());
    EXPECT_FALSE(CCAPIError::serverError().isTransient());
}

} // namespace
} // namespace korvane
