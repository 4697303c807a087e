/*
 * Checks how lists of assistant messages are turned into what a chat presents: grouped parts,
 * question cards, choice cards and a title. The builders in the anonymous namespace assemble
 * messages and tool parts in memory, and the tests hand them to static functions and compare the
 * returned values. The question and choice tests share a scheme: an assistant message holds a tool
 * call with id c1, further messages follow it, and the resulting state map is looked up by that
 * call id. The second argument of the state functions is a live reply, passed as std::nullopt
 * except where its merging with the list is tested.
 */
#include "KorvaneCore/assistant/AssistantChatTitle.h"
#include "KorvaneCore/assistant/AssistantChoice.h"
#include "KorvaneCore/assistant/AssistantPartGrouping.h"
#include "KorvaneCore/assistant/AssistantQuestions.h"
#include "KorvaneCore/assistant/AssistantUIMessage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace korvane;

namespace {

using Date = std::chrono::system_clock::time_point;
using Role = AssistantUIMessage::Role;

// Counts whole seconds from the clock's epoch, so equal arguments give equal times and at(1) lies
// before at(2).
Date at(int seconds) {
    return Date(std::chrono::seconds(seconds));
}

// Start and end stay empty unless given, which lets the folding test tell a missing time from an
// early one.
AssistantMessagePart reasoning(std::string text, bool streaming = false, std::optional<Date> start = {},
                               std::optional<Date> end = {}) {
    return AssistantReasoningPart{std::move(text), streaming, start, end};
}

AssistantMessagePart text(std::string body) {
    return AssistantTextPart{std::move(body), false};
}

// The label and the absent thumbnail are fixed filler, since the tests that use this compare only
// kind and id.
AssistantMessagePart ref(AssistantEntityKind kind, std::int64_t id) {
    return AssistantContextRefData{kind, id, "x", std::nullopt};
}

AssistantUIMessage msg(std::string id, Role role, std::vector<AssistantMessagePart> parts) {
    return {std::move(id), role, std::move(parts), std::nullopt};
}

// An absent input or output leaves that field at its default, which is how a call still streaming
// its input is built below.
AssistantToolPart tool(std::string name, std::string callId, AssistantToolState::Case state,
                       std::optional<std::string_view> input, std::optional<std::string_view> output = {}) {
    AssistantToolPart part;
    part.toolName = std::move(name);
    part.toolCallId = std::move(callId);
    part.state = state;
    if (input) {
        part.input = JSONValue::fromJSONData(*input);
    }
    if (output) {
        part.output = JSONValue::fromJSONData(*output);
    }
    // Has to come last: the name, state, input and output must already be in place when the part
    // refreshes itself.
    part.refreshRendering();
    return part;
}

// Keeps the order of the groups, so comparing the result checks order as well as identifiers.
std::vector<std::string> ids(const std::vector<AssistantPartGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) {
        out.push_back(g.id());
    }
    return out;
}

// std::get throws when the group is of another kind, so a wrong kind fails the test. The reference
// points into the argument: with a temporary vector it must be used or copied within the same
// expression, as the callers below do.
const AssistantPartGroup::Reasoning& reasoningOf(const AssistantPartGroup& group) {
    return std::get<AssistantPartGroup::Reasoning>(group.value);
}

} // namespace

