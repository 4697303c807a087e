/*
 * Checks how messages become what a transcript shows: first the rows of a conversation, then the
 * blocks inside one reply. The builders at the top make message parts, so each test writes a
 * conversation as a short list and compares the identifiers and values that come out. A block's
 * identifier joins the message's id and the position of the part where the block starts, so a
 * reply can grow at its end without renaming earlier blocks. Tool calls that stand next to each
 * other are gathered into one run, and what they found follows as a block of its own.
 */
#include "KorvaneAppCore/assistant/TobrinReplyBlock.h"
#include "KorvaneAppCore/assistant/TobrinTranscriptRow.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace korvane;

namespace {

using Role = AssistantUIMessage::Role;
using State = AssistantToolState::Case;
using Block = TobrinReplyBlock;
using StepState = TobrinReplyBlock::Step::State;
using Date = AssistantReasoningPart::Date;

AssistantMessagePart text(std::string t, bool streaming = false) {
    return AssistantTextPart{std::move(t), streaming};
}

// The length is not stored as such but as the distance between two stamps. Without seconds both
// stamps stay unset and the part has no length.
AssistantMessagePart reasoning(std::string t, bool streaming, std::optional<double> seconds) {
    AssistantReasoningPart part{std::move(t), streaming, std::nullopt, std::nullopt};
    if (seconds) {
        // Any fixed moment would do, since only the difference to the end is looked at.
        part.startedAt = Date(std::chrono::seconds(1'700'000'000));
        // The cast is needed because a duration counted in double does not turn by itself into one
        // counted in whole ticks.
        part.endedAt = *part.startedAt +
                       std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(*seconds));
    }
    return part;
}

std::string photoJSON(int id) {
    return R"({"kind":"photo","id":)" + std::to_string(id) +
           R"(,"name":"p","thumbnail":{"url":"t"},"original":{"url":"o"}})";
}

AssistantMessagePart tool(std::string name, AssistantToolState state,
                          std::optional<std::string> output = {}) {
    AssistantToolPart part;
    // Must come before the next line moves the name away. Two calls of the same tool get the same
    // call id here, so block identifiers cannot rest on it.
    part.toolCallId = "call-" + name;
    part.toolName = std::move(name);
    part.state = state;
    if (output) {
        part.output = JSONValue::fromJSONData(*output);
    }
    // Comes last, when the name, the state and the output are all in place.
    part.refreshRendering();
    return part;
}

// The entities are written into the output whatever the state is, so a call that is still running
// can carry a result that must not be shown yet.
AssistantMessagePart found(std::vector<int> ids, AssistantToolState state = State::outputAvailable) {
    std::string list;
    for (int id : ids) {
        list += (list.empty() ? "" : ",") + photoJSON(id);
    }
    return tool("searchImages", state, R"({"success":true,"entities":[)" + list + "]}");
}

AssistantUIMessage message(std::string id, Role role, std::vector<AssistantMessagePart> parts) {
    return {std::move(id), role, std::move(parts), std::nullopt};
}

// The identifiers of rows, blocks or entities, in order.
template <class T> std::vector<std::string> ids(const std::vector<T>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) {
        out.push_back(item.id());
    }
    return out;
}

TEST(TobrinTranscriptRow, EachMessageShowsOnceAtItsFirstPlace) {
    auto question = message("u1", Role::user, {text("Hi")});
    auto answer = message("a1", Role::assistant, {text("Hello")});
    // Finished reasoning without text and a bare step start give nothing to show, so this message
    // gets no row at all. The next one has only a file, and that is enough for a row.
    auto empty = message("a2", Role::assistant, {reasoning("", false, 1), AssistantStepStart{}});
    auto withFile =
        message("a3", Role::assistant, {AssistantFilePart{"image/png", "https://x/a.png", std::nullopt}});
    auto system = message("s1", Role::system, {text("rules")});
    // Same id as the first message but other words, to tell whether the first or the last of the
    // two is kept.
    auto again = message("u1", Role::user, {text("Hi again")});

    auto rows =
        TobrinTranscriptRow::rows({question, answer, empty, withFile, system, again}, std::nullopt, false);
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"user:u1", "reply:a1", "reply:a3"}));
    // The row holds the first "u1" with its text "Hi". The later one neither replaces it nor adds
    // a row.
    EXPECT_EQ(rows[0], (TobrinTranscriptRow{TobrinTranscriptRow::User{question}}));
    EXPECT_EQ(rows[1], (TobrinTranscriptRow{TobrinTranscriptRow::Reply{answer, false}}));

    // The live reply follows unless a stored message has its id already.
    auto live = message("a9", Role::assistant, {text("Wor", true)});
    rows = TobrinTranscriptRow::rows({question}, live, false);
    EXPECT_EQ(rows.back(), (TobrinTranscriptRow{TobrinTranscriptRow::Reply{live, true}}));
    EXPECT_EQ(ids(TobrinTranscriptRow::rows({question, answer}, message("a1", Role::assistant, {text("x")}),
                                            false)),
              (std::vector<std::string>{"user:u1", "reply:a1"}));
    // A live message gets its kind of row from its role, so one from the user becomes a user row,
    // not a reply.
    EXPECT_EQ(ids(TobrinTranscriptRow::rows({}, again, false)), (std::vector<std::string>{"user:u1"}));
}

