/*
 * Checks that a stream of framed binary units is cut into the same units however its bytes arrive.
 * A unit here is FF 00, a type byte, a four-byte big-endian size, the payload and FF FF, nine
 * bytes around the payload. The feeds object puts the byte and the run overload of the parser
 * behind one signature, so a table of streams and a set of random ones can go through both. The
 * other tests drive a parser directly to pin down which byte releases a unit and where the size
 * limit lies.
 */
#include "KorvaneCCAPI/streams/CCAPIBinaryUnitParser.h"
#include "ParserFeeds.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::bytes;
using Unit = CCAPIBinaryUnitParser::Unit;

// Both feeders append to one list, so what the two overloads return can be compared as whole
// sequences. The byte overload returns a list too, because one byte can release several units.
const testing::ParserFeeds<CCAPIBinaryUnitParser, Unit> feeds{
    [](CCAPIBinaryUnitParser& parser, std::uint8_t byte, std::vector<Unit>& out) {
        for (auto& unit : parser.feed(byte)) {
            out.push_back(std::move(unit));
        }
    },
    [](CCAPIBinaryUnitParser& parser, std::string_view run, std::vector<Unit>& out) {
        for (auto& unit : parser.feed(run)) {
            out.push_back(std::move(unit));
        }
    },
};

Unit unit(int type, std::string payload) {
    return Unit{std::uint8_t(type), std::move(payload)};
}

std::string framed(int type, std::string_view payload) {
    return testing::framedUnit(type, payload);
}

struct Case {
    const char* name;
    std::string input;
    std::vector<Unit> expected;
};