TEST(AssistantPartGrouping, IdentifiersCountEveryPart) {
    EXPECT_TRUE(AssistantPartGrouping::groups({}, "abc").empty());
    AssistantMessagePart file = AssistantFilePart{"image/png", "u", {}};
    // The file part produces no group but still uses up index 0, so the text is abc-1. Identifiers
    // follow the position in the message, not the number of groups shown.
    EXPECT_EQ(ids(AssistantPartGrouping::groups({file, text("a")}, "abc")),
              (std::vector<std::string>{"abc-1"}));
    // An empty message id drops the dash too, leaving the bare index.
    EXPECT_EQ(ids(AssistantPartGrouping::groups({text("a"), text("b")}, "")),
              (std::vector<std::string>{"0", "1"}));

    // A folded run takes the index of its first part. The parts at 0 and 1 become abc-0, and the
    // text keeps its own position as abc-2.
    auto folded = AssistantPartGrouping::groups(
        msg("abc", Role::assistant, {reasoning("A"), reasoning("B"), text("t")}));
    EXPECT_EQ(ids(folded), (std::vector<std::string>{"abc-0", "abc-2"}));
    EXPECT_EQ(reasoningOf(folded[0]).text, "A\n\nB");
    // An empty text joins without the blank line, whichever side it is on. A single space is not
    // empty, so it does get the separator.
    EXPECT_EQ(reasoningOf(AssistantPartGrouping::groups({reasoning(""), reasoning("B")}, "m")[0]).text, "B");
    EXPECT_EQ(reasoningOf(AssistantPartGrouping::groups({reasoning("A"), reasoning("")}, "m")[0]).text, "A");
    EXPECT_EQ(reasoningOf(AssistantPartGrouping::groups({reasoning(" "), reasoning("B")}, "m")[0]).text,
              " \n\nB");

    AssistantMessagePart data = AssistantDataPart{"x", {}, JSONValue()};
    // A step start or a data part yields no group of its own yet still ends the run, so A and B
    // stay apart and two groups result. A text part between them adds itself, making three.
    for (const auto& between : {AssistantMessagePart(AssistantStepStart{}), data, text("t")}) {
        EXPECT_EQ(AssistantPartGrouping::groups({reasoning("A"), between, reasoning("B")}, "m").size(),
                  between.as<AssistantTextPart>() ? 3u : 2u);
    }
    EXPECT_TRUE(AssistantPartGrouping::groups(
                    {data, file, ref(AssistantEntityKind::photo, 1), AssistantStepStart{}}, "m")
                    .empty());
}

TEST(AssistantPartGrouping, FoldingKeepsTheRunsFirstStartAndLatestEnd) {
    // What the folded group should report after a first part that ran from at(1) to at(2) is
    // joined with this second part.
    struct Case {
        AssistantMessagePart second;
        std::optional<Date> start;
        std::optional<Date> end;
        bool streaming;
    };
    // In the first case the second part is still streaming, so the run has no end although its
    // first part finished at(2). In the second case it brings no times and at(2) stands. In the
    // third its end at(9) is later and wins, while the start remains at(1).
    for (const auto& c : {Case{reasoning("b", true), at(1), std::nullopt, true},
                          Case{reasoning("b", false), at(1), at(2), false},
                          Case{reasoning("b", false, at(5), at(9)), at(1), at(9), false}}) {
        auto group = reasoningOf(
            AssistantPartGrouping::groups({reasoning("a", false, at(1), at(2)), c.second}, "m")[0]);
        EXPECT_EQ(group.startedAt, c.start);
        EXPECT_EQ(group.endedAt, c.end);
        EXPECT_EQ(group.isStreaming, c.streaming);
    }
    // A first part without a start does not fix the run's start as empty; the first time found,
    // here at(3), is taken.
    auto late =
        reasoningOf(AssistantPartGrouping::groups({reasoning("a"), reasoning("b", false, at(3))}, "m")[0]);
    EXPECT_EQ(late.startedAt, at(3));
}