TEST(TobrinTranscriptRow, TheWaitingSignShowsWhileNothingOfTheReplyCanBeShown) {
    auto question = message("u1", Role::user, {text("Hi")});
    // The reply has begun, but its only part is finished, empty reasoning, so there is nothing to
    // show yet.
    auto silent = message("a1", Role::assistant, {reasoning("", false, std::nullopt)});
    auto speaking = message("a1", Role::assistant, {text("Hel", true)});
    struct Case {
        std::optional<AssistantUIMessage> live;
        bool awaiting;
        std::vector<std::string> rows;
    };
    // The sign follows from either cause: the caller is awaiting, or there is a live message that
    // gives no row of its own. That is why the silent reply shows it with `awaiting` false. With a
    // speaking reply and `awaiting` true, it stands after the reply. The first element has to name
    // its type, as the braces alone do not let the list's type be deduced.
    for (const auto& c : {Case{std::nullopt, false, {"user:u1"}},
                          {std::nullopt, true, {"user:u1", "awaiting"}},
                          {silent, false, {"user:u1", "awaiting"}},
                          {message("s", Role::system, {text("x")}), false, {"user:u1", "awaiting"}},
                          {speaking, false, {"user:u1", "reply:a1"}},
                          {speaking, true, {"user:u1", "reply:a1", "awaiting"}}}) {
        EXPECT_EQ(ids(TobrinTranscriptRow::rows({question}, c.live, c.awaiting)), c.rows)
            << (c.live ? c.live->id : "none") << " " << c.awaiting;
    }
}

