/*
 * Feeds multipart streams to CCAPIMultipartParser and checks which bodies come out, and after
 * which byte. Two small adapters let a shared feeder drive either overload of the parser's feed,
 * so one input can go in byte by byte, in one run or cut in many places and must yield equal
 * bodies. Hand-written streams fix the rules for lengths, line ends and delimiters; stalled,
 * picture-filled and random streams then try those rules at size. The static contentLength is also
 * checked alone, without a stream.
 */
#include "KorvaneCCAPI/streams/CCAPIMultipartParser.h"
#include "ParserFeeds.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Body = CCAPIMultipartParser::Body;

// One call of feed may complete no body, one or several. Both adapters append them in order to a
// single list, so comparing lists ignores which call gave a body, as that may change with the
// cuts.
const testing::ParserFeeds<CCAPIMultipartParser, Body> feeds{
    [](CCAPIMultipartParser& parser, std::uint8_t byte, std::vector<Body>& out) {
        for (auto& body : parser.feed(byte)) {
            out.push_back(std::move(body));
        }
    },
    [](CCAPIMultipartParser& parser, std::string_view run, std::vector<Body>& out) {
        for (auto& body : parser.feed(run)) {
            out.push_back(std::move(body));
        }
    },
};

// The length comes from the view, so zero bytes inside a picture held in a std::string are kept. A
// literal, by contrast, ends at its first zero byte.
Body body(std::string_view text) {
    return Body(text.begin(), text.end());
}

struct Case {
    const char* name;
    std::string input;
    // In the order the parts come out; an empty list means that the input must yield no part at
    // all.
    std::vector<Body> expected;
};

TEST(CCAPIMultipartParser, EveryCutOfTheStreamGivesTheSameParts) {
    // A valid length alone ends the body: 10 covers all of a--frame-b (1 + 7 + 2 bytes), delimiter
    // included. Otherwise the body runs to the next delimiter, less a line end standing before it.
    // 9223372036854775808 is INT64_MAX + 1 and so counts as no length. An unreadable first length
    // line also rules out a later good one: obeying the 2 would give 12 in place of 12345.
    const std::vector<Case> cases{
        {"with a length",
         "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: 5\r\n\r\n12345\r\n--frame\r\n",
         {body("12345")}},
        {"without a length", "--frame\r\nContent-Type: image/jpeg\r\n\r\n12345\r\n--frame", {body("12345")}},
        {"lines ended by LF alone, with a length",
         "--frame\nContent-Type: image/jpeg\nContent-Length: 5\n\n12345\n",
         {body("12345")}},
        {"lines ended by LF alone, without a length",
         "--frame\nContent-Type: image/jpeg\n\n12345\n--frame",
         {body("12345")}},
        {"a length read in any case with spaces and tabs around",
         "--frame\r\n \tcOnTeNt-LeNgTh \t:\t 10 \t\r\n\r\na--frame-b\r\n--frame\r\n",
         {body("a--frame-b")}},
        {"a length of letters is no length",
         "--frame\r\nContent-Length: five\r\n\r\n12345\r\n--frame",
         {body("12345")}},
        {"a negative length is no length",
         "--frame\r\nContent-Length: -3\r\n\r\n12345\r\n--frame",
         {body("12345")}},
        {"a length beyond 64 bits is no length",
         "--frame\r\nContent-Length: 9223372036854775808\r\n\r\n12345\r\n--frame",
         {body("12345")}},
        {"the first length line decides",
         "--frame\r\nContent-Length: x\r\nContent-Length: 2\r\n\r\n12345\r\n--frame",
         {body("12345")}},
        {"an empty part",
         "--frame\r\nContent-Length: 0\r\n\r\n--frame\r\n\r\n\r\n--frame",
         {body(""), body("")}},
        {"a preamble",
         "This is the preamble.\r\nStill - a preamble\r\n--frame\r\n\r\nab\r\n--frame",
         {body("ab")}},
        {"two letters before the delimiter",
         "ab--frame\r\nContent-Length: 1\r\n\r\nX\r\n--frame\r\n",
         {body("X")}},
        {"bytes between parts",
         "--frame\r\nContent-Length: 2\r\n\r\nAB trailing--fr\r\n--frame\r\n\r\nCD\n--frame",
         {body("AB"), body("CD")}},
        {"a body cut at the delimiter's bytes",
         "--frame\r\n\r\nab--framecd\r\n--frame\r\n\r\nef\r\n--frame",
         {body("ab"), body("ef")}},
        {"nothing after the closing delimiter",
         "--frame\r\nContent-Length: 1\r\n\r\nA\r\n--frame--\r\n--frame\r\nContent-Length: "
         "1\r\n\r\nB\r\n--frame\r\n",
         {body("A")}},
        {"no delimiter at all", "just some\r\nlines of\r\ntext", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        feeds.expectEveryCutGives(c.input, c.expected);
    }
}

TEST(CCAPIMultipartParser, ContentLengthIsReadFromTheFirstLineNamedSo) {
    using Lines = std::vector<std::string_view>;
    // -3 is returned as read; it is the parser that treats a part with such a length as having
    // none. "Content-Length 4" lacks a colon and X-Content-Length is another name, so both are
    // passed over and 6 is found. 2x stands on a line with the right name, so the search ends
    // there with nullopt and the 3 is not used.
    const std::vector<std::pair<Lines, std::optional<std::int64_t>>> cases{
        {{"Content-Type: image/jpeg", "Content-Length: 12"}, 12},
        {{" \tcOnTeNt-LeNgTh\t : +7 \t"}, 7},
        {{"content-length:-3"}, -3},
        {{"Content-Length: 1.5"}, std::nullopt},
        {{"Content-Length:"}, std::nullopt},
        {{"Content-Length: 9223372036854775807"}, INT64_MAX},
        {{"Content-Length: 9223372036854775808"}, std::nullopt},
        {{"Content-Length: 2x", "Content-Length: 3"}, std::nullopt},
        {{"Content-Length 4", "X-Content-Length: 5", "Content-Length: 6"}, 6},
        {{}, std::nullopt},
    };
    for (const auto& [lines, expected] : cases) {
        // The list of lines may be empty, and then there is no first line to print.
        EXPECT_EQ(CCAPIMultipartParser::contentLength(lines), expected) << (lines.empty() ? "" : lines[0]);
    }
}

// The byte after which the first part came out of a byte-by-byte feed.
std::size_t firstPartAt(std::string_view input) {
    CCAPIMultipartParser parser;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (!parser.feed(std::uint8_t(input[i])).empty()) {
            return i;
        }
    }
    // npos equals no index in the input, so a part that fails to come out cannot match an expected
    // position.
    return std::string_view::npos;
}