TEST(AssistantQuestions, QuestionsAreCappedDistinctAndNormalised) {
    auto input = [](const std::string& questions) {
        return JSONValue::fromJSONData(R"({"questions":)" + questions + "}");
    };
    auto q = [](int id, const std::string& extra = "") {
        return R"({"id":"q)" + std::to_string(id) + R"(","question":"Why?")" + extra + "}";
    };
    // Five distinct questions go in and the cap lets four through.
    EXPECT_EQ(AssistantQuestions::questions(
                  input("[" + q(1) + "," + q(2) + "," + q(3) + "," + q(4) + "," + q(5) + "]"))
                  .size(),
              4u);
    // Duplicates have to be removed before the cap is applied. These six entries hold four
    // distinct ids, so q4 is still reached; capping first would keep q1, q1, q2, q2 and end with
    // two questions.
    auto distinct = AssistantQuestions::questions(
        input("[" + q(1) + "," + q(1) + "," + q(2) + "," + q(2) + "," + q(3) + "," + q(4) + "]"));
    ASSERT_EQ(distinct.size(), 4u);
    EXPECT_EQ(distinct[3].id, "q4");
    // A missing list, or an object or string in its place, reads as no questions instead of
    // raising an error.
    for (const char* bad : {R"({"x":1})", R"({"questions":{}})", R"({"questions":"q"})"}) {
        EXPECT_TRUE(AssistantQuestions::questions(JSONValue::fromJSONData(bad)).empty()) << bad;
    }
    // A prompt made only of whitespace and an empty id each disqualify the entry.
    EXPECT_TRUE(
        AssistantQuestions::questions(input(R"([{"id":"a","question":" \n "},{"id":"","question":"x"}])"))
            .empty());

    // Eight options are cut to six, and the cut leaves the kind unchanged.
    auto eight = AssistantQuestions::questions(input(
        R"([{"id":"a","question":"x","kind":"multiple","options":["1","2","3","4","5","6","7","8"]}])"));
    EXPECT_EQ(eight.at(0).options.size(), 6u);
    EXPECT_EQ(eight.at(0).kind, AssistantQuestion::Kind::multiple);
    // The first three have no usable option: none given, only empty strings, or no strings at all.
    // The last two have one but an unknown or non-string kind. In each case the question survives
    // as a free text question, and its options are cleared.
    for (const char* question : {R"({"id":"a","question":"x","kind":"single"})",
                                 R"({"id":"a","question":"x","kind":"single","options":["",""]})",
                                 R"({"id":"a","question":"x","kind":"single","options":[1,null]})",
                                 R"({"id":"a","question":"x","kind":"pick","options":["1"]})",
                                 R"({"id":"a","question":"x","kind":3,"options":["1"]})"}) {
        auto read = AssistantQuestions::questions(input(std::string("[") + question + "]"));
        ASSERT_EQ(read.size(), 1u) << question;
        EXPECT_EQ(read[0].kind, AssistantQuestion::Kind::text) << question;
        EXPECT_TRUE(read[0].options.empty()) << question;
    }
}

TEST(AssistantQuestions, AnswersAreSanitisedAndSummarised) {
    AssistantQuestion base{"q", "Colour?", AssistantQuestion::Kind::single, {"A", "B", "C"}};
    // The same answer is judged under three kinds below. It holds an unoffered X, a repeated B and
    // a padded note.
    std::vector<AssistantQuestionAnswer> answers{{"q", {"B", "X", "A", "B"}, "  note  "}};
    // A single choice question keeps just the first offered choice, B.
    EXPECT_EQ(AssistantQuestions::sanitizedAnswer(base, answers)->choices, (std::vector<std::string>{"B"}));
    // Several choices keep the order in which they were answered, not that of the options: B comes
    // before A, while X and the second B are dropped.
    base.kind = AssistantQuestion::Kind::multiple;
    EXPECT_EQ(AssistantQuestions::sanitizedAnswer(base, answers)->choices,
              (std::vector<std::string>{"B", "A"}));
    // A text question discards choices altogether and keeps the trimmed note.
    base.kind = AssistantQuestion::Kind::text;
    EXPECT_TRUE(AssistantQuestions::sanitizedAnswer(base, answers)->choices.empty());
    EXPECT_EQ(AssistantQuestions::sanitizedAnswer(base, answers)->text, "note");
    EXPECT_EQ(AssistantQuestions::sanitizedAnswer(base, {{"other", {}, "x"}}), std::nullopt);
    // Trimming comes before the cut to 1000. Cutting first would spend two places on the leading
    // spaces and leave 998 letters.
    std::string longText = "  " + std::string(1500, 'w') + "  ";
    EXPECT_EQ(AssistantQuestions::sanitizedAnswer(base, {{"q", {}, longText}})->text, std::string(1000, 'w'));

    // The first prompt is padded to show that the summary trims it, and the second gets no answer
    // so that the dash placeholder appears. Choices come first, then the trimmed free text, joined
    // by commas.
    std::vector<AssistantQuestion> two{{"1", " Q1 ", AssistantQuestion::Kind::multiple, {"Red", "Blue"}},
                                       {"2", "Q2", AssistantQuestion::Kind::text, {}}};
    EXPECT_EQ(AssistantQuestions::answerSummary(two, {{"1", {"Red", "Blue"}, " more "}}),
              "- **Q1** Red, Blue, more\n- **Q2** —");
    EXPECT_EQ(AssistantQuestions::answerSummary({}, {}), "");

    // The reply states the answer twice, as a data part for reading back and as plain text. The
    // exact string below depends on object members being written in alphabetical order.
    auto reply = questionAnswersMessage(
        "r1", {"c1", AssistantQuestionAnswers::Status::answered, {{"1", {"Red"}, ""}}}, "- **Q1** Red");
    EXPECT_EQ(
        reply.json().compactJSONString(),
        R"({"id":"r1","parts":[{"data":{"answers":[{"choices":["Red"],"questionId":"1","text":""}],"status":"answered","toolCallId":"c1"},"type":"data-questionAnswers"},{"text":"- **Q1** Red","type":"text"}],"role":"user"})");
    EXPECT_EQ(decodedQuestionAnswers(reply)->toolCallId, "c1");
}

