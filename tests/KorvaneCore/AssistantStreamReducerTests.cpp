/*
 * Folds chunks into one assistant message and checks after each step both the signals returned and
 * the parts that result. JSON text is read into a chunk, AssistantStreamReducer applies it to its
 * message, and the signals tell the owner whether the structure changed, a part only grew,
 * metadata arrived or the turn ended. Chunks find their part through ids the reducer remembers, so
 * the order of calls matters: starts come before deltas, and a step reset or a removed part
 * changes which ids still lead somewhere. Each test begins with a fresh reducer.
 */
#include "KorvaneCore/assistant/AssistantStreamReducer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace korvane;

namespace {

using Signal = AssistantStreamSignal;
using Signals = AssistantStreamSignals;
using Date = AssistantStreamReducer::Date;
using C = AssistantToolState::Case;

// The reducer is handed the current time with each chunk, so a fixed base makes the reasoning
// times exact without reading a clock.
const Date t0 = Date(std::chrono::seconds(1'700'000'000));
const Signals none;
// `structural` is expected where a part is added, removed or changes state, `grown` mostly where
// an existing part takes more content, and `none` where the chunk had no effect. Comparing the
// whole list also fails on an extra signal.
const Signals structural{Signal::changed(true)};
const Signals grown{Signal::changed(false)};

JSONValue parse(std::string_view text) {
    return JSONValue::fromJSONData(text);
}

// Drives one reducer, started with message id "m0", straight from wire JSON. Calling it folds a
// chunk and returns the signals; the accessors read the message as it stands after that.
struct Fold {
    AssistantStreamReducer reducer{"m0"};

    // The JSON must have a string type: EXPECT_TRUE records a failure but does not leave the
    // function, and the chunk is dereferenced right after. `now` matters only to the tests that
    // check times.
    Signals operator()(std::string_view json, Date now = t0) {
        auto chunk = AssistantStreamChunk::fromJSONString(json);
        EXPECT_TRUE(chunk) << json;
        return reducer.apply(*chunk, now);
    }
    const std::vector<AssistantMessagePart>& parts() const { return reducer.message().parts; }
    // A part of another type is reported, and an empty T is returned so that the caller's
    // comparison can go on. That value is static because a reference to it leaves the function. An
    // index past the end throws from at().
    template <class T> const T& part(std::size_t index) const {
        const T* found = parts().at(index).as<T>();
        EXPECT_TRUE(found) << index;
        static const T empty{};
        return found ? *found : empty;
    }
    // The index must hold a tool part, since the pointer is dereferenced without a check.
    const AssistantToolPart& tool(std::size_t index) const { return *parts().at(index).toolPart(); }
};

} // namespace

TEST(AssistantStreamReducer, TextStreamsGrowAndClose) {
    Fold fold;
    EXPECT_EQ(fold.reducer.message().role, AssistantUIMessage::Role::assistant);
    EXPECT_EQ(fold(R"({"type":"text-start","id":"a"})"), structural);
    EXPECT_EQ(fold(R"({"type":"text-delta","id":"a","delta":"Hel"})"), grown);
    EXPECT_EQ(fold(R"({"type":"text-delta","id":"a","delta":"lo"})"), grown);
    // An end adds no text but closes the part, so it is reported as structural. The second member
    // of the text part is that open flag.
    EXPECT_EQ(fold(R"({"type":"text-end","id":"a"})"), structural);
    EXPECT_EQ(fold.part<AssistantTextPart>(0), (AssistantTextPart{"Hello", false}));
    // Ended or never started: nothing.
    EXPECT_EQ(fold(R"({"type":"text-delta","id":"a","delta":"!"})"), none);
    EXPECT_EQ(fold(R"({"type":"text-delta","id":"b","delta":"!"})"), none);
    EXPECT_EQ(fold(R"({"type":"text-end","id":"b"})"), none);

    // A second start under a used id opens a second part; the first stays open until the end.
    EXPECT_EQ(fold(R"({"type":"text-start","id":"c"})"), structural);
    EXPECT_EQ(fold(R"({"type":"text-start","id":"c"})"), structural);
    // Id "c" now leads to the newer part, so "x" lands at index 2 while index 1 stays empty and
    // open.
    EXPECT_EQ(fold(R"({"type":"text-delta","id":"c","delta":"x"})"), grown);
    EXPECT_EQ(fold.part<AssistantTextPart>(1), (AssistantTextPart{"", true}));
    EXPECT_EQ(fold.part<AssistantTextPart>(2), (AssistantTextPart{"x", true}));

    // A reasoning stream carries its times; one never ended ends when the turn does.
    EXPECT_EQ(fold(R"({"type":"reasoning-start","id":"r"})", t0 + std::chrono::seconds(1)), structural);
    EXPECT_EQ(fold(R"({"type":"reasoning-delta","id":"r","delta":"hm"})"), grown);
    EXPECT_EQ(fold(R"({"type":"text-delta","id":"r","delta":"x"})"), none) << "the streams are apart";
    EXPECT_EQ(fold(R"({"type":"reasoning-end","id":"r"})", t0 + std::chrono::seconds(2)), structural);
    EXPECT_EQ(fold(R"({"type":"reasoning-start","id":"s"})", t0 + std::chrono::seconds(3)), structural);
    // Start and end come from the time passed with those two chunks, t0+1 and t0+2. The delta in
    // between was folded at the default t0 and left both alone.
    EXPECT_EQ(
        fold.part<AssistantReasoningPart>(3),
        (AssistantReasoningPart{"hm", false, t0 + std::chrono::seconds(1), t0 + std::chrono::seconds(2)}));
    // Closes the parts still open, here the two texts under "c" and the reasoning "s", which takes
    // t0+9 as its end. The result tells whether there was anything to close, so the second call
    // returns false.
    EXPECT_TRUE(fold.reducer.finishOpenParts(t0 + std::chrono::seconds(9)));
    EXPECT_EQ(fold.part<AssistantTextPart>(1), (AssistantTextPart{"", false}));
    EXPECT_EQ(fold.part<AssistantTextPart>(2), (AssistantTextPart{"x", false}));
    EXPECT_EQ(
        fold.part<AssistantReasoningPart>(4),
        (AssistantReasoningPart{"", false, t0 + std::chrono::seconds(3), t0 + std::chrono::seconds(9)}));
    EXPECT_FALSE(fold.reducer.finishOpenParts(t0 + std::chrono::seconds(10)));
    EXPECT_TRUE(fold.reducer.activeTextParts().empty());
    // Closing the parts also ends their streams: a late delta for "c" finds no part to write to.
    EXPECT_EQ(fold(R"({"type":"text-delta","id":"c","delta":"y"})"), none);
}

TEST(AssistantStreamReducer, ResetStepTakesTheCurrentStepBack) {
    Fold fold;
    EXPECT_EQ(fold(R"({"type":"text-start","id":"a"})"), structural);
    // Adds a marker part at index 1, yet is reported as growth and not as a structural change.
    EXPECT_EQ(fold(R"({"type":"start-step"})"), grown);
    EXPECT_EQ(fold(R"({"type":"reset-step"})"), none) << "nothing after the marker";
    EXPECT_EQ(fold(R"({"type":"text-start","id":"b"})"), structural);
    EXPECT_EQ(fold(R"({"type":"tool-input-start","toolCallId":"c","toolName":"searchPhotos"})"), structural);
    // The parts are now text "a", the marker, text "b" and the tool call. The reset cuts back to
    // just after the last marker, which leaves two parts and keeps the marker itself.
    EXPECT_EQ(fold(R"({"type":"reset-step"})"), structural);
    ASSERT_EQ(fold.parts().size(), 2u);
    EXPECT_TRUE(fold.parts()[1].as<AssistantStepStart>());
    // Every stream opened before the reset is forgotten, the earlier step's included.
    EXPECT_EQ(fold(R"({"type":"text-delta","id":"b","delta":"x"})"), none);
    // The part of "a" is still in the message at index 0, but its id no longer leads to it.
    EXPECT_EQ(fold(R"({"type":"text-delta","id":"a","delta":"x"})"), none);
    EXPECT_EQ(fold(R"({"type":"tool-input-delta","toolCallId":"c","inputTextDelta":"{"})"), none);
    EXPECT_TRUE(fold.reducer.partialToolCalls().empty());

    // With no step marker the current step reaches back to the start of the message, so the reset
    // removes both parts.
    Fold unmarked;
    unmarked(R"({"type":"text-start","id":"a"})");
    unmarked(R"({"type":"file","url":"u","mediaType":"image/png"})");
    EXPECT_EQ(unmarked(R"({"type":"reset-step"})"), structural);
    EXPECT_TRUE(unmarked.parts().empty());
}

TEST(AssistantStreamReducer, MessageLevelChunksSignalInOrder) {
    Fold fold;
    const AssistantMessageMetadata model{.model = "large"};
    EXPECT_EQ(fold(R"({"type":"start","messageId":"m0"})"), none) << "the same id";
    // A new id changes the message first and the metadata signal follows; the list comparison pins
    // that order.
    EXPECT_EQ(fold(R"({"type":"start","messageId":"m1","messageMetadata":{"model":"large"}})"),
              (Signals{Signal::changed(true), Signal::Metadata{model}}));
    EXPECT_EQ(fold.reducer.message().id, "m1");
    const AssistantMessageMetadata both{.model = "large", .creditsRemaining = 4};
    // Metadata is merged, not replaced. The chunk brings only the credits, but the signal carries
    // the model from the start chunk as well.
    EXPECT_EQ(fold(R"({"type":"message-metadata","messageMetadata":{"creditsRemaining":4}})"),
              Signals{Signal::Metadata{both}});
    EXPECT_EQ(fold(R"({"type":"message-metadata"})"), none);
    EXPECT_EQ(fold(R"({"type":"finish-step"})"), none);
    // The metadata comes ahead of Finished, so an owner that stops at the end signal has already
    // received the final values. A finish without metadata, as below, does not send the old values
    // again.
    EXPECT_EQ(fold(R"({"type":"finish","messageMetadata":{"chatId":"c"}})"),
              (Signals{Signal::Metadata{{.chatId = "c", .model = "large", .creditsRemaining = 4}},
                       Signal::Finished{}}));
    EXPECT_EQ(fold(R"({"type":"finish"})"), Signals{Signal::Finished{}});
    EXPECT_EQ(fold(R"({"type":"abort","reason":"user"})"), Signals{Signal::Aborted{}});

    // One error chunk, one failure, and the message stays as it was.
    fold(R"({"type":"text-start","id":"a"})");
    // A copy, so the comparison after the two error chunks is against the earlier state.
    const AssistantUIMessage before = fold.reducer.message();
    EXPECT_EQ(fold(R"({"type":"error","errorText":"Model overloaded"})"),
              Signals{Signal::Failed{AssistantTurnError::fromStreamError("Model overloaded")}});
    // An error text that is itself JSON is taken apart: "provider_unavailable" selects the reason
    // and "x" becomes the message. The plain text above goes through fromStreamError whole.
    EXPECT_EQ(fold(R"({"type":"error","errorText":"{\"error\":\"x\",\"reason\":\"provider_unavailable\"}"})"),
              Signals{Signal::Failed{
                  AssistantTurnError(AssistantTurnError::Reason::providerUnavailable, std::nullopt, "x")}});
    EXPECT_EQ(fold.reducer.message(), before);
    // The reducer goes on after an end: stopping is its owner's business.
    EXPECT_EQ(fold(R"({"type":"text-delta","id":"a","delta":"x"})"), grown);
}

TEST(AssistantStreamReducer, FilesDataAndOtherParts) {
    Fold fold;
    EXPECT_EQ(fold(R"({"type":"file","url":"https://x/a.png","mediaType":"image/png"})"), structural);
    EXPECT_EQ(fold.part<AssistantFilePart>(0),
              (AssistantFilePart{"image/png", "https://x/a.png", std::nullopt}));
    EXPECT_EQ(fold(R"({"type":"data-weather","id":"w","data":1})"), structural);
    // Name and id together identify a data part. The second "w" replaces the value in place, "v"
    // adds a part, and "note" without an id adds a new part each time. A transient chunk leaves
    // nothing in the message.
    EXPECT_EQ(fold(R"({"type":"data-weather","id":"w","data":2})"), grown);
    EXPECT_EQ(fold(R"({"type":"data-weather","id":"v","data":3})"), structural);
    EXPECT_EQ(fold(R"({"type":"data-note","data":4})"), structural);
    EXPECT_EQ(fold(R"({"type":"data-note","data":5})"), structural);
    EXPECT_EQ(fold(R"({"type":"data-note","id":"w","transient":true,"data":6})"), none);
    // The file, weather "w", weather "v" and the two notes; the transient note would have made
    // six.
    ASSERT_EQ(fold.parts().size(), 5u);
    EXPECT_EQ(fold.part<AssistantDataPart>(1), (AssistantDataPart{"weather", "w", 2}));
    EXPECT_EQ(fold.part<AssistantDataPart>(2), (AssistantDataPart{"weather", "v", 3}));
    EXPECT_EQ(fold.part<AssistantDataPart>(4), (AssistantDataPart{"note", std::nullopt, 5}));

    EXPECT_EQ(fold(R"({"type":"data-contextRef","data":{"kind":"photo","id":12,"label":"Dune"}})"),
              structural);
    // This name yields a typed context reference in place of a general data part. The next chunk,
    // with id 0, is dropped whole: it does not fall back to a data or other part.
    EXPECT_EQ(fold.part<AssistantContextRefData>(5).id, 12);
    EXPECT_EQ(fold(R"({"type":"data-contextRef","data":{"kind":"photo","id":0,"label":"Dune"}})"), none);
    // An unread type is kept as a part with its whole JSON, but not without exception: the next
    // two chunks are ignored, so the count stays at seven.
    EXPECT_EQ(fold(R"({"type":"source-url","url":"u"})"), structural);
    EXPECT_EQ(fold.part<AssistantOtherPart>(6),
              (AssistantOtherPart{"source-url", parse(R"({"type":"source-url","url":"u"})")}));
    EXPECT_EQ(fold(R"({"type":"tool-call-streaming"})"), none);
    EXPECT_EQ(fold(R"({"type":"text-delta","id":"a"})"), none) << "a malformed known type";
    EXPECT_EQ(fold.parts().size(), 7u);
}

TEST(AssistantStreamReducer, ToolCallsMoveThroughTheirStates) {
    Fold fold;
    EXPECT_EQ(
        fold(R"({"type":"tool-input-start","toolCallId":"c","toolName":"searchPhotos","title":"Looking"})"),
        structural);
    EXPECT_EQ(fold(R"({"type":"tool-input-delta","toolCallId":"c","inputTextDelta":"{\"q\":"})"), grown);
    EXPECT_EQ(fold(R"({"type":"tool-input-delta","toolCallId":"c","inputTextDelta":"\"dunes\"}"})"), grown);
    // The two deltas are joined as plain text: {"q": followed by "dunes"} gives {"q":"dunes"}. The
    // first piece alone is not valid JSON.
    EXPECT_EQ(fold.tool(0).inputText, R"({"q":"dunes"})");
    EXPECT_EQ(fold.tool(0).state, AssistantToolState(C::inputStreaming));
    EXPECT_EQ(
        fold(
            R"({"type":"tool-input-available","toolCallId":"c","toolName":"searchPhotos","input":{"q":"dunes"}})"),
        structural);
    EXPECT_EQ(fold.tool(0).state, AssistantToolState(C::inputAvailable));
    // The input chunk had no title, so the one from the start must survive it.
    EXPECT_EQ(fold.tool(0).title, "Looking");
    EXPECT_EQ(
        fold(R"({"type":"tool-output-available","toolCallId":"c","output":{"n":3},"preliminary":true})"),
        structural);
    // Refers into the reducer's own parts, so the checks through it are made before the next chunk
    // is folded.
    const AssistantToolPart& done = fold.tool(0);
    EXPECT_EQ(done.state, AssistantToolState(C::outputAvailable));
    EXPECT_EQ(done.input, parse(R"({"q":"dunes"})")) << "the input survives the output";
    EXPECT_EQ(done.output, parse(R"({"n":3})"));
    // A preliminary output already puts the part into outputAvailable; only this flag sets it
    // apart from a final one.
    EXPECT_TRUE(done.preliminary);
    EXPECT_EQ(done.inputText, R"({"q":"dunes"})");
    ASSERT_TRUE(done.rendering);

    // Input streaming again clears what the part showed.
    EXPECT_EQ(fold(R"({"type":"tool-input-delta","toolCallId":"c","inputTextDelta":" "})"), grown);
    EXPECT_EQ(fold.tool(0).state, AssistantToolState(C::inputStreaming));
    EXPECT_EQ(fold.tool(0).rendering, std::nullopt);

    // Updates for an unknown call are ignored and create no part, as the count below confirms. The
    // approval response is looked up by its approval id, since it carries no call id.
    EXPECT_EQ(fold(R"({"type":"tool-input-delta","toolCallId":"x","inputTextDelta":"{"})"), none);
    EXPECT_EQ(fold(R"({"type":"tool-output-available","toolCallId":"x","output":1})"), none);
    EXPECT_EQ(fold(R"({"type":"tool-output-error","toolCallId":"x","errorText":"e"})"), none);
    EXPECT_EQ(fold(R"({"type":"tool-output-denied","toolCallId":"x"})"), none);
    EXPECT_EQ(fold(R"({"type":"tool-approval-request","approvalId":"a","toolCallId":"x"})"), none);
    EXPECT_EQ(fold(R"({"type":"tool-approval-response","approvalId":"a","approved":true})"), none);
    EXPECT_EQ(fold.parts().size(), 1u);

    // Input available without a start: a new part with no streamed text.
    EXPECT_EQ(fold(R"({"type":"tool-input-available","toolCallId":"d","toolName":"showMap","input":{}})"),
              structural);
    EXPECT_EQ(fold.tool(1).state, AssistantToolState(C::inputAvailable));
    EXPECT_EQ(fold.tool(1).inputText, "");

    // A start is dynamic or not: the same call id under the other flag is another part.
    EXPECT_EQ(fold(R"({"type":"tool-input-start","toolCallId":"e","toolName":"mcp__a__b","dynamic":true})"),
              structural);
    // A delta carries only the call id and no dynamic flag, yet it must reach the dynamic part.
    EXPECT_EQ(fold(R"({"type":"tool-input-delta","toolCallId":"e","inputTextDelta":"{"})"), grown);
    EXPECT_TRUE(fold.tool(2).isDynamic);
    EXPECT_EQ(fold.tool(2).inputText, "{");
}

TEST(AssistantStreamReducer, ACallIdReusedInANewStep) {
    Fold fold;
    fold(R"({"type":"start-step"})");
    fold(R"({"type":"tool-input-start","toolCallId":"c","toolName":"searchPhotos"})");
    fold(R"({"type":"tool-input-available","toolCallId":"c","toolName":"searchPhotos","input":{"q":1}})");
    fold(R"({"type":"start-step"})");
    // An output for a call of the earlier step still finds it there.
    EXPECT_EQ(fold(R"({"type":"tool-output-available","toolCallId":"c","output":"first"})"), structural);
    EXPECT_EQ(fold.tool(1).output, JSONValue("first"));

    // A start looks for its call only in the current step, so it adds index 3 and does not reopen
    // index 1.
    EXPECT_EQ(fold(R"({"type":"tool-input-start","toolCallId":"c","toolName":"searchPhotos"})"), structural);
    ASSERT_EQ(fold.parts().size(), 4u) << "a new part in the new step";
    EXPECT_EQ(fold.tool(3).state, AssistantToolState(C::inputStreaming));
    // From here the same id means the newest part: the second output goes to index 3 and index 1
    // keeps "first".
    EXPECT_EQ(fold(R"({"type":"tool-output-available","toolCallId":"c","output":"second"})"), structural);
    EXPECT_EQ(fold.tool(3).output, JSONValue("second"));
    EXPECT_EQ(fold.tool(1).output, JSONValue("first")) << "the earlier step's part stays";
    EXPECT_EQ(fold.reducer.toolPartIndex("c"), 3u);
}

TEST(AssistantStreamReducer, InputErrorsDenialsAndApprovals) {
    Fold fold;
    EXPECT_EQ(
        fold(
            R"({"type":"tool-input-error","toolCallId":"s","toolName":"searchPhotos","input":"{bad","errorText":"e"})"),
        structural);
    EXPECT_EQ(fold.tool(0).state, AssistantToolState(C::outputError));
    // For a tool that is not dynamic the rejected input is kept in rawInput and input stays empty.
    // The dynamic tool below has it the other way round.
    EXPECT_EQ(fold.tool(0).rawInput, JSONValue("{bad"));
    EXPECT_EQ(fold.tool(0).input, std::nullopt);
    EXPECT_EQ(fold.tool(0).errorText, "e");

    fold(R"({"type":"tool-input-start","toolCallId":"d","toolName":"mcp__a__b","dynamic":true,"title":"T"})");
    // The flag of the part already there wins over the chunk's.
    EXPECT_EQ(
        fold(
            R"({"type":"tool-input-error","toolCallId":"d","toolName":"mcp__a__c","input":"{bad","errorText":"e"})"),
        structural);
    ASSERT_EQ(fold.parts().size(), 2u);
    // The chunk names no dynamic flag, which reads as false, but the existing part is dynamic, so
    // the bad input goes to input. The tool name is taken from the chunk, while the title it lacks
    // is kept from the start.
    EXPECT_EQ(fold.tool(1).input, JSONValue("{bad"));
    EXPECT_EQ(fold.tool(1).rawInput, std::nullopt);
    EXPECT_EQ(fold.tool(1).toolName, "mcp__a__c");
    EXPECT_EQ(fold.tool(1).title, "T");

    fold(R"({"type":"tool-input-available","toolCallId":"a","toolName":"deletePhotos","input":{"ids":[1]}})");
    EXPECT_EQ(fold(R"({"type":"tool-approval-request","approvalId":"ap","toolCallId":"a"})"), structural);
    // The approval is held as a JSON object that grows: first only the id, then the answer and its
    // reason beside it. A response with another approval id leaves it alone.
    EXPECT_EQ(fold.tool(2).approval, parse(R"({"id":"ap"})"));
    EXPECT_EQ(fold.tool(2).state, AssistantToolState(C::approvalRequested));
    EXPECT_EQ(fold(R"({"type":"tool-approval-response","approvalId":"other","approved":true})"), none);
    EXPECT_EQ(fold(R"({"type":"tool-approval-response","approvalId":"ap","approved":false,"reason":"no"})"),
              structural);
    EXPECT_EQ(fold.tool(2).approval, parse(R"({"id":"ap","approved":false,"reason":"no"})"));
    EXPECT_EQ(fold.tool(2).state, AssistantToolState(C::approvalResponded));
    EXPECT_EQ(fold(R"({"type":"tool-output-denied","toolCallId":"a"})"), structural);
    EXPECT_EQ(fold.tool(2).state, AssistantToolState(C::outputDenied));
    EXPECT_EQ(fold.tool(2).rendering, std::nullopt);
    // A denial changes the state and leaves the input in place, so what was refused can still be
    // read.
    EXPECT_EQ(fold.tool(2).input, parse(R"({"ids":[1]})"));

    // The call is found by id at index 0 although two later parts exist, and its earlier error
    // text is replaced.
    EXPECT_EQ(fold(R"({"type":"tool-output-error","toolCallId":"s","errorText":"later"})"), structural);
    EXPECT_EQ(fold.tool(0).rawInput, JSONValue("{bad")) << "an output error keeps the raw input";
    EXPECT_EQ(fold.tool(0).errorText, "later");
}

// The owner learns which part each chunk appended or changed, and can take one out again: the
// streams of later parts still write to them.
TEST(AssistantStreamReducer, SaysWhichPartAChunkChangedAndLetsOneBeTakenOut) {
    Fold fold;
    // Drops the signals and returns the index touched by this one chunk. An empty optional means
    // no part was touched, which must not be confused with index 0.
    const auto changed = [&](std::string_view json) {
        fold(json);
        return fold.reducer.changedPart();
    };
    EXPECT_EQ(changed(R"({"type":"text-start","id":"a"})"), 0u);
    EXPECT_EQ(changed(R"({"type":"data-x","id":"d","data":1})"), 1u);
    EXPECT_EQ(changed(R"({"type":"text-start","id":"b"})"), 2u);
    // The stream goes back to its own part at index 0, not to the last one opened.
    EXPECT_EQ(changed(R"({"type":"text-delta","id":"a","delta":"A"})"), 0u);
    EXPECT_EQ(changed(R"({"type":"data-x","id":"d","data":2})"), 1u);
    EXPECT_EQ(changed(R"({"type":"tool-input-available","toolCallId":"c","toolName":"t","input":{}})"), 3u);
    EXPECT_EQ(changed(R"({"type":"tool-output-available","toolCallId":"c","output":{}})"), 3u);
    EXPECT_EQ(changed(R"({"type":"text-delta","id":"nobody","delta":"x"})"), std::nullopt);
    EXPECT_EQ(changed(R"({"type":"finish-step"})"), std::nullopt);

    // Takes out the data part, so "b" moves from index 2 to 1 and the tool call from 3 to 2. The
    // remembered positions must move along, or the next delta for "b" would hit the tool part. The
    // last changed index is cleared as well.
    fold.reducer.removePart(1);
    EXPECT_EQ(fold.reducer.changedPart(), std::nullopt);
    ASSERT_EQ(fold.parts().size(), 3u);
    EXPECT_EQ(changed(R"({"type":"text-delta","id":"b","delta":"B"})"), 1u);
    EXPECT_EQ(fold.part<AssistantTextPart>(1).text, "B");
    fold.reducer.removePart(0);
    // The removed part's stream is gone with it. The part of "b" has slid to index 0, where "a"
    // used to write, so a position left behind would put "gone" into the wrong text.
    EXPECT_EQ(changed(R"({"type":"text-delta","id":"a","delta":"gone"})"), std::nullopt);
    EXPECT_EQ(fold.reducer.message().text(), "B");
}