TEST(CCAPIMultipartParser, APartComesOutWithItsLastByteOrWithTheNextDelimiter) {
    const std::string withLength = "--frame\r\nContent-Length: 5\r\n\r\n12345\r\n--frame\r\n";
    // With a length the part must not wait for the line end after it: the body starts at index 30,
    // so it is due at 34, the digit 5.
    EXPECT_EQ(firstPartAt(withLength), withLength.find("12345") + 4);
    const std::string lfOnly = "--frame\nContent-Length: 5\n\n12345";
    EXPECT_EQ(firstPartAt(lfOnly), lfOnly.size() - 1);
    const std::string withoutLength = "--frame\r\n\r\n12345\r\n--frame\r\n";
    // Without a length only the next delimiter shows where the body ends. It starts at index 18
    // and has seven bytes, so the part is due at 24, its last letter, before that line is
    // complete.
    EXPECT_EQ(firstPartAt(withoutLength), withoutLength.rfind("--frame") + 6);
}

// Whatever stalls, the bytes held are dropped once they pass the limit and the next delimiter
// starts parts again; a part or a line that arrives in many pieces is walked once, however long it
// runs, so byte by byte and in runs give the same parts.
TEST(CCAPIMultipartParser, AStalledPartIsDroppedAtTheLimitAndTheNextDelimiterResumes) {
    const std::size_t limit = CCAPIMultipartParser::maximumBuffered;
    std::string headerLines = "--frame\r\n";
    // Each line is only six bytes long, so it is their sum that must pass the limit.
    while (headerLines.size() <= limit) {
        headerLines += "X: y\r\n";
    }
    // Each stall is longer than the limit. In the first three the bytes in front of the run of
    // letters carry it over; the bare first line has nothing in front, hence limit + 1.
    const std::pair<const char*, std::string> stalls[] = {
        {"a part longer than what comes",
         "--frame\r\nContent-Length: 30000000\r\n\r\n" + std::string(limit, 'a')},
        {"a part without a length that never ends", "--frame\r\n\r\n" + std::string(limit, 'a')},
        {"a header line without end", "--frame\r\nX-Long: " + std::string(limit, 'a')},
        {"header lines without end", headerLines},
        {"a first line without end", std::string(limit + 1, 'a')},
    };
    const std::vector<Body> expected{body("OK")};
    for (const auto& [name, stall] : stalls) {
        SCOPED_TRACE(name);
        const std::string input = stall + "\r\n--frame\r\nContent-Length: 2\r\n\r\nOK\r\n--frame\r\n";
        EXPECT_EQ(feeds.byByte(input), expected);
        EXPECT_EQ(feeds.inRuns(input, {}), expected);
        // The first three cuts surround the limit itself. The last falls just before the colon of
        // the final Content-Length, so the resumed part must also survive a header split in two.
        for (std::size_t cut : {limit - 1, limit, limit + 1, input.size() - 20}) {
            EXPECT_EQ(feeds.inRuns(input, {cut}), expected) << cut;
        }
        EXPECT_EQ(feeds.randomly(input, 3, 1 << 20), expected);
    }

    // Bytes after the closing delimiter only pile up until the limit empties the buffer; the
    // delimiter that arrives after that starts parts again.
    const std::string closed = "--frame\r\n\r\nA\r\n--frame--\r\n" +
                               std::string(CCAPIMultipartParser::maximumBuffered, 'b') +
                               "--frame\r\n\r\nagain\r\n--frame";
    // A was complete before the closing delimiter. The second part shows that the closed state
    // ends too, and that its delimiter needs no line end in front of it.
    const std::vector<Body> again{body("A"), body("again")};
    EXPECT_EQ(feeds.byByte(closed), again);
    EXPECT_EQ(feeds.inRuns(closed, {}), again);
    EXPECT_EQ(feeds.randomly(closed, 5, 1 << 20), again);
}