TEST(AssistantQuestions, StatesFollowTheConversation) {
    using S = AssistantToolState::Case;
    using Q = AssistantQuestionState::Case;
    const char* input = R"({"questions":[{"id":"1","question":"Q","kind":"single","options":["A","B"]}]})";
    auto ask = msg("a1", Role::assistant, {tool("askQuestions", "c1", S::inputAvailable, input)});
    // The call stays open until a user message follows; another assistant message does not settle
    // it.
    EXPECT_EQ(AssistantQuestionState::of({ask}, std::nullopt).at("c1").kind, Q::open);
    EXPECT_EQ(AssistantQuestionState::of({ask, msg("a2", Role::assistant, {})}, std::nullopt).at("c1").kind,
              Q::open);

    // Two choices are sent for a single choice question, and the state holds only B: a reply is
    // sanitised against the questions asked.
    auto answered = questionAnswersMessage(
        "u1", {"c1", AssistantQuestionAnswers::Status::answered, {{"1", {"B", "A"}, ""}}}, "x");
    auto state = AssistantQuestionState::of({ask, answered}, std::nullopt).at("c1");
    EXPECT_EQ(state, (AssistantQuestionState{Q::answered, {{"1", {"B"}, ""}}}));
    auto other = questionAnswersMessage("u1", {"c9", AssistantQuestionAnswers::Status::answered, {}}, "x");
    // Plain text, answers meant for call c9 and an explicit skip all leave c1 skipped, because any
    // user message after the questions closes them.
    for (const auto& reply :
         {msg("u1", Role::user, {text("hello")}), other,
          questionAnswersMessage("u1", AssistantQuestionAnswers::skipped("c1"), "skip")}) {
        EXPECT_EQ(AssistantQuestionState::of({ask, reply}, std::nullopt).at("c1").kind, Q::skipped);
    }
    // The live reply counts only when it is not already in the list.
    EXPECT_EQ(AssistantQuestionState::of({ask}, answered).at("c1").kind, Q::answered);
    // Shares the id a1 with the listed message but has no parts. If it replaced the listed one, c1
    // would have no entry and at() would throw.
    auto changedAsk = msg("a1", Role::assistant, {});
    EXPECT_EQ(AssistantQuestionState::of({ask}, changedAsk).at("c1").kind, Q::open);

    // With the input still arriving there are no questions to read, so the state is preparing. The
    // call counts as pending even when the state map passed in is empty.
    auto streaming =
        msg("a1", Role::assistant, {tool("askQuestions", "c1", S::inputStreaming, std::nullopt)});
    EXPECT_EQ(AssistantQuestionState::of({streaming}, std::nullopt).at("c1").kind, Q::preparing);
    EXPECT_TRUE(AssistantQuestions::hasPendingQuestions(streaming, {}));
    // Builds a finished call whose own output decides the state, with no user message after it.
    auto done = [&](const char* output) {
        return AssistantQuestionState::of(
            {msg("a1", Role::assistant, {tool("askQuestions", "c1", S::outputAvailable, input, output)})},
            std::nullopt);
    };
    // Z is not among the options A and B yet is kept, so answers from the output are not filtered
    // as those from a reply are. The stray 3 is dropped, and the missing text becomes an empty
    // string.
    EXPECT_EQ(done(R"({"status":"answered","answers":[{"questionId":"1","choices":["Z"]},3]})").at("c1"),
              (AssistantQuestionState{Q::answered, {{"1", {"Z"}, ""}}}));
    EXPECT_EQ(done(R"({"status":"skipped"})").at("c1").kind, Q::skipped);
    // A status that is not recognised counts as skipped.
    EXPECT_EQ(done(R"({"status":"done"})").at("c1").kind, Q::skipped);
    // A failed call has no entry at all, which differs from being skipped. The same holds for a
    // dynamic tool that merely carries the same name.
    auto failed = msg("a1", Role::assistant, {tool("askQuestions", "c1", S::outputError, input)});
    EXPECT_TRUE(AssistantQuestionState::of({failed}, std::nullopt).empty());
    auto dynamic = tool("askQuestions", "c1", S::inputAvailable, input);
    dynamic.isDynamic = true;
    EXPECT_TRUE(AssistantQuestionState::of({msg("a1", Role::assistant, {dynamic})}, std::nullopt).empty());

    // Here an unreadable answer, the list's only entry, makes the whole reply unreadable, whereas
    // the tool output above just lost its bad entry.
    EXPECT_TRUE(decodedQuestionAnswers(
                    msg("u", Role::user,
                        {AssistantDataPart{"questionAnswers",
                                           {},
                                           JSONValue::object({{"toolCallId", "c"},
                                                              {"status", "answered"},
                                                              {"answers", JSONValue::array({3})}})}})) ==
                std::nullopt);
}

