#include "Base/Error.h"
#include "Base/FindError.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace korvane;

namespace {

struct ServiceError : Error {
    using Error::Error;
};
struct DeniedError : ServiceError {
    using ServiceError::ServiceError;
};
struct OtherError : Error {
    using Error::Error;
};

TEST(FindErrorTest, FindsTheErrorThroughItsBasesAndOnlyThere) {
    const auto denied = std::make_exception_ptr(DeniedError("denied"));
    ASSERT_NE(findError<DeniedError>(denied), nullptr);
    EXPECT_EQ(findError<DeniedError>(denied)->message(), "denied");
    // A test for a base finds the derived error, and the same object each time.
    EXPECT_EQ(findError<ServiceError>(denied), findError<DeniedError>(denied));
    EXPECT_EQ(static_cast<const Error*>(findError<Error>(denied)), findError<DeniedError>(denied));
    EXPECT_STREQ(findError<std::exception>(denied)->what(), "denied");
    // Neither a sibling nor a more derived type matches.
    EXPECT_EQ(findError<OtherError>(denied), nullptr);
    const auto plain = std::make_exception_ptr(ServiceError("plain"));
    EXPECT_EQ(findError<DeniedError>(plain), nullptr);
}

TEST(FindErrorTest, AnswersNullForNoErrorAndForValuesThatAreNoExceptions) {
    const std::exception_ptr none;
    EXPECT_EQ(findError<Error>(none), nullptr);
    const auto text = std::make_exception_ptr(std::string("words"));
    EXPECT_EQ(findError<std::exception>(text), nullptr);
    ASSERT_NE(findError<std::string>(text), nullptr);
    EXPECT_EQ(*findError<std::string>(text), "words");
}

TEST(FindErrorTest, DoesNotLookIntoTheUnderlyingError) {
    // The underlying error is the cause's own record, not what was thrown: a caller that wants
    // it asks for it.
    const auto wrapped =
        std::make_exception_ptr(Error("outer", std::make_exception_ptr(DeniedError("inner"))));
    EXPECT_EQ(findError<DeniedError>(wrapped), nullptr);
    EXPECT_NE(findError<DeniedError>(findError<Error>(wrapped)->underlying()), nullptr);
}

} // namespace
