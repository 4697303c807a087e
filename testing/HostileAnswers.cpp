#include "testing/HostileAnswers.h"

#include <memory>
#include <optional>

namespace korvane::testing {

namespace {

std::string sseEvent(const std::string& json) {
    return "data: " + json + "\n\n";
}

std::string textDelta(const std::string& id, const std::string& delta) {
    return sseEvent(R"({"type":"text-delta","id":")" + id + R"(","delta":")" + delta + R"("})");
}

const std::string replyStart = sseEvent(R"({"type":"start","messageId":"hostile"})");
const std::string replyFinish = sseEvent(R"({"type":"finish","messageMetadata":{"chatId":"hostile-chat"}})");

// The stream in pieces of about `piece` bytes, so that it arrives as a server would write it.
ScriptedResponse streamed(const std::string& body, std::size_t piece = 64 * 1024) {
    ScriptedResponse response;
    response.headers = {{"Content-Type", "text/event-stream"}};
    for (std::size_t at = 0; at < body.size(); at += piece)
        response.stream.push_back(StreamStep{body.substr(at, piece)});
    return response;
}

// One text part holding `markdown` (JSON-escaped already), sent in deltas of `delta` bytes.
ScriptedResponse markdownReply(const std::string& markdown, std::size_t delta = 32 * 1024) {
    std::string body = replyStart + sseEvent(R"({"type":"text-start","id":"t"})");
    for (std::size_t at = 0; at < markdown.size(); at += delta) {
        std::size_t end = std::min(markdown.size(), at + delta);
        // Never between an escape's backslash and what it escapes.
        while (end < markdown.size() && end > at && markdown[end - 1] == '\\')
            --end;
        body += textDelta("t", markdown.substr(at, end - at));
        at = end - delta;
    }
    body += sseEvent(R"({"type":"text-end","id":"t"})") + replyFinish;
    return streamed(body);
}

// A stream that opens with `opening`, goes on with `events` events, the i-th `event(i)`, and ends
// with `closing`, made as it is written in pieces of about 64 KiB rather than held whole.
ScriptedResponse generatedStream(std::string opening, std::size_t events,
                                 std::function<std::string(std::size_t)> event, std::string closing) {
    ScriptedResponse response;
    response.headers = {{"Content-Type", "text/event-stream"}};
    response.stream.push_back(StreamStep{std::move(opening)});
    auto made = std::make_shared<std::size_t>(0);
    auto closed = std::make_shared<bool>(false);
    response.streamMore = [=]() -> std::optional<StreamStep> {
        if (*made == events) {
            if (*closed)
                return std::nullopt;
            *closed = true;
            return StreamStep{closing};
        }
        std::string piece;
        while (*made < events && piece.size() < 64 * 1024)
            piece += event((*made)++);
        return StreamStep{std::move(piece)};
    };
    return response;
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

std::vector<HostileAnswer> hostileAssistantReplies() {
    const std::string tooLarge = "The reply was too large to show in full.";
    std::vector<HostileAnswer> rows;
    // The two streams a reader must leave early are far longer than the client's own read-ahead
    // and the system's socket buffers between the two ends together (tens of megabytes at most), so
    // that a reader that stops is seen to leave before the end.
    // Small deltas as fast as they are read, 256 MiB of them, well past what is read of a reply.
    rows.push_back({"aReplyFlood",
                    [] {
                        const std::string delta = textDelta("t", "flood flood flood ");
                        return generatedStream(
                            replyStart + sseEvent(R"({"type":"text-start","id":"t"})"),
                            (std::size_t{256} << 20) / delta.size(), [delta](std::size_t) { return delta; },
                            "");
                    },
                    tooLarge});
    // Two million tiny text parts, about 300 MB.
    rows.push_back({"manyParts",
                    [] {
                        return generatedStream(
                            replyStart, 2'000'000,
                            [](std::size_t i) {
                                const std::string id = "p" + std::to_string(i);
                                return sseEvent(R"({"type":"text-start","id":")" + id + R"("})") +
                                       textDelta(id, "x") +
                                       sseEvent(R"({"type":"text-end","id":")" + id + R"("})");
                            },
                            replyFinish);
                    },
                    tooLarge});
    // One delta of 15 MiB, just under the 16 MiB event limit.
    rows.push_back({"aNearLimitDelta",
                    [] {
                        return streamed(replyStart + sseEvent(R"({"type":"text-start","id":"t"})") +
                                        textDelta("t", std::string(15 * 1024 * 1024, 'n')) + replyFinish);
                    },
                    tooLarge});
    // One event over the limit.
    rows.push_back({"anEventOverTheLimit",
                    [] {
                        return streamed(replyStart + sseEvent(R"({"type":"text-start","id":"t"})") +
                                        textDelta("t", "Before it. ") +
                                        textDelta("t", std::string(17 * 1024 * 1024, 'o')));
                    },
                    tooLarge});
    rows.push_back({"deepListMarkdown", [] { return markdownReply(repeated("- ", 100000) + "deep"); }, ""});
    rows.push_back({"deepQuoteMarkdown", [] { return markdownReply(repeated("> ", 100000) + "deep"); }, ""});
    rows.push_back({"deepEmphasisMarkdown",
                    [] { return markdownReply(repeated("*_", 100000) + "deep" + repeated("_*", 100000)); },
                    ""});
    rows.push_back({"nestedListLinesMarkdown",
                    [] {
                        std::string lines;
                        for (int i = 0; i < 600; ++i)
                            lines += std::string(std::size_t(i), ' ') + "- level\\n";
                        return markdownReply(lines);
                    },
                    ""});
    // A 10 MB code block and a table of 200 columns and 20,000 rows: more than is read of a reply.
    rows.push_back({"aHugeCodeBlockMarkdown",
                    [] { return markdownReply("```\\n" + repeated("int x = 1; // code\\n", 10000000 / 20)); },
                    tooLarge});
    rows.push_back({"aHugeTableMarkdown",
                    [] {
                        const std::string row = repeated("| c ", 200) + "|\\n";
                        return markdownReply(row + repeated("|---", 200) + "|\\n" + repeated(row, 20000));
                    },
                    tooLarge});
    return rows;
}

} // namespace korvane::testing