TEST(AssistantChoices, TheFirstUserMessageAfterAChoiceDecidesIt) {
    using S = AssistantToolState::Case;
    using C = AssistantChoiceState::Case;
    // Only photo 7 can be chosen; album 3 is offered with owned set to false.
    const char* offered =
        R"({"entities":[{"kind":"photo","id":7,"name":"Dune","thumbnail":{"url":"t"},"original":{"url":"o"}},
        {"kind":"album","id":3,"name":"Coast","owned":false}]})";
    auto choose = msg("a1", Role::assistant,
                      {tool("chooseItem", "c1", S::outputAvailable, R"({"question":" Which? "})", offered)});
    // Puts the given messages after the offer, so each check varies only what follows it.
    auto of = [&](std::vector<AssistantUIMessage> after) {
        std::vector<AssistantUIMessage> all{choose};
        all.insert(all.end(), after.begin(), after.end());
        return AssistantChoiceState::of(all, std::nullopt);
    };
    EXPECT_EQ(of({}).at("c1").kind, C::open);
    EXPECT_TRUE(AssistantChoice::hasOpenChoice(choose, of({})));
    EXPECT_EQ(of({msg("a2", Role::assistant, {})}).at("c1").kind, C::open);
    // The album reference comes first but does not count, because that album is not owned; the
    // photo behind it decides.
    auto chose =
        msg("u1", Role::user, {ref(AssistantEntityKind::album, 3), ref(AssistantEntityKind::photo, 7)});
    EXPECT_EQ(of({chose}).at("c1"), AssistantChoiceState::chosen("photo:7"));
    // Photo 8 was never offered, so referring to it skips the choice.
    EXPECT_EQ(of({msg("u1", Role::user, {ref(AssistantEntityKind::photo, 8)})}).at("c1").kind, C::skipped);
    // The first user message settles the matter, and a valid pick in a later one no longer changes
    // it.
    EXPECT_EQ(of({msg("u1", Role::user, {text("no")}), chose}).at("c1").kind, C::skipped);

    // With only an unowned album there is nothing to choose from, so the call gets no entry.
    EXPECT_TRUE(
        AssistantChoiceState::of({msg("a1", Role::assistant,
                                      {tool("chooseItem", "c1", S::outputAvailable, "{}",
                                            R"({"entities":[{"kind":"album","id":3,"owned":false}]})")})},
                                 std::nullopt)
            .empty());
    // Entries exist only once the output has arrived, since the offered items are read from it.
    for (S state : {S::inputStreaming, S::inputAvailable, S::outputError}) {
        EXPECT_TRUE(AssistantChoiceState::of(
                        {msg("a1", Role::assistant, {tool("chooseItem", "c1", state, "{}")})}, std::nullopt)
                        .empty());
    }
    auto dynamic = tool("chooseItem", "c1", S::outputAvailable, "{}", offered);
    dynamic.isDynamic = true;
    EXPECT_TRUE(AssistantChoiceState::of({msg("a1", Role::assistant, {dynamic})}, std::nullopt).empty());
    // Without an entry in the map the choice is not open, unlike the pending check for questions,
    // which accepts an empty map.
    EXPECT_FALSE(AssistantChoice::hasOpenChoice(choose, {}));

    EXPECT_EQ(AssistantChoice::question(*choose.parts[0].toolPart()), "Which?");
    // A blank question in the output does not hide the one in the input.
    EXPECT_EQ(AssistantChoice::question(tool("chooseItem", "c", S::outputAvailable, R"({"question":"In"})",
                                             R"({"question":"  "})")),
              "In");
    // A label of spaces counts as missing, and the number stands in for it.
    EXPECT_EQ(AssistantChoice::message({AssistantEntityKind::photo, 42, "   ", std::nullopt},
                                       AssistantChoice::messageFormat),
              "I choose “#42”.");
}

