/*
 * Pins the raw texts of the upload enums, which must read back to the same value, and which
 * statuses count as finished.
 */
#include "KorvaneHome/upload/UploadItemStatus.h"
#include "KorvaneHome/upload/UploadPhase.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TEST(UploadItemStatus, RawValuesReadBackExactly) {
    for (UploadItemStatus status : allCases<UploadItemStatus>()) {
        EXPECT_EQ(fromRawValue<UploadItemStatus>(rawValue(status)), status);
    }
    for (UploadPhase phase : allCases<UploadPhase>()) {
        EXPECT_EQ(fromRawValue<UploadPhase>(rawValue(phase)), phase);
    }
    EXPECT_EQ(rawValue(UploadItemStatus::interrupted), "interrupted");
    // Matching is exact: "success" is a status, "Success" is not.
    EXPECT_EQ(fromRawValue<UploadItemStatus>("Success"), std::nullopt);
    EXPECT_EQ(fromRawValue<UploadItemStatus>(""), std::nullopt);
    EXPECT_EQ(fromRawValue<UploadPhase>("Paused"), std::nullopt);
    // A ninth status fails here, a prompt to place it in one of the two lists of the next test.
    EXPECT_EQ(allCases<UploadItemStatus>().size(), 8u);
    EXPECT_EQ(allCases<UploadPhase>().back(), UploadPhase::completed);
}

TEST(UploadItemStatus, InterruptedStillHasWorkToDo) {
    using enum UploadItemStatus;
    for (UploadItemStatus status : {success, failed, cancelled, skipped}) {
        EXPECT_TRUE(isTerminal(status)) << rawValue(status);
    }
    // With the four above, these make up all eight statuses.
    for (UploadItemStatus status : {ready, queued, uploading, interrupted}) {
        EXPECT_FALSE(isTerminal(status)) << rawValue(status);
    }
}

} // namespace
