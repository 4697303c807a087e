#include "testing/HostileAnswers.h"

#include <chrono>
#include <cstdint>
#include <limits>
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
    for (std::size_t at = 0; at < body.size(); at += piece) {
        response.stream.push_back(StreamStep{body.substr(at, piece)});
    }
    return response;
}

// One text part holding `markdown` (JSON-escaped already), sent in deltas of `delta` bytes.
ScriptedResponse markdownReply(const std::string& markdown, std::size_t delta = 32 * 1024) {
    std::string body = replyStart + sseEvent(R"({"type":"text-start","id":"t"})");
    for (std::size_t at = 0; at < markdown.size(); at += delta) {
        std::size_t end = std::min(markdown.size(), at + delta);
        // Never between an escape's backslash and what it escapes.
        while (end < markdown.size() && end > at && markdown[end - 1] == '\\') {
            --end;
        }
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
            if (*closed) {
                return std::nullopt;
            }
            *closed = true;
            return StreamStep{closing};
        }
        std::string piece;
        while (*made < events && piece.size() < 64 * 1024) {
            piece += event((*made)++);
        }
        return StreamStep{std::move(piece)};
    };
    return response;
}

// One event of the type, with a member of a text just short of the event limit (the event's
// line and data together), made as it is written.
std::string nearLimitEvent(const std::string& head, const std::string& tail) {
    constexpr std::size_t eventLimit = 16 * 1024 * 1024;
    std::string event = "data: " + head + "\"";
    event.append(eventLimit - 1024 - event.size() - tail.size(), 'n');
    return event + "\"" + tail + "\n\n";
}

// A reply that says a few words first, then `parts` near-limit events of the kind `event(i)`.
ScriptedResponse nearLimitParts(std::function<std::string(std::size_t)> event) {
    return generatedStream(replyStart + sseEvent(R"({"type":"text-start","id":"t"})") +
                               textDelta("t", "Here is what I found.") +
                               sseEvent(R"({"type":"text-end","id":"t"})"),
                           255, std::move(event), replyFinish);
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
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
    // 255 parts of each kind that is not streamed text, each just under the event limit: together
    // gigabytes.
    rows.push_back({"nearLimitToolOutputs",
                    [] {
                        return nearLimitParts([](std::size_t i) {
                            const std::string id = "c" + std::to_string(i);
                            return sseEvent(R"({"type":"tool-input-available","toolCallId":")" + id +
                                            R"(","toolName":"searchLibrary","input":{}})") +
                                   nearLimitEvent(R"({"type":"tool-output-available","toolCallId":")" + id +
                                                      R"(","output":{"blob":)",
                                                  "}}");
                        });
                    },
                    tooLarge});
    rows.push_back({"nearLimitToolInputs",
                    [] {
                        return nearLimitParts([](std::size_t i) {
                            return nearLimitEvent(R"({"type":"tool-input-available","toolCallId":"c)" +
                                                      std::to_string(i) +
                                                      R"(","toolName":"searchLibrary","input":{"blob":)",
                                                  "}}");
                        });
                    },
                    tooLarge});
    rows.push_back({"nearLimitDataParts",
                    [] {
                        return nearLimitParts([](std::size_t i) {
                            return nearLimitEvent(R"({"type":"data-result","id":"d)" + std::to_string(i) +
                                                      R"(","data":{"blob":)",
                                                  "}}");
                        });
                    },
                    tooLarge});
    // A few words, then nothing, the connection held open.
    rows.push_back({"aStalledStream",
                    [] {
                        ScriptedResponse response = streamed(
                            replyStart + sseEvent(R"({"type":"text-start","id":"t"})") +
                            textDelta("t", "Let me look.") + sseEvent(R"({"type":"text-end","id":"t"})"));
                        response.ending = ScriptedResponse::Ending::holdOpen;
                        return response;
                    },
                    "Couldn't reach Tobrin. Check your connection.", true});
    // A few words, then keep-alive comments as fast as they are read, without end.
    rows.push_back({"aCommentFlood",
                    [] {
                        return generatedStream(
                            replyStart + sseEvent(R"({"type":"text-start","id":"t"})") +
                                textDelta("t", "Let me look.") + sseEvent(R"({"type":"text-end","id":"t"})"),
                            std::numeric_limits<std::size_t>::max(),
                            [](std::size_t) { return std::string(": keep-alive\n\n"); }, "");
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
                        for (int i = 0; i < 600; ++i) {
                            lines += std::string(std::size_t(i), ' ') + "- level\\n";
                        }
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

std::vector<HostileAnswer> hostilePictureDownloads() {
    const std::string failed = "Couldn’t download the picture.";
    return {
        {"aDownloadWithoutEnd",
         [] {
             return ScriptedResponse{.headers = {{"Content-Type", "image/png"}},
                                     .generatedBodySize = std::numeric_limits<std::uint64_t>::max(),
                                     .generatedChunked = true};
         },
         failed},
        // A terabyte, said before the body.
        {"aDownloadAnnouncedTooLong",
         [] {
             return ScriptedResponse{.headers = {{"Content-Type", "image/png"}},
                                     .generatedBodySize = std::uint64_t{1} << 40};
         },
         failed},
        // 64 KiB every 50 ms, without end: still coming long after the quit.
        {"aSlowDownloadWithoutEnd",
         [] {
             ScriptedResponse response{.headers = {{"Content-Type", "image/png"}}};
             response.streamMore = [piece = std::string(64 * 1024, 's')]() -> std::optional<StreamStep> {
                 return StreamStep{.data = piece, .delay = std::chrono::milliseconds(50)};
             };
             return response;
         },
         ""},
    };
}

std::vector<HostileAnswer> hostileStartAnswers() {
    const std::string timedOut = "The request timed out.";
    return {
        // A byte a second for ten minutes, of an answer that says it is four kilobytes long.
        {"aSlowLorisStart",
         [] {
             ScriptedResponse response{
                 .headers = {{"Content-Type", "application/json"}, {"Content-Length", "4096"}},
                 .ending = ScriptedResponse::Ending::holdOpen};
             for (int i = 0; i < 600; ++i) {
                 response.stream.push_back(
                     StreamStep{i == 0 ? "{" : " ", "", std::chrono::seconds(i == 0 ? 0 : 1)});
             }
             return response;
         },
         timedOut},
        {"aSilentStart",
         [] { return ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer}; }, timedOut},
    };
}

} // namespace korvane::testing
