/*
 * Feeds malformed or oversized input straight to the three stream parsers and checks the warnings
 * they log. The fixture raises the log level for each test, and a capturing sink collects the
 * entries that texts() returns in order.
 */
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneCCAPI/streams/CCAPIBinaryUnitParser.h"
#include "KorvaneCCAPI/streams/CCAPIJPEGFrameParser.h"
#include "KorvaneCCAPI/streams/CCAPIMultipartParser.h"
#include "KorvaneHome/logging/SystemLog.h"
#include "ParserFeeds.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::bytes;

class CCAPIStreamWarnings : public ::testing::Test {
protected:
    void SetUp() override { CCAPILog::setLevel(CCAPILogLevel::warning); }
    // The level is set on the class, not on an instance, so it would carry over into later tests
    // if it were not put back.
    void TearDown() override { CCAPILog::setLevel(CCAPILogLevel::off); }

    // Returns everything logged since the test began, not just what is new, so later checks look
    // at all[1] and beyond. It also checks the subsystem and category of each entry.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& entry : sink.entries()) {
            EXPECT_EQ(entry.subsystem, "app.korvane.ccapi");
            EXPECT_EQ(entry.category, "transport");
            out.push_back(entry.text);
        }
        return out;
    }

    SystemLog::CapturingSink sink;
};

TEST_F(CCAPIStreamWarnings, AnImplausibleUnitWarnsWithItsSeventhByteAndAMissingEndMarkerToo) {
    CCAPIBinaryUnitParser parser;
    // After FF 00 and type 09 come four size bytes, high byte first: 01 00 00 01 is 16777217, one
    // more than 16 MiB. The size is complete only with the seventh byte.
    const std::string header = bytes({0xFF, 0x00, 0x09, 0x01, 0x00, 0x00, 0x01});
    for (std::size_t i = 0; i + 1 < header.size(); ++i) {
        parser.feed(std::uint8_t(header[i]));
    }
    EXPECT_TRUE(texts().empty());
    parser.feed(std::uint8_t(header.back()));
    EXPECT_EQ(texts(),
              std::vector<std::string>{"binary unit: implausible size 16777217 (type=9) \u2014 resyncing"});

    // A run gives the same line; so does a payload followed by anything but FF FF.
    CCAPIBinaryUnitParser inRuns;
    inRuns.feed(header + bytes({0xFF, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x41, 0x00, 0x00}));
    const auto all = texts();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1], all[0]);
    EXPECT_EQ(all[2], "binary unit: end marker missing after 1-byte payload (type=2) \u2014 resyncing");
}

TEST_F(CCAPIStreamWarnings, AFrameOrAPartPastTheLimitWarnsOnce) {
    std::string frame = bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02});
    // Scan data of zeros holds no marker, so the frame can only grow. Fed in 1 MiB pieces, the
    // limit is crossed in the last piece, of 10 bytes.
    frame.resize(CCAPIJPEGFrameParser::maximumSize + 10, '\0');
    CCAPIJPEGFrameParser jpeg;
    for (std::size_t at = 0; at < frame.size(); at += 1 << 20) {
        EXPECT_TRUE(jpeg.feed(std::string_view(frame).substr(at, 1 << 20)).empty());
    }
    EXPECT_EQ(texts(),
              std::vector<std::string>{"jpeg stream: frame exceeded 16777216 bytes \u2014 resyncing"});

    CCAPIMultipartParser multipart;
    // The part has no Content-Length and no closing delimiter follows, so the parser has to keep
    // buffering.
    std::string stalled = "--frame\r\n\r\n";
    stalled.resize(CCAPIMultipartParser::maximumBuffered + 64, 'a');
    EXPECT_TRUE(multipart.feed(stalled).empty());
    const auto all = texts();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[1].starts_with("multipart: ")) << all[1];
    EXPECT_TRUE(all[1].ends_with(" bytes buffered without a complete part \u2014 dropping")) << all[1];
}

TEST_F(CCAPIStreamWarnings, BelowWarningNothingIsWritten) {
    CCAPILog::setLevel(CCAPILogLevel::error);
    CCAPIBinaryUnitParser parser;
    // The same header that gives a warning in the first test.
    parser.feed(bytes({0xFF, 0x00, 0x09, 0x01, 0x00, 0x00, 0x01}));
    EXPECT_TRUE(texts().empty());
}

} // namespace
} // namespace korvane
