#include "KorvaneCore/stream/SSEParser.h"
#include "Networking/URLError.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::string_view_literals;

namespace {

using Event = SSEParser::Event;
using Events = std::vector<Event>;

Event event(std::string data, std::optional<std::string> name = std::nullopt,
            std::optional<std::string> id = std::nullopt) {
    return Event{std::move(name), std::move(data), std::move(id)};
}

// What a whole body gives, fed as the pieces cut at the given offsets.
Events parse(std::string_view body, std::vector<std::size_t> cuts = {}) {
    SSEParser parser;
    Events events;
    std::size_t start = 0;
    cuts.push_back(body.size());
    for (auto cut : cuts) {
        for (auto& e : parser.feed(body.substr(start, cut - start))) {
            events.push_back(std::move(e));
        }
        start = cut;
    }
    for (auto& e : parser.finish()) {
        events.push_back(std::move(e));
    }
    return events;
}

std::string withLineEnds(std::string_view body, std::string_view end) {
    std::string out;
    for (char c : body) {
        if (c == '\n') {
            out += end;
        } else {
            out += c;
        }
    }
    return out;
}

// A turn as the service sends it: comments as keep-alives, names and ids, data split over lines,
// text in several scripts (so cuts fall inside characters) and an event left without its blank line.
constexpr std::string_view recordedTurn =
    ": keep-alive\n"
    "\n"
    "id: 1\n"
    "data: {\"type\":\"start\",\"messageId\":\"m1\"}\n"
    "\n"
    "event: delta\n"
    "data: {\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"Grüße, 東京 \xF0\x9F\x93\xB7\"}\n"
    "\n"
    "retry: 3000\n"
    "data:first\n"
    "data:  second\n"
    "data\n"
    "\n"
    "event:\n"
    "id\n"
    "data: [DONE]\n"
    "\n"
    "data: pending";

const Events recordedEvents = {
    event(R"({"type":"start","messageId":"m1"})", std::nullopt, "1"),
    event("{\"type\":\"text-delta\",\"id\":\"t\",\"delta\":\"Grüße, 東京 \xF0\x9F\x93\xB7\"}", "delta", "1"),
    event("first\n second\n", std::nullopt, "1"),
    event("[DONE]", std::nullopt, ""),
    event("pending", std::nullopt, ""),
};

} // namespace

TEST(SSEParser, EveryCutAndEveryLineEndGiveTheEventsOfTheWholeBody) {
    struct Variant {
        const char* name;
        std::string body;
    };
    const Variant variants[] = {
        {"LF", std::string(recordedTurn)},
        {"CR LF", withLineEnds(recordedTurn, "\r\n")},
        {"CR", withLineEnds(recordedTurn, "\r")},
        {"byte-order mark", "\xEF\xBB\xBF" + withLineEnds(recordedTurn, "\r\n")},
    };
    for (const auto& variant : variants) {
        ASSERT_EQ(parse(variant.body), recordedEvents) << variant.name;
        // Two pieces at every offset: a cut right after a CR, between CR and LF, inside the mark
        // and inside a four-byte character all happen on the way.
        for (std::size_t cut = 0; cut <= variant.body.size(); ++cut) {
            EXPECT_EQ(parse(variant.body, {cut}), recordedEvents) << variant.name << " cut at " << cut;
        }
        std::vector<std::size_t> everyByte;
        for (std::size_t cut = 1; cut < variant.body.size(); ++cut) {
            everyByte.push_back(cut);
        }
        EXPECT_EQ(parse(variant.body, everyByte), recordedEvents) << variant.name << " byte by byte";
    }
}

TEST(SSEParser, FeedGivesOnlyWhatItsBytesCompleted) {
    SSEParser parser;
    EXPECT_EQ(parser.feed("data: a\r"), Events{});
    // The LF after the CR of the previous piece ends nothing; the next CR ends the blank line.
    EXPECT_EQ(parser.feed("\n\r"), Events{event("a")});
    // A second CR is a second line end: two blank lines complete nothing more.
    EXPECT_EQ(parser.feed("data: b\r\r\r"), Events{event("b")});
    EXPECT_EQ(parser.feed(""), Events{});
    EXPECT_EQ(parser.finish(), Events{});
}

