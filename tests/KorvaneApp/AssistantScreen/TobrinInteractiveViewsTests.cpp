/*
 * Drives the question and choice cards through their own widgets and checks what reaches the
 * session's drafts and the service's recorded turns. The fixture supplies host, loop, session and
 * service; questionsCall builds the tool part that setBlock hands to a card. The loop has to run
 * until idle after each change of block or input, before the card or the drafts are read. The
 * rules for when a card shows are also asked directly, without a widget.
 */
#include "KorvaneApp/AssistantScreen/TobrinCardsTesting.h"
#include "KorvaneApp/AssistantScreen/TobrinEntityViews.h"
#include "KorvaneApp/AssistantScreen/TobrinInteractiveViews.h"
#include "UI/Label.h"
#include "testing/GeneratedLocale.h"
#include "testing/qt/WidgetsOfType.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cctype>

using namespace korvane;
using namespace korvane::chatsession;
using korvane::testing::json;

namespace {

// Both questions offer the same option labels, so a pick filed under the wrong question would show
// up in the other one's answers.
JSONValue questionsInput() {
    return json(R"({"questions":[
        {"id":"light","question":"Which light?","kind":"single","options":["A","B"]},
        {"id":"gear","question":"Which gear?","kind":"multiple","options":["A","B"]}]})");
}

// Passing std::nullopt gives a call whose input has not arrived, which is a different case from
// json("{}"), an input that holds no questions. The call id is fixed because choices() looks the
// draft up by it.
AssistantToolPart questionsCall(AssistantToolState state, std::optional<JSONValue> input = questionsInput()) {
    AssistantToolPart part;
    part.toolName = "askQuestions";
    part.toolCallId = "ask-1";
    part.state = state;
    part.input = std::move(input);
    return part;
}

// Matches a whole line, not a part of one: "Chosen" is not found inside a longer line.
bool has(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

struct TobrinCards : korvane::testing::TobrinCardsSession {
    // Reads the session's draft, not the checked state of the buttons, so the tests see the answer
    // itself. Use it after a pick, as at() expects a draft for "ask-1" to exist.
    std::vector<std::string> choices(const std::string& question) {
        return session->questionDrafts().at("ask-1").answer(question).choices;
    }
};

TEST_F(TobrinCards, PicksFollowTheQuestionKindAndBlanksNeverEnableSending) {
    TobrinQuestionsView card(&host);
    card.setBlock(
        {TobrinReplyBlock::Questions{"b1", questionsCall(AssistantToolState::Case::inputAvailable)}});
    loop.runUntilIdle();
    ASSERT_TRUE(card.state());
    EXPECT_EQ(card.state()->kind, AssistantQuestionState::Case::open);
    // An assertion, as the next line goes through the pointer.
    ASSERT_TRUE(card.sendButton());
    EXPECT_FALSE(card.sendButton()->isEnabled()) << "nothing answered";

    // Single choice: A then B leaves B alone.
    card.optionButton("light", "A")->click();
    card.optionButton("light", "B")->click();
    loop.runUntilIdle();
    EXPECT_EQ(choices("light"), std::vector<std::string>{"B"});
    EXPECT_FALSE(card.optionButton("light", "A")->isChecked());

    // Multiple choice: A, B, then A off leaves B.
    card.optionButton("gear", "A")->click();
    card.optionButton("gear", "B")->click();
    card.optionButton("gear", "A")->click();
    loop.runUntilIdle();
    EXPECT_EQ(choices("gear"), std::vector<std::string>{"B"});
    EXPECT_TRUE(card.sendButton()->isEnabled());
    // The clicks on "gear" came after the pick for "light" and must leave its draft alone.
    EXPECT_EQ(choices("light"), std::vector<std::string>{"B"}) << "the controls stayed in place";
}

// The card's header is its title in capitals whatever the C library's locale says: under a
// Turkish one its toupper leaves the "i" of "Questions" as it is.
TEST_F(TobrinCards, TheQuestionsHeaderIsInCapitalsWhateverTheLocale) {
    // Declared before the card, so the locale is in force while the header is made and is given up
    // only after the card is destroyed.
    korvane::testing::GeneratedLocale turkish("tr_TR");
    if (!turkish.available()) {
        GTEST_SKIP() << "localedef could not make tr_TR.UTF-8 (the locales package holds its source)";
    }
    // In the C locale this call returns 'I'. Without the check the test could pass under a locale
    // that changes nothing.
    ASSERT_EQ(std::toupper('i'), 'i') << "the locale is in force";
    TobrinQuestionsView card(&host);
    card.setBlock(
        {TobrinReplyBlock::Questions{"b1", questionsCall(AssistantToolState::Case::inputAvailable)}});
    loop.runUntilIdle();
    std::vector<std::string> texts;
    for (Label* label : korvane::testing::viewsOf<Label>(&card)) {
        texts.push_back(label->text());
    }
    EXPECT_TRUE(has(texts, "QUESTIONS")) << ::testing::PrintToString(texts);
}

TEST_F(TobrinCards, OnlyBlanksKeepSendAnswersDisabled) {
    TobrinQuestionsView card(&host);
    // A question with neither kind nor options gets a text field, found by the question's id.
    AssistantToolPart call = questionsCall(AssistantToolState::Case::inputAvailable,
                                           json(R"({"questions":[{"id":"q","question":"Where?"}]})"));
    card.setBlock({TobrinReplyBlock::Questions{"b1", call}});
    loop.runUntilIdle();
    QLineEdit* field = card.field("q");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText().toStdString(), "Your answer…");
    // Three spaces count as no answer. The "x" typed after them makes the field "   x", and the
    // answer that is sent carries just "x", so the blanks are cut off on the way.
    QTest::keyClicks(field, "   ");
    loop.runUntilIdle();
    EXPECT_FALSE(card.sendButton()->isEnabled());
    QTest::keyClicks(field, "x");
    loop.runUntilIdle();
    EXPECT_TRUE(card.sendButton()->isEnabled());
    // Compares the pointers: a rebuilt card would hold another field.
    EXPECT_EQ(card.field("q"), field) << "typing does not rebuild the card";

    card.sendButton()->click();
    loop.runUntilIdle();
    ASSERT_EQ(service->turns.size(), 1u);
    const auto record = decodedQuestionAnswers(service->turns[0].request.messages[0]);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->toolCallId, "ask-1");
    ASSERT_EQ(record->answers.size(), 1u);
    EXPECT_EQ(record->answers[0].text, "x");
    // The button may be gone or merely disabled; either keeps a second send from starting.
    EXPECT_FALSE(card.sendButton() && card.sendButton()->isEnabled()) << "the session is busy";
}

