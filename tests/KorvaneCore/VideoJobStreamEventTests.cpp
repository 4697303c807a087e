/*
 * Exercises the decoding of one server-sent event into a video job event: a name and a JSON text
 * go in, and a job, log, done or reconnect event comes out, or nothing. Tables of inputs run
 * through the shared decode helper and are compared as whole values, so a wrong default in one
 * field fails its case. Missing or null optional fields fall back to defaults and numbers are
 * clamped, while a field of the wrong type rejects the whole event. The last test separates the
 * events that end the stream from those that don't.
 */
#include "KorvaneCore/video/VideoJobStreamEvent.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Builds the parser's event by hand, so no stream text has to be parsed. The name is optional
// because an event may come without one. The third field is "7" for each case and no expected
// value equals it, so a decoder that mixed it into the result would fail the comparisons.
std::optional<VideoJobStreamEvent> decode(std::optional<std::string> name, std::string data) {
    return VideoJobStreamEvent::decoding(SSEParser::Event{std::move(name), std::move(data), "7"});
}

// The trailing defaults are what decoding gives for absent fields: progress 0, no error code and
// no video. The active flag has no default, so each expectation must spell out whether the job
// still runs.
VideoJobStreamState state(std::int64_t id, std::string status, bool active, std::int64_t progress = 0,
                          std::optional<std::string> errorCode = std::nullopt,
                          std::optional<std::int64_t> videoId = std::nullopt) {
    return {id, std::move(status), active, progress, std::move(errorCode), videoId};
}

// Without an "active" field the flag follows from the status: succeeded, failed, canceled and
// timed_out mean inactive, and other text, even "thinking" or "FAILED", means active. A boolean
// "active" overrides that, while null counts as absent. Progress is held to 0 through 100, so 140
// becomes 100 and -5 becomes 0, and an empty error code becomes none.
TEST(VideoJobStreamEvent, DecodesTheJobsStateWithItsDefaultsAndLimits) {
    const struct {
        const char* name;
        const char* event;
        // A std::string rather than a char pointer, so each case can be handed to decode, which
        // takes its own copy and moves it into the event.
        std::string data;
        VideoJobStreamEvent expected;
    } cases[] = {
        {"only id and status", "job", R"({"id":5,"status":"generating"})",
         VideoJobStreamEvent::job(state(5, "generating", true))},
        {"done with a video", "done", R"({"id":5,"status":"succeeded","videoId":42})",
         VideoJobStreamEvent::done(state(5, "succeeded", false, 0, std::nullopt, 42))},
        {"a status that is no phase", "job", R"({"id":1,"status":"thinking"})",
         VideoJobStreamEvent::job(state(1, "thinking", true))},
        {"a phase in capitals", "job", R"({"id":1,"status":"FAILED"})",
         VideoJobStreamEvent::job(state(1, "FAILED", true))},
        {"timed out", "job", R"({"id":1,"status":"timed_out"})",
         VideoJobStreamEvent::job(state(1, "timed_out", false))},
        {"canceled", "done", R"({"id":1,"status":"canceled"})",
         VideoJobStreamEvent::done(state(1, "canceled", false))},
        {"active wins over a failed status", "job", R"({"id":1,"status":"failed","active":true})",
         VideoJobStreamEvent::job(state(1, "failed", true))},
        {"active wins over a running status", "job", R"({"id":1,"status":"queued","active":false})",
         VideoJobStreamEvent::job(state(1, "queued", false))},
        {"progress 140", "job", R"({"id":1,"status":"queued","progress":140})",
         VideoJobStreamEvent::job(state(1, "queued", true, 100))},
        {"progress -5", "job", R"({"id":1,"status":"queued","progress":-5})",
         VideoJobStreamEvent::job(state(1, "queued", true, 0))},
        {"progress null", "job", R"({"id":1,"status":"queued","progress":null})",
         VideoJobStreamEvent::job(state(1, "queued", true, 0))},
        {"progress 37", "job", R"({"id":1,"status":"queued","progress":37})",
         VideoJobStreamEvent::job(state(1, "queued", true, 37))},
        {"an empty error code", "done", R"({"id":1,"status":"failed","errorCode":""})",
         VideoJobStreamEvent::done(state(1, "failed", false))},
        {"an error code", "done", R"({"id":1,"status":"failed","errorCode":"queue_timeout"})",
         VideoJobStreamEvent::done(state(1, "failed", false, 0, "queue_timeout"))},
        {"nulls and unknown keys", "job",
         R"({"id":1,"status":"queued","active":null,"errorCode":null,"videoId":null,"extra":[1]})",
         VideoJobStreamEvent::job(state(1, "queued", true))},
        {"a whole number written with a point", "job", R"({"id":3.0,"status":"queued"})",
         VideoJobStreamEvent::job(state(3, "queued", true))},
    };
    for (const auto& c : cases) {
        std::optional<VideoJobStreamEvent> event = decode(c.event, c.data);
        // ASSERT rather than EXPECT, because the next line dereferences the optional. A case that
        // decodes to nothing ends the test here, and the cases after it don't run.
        ASSERT_TRUE(event) << c.name;
        EXPECT_EQ(*event, c.expected) << c.name;
    }
}