TEST(SSEParser, FieldsFollowTheirLineRules) {
    struct Case {
        const char* name;
        std::string_view body;
        Events events;
    };
    const Case cases[] = {
        {"one space after the colon is dropped", "data: hello\n\n", {event("hello")}},
        {"no space", "data:hello\n\n", {event("hello")}},
        {"two spaces keep one", "data:  hello\n\n", {event(" hello")}},
        {"a bare field name is an empty value", "data\n\n", {event("")}},
        {"an empty event name is no name", "event:\ndata: a\n\n", {event("a")}},
        {"a name is kept for its event only",
         "event: x\ndata: a\n\ndata: b\n\n",
         {event("a", "x"), event("b")}},
        {"an id with NUL is ignored",
         "id: 7\ndata: a\n\nid: 8\0\ndata: b\n\n"sv,
         {event("a", std::nullopt, "7"), event("b", std::nullopt, "7")}},
        {"a comment and a blank line", ": hello\n\n", {}},
        {"a blank line drops a name without data", "event: x\n\ndata: a\n\n", {event("a")}},
        {"names match exactly", "Data: a\nDATA: b\ndata : c\n\n", {}},
        {"the mark later on stays",
         "data: a\n\n\xEF\xBB\xBF"
         "data: b\n\n\xEF\xBB\xBF\n",
         {event("a")}},
        {"ill-formed bytes become U+FFFD", "data: a\xFF\xC3\n\n", {event("a\uFFFD\uFFFD")}},
        {"a field left without a line end", "data: a", {event("a")}},
        {"a data line without the blank line", "data: a\n", {event("a")}},
        {"a mark on a line that never ended",
         "\xEF\xBB\xBF"
         "data: a",
         {event("a")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(c.body), c.events) << c.name;
    }

    // Past the first line end the mark is text like any other.
    EXPECT_EQ(parse("data: a\n\ndata: \xEF\xBB\xBF"
                    "b\n\n"),
              (Events{event("a"), event("\uFEFFb")}));
}

TEST(SSEParser, FinishFlushesThePendingEventAndStartsAfresh) {
    SSEParser parser;
    EXPECT_EQ(parser.feed("id: 9\ndata: a\n"), Events{});
    EXPECT_EQ(parser.finish(), Events{event("a", std::nullopt, "9")});
    EXPECT_EQ(parser.finish(), Events{});
    // The id of the earlier stream is gone, and the mark is looked for again.
    EXPECT_EQ(parser.feed("\xEF\xBB\xBF"
                          "data: b\n\n"),
              Events{event("b")});
}

// A line that never ends, or an event that never ends, stops at the parser's limit instead of
// growing without bound; an event just within it comes through whole.
TEST(SSEParser, AnEventPastItsLimitFailsAsAnAnswerTooLarge) {
    constexpr std::size_t limit = 64 * 1024;
    const std::string piece(4096, 'x');
    struct Case {
        const char* name;
        std::string start;  // fed once
        std::string repeat; // then fed until the parser refuses
    };
    const Case cases[] = {
        {"one endless line", "data: ", piece},
        {"endless data lines", "", "data: " + piece + "\n"},
        {"endless comment", ":", piece},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SSEParser parser(limit);
        std::optional<URLError> error;
        std::size_t fed = 0;
        try {
            parser.feed(c.start);
            for (; fed < 2 * limit; fed += c.repeat.size()) {
                EXPECT_EQ(parser.feed(c.repeat), Events{});
            }
        } catch (const URLError& e) {
            error = e;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), URLError::Code::dataLengthExceedsMaximum);
        EXPECT_EQ(error->message(), "The server’s answer was larger than 65536 bytes.");
        EXPECT_LE(fed, limit);
        // The parser is as new, and reads the next stream.
        EXPECT_EQ(parser.feed("data: a\n\n"), Events{event("a")});
    }

    // Within the limit: the longest event that fits, then another; what each held is let go.
    SSEParser parser(limit);
    const std::string fits(limit - 16, 'y');
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parser.feed("data: " + fits + "\n\n"), Events{event(fits)});
    }
}