TEST_F(TobrinCards, StreamingInputWaitsForItsQuestions) {
    TobrinQuestionsView card(&host);
    // With no input there is nothing to ask yet, so the card shows its header and a waiting line,
    // and has no button.
    card.setBlock({TobrinReplyBlock::Questions{
        "b1", questionsCall(AssistantToolState::Case::inputStreaming, std::nullopt)}});
    loop.runUntilIdle();
    EXPECT_FALSE(card.isHidden());
    EXPECT_TRUE(has(card.lines(), "QUESTIONS"));
    EXPECT_TRUE(has(card.lines(), "Preparing questions…"));
    EXPECT_FALSE(card.sendButton());
}

// A call that ended in an error or a denial gets no state from the conversation; no questions
// will come, so the card must not wait for them for ever.
TEST_F(TobrinCards, ACallThatFailedOrWasDeniedDoesNotWaitForQuestionsForEver) {
    for (auto state : {AssistantToolState::Case::outputError, AssistantToolState::Case::outputDenied}) {
        TobrinQuestionsView card(&host);
        AssistantToolPart call = questionsCall(state);
        call.errorText = "refused";
        card.setBlock({TobrinReplyBlock::Questions{"b1", call}});
        loop.runUntilIdle();
        EXPECT_TRUE(card.isHidden()) << static_cast<int>(state);
        // The rule is asked with no states from the conversation, the same situation that hides
        // the card above.
        EXPECT_FALSE(TobrinQuestionsRules::shows(call, AssistantQuestions::questions(call.input),
                                                 TobrinQuestionsRules::knownState(call, {})));
    }
    // An open call without readable questions is hidden too; a streaming one is not.
    const auto empty = questionsCall(AssistantToolState::Case::inputAvailable, json("{}"));
    // The open state alone does not show a card: the list of questions is empty here.
    EXPECT_FALSE(TobrinQuestionsRules::shows(empty, {},
                                             AssistantQuestionState::of(AssistantQuestionState::Case::open)));
    const auto streaming = questionsCall(AssistantToolState::Case::inputStreaming, std::nullopt);
    // The list is just as empty, but input is still streaming in, so questions may yet come.
    EXPECT_TRUE(TobrinQuestionsRules::shows(streaming, {}, TobrinQuestionsRules::knownState(streaming, {})));
}

TEST_F(TobrinCards, AChoiceGoesFromOpenThroughChooseToChosen) {
    // By the time of the click below offerChoice has already used one turn, which is why the pick
    // is looked for in turns[1].
    const AssistantToolPart call = offerChoice("Which photo?");

    TobrinChoiceView card(&host);
    card.setBlock({TobrinReplyBlock::Choice{"b2", call}});
    loop.runUntilIdle();
    EXPECT_TRUE(has(card.lines(), "Which photo?"));
    EXPECT_TRUE(has(card.lines(), "Pick one to continue"));
    // One button for each photo, in order: index 1 is the second, which the message below names
    // "Photo 2".
    ASSERT_EQ(card.chooseButtons().size(), 2u);
    EXPECT_EQ(card.chooseButtons()[1]->text().toStdString(), "Choose");
    ASSERT_TRUE(card.chooseButtons()[1]->isEnabled());

    card.chooseButtons()[1]->click();
    loop.runUntilIdle();
    ASSERT_EQ(service->turns.size(), 2u);
    const AssistantUIMessage& sent = service->turns[1].request.messages.back();
    EXPECT_EQ(sent.text(), "I choose “Photo 2”.");
    // With the buttons gone the same card cannot send a second choice.
    EXPECT_TRUE(card.chooseButtons().empty());
    EXPECT_TRUE(has(card.lines(), "Chosen"));
    EXPECT_FALSE(has(card.lines(), "Pick one to continue"));
}

} // namespace