TEST(TobrinReplyBlock, ThinkingShowsHowLongItTook) {
    struct Case {
        std::optional<double> seconds;
        std::optional<std::int64_t> shown;
    };
    // Rounded to whole seconds, but never shown as less than one: 0.4 would round to 0 and shows
    // 1, while 1.4 gives 1, 1.6 gives 2 and 2.5 goes up to 3. Without stamps there is no number.
    for (const auto& c :
         {Case{0.4, 1}, {1.4, 1}, {1.6, 2}, {2.5, 3}, {61, 61}, {std::nullopt, std::nullopt}}) {
        auto blocks = Block::blocks(message("m", Role::assistant, {reasoning("Hmm", false, c.seconds)}));
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0], (Block{Block::Thinking{"m-0", "Hmm", false, c.shown}}))
            << c.seconds.value_or(-1);
    }
    // Stamps centuries apart, as far as the clock goes either way, still give a length.
    AssistantReasoningPart far{"Hmm", false, Date(std::chrono::seconds(-9'000'000'000)),
                               Date(std::chrono::seconds(9'000'000'000))};
    // Nine billion seconds on either side of the epoch make eighteen billion. In nanoseconds each
    // stamp alone, at 9.0e18, fits a signed 64-bit count, whose limit is about 9.2e18, but their
    // difference of 1.8e19 does not, so a plain subtraction at that resolution would overflow.
    EXPECT_EQ(std::get<Block::Thinking>(Block::blocks(message("m", Role::assistant, {far}))[0].value).seconds,
              18'000'000'000);
    // Empty reasoning is shown only while it streams.
    EXPECT_EQ(Block::blocks(message("m", Role::assistant, {reasoning("", true, std::nullopt)})),
              (std::vector{Block{Block::Thinking{"m-0", "", true, std::nullopt}}}));
    // The stamps do not help here: a length of two seconds without any text is still no block.
    EXPECT_TRUE(Block::blocks(message("m", Role::assistant, {reasoning("", false, 2)})).empty());
    // So is no text part without text.
    EXPECT_TRUE(Block::blocks(message("m", Role::assistant, {text("", true), text("")})).empty());
}

TEST(TobrinReplyBlock, StepsGatherIntoRunsWithWhatTheyFound) {
    auto reply = message("m1", Role::assistant,
                         {reasoning("Looking", false, 3), found({1, 2}), found({2, 3}),
                          tool("listAlbums", State::outputError), text("Here they are"),
                          found({4}, State::inputAvailable), tool("askQuestions", State::inputAvailable),
                          tool("listPeople", State::outputAvailable, "{}")});
    auto blocks = Block::blocks(reply);
    // Parts 1 to 3 are neighbouring calls and form one run named after part 1, and what they found
    // takes the same number under another prefix. The text at 4 and the questions at 6 break the
    // run, so parts 5 and 7 each stand alone. Neither of these has a found block: part 5 is still
    // running and the output of part 7 is empty.
    EXPECT_EQ(ids(blocks), (std::vector<std::string>{"m1-0", "steps:m1-1", "found:m1-1", "m1-4", "steps:m1-5",
                                                     "m1-6", "steps:m1-7"}));

    const auto& steps = std::get<Block::Steps>(blocks[1].value).steps;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0], (Block::Step{"m1-1", "Checked your photos", StepState::done, std::nullopt}));
    EXPECT_EQ(steps[2].state, StepState::failed);
    // Found by two steps, each photo once, in the order found; the failed step adds none.
    EXPECT_EQ(ids(std::get<Block::Entities>(blocks[2].value).entities),
              (std::vector<std::string>{"photo:1", "photo:2", "photo:3"}));
    // A running step finds nothing yet; the questions end its run.
    EXPECT_EQ(std::get<Block::Steps>(blocks[4].value).steps[0].state, StepState::running);
    EXPECT_TRUE(std::holds_alternative<Block::Questions>(blocks[5].value));

    // A reply that grows by a part keeps every earlier block's identifier.
    reply.parts.push_back(text("More", true));
    // One part was added, so exactly one block is new, and all but the last identifier must equal
    // the old ones.
    auto grown = ids(Block::blocks(reply));
    EXPECT_EQ(std::vector<std::string>(grown.begin(), grown.end() - 1), ids(blocks));
    EXPECT_EQ(grown.back(), "m1-8");
}

TEST(TobrinReplyBlock, APictureToolIsAPictureOnlyWhileItHasACard) {
    auto reply = message("m2", Role::assistant,
                         {found({1}), tool("generateImage", State::inputStreaming),
                          tool("editImage", State::approvalRequested),
                          tool("chooseItem", State::outputAvailable, "{}"),
                          tool("editImage", State::outputError), tool("generateImage", State::outputDenied)});
    auto blocks = Block::blocks(reply);
    // A picture or a choice takes the plain identifier and ends the run before it, even though it
    // is a tool call too. The prefixes keep apart the steps and the findings that begin at the
    // same part 0.
    EXPECT_EQ(ids(blocks), (std::vector<std::string>{"steps:m2-0", "found:m2-0", "m2-1", "steps:m2-2", "m2-3",
                                                     "m2-4", "steps:m2-5"}));
    // Part 1 is still receiving its input, and that already gives a card. The block carries the
    // message's id and the whole tool part.
    const auto& picture = std::get<Block::Picture>(blocks[2].value);
    EXPECT_EQ(picture.messageID, "m2");
    EXPECT_EQ(picture.part, *reply.parts[1].toolPart());
    // Waiting on approval there is no card: the call is a step, worded as a chip.
    EXPECT_EQ(std::get<Block::Steps>(blocks[3].value).steps,
              (std::vector{Block::Step{"m2-2", "Calling Image edit…", StepState::running, std::nullopt}}));
    // The call has finished with an empty object as its output, and it still gets its own block
    // instead of joining the steps.
    EXPECT_TRUE(std::holds_alternative<Block::Choice>(blocks[4].value));
    // A failed picture still has its card; a denied one is a failed step.
    EXPECT_TRUE(std::holds_alternative<Block::Picture>(blocks[5].value));
    EXPECT_EQ(std::get<Block::Steps>(blocks[6].value).steps,
              (std::vector{Block::Step{"m2-5", "Couldn’t call New image", StepState::failed, std::nullopt}}));
}

TEST(TobrinReplyBlock, AStepsOutputOffersItsPictureBeforeItsEntities) {
    auto cover =
        tool("generateAlbumCover", State::outputAvailable,
             R"({"success":true,"albumId":3,"messageId":9,"imageUrl":"https://x/c.jpg","applied":true})");
    // With an empty message id the identifier is the position alone, without a leading dash.
    auto blocks = Block::blocks(message("", Role::assistant, {cover, found({5})}));
    EXPECT_EQ(ids(blocks), (std::vector<std::string>{"steps:0", "found:0"}));
    // The picture is named after the output's message 9, not after album 3, and comes first
    // because its step does. Both steps share one found block.
    EXPECT_EQ(ids(std::get<Block::Entities>(blocks[1].value).entities),
              (std::vector<std::string>{"generatedImage:9", "photo:5"}));
}

} // namespace