TEST(AssistantChatTitles, TheFirstUserTextCleanedAndCut) {
    EXPECT_EQ(AssistantChatTitle::fromText("  Plan   a\ntrip  "), "Plan a trip");
    // The no-break space counts as whitespace too, so nothing is left to make a title.
    EXPECT_EQ(AssistantChatTitle::fromText(" \t\n\u00a0"), std::nullopt);
    std::string exact(64, 'x');
    EXPECT_EQ(AssistantChatTitle::fromText(exact), exact);
    // Sixty-four characters fit untouched; the sixty-fifth causes a cut to 64 plus the ellipsis,
    // which is not counted.
    EXPECT_EQ(AssistantChatTitle::fromText(exact + "y"), exact + "…");
    // The space is the 64th character and stays before the ellipsis, so the title is not trimmed
    // again after the cut.
    EXPECT_EQ(AssistantChatTitle::fromText(std::string(63, 'x') + " yz"), std::string(63, 'x') + " …");
    std::string thumbs;
    for (int i = 0; i < 65; ++i) {
        // One thumb with a skin tone is two code points of four bytes each, but one visible
        // character. The limit therefore falls after 64 * 8 = 512 bytes; counting code points
        // would stop after 32 thumbs.
        thumbs += "\U0001F44D\U0001F3FD";
    }
    EXPECT_EQ(AssistantChatTitle::fromText(thumbs), thumbs.substr(0, 64 * 8) + "…");

    EXPECT_EQ(AssistantChatTitle::fromMessages({}), std::nullopt);
    EXPECT_EQ(AssistantChatTitle::fromMessages({msg("a", Role::assistant, {text("Hi")})}), std::nullopt);
    // Blank texts are passed over both between messages and within one, until the first text with
    // content.
    EXPECT_EQ(AssistantChatTitle::fromMessages({msg("u1", Role::user, {text("  ")}),
                                                msg("u2", Role::user, {text(" \n\t"), text("Coast trip")})}),
              "Coast trip");
}