// A log line needs only its id; the level falls back to "info", the texts to empty and the time to
// 0. Absent progress stays nullopt here instead of becoming 0 as it does for a job, yet a given
// one is clamped the same way, 120 to 100 and -1 to 0. A reconnect position below zero becomes 0.
TEST(VideoJobStreamEvent, DecodesLogLinesAndReconnects) {
    const struct {
        const char* name;
        const char* event;
        std::string data;
        VideoJobStreamEvent expected;
    } cases[] = {
        {"a log line with only its id", "log", R"({"id":9})",
         VideoJobStreamEvent::log({9, "info", "", "", std::nullopt, 0})},
        {"a whole log line", "log",
         R"({"id":9,"level":"warn","phase":"rendering","message":"Slow frame","progress":40,"createdAt":1700000000.25})",
         VideoJobStreamEvent::log({9, "warn", "rendering", "Slow frame", 40, 1700000000.25})},
        {"a log line's progress 120", "log", R"({"id":9,"progress":120})",
         VideoJobStreamEvent::log({9, "info", "", "", 100, 0})},
        {"a log line's progress -1", "log", R"({"id":9,"progress":-1})",
         VideoJobStreamEvent::log({9, "info", "", "", 0, 0})},
        {"reconnect after 17", "reconnect", R"({"after":17})", VideoJobStreamEvent::reconnect(17)},
        {"reconnect after -5", "reconnect", R"({"after":-5})", VideoJobStreamEvent::reconnect(0)},
    };
    for (const auto& c : cases) {
        std::optional<VideoJobStreamEvent> event = decode(c.event, c.data);
        ASSERT_TRUE(event) << c.name;
        EXPECT_EQ(*event, c.expected) << c.name;
    }
    // Both inputs already decoded in the table above, where a failure would have ended the test,
    // so the arrow has a value to work on. A log line has an id of 9, but that isn't reported as a
    // position to resume after.
    EXPECT_EQ(decode("reconnect", R"({"after":17})")->after(), 17);
    EXPECT_EQ(decode("log", R"({"id":9})")->after(), std::nullopt);
}

// A value of the wrong type isn't replaced by a default: progress "50" or 50.5 loses the whole
// event, although null progress gives 0. Names must match exactly, so "Job" isn't "job", and the
// JSON has to be an object at its top level.
TEST(VideoJobStreamEvent, GivesNothingForUnknownNamesAndUndecodableData) {
    const struct {
        const char* name;
        // Optional here, unlike in the other tables, to allow the case of an event without a name.
        std::optional<std::string> event;
        std::string data;
    } cases[] = {
        {"no name", std::nullopt, R"({"id":1,"status":"queued"})"},
        {"another letter case", "Job", R"({"id":1,"status":"queued"})"},
        {"an unknown name", "message", R"({"id":1,"status":"queued"})"},
        {"no id", "job", R"({"status":"queued"})"},
        {"a null id", "job", R"({"id":null,"status":"queued"})"},
        {"the id as a string", "job", R"({"id":"1","status":"queued"})"},
        {"no status", "done", R"({"id":1})"},
        {"active as a string", "job", R"({"id":1,"status":"queued","active":"yes"})"},
        {"progress as a string", "job", R"({"id":1,"status":"queued","progress":"50"})"},
        {"a fractional progress", "job", R"({"id":1,"status":"queued","progress":50.5})"},
        {"an error code as a number", "done", R"({"id":1,"status":"failed","errorCode":3})"},
        {"a log line without id", "log", R"({"message":"hi"})"},
        {"a log line's level as a number", "log", R"({"id":1,"level":2})"},
        {"a reconnect without after", "reconnect", "{}"},
        {"not JSON", "job", "{nope"},
        {"empty data", "job", ""},
        {"a JSON array", "job", R"([{"id":1,"status":"queued"}])"},
        {"a JSON string", "reconnect", R"("17")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(c.event, c.data), std::nullopt) << c.name;
    }
}

// Being terminal depends on the kind of event and not on the state it carries: a job event with an
// inactive state still differs from a done event with that same state.
TEST(VideoJobStreamEvent, OnlyDoneAndReconnectEndTheStream) {
    EXPECT_FALSE(VideoJobStreamEvent::job(state(1, "queued", true)).isTerminal());
    EXPECT_FALSE(VideoJobStreamEvent::log({1, "info", "", "", std::nullopt, 0}).isTerminal());
    EXPECT_TRUE(VideoJobStreamEvent::done(state(1, "succeeded", false)).isTerminal());
    EXPECT_TRUE(VideoJobStreamEvent::reconnect(3).isTerminal());
    // The same state as a job and as its end are different events.
    EXPECT_NE(VideoJobStreamEvent::job(state(1, "succeeded", false)),
              VideoJobStreamEvent::done(state(1, "succeeded", false)));
}

} // namespace