TEST(CCAPIMultipartParser, RealPicturesComeOutWholeWithAndWithoutLengthsWhateverTheCuts) {
    testing::TemporaryDirectory folder;
    std::vector<Body> frames;
    std::string stream = "preamble\r\n";
    int n = 0;
    for (const auto& path : testing::makeJPEGFrames(folder.path(), 200, 160, 120)) {
        const std::string text = testing::readText(path);
        // Line ends go by threes and lengths by twos, so the first four pictures cover every mix:
        // 0 is LF with a length, 1 CRLF without, 2 CRLF with, 3 LF without.
        const bool crlf = n % 3 != 0;
        const char* eol = crlf ? "\r\n" : "\n";
        stream += std::string("--myboundary") + eol + "Content-Type: image/jpeg" + eol;
        if (n % 2 == 0) {
            stream += "Content-Length: " + std::to_string(text.size()) + eol;
        }
        // The first line end closes the headers with a blank line; the second belongs to the
        // stream and must not show up in the body.
        stream += eol + text + eol;
        frames.push_back(body(text));
        ++n;
    }
    // Also ends the last picture if that one was written without a length.
    stream += "--myboundary--\r\n";
    EXPECT_EQ(feeds.byByte(stream), frames);
    EXPECT_EQ(feeds.inRuns(stream, {}), frames);
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        EXPECT_EQ(feeds.randomly(stream, seed, seed < 6 ? 17 : 40000), frames) << seed;
    }
}

TEST(CCAPIMultipartParser, RunsAgreeWithSingleBytesOnStreamsOfPartFragments) {
    const std::size_t parts = feeds.expectRunsAgreeOnRandomStreams(
        {"--b", "--", "-", "\r\n", "\n", "\r", "Content-Length: 3", "content-length:0", " ", "x", "abc", ":",
         "--b\r\n\r\n", "--b\nContent-Length: 2\n\n"},
        300, 60);
    // Agreement between two empty results would prove nothing, so the random streams must also
    // have produced a fair number of parts.
    EXPECT_GT(parts, 300U);
}

} // namespace
} // namespace korvane