TEST(CCAPIBinaryUnitParser, EveryCutOfTheStreamGivesTheSameUnits) {
    const std::string abc = framed(0, "ABC");
    // A rejected unit is searched again from inside, not skipped by its claimed size. In the
    // hidden-unit case the marker at 0 reads size 0 and finds 00 01 where FF FF is due; the marker
    // at 2 then gives type 0, size 1 and payload AA. In the held-back case the size of 5 ends
    // inside the real unit, on 00 00, and that unit still comes out whole.
    const std::vector<Case> cases{
        {"an empty payload", bytes({0xFF, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}), {unit(2, "")}},
        {"a three-byte payload",
         bytes({0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x41, 0x42, 0x43, 0xFF, 0xFF}),
         {unit(0, "ABC")}},
        {"garbage before the unit", bytes({0x00, 0x11, 0x22}) + abc, {unit(0, "ABC")}},
        {"a start marker inside a payload",
         framed(1, bytes({0xFF, 0x00, 0xFF, 0x00})),
         {unit(1, bytes({0xFF, 0x00, 0xFF, 0x00}))}},
        {"a missing end marker, then a unit",
         bytes({0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x7A, 0x00, 0x00}) + abc,
         {unit(0, "ABC")}},
        {"a rejected unit hiding one behind its marker",
         bytes({0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xAA, 0xFF, 0xFF}),
         {unit(0, bytes({0xAA}))}},
        {"an implausible size rejected at once",
         bytes({0xFF, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01}) + abc,
         {unit(0, "ABC")}},
        {"garbage after a unit, its final 0xFF starting the next",
         framed(2, "x") + bytes({0x12, 0x34, 0xFF}) + bytes({0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF}),
         {unit(2, "x"), unit(3, "")}},
        {"a false marker holding back the unit inside its size",
         bytes({0xFF, 0x00, 0x07, 0x00, 0x00, 0x00, 0x05}) + framed(2, ""),
         {unit(2, "")}},
        {"units back to back",
         framed(0, "one") + framed(1, "") + framed(2, "three"),
         {unit(0, "one"), unit(1, ""), unit(2, "three")}},
        {"only garbage", bytes({0x01, 0xFF, 0x01, 0xFF, 0xFF, 0x02, 0x00}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        feeds.expectEveryCutGives(c.input, c.expected);
    }
}

TEST(CCAPIBinaryUnitParser, AByteReturnsExactlyTheUnitsItCompleted) {
    // Two units in one answer: one per feed, each on its last byte.
    CCAPIBinaryUnitParser parser;
    // Each frame is 9 + 1 = 10 bytes long, so index 9 ends the first unit and index 19 the second.
    const std::string two = framed(0, "a") + framed(1, "b");
    for (std::size_t i = 0; i < two.size(); ++i) {
        auto units = parser.feed(std::uint8_t(two[i]));
        if (i == 9) {
            EXPECT_EQ(units, std::vector{unit(0, "a")});
        } else if (i == two.size() - 1) {
            EXPECT_EQ(units, std::vector{unit(1, "b")});
        } else {
            EXPECT_TRUE(units.empty()) << i;
        }
    }

    // A false marker whose size covers two complete units releases both with the byte that
    // rejects it.
    CCAPIBinaryUnitParser held;
    // 0x12 is 18, the length of two empty units of 9 bytes, so both count as payload until the end
    // marker is due. The first 00 there releases nothing yet; the second, byte 27, completes the
    // failed marker and sets both free.
    const std::string input = bytes({0xFF, 0x00, 0x07, 0x00, 0x00, 0x00, 0x12}) + framed(2, "") +
                              framed(2, "") + bytes({0x00, 0x00});
    ASSERT_EQ(input.size(), 27U);
    for (std::size_t i = 0; i + 1 < input.size(); ++i) {
        EXPECT_TRUE(held.feed(std::uint8_t(input[i])).empty()) << i;
    }
    EXPECT_EQ(held.feed(std::uint8_t(input.back())), (std::vector{unit(2, ""), unit(2, "")}));
}

TEST(CCAPIBinaryUnitParser, SizesUpToTheLimitAreAwaitedAndOneMoreIsRejectedAtOnce) {
    // 16,777,216 is accepted: the parser waits for the whole payload.
    std::string payload(CCAPIBinaryUnitParser::maximumSize, '\0');
    // Puts FF 00, which looks like a start marker, at regular places in the payload, so that a
    // parser which searched the payload for markers would be caught.
    for (std::size_t i = 0; i < payload.size(); i += 4093) {
        payload[i] = char(0xFF);
    }
    const std::string largest = framed(4, payload);
    {
        CCAPIBinaryUnitParser parser;
        std::vector<Unit> out;
        for (std::size_t at = 0; at + 1 < largest.size(); at += 65536) {
            const std::size_t n = std::min<std::size_t>(65536, largest.size() - 1 - at);
            for (auto& u : parser.feed(std::string_view(largest).substr(at, n))) {
                out.push_back(std::move(u));
            }
        }
        EXPECT_TRUE(out.empty());
        out = parser.feed(std::uint8_t(largest.back()));
        ASSERT_EQ(out.size(), 1U);
        EXPECT_EQ(out[0].type, 4);
        EXPECT_TRUE(out[0].payload == payload);
    }
    // 16,777,217 is dropped as soon as the header is there: the unit behind it comes out with
    // its own last byte, not 16 MB later.
    {
        CCAPIBinaryUnitParser parser;
        const std::string input = bytes({0xFF, 0x00, 0x09, 0x01, 0x00, 0x00, 0x01}) + framed(5, "z");
        for (std::size_t i = 0; i + 1 < input.size(); ++i) {
            EXPECT_TRUE(parser.feed(std::uint8_t(input[i])).empty()) << i;
        }
        EXPECT_EQ(parser.feed(std::uint8_t(input.back())), std::vector{unit(5, "z")});
    }
}

TEST(CCAPIBinaryUnitParser, RunsAgreeWithSingleBytesOnStreamsOfUnitFragments) {
    // The fragments join into partial headers and false markers. After a marker and a type, 01 00
    // 00 01 makes a size one over the limit.
    const std::size_t units = feeds.expectRunsAgreeOnRandomStreams(
        {bytes({0xFF}), bytes({0x00}), bytes({0xFF, 0x00}), bytes({0x01}), bytes({0x00, 0x00, 0x00, 0x02}),
         bytes({0xFF, 0xFF}), bytes({0x01, 0x00, 0x00, 0x01}), framed(3, "ab"),
         framed(0, bytes({0xFF, 0x00}))},
        300, 60);
    // Two feeds that both find nothing would agree as well, so the streams must also have yielded
    // units.
    EXPECT_GT(units, 300U);
}

} // namespace
} // namespace korvane
