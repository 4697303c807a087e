/*
 * Checks the transcript rows at three levels: the rules that work out chips, titles and widths,
 * the views over a session whose turns are played by hand, and the same views over a local service
 * that streams its replies. Many checks are about identity: a pointer taken at the first snapshot
 * is compared after later ones, which shows that a growing reply keeps its views and is not
 * rebuilt. The helpers at the top make the parts of such a reply. The fixture near the end starts
 * the service, connects a session to it and takes both down in a fixed order.
 */
#include "KorvaneApp/AssistantScreen/TobrinInteractiveViews.h"
#include "KorvaneApp/AssistantScreen/TobrinMessageViewsTesting.h"
#include "KorvaneApp/AssistantScreen/TobrinPictureViews.h"
#include "KorvaneApp/AssistantScreen/TobrinUserMessageCards.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "KorvaneClients/assistant/NetworkServiceChatDataSource.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "UI/Animation.h"
#include "UI/Label.h"
#include "testing/LocalService/LocalService.h"
#include "testing/client/SignedInServiceTest.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>

using namespace korvane;
using namespace korvane::chatsession;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

// Makes a call whose state and data agree: the output exists for outputAvailable alone, and
// another state leaves it at its default.
AssistantToolPart searchCall(const std::string& id, AssistantToolState::Case state) {
    AssistantToolPart call;
    call.toolCallId = id;
    call.toolName = "searchLibrary";
    call.state = state;
    call.input = JSONValue::object({});
    if (state == AssistantToolState::Case::outputAvailable) {
        call.output = JSONValue::object({});
    }
    return call;
}

// Without seconds the part has no end. With 12 it ends exactly 12 seconds after the fixed start,
// and the title of a finished section then reads "Thought for 12s" on any machine.
AssistantReasoningPart reasoning(std::string text, bool streaming, std::optional<int> seconds) {
    AssistantReasoningPart part;
    part.text = std::move(text);
    part.isStreaming = streaming;
    part.startedAt = AssistantReasoningPart::Date(std::chrono::seconds(1'800'000'000));
    if (seconds) {
        part.endedAt = *part.startedAt + std::chrono::seconds(*seconds);
    }
    return part;
}

// One reply as it grows: thinking, a run of steps, the answer.
AssistantUIMessage growing(bool thinkingDone, AssistantToolState::Case stepState, const std::string& text) {
    // The order of the parts decides the block keys that the tests look up: the thinking is r1-0,
    // the run of steps is steps:r1-1 and the answer is r1-2.
    AssistantUIMessage message = reply("r1", "");
    // While the thinking runs, its end equals its start, 0 seconds later. The title still reads
    // "Thinking…" because the streaming flag counts before the time.
    message.parts.push_back(
        AssistantMessagePart(reasoning("Looking at the light first.", !thinkingDone, thinkingDone ? 12 : 0)));
    message.parts.push_back(AssistantMessagePart(searchCall("call-1", stepState)));
    // An empty answer adds no part, so a first snapshot can hold just the thinking and the steps.
    if (!text.empty()) {
        message.parts.push_back(AssistantMessagePart(AssistantTextPart{text}));
    }
    return message;
}

// The views of a kind under `root` (the card views declare no meta-object of their own).
template <class View> std::vector<View*> childrenOf(const QWidget& root) {
    // findChildren() selects by meta-object, hence the search for plain widgets and the cast on
    // each one. It goes down through nested children and leaves out root itself.
    std::vector<View*> views;
    for (QWidget* child : root.findChildren<QWidget*>()) {
        if (auto* view = dynamic_cast<View*>(child)) {
            views.push_back(view);
        }
    }
    return views;
}

std::vector<std::string> rowTexts(const TobrinStepsView& steps) {
    std::vector<std::string> texts;
    for (const Label* row : steps.rows()) {
        texts.push_back(row->text());
    }
    return texts;
}

// ---- rules

TEST(TobrinReplyRules, AttachmentsWaitForEveryPhotoThenDropLoadedOnesFromTheChips) {
    using State = ChatPhotoCardStore::State;
    PhotoCardDetails one;
    one.id = 1;
    // The label is two spaces and not empty, so the title check at the end shows that white space
    // counts as blank.
    AssistantContextRefData album{AssistantEntityKind::album, 9, "  ", std::nullopt};
    AssistantUIMessage message =
        AssistantUIMessage::user("u1", "Look", {photoRef(1), photoRef(2), album}, {});
    // Two references with the same kind and id show one chip.
    message.parts.insert(message.parts.begin(), AssistantMessagePart(photoRef(1)));
    // Photo 1 is in the message twice, yet its id is listed once.
    ASSERT_EQ(TobrinReplyRules::photoReferences(message), (std::vector<std::int64_t>{1, 2}));

    struct Case {
        std::map<std::int64_t, State> states;
        std::size_t photos;
        std::vector<std::string> chips;
    };
    // With no states known, nothing becomes a card. In the second case photo 2 is still loading,
    // which holds back photo 1 although it has loaded. In the third, photo 2 is unavailable, which
    // counts as settled: photo 1 becomes a card and leaves the chips, while photo 2 remains a
    // chip.
    const std::vector<Case> cases = {
        {{}, 0, {"photo:1", "photo:2", "album:9"}},
        {{{1, State::loaded(one)}, {2, State::loading()}}, 0, {"photo:1", "photo:2", "album:9"}},
        {{{1, State::loaded(one)}, {2, State::unavailable()}}, 1, {"photo:2", "album:9"}},
    };
    for (const auto& c : cases) {
        const auto attachments = TobrinReplyRules::attachments(message, c.states);
        EXPECT_EQ(attachments.photos.size(), c.photos);
        std::vector<std::string> keys;
        for (const auto& chip : attachments.chips) {
            keys.push_back(chip.key());
        }
        EXPECT_EQ(keys, c.chips);
    }
    // A blank label reads as its kind.
    EXPECT_EQ(TobrinReplyRules::chipContent(album).title, "Journey");
    EXPECT_EQ(TobrinReplyRules::chipContent(album).symbol, "rectangle.stack");
}

TEST(TobrinReplyRules, TitlesMarksFitAndCopyRow) {
    // The last two values are the streaming flag and the seconds. The flag wins: 4 seconds with
    // streaming on still gives the title without a time. Once streaming is off, missing seconds
    // drop the time from the title.
    EXPECT_EQ(TobrinReplyRules::thinkingTitle({"t", "x", true, 4}), "Thinking…");
    EXPECT_EQ(TobrinReplyRules::thinkingTitle({"t", "x", false, 12}), "Thought for 12s");
    EXPECT_EQ(TobrinReplyRules::thinkingTitle({"t", "x", false, std::nullopt}), "Thinking");

    using State = TobrinReplyBlock::Step::State;
    EXPECT_EQ(TobrinReplyRules::stepLine({"s", "Searched", State::running, {}}), "◌ Searched");
    EXPECT_EQ(TobrinReplyRules::stepLine({"s", "Searched", State::done, "why"}), "✓ Searched");
    EXPECT_EQ(TobrinReplyRules::stepLine({"s", "Searched", State::failed, {}}), "✕ Searched");
    // The detail becomes a tool tip for a failed step; the same detail on a done step gives an
    // empty one.
    EXPECT_EQ(TobrinReplyRules::stepToolTip({"s", "x", State::failed, "Timed out"}), "Timed out");
    EXPECT_EQ(TobrinReplyRules::stepToolTip({"s", "x", State::done, "Timed out"}), "");

    // A made-up measure of 7.25 per byte keeps the expected widths independent of installed fonts.
    const auto measure = [](const std::string& line) { return double(line.size()) * 7.25; };
    EXPECT_EQ(TobrinReplyRules::fitWidth("abc", measure), 24);         // 21.75 up to 22, plus 2
    // Lines are measured one by one: "abcd" gives 4 × 7.25 = 29, and the added 2 makes 31. The
    // line breaks add nothing to the width.
    EXPECT_EQ(TobrinReplyRules::fitWidth("a\nabcd\nab", measure), 31); // the widest line
    // The 2 is added even when there is nothing to measure.
    EXPECT_EQ(TobrinReplyRules::fitWidth("", measure), 2);

    // The first two checks differ in the live flag alone. The third shows that a finished reply of
    // nothing but white space has no copy row either.
    EXPECT_FALSE(TobrinReplyRules::showsCopyRow(reply("r", "Done"), true));
    EXPECT_TRUE(TobrinReplyRules::showsCopyRow(reply("r", "Done"), false));
    EXPECT_FALSE(TobrinReplyRules::showsCopyRow(reply("r", " \n\t"), false));
}

// ---- the rows over a session whose turns the test plays

TEST_F(TranscriptRowsTest, AStreamingReplyKeepsItsRowAndBlockViewsUntilItHasFinished) {
    sendDraft("Plan my sunrise shoot");
    // The draft is sent but no snapshot has come, so the awaiting row stands where the reply will
    // be.
    ASSERT_NE(harness->awaiting(), nullptr);

    // The first snapshot brings the reply's own row, and the awaiting row must go in the same
    // pass. The step has its input but no output yet, which shows as running.
    play(0, {AssistantTurnEvent::Snapshot{growing(false, AssistantToolState::Case::inputAvailable, "")}});
    TobrinReplyView* row = harness->reply("r1");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(harness->awaiting(), nullptr);
    auto* thinking = dynamic_cast<TobrinThinkingView*>(row->blocks().view("r1-0"));
    auto* steps = dynamic_cast<TobrinStepsView*>(row->blocks().view("steps:r1-1"));
    ASSERT_TRUE(thinking && steps);
    EXPECT_EQ(thinking->toggle()->title(), "Thinking…");
    EXPECT_EQ(rowTexts(*steps).size(), 1u);
    EXPECT_TRUE(rowTexts(*steps).front().starts_with("◌ ")) << rowTexts(*steps).front();
    // During streaming the actions row has no parent at all: it is taken out of the column, not
    // just hidden.
    EXPECT_EQ(row->actions()->parentWidget(), nullptr);

    // The user opens the thinking section while the reply streams.
    QTest::mouseClick(thinking->toggle(), Qt::LeftButton);
    EXPECT_TRUE(thinking->isOpen());
    EXPECT_TRUE(thinking->showsText());
    EXPECT_EQ(thinking->text()->text(), "Looking at the light first.");

    // A snapshot whose steps did not change rebuilds no step row.
    const std::vector<Label*> stepRows = steps->rows();
    // Just the answer text is new in this snapshot. The check that follows compares label pointers
    // and not their texts, because rebuilt labels would read the same.
    play(0, {AssistantTurnEvent::Snapshot{
                growing(false, AssistantToolState::Case::inputAvailable, "Be there")}});
    EXPECT_EQ(steps->rows(), stepRows);
    auto* text = dynamic_cast<TobrinTextBlockView*>(row->blocks().view("r1-2"));
    ASSERT_NE(text, nullptr);

    // The step finishes: its rows are made again, now with the done mark.
    play(0, {AssistantTurnEvent::Snapshot{
                growing(true, AssistantToolState::Case::outputAvailable, "Be there early")}});
    // The old labels may be deleted by now, so stepRows is compared here but not read through. The
    // steps view around them is still the same object.
    EXPECT_NE(steps->rows(), stepRows);
    EXPECT_TRUE(rowTexts(*steps).front().starts_with("✓ ")) << rowTexts(*steps).front();

    // Finishing moves the reply from the live message to the stored ones. Its row key does not
    // change, and that is what lets the harness find the old view again.
    finish(0, growing(true, AssistantToolState::Case::outputAvailable, "Be there **early**."));
    ASSERT_TRUE(session->liveMessage() == std::nullopt);
    // One and the same row view and block views, from the first snapshot to the stored reply.
    EXPECT_EQ(harness->reply("r1"), row);
    EXPECT_FALSE(row->isLive());
    EXPECT_EQ(row->blocks().view("r1-0"), thinking);
    EXPECT_EQ(row->blocks().view("steps:r1-1"), steps);
    EXPECT_EQ(row->blocks().view("r1-2"), text);
    // The section was opened by a click during streaming; the move to a stored reply must not
    // close it.
    EXPECT_TRUE(thinking->isOpen());
    EXPECT_TRUE(thinking->showsText());
    EXPECT_EQ(thinking->toggle()->title(), "Thought for 12s");
    // This reads the rendered document, so the bold marks of the message are gone.
    EXPECT_EQ(text->textView()->toPlainText(), "Be there early.");
    // The finished reply shows its copy row last.
    const auto arranged = row->column()->arrangedSubviews();
    ASSERT_FALSE(arranged.empty());
    EXPECT_EQ(arranged.front(), row->header());
    EXPECT_EQ(arranged.back(), row->actions());
}

// renders() counts the passes in which the text block really rendered. The test takes the count
// once and expects the same number after each kind of repeat.
TEST_F(TranscriptRowsTest, AnUnchangedRowCostsNothingAndAnIdOfAnotherKindKeepsItsView) {
    sendDraft("Hello");
    finish(0, reply("r1", "First answer"));
    TobrinReplyView* row = harness->reply("r1");
    ASSERT_NE(row, nullptr);
    auto* text = dynamic_cast<TobrinTextBlockView*>(row->blocks().view("r1-0"));
    ASSERT_NE(text, nullptr);
    const int renders = text->renders();
    // The session has not changed, so both passes hand the view a row equal to the one it has.
    harness->apply();
    harness->apply();
    EXPECT_EQ(text->renders(), renders);

    // The same message with another live flag runs the block pass again, but the text block
    // renders only when its text changes.
    AssistantUIMessage same = reply("r1", "First answer");
    row->update(TobrinTranscriptRow{TobrinTranscriptRow::Reply{same, true}});
    EXPECT_TRUE(row->isLive());
    EXPECT_EQ(text->renders(), renders);
    // Going back to live takes the actions row out of the column again, even though the message is
    // equal.
    EXPECT_EQ(row->actions()->parentWidget(), nullptr);

    // The id now carries steps: the text view stays and ignores them.
    AssistantUIMessage other = reply("r1", "");
    other.parts.push_back(AssistantMessagePart(searchCall("c", AssistantToolState::Case::outputAvailable)));
    // The steps carry the key r1-0, the same as the text block. They go to the view directly and
    // not through the block stack, so it is the view's own check of the kind that is tested.
    TobrinReplyBlock steps{
        TobrinReplyBlock::Steps{"r1-0", {{"c", "Searched", TobrinReplyBlock::Step::State::done, {}}}}};
    text->setBlock(steps);
    EXPECT_EQ(text->shown(), "First answer");
    EXPECT_EQ(text->renders(), renders);
}

TEST_F(TranscriptRowsTest, ThinkingWithoutTextCannotOpenAndAPlanReplyShowsItsPill) {
    // This view stands alone, outside the harness, and gets its blocks by hand.
    TobrinThinkingView thinking;
    thinking.setBlock({TobrinReplyBlock::Thinking{"t", "", true, std::nullopt}});
    EXPECT_FALSE(thinking.toggle()->isEnabled());
    EXPECT_EQ(thinking.toggle()->symbol(), std::nullopt);
    // flip() is called directly because a disabled toggle takes no click. The open state is
    // remembered, but showsText() stays false as long as there is no text.
    thinking.flip();
    EXPECT_TRUE(thinking.isOpen());
    EXPECT_FALSE(thinking.showsText());
    thinking.setBlock({TobrinReplyBlock::Thinking{"t", "", false, std::nullopt}});
    EXPECT_EQ(thinking.toggle()->title(), "Thinking");

    AssistantMessageMetadata plan;
    plan.mode = "plan";
    sendDraft("Plan it");
    finish(0, reply("r1", "1. Go", plan));
    ASSERT_NE(harness->reply("r1"), nullptr);
    // isVisibleTo() asks whether the pill would show if the row were shown, so the answer does not
    // depend on the state of the window.
    EXPECT_TRUE(harness->reply("r1")->planPill()->isVisibleTo(harness->reply("r1")));
    EXPECT_EQ(harness->reply("r1")->planPill()->content().title, "Plan");
}

TEST_F(TranscriptRowsTest, EachBlockKindGetsItsOwnView) {
    const TobrinHostRef ref(&host);
    const AssistantToolPart part = searchCall("c", AssistantToolState::Case::inputAvailable);
    const auto kindOf = [&](TobrinReplyBlock block) {
        // The caller owns what make() returns; the unique_ptr deletes the view when the lambda
        // ends.
        std::unique_ptr<QWidget> view(TobrinBlockStack::make(block, ref));
        // The casts are tried from top to bottom and the first match names the kind. A view of no
        // listed type reads "other", so a failed check prints a word and not a null pointer.
        return std::string(dynamic_cast<TobrinThinkingView*>(view.get())        ? "thinking"
                           : dynamic_cast<TobrinStepsView*>(view.get())         ? "steps"
                           : dynamic_cast<TobrinTextBlockView*>(view.get())     ? "text"
                           : dynamic_cast<TobrinEntitiesBlockView*>(view.get()) ? "entities"
                           : dynamic_cast<TobrinQuestionsView*>(view.get())     ? "questions"
                           : dynamic_cast<TobrinChoiceView*>(view.get())        ? "choice"
                           : dynamic_cast<TobrinPictureBlockView*>(view.get())  ? "picture"
                                                                                : "other");
    };
    EXPECT_EQ(kindOf({TobrinReplyBlock::Thinking{"a", "", true, {}}}), "thinking");
    // The list of steps is empty on purpose: the kind of the block picks the view even when there
    // is nothing to show.
    EXPECT_EQ(kindOf({TobrinReplyBlock::Steps{"a", {}}}), "steps");
    EXPECT_EQ(kindOf({TobrinReplyBlock::Text{"a", "x", false}}), "text");
    EXPECT_EQ(kindOf({TobrinReplyBlock::Entities{"a", {}}}), "entities");
    // One and the same tool part goes into these three blocks, so the view must follow the block's
    // kind and not the tool's name.
    EXPECT_EQ(kindOf({TobrinReplyBlock::Questions{"a", part}}), "questions");
    EXPECT_EQ(kindOf({TobrinReplyBlock::Choice{"a", part}}), "choice");
    EXPECT_EQ(kindOf({TobrinReplyBlock::Picture{"a", part, "m"}}), "picture");
}

TEST_F(TranscriptRowsTest, StepsShowTheirStateAndOnlyAFailureItsDetail) {
    using State = TobrinReplyBlock::Step::State;
    TobrinStepsView steps;
    // The done step carries a detail as well. That makes the empty tool tip below a result of its
    // state and not of a missing text.
    steps.setBlock({TobrinReplyBlock::Steps{"s",
                                            {{"a", "Searched", State::done, "unused"},
                                             {"b", "Looked up the place", State::failed, "Timed out"}}}});
    ASSERT_EQ(steps.rows().size(), 2u);
    EXPECT_EQ(steps.rows()[0]->toolTip(), "");
    EXPECT_EQ(steps.rows()[1]->text(), "✕ Looked up the place");
    EXPECT_EQ(steps.rows()[1]->toolTip(), "Timed out");
    // A colour here has a value per appearance, so both sides are resolved for light before they
    // are compared.
    EXPECT_EQ(steps.rows()[1]->textColor().resolve(AppearanceName::light),
              Brand::danger().resolve(AppearanceName::light));
    // The mark in front of the text is left out of the accessibility label, so a screen reader
    // gets the words alone.
    EXPECT_EQ(steps.rows()[1]->accessibilityLabel(), "Looked up the place");
}

TEST_F(TranscriptRowsTest, CopyPutsTheRawMarkdownOnTheClipboardAndTheGlyphComesBack) {
    sendDraft("Hello");
    finish(0, reply("r1", "Use **f/8**."));
    TobrinReplyView* row = harness->reply("r1");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->copyButton(), Qt::LeftButton);
    // The copied text is the message's source with its marks, not the rendered text that the row
    // shows.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Use **f/8**.");
    EXPECT_TRUE(row->showsCopied());
    EXPECT_EQ(row->copyButton()->symbol(), "checkmark");
    // The check mark goes away by itself after a time. qWaitFor() keeps events running meanwhile
    // and returns as soon as the mark has gone, or gives up after 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !row->showsCopied(); }, 5000));
    EXPECT_EQ(row->copyButton()->symbol(), "doc.on.doc");
}

// A link clicked in a reply reaches the host only when it is a web or mail link.
TEST_F(TranscriptRowsTest, OnlyWebAndMailLinksOfAReplyReachTheHost) {
    sendDraft("Links please");
    finish(0, reply("r1", "[a](https://example.com/guide) [b](file:///etc/passwd) [c](javascript:alert(1)) "
                          "[d](ftp://example.com/x) [e](mailto:ann@example.com)"));
    TobrinReplyView* row = harness->reply("r1");
    ASSERT_NE(row, nullptr);
    auto* text = dynamic_cast<TobrinTextBlockView*>(row->blocks().view("r1-0"));
    ASSERT_NE(text, nullptr);
    std::vector<std::string> clicked;
    // The points are collected before the first click, so the clicks cannot disturb the walk
    // through the document.
    for (const auto& [href, centre] : linkCentres(*text->textView())) {
        clicked.push_back(href);
        QTest::mouseClick(text->textView()->viewport(), Qt::LeftButton, {}, centre);
    }
    // All five were drawn as links and clicked. The two that arrive at the host are therefore the
    // result of the choice by scheme, and not of links that were missing from the text.
    EXPECT_EQ(clicked.size(), 5u);
    ASSERT_EQ(host.links.size(), 2u);
    EXPECT_EQ(host.links[0], QUrl("https://example.com/guide"));
    EXPECT_EQ(host.links[1], QUrl("mailto:ann@example.com"));

    // With the host gone a click does nothing.
    auto* gone = new RecordingTobrinHost;
    TobrinTextBlockView orphan{TobrinHostRef(gone)};
    orphan.setBlock({TobrinReplyBlock::Text{"t", "[a](https://example.com/guide)", false}});
    // The view needs a size and a layout pass before its link has a place to click.
    orphan.resize(400, 60);
    orphan.show();
    QApplication::processEvents();
    // The host goes after the block has been set and laid out, so the view is left with a
    // reference to something that no longer exists.
    delete gone;
    const auto orphanLinks = linkCentres(*orphan.textView());
    ASSERT_EQ(orphanLinks.size(), 1u);
    QTest::mouseClick(orphan.textView()->viewport(), Qt::LeftButton, {}, orphanLinks.front().second);
    // The click must pass without a crash, and the fixture's own host must not receive a third
    // link.
    EXPECT_EQ(host.links.size(), 2u);
}

TEST_F(TranscriptRowsTest, AUserBubbleFitsItsTextAndShowsItsAttachmentsAbove) {
    AssistantContextRefData album{AssistantEntityKind::album, 9, "", std::nullopt};
    AssistantFilePart file{"application/pdf", "https://files/plan.pdf", "plan.pdf"};
    sendDraft("Short");
    // The harness looks rows up by message id, so the id is read from the session's first message.
    TobrinUserMessageView* user = harness->user(session->messages().at(0).id);
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->bubble()->isVisibleTo(user));
    // The expected width is the text's advance rounded up, plus 2, and the bubble adds 28 around
    // it. An advance of 35.3 would give 36 + 2 = 38 for the text and 66 for the bubble.
    const double expected =
        std::ceil(QFontMetricsF(TobrinFont::body().qfont()).horizontalAdvance("Short")) + 2;
    EXPECT_EQ(user->fitWidth(), expected);
    EXPECT_EQ(user->bubble()->width(), int(std::floor(expected + 28)));
    EXPECT_FALSE(user->attachmentsView()->isVisibleTo(user));

    // A message with a file and a reference: the upload card, then the chips, above the bubble.
    AssistantUIMessage message = AssistantUIMessage::user("u2", "", {album, album}, {file});
    TobrinUserMessageView view{TobrinHostRef(&host)};
    // This view is outside the harness, so the test gives it a size itself. The width of 600 is
    // used again for the narrow limit below.
    view.resize(600, 300);
    view.update(TobrinTranscriptRow{TobrinTranscriptRow::User{message}});
    view.show();
    QApplication::processEvents();
    EXPECT_FALSE(view.bubble()->isVisibleTo(&view)); // no text, no bubble
    EXPECT_TRUE(view.attachmentsView()->isVisibleTo(&view));
    EXPECT_EQ(view.attachments().files.size(), 1u);
    // The album was passed twice, and its equal kind and id leave one chip.
    ASSERT_EQ(view.attachments().chips.size(), 1u);
    // The views are counted as well as the data, because right attachments alone would not show
    // that the cards were built.
    EXPECT_EQ(childrenOf<TobrinUploadCardView>(*view.attachmentsView()).size(), 1u);
    const auto chips = childrenOf<TobrinChipView>(*view.attachmentsView());
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(chips.front()->content().title, "Journey");

    // A long line is held to 564.8 points of text, and to 78 % of a narrow row.
    view.update(TobrinTranscriptRow{TobrinTranscriptRow::User{AssistantUIMessage::user(
        "u4", std::string(40, 'w') + " at the cape before sunrise, with a tripod", {}, {})}});
    // In a row of 600 the share is 0.78 × 600 = 468, which is below 564.8 + 28 = 592.8, so the
    // share sets the width.
    EXPECT_EQ(view.bubble()->width(), int(std::floor(0.78 * 600)));
    view.resize(900, 300);
    QApplication::processEvents();
    // At 900 the share would be 702, so the fixed limit takes over: 592.8, cut to 592. No update()
    // comes in between, so the resize alone must bring the new width.
    EXPECT_EQ(view.bubble()->width(), int(std::floor(564.8 + 28)));

    // Only spaces still make a bubble.
    view.update(
        TobrinTranscriptRow{TobrinTranscriptRow::User{AssistantUIMessage::user("u3", "   ", {}, {})}});
    // The copy row treats white space as nothing while the bubble treats it as text, so the two
    // cannot share one test for emptiness.
    EXPECT_TRUE(view.bubble()->isVisibleTo(&view));
}

TEST_F(TranscriptRowsTest, TheAwaitingSpinnerKeepsStillWithReduceMotion) {
    for (const bool reduce : {false, true}) {
        // The setting is in place before the view is made, so it applies from the first show.
        AccessibilitySettings::setReduceMotion(reduce);
        TobrinAwaitingView awaiting;
        awaiting.show();
        QApplication::processEvents();
        EXPECT_EQ(awaiting.label()->text(), "Tobrin is thinking…");
        EXPECT_EQ(awaiting.spinner()->running(), !reduce) << reduce;
        // A repeated update must neither start a spinner that is held still nor stop one that
        // runs.
        awaiting.update(TobrinTranscriptRow{TobrinTranscriptRow::Awaiting{}});
        EXPECT_EQ(awaiting.spinner()->running(), !reduce) << reduce;
    }
    // The setting is not tied to this fixture and would outlast the test, so it is put back for
    // those that follow.
    AccessibilitySettings::setReduceMotion(false);
}

// ---- against the local service

// A real turn to the local service's scripted assistant: the rows follow its paced snapshots.
struct LocalServiceRowsTest : ::testing::Test {
    // The order of these members matters: main takes the loop and defaults takes the folder's
    // path, so loop and folder must be declared first and are destroyed later.
    TestLoop loop;
    ScopedMainExecutor main{loop};
    korvane::testing::TemporaryDirectory folder;
    PreferenceStore defaults{"rows", folder.path()};
    std::unique_ptr<LocalService> service;
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<AssistantAPIService> assistant;
    std::shared_ptr<NetworkServiceChatDataSource> chats; // the session holds it weakly
    std::shared_ptr<ChatSessionModel> session;
    RecordingTobrinHost host;
    std::unique_ptr<TranscriptHarness> harness;
    // Id of the photo that SetUp() puts into the library; the photo test refers to it from a
    // draft.
    std::int64_t photo = 0;

    void SetUp() override {
        // A skip leaves SetUp() before the service, the session or the harness exists. TearDown()
        // still runs then, which is why it checks the session, the assistant and the service for
        // null.
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        Brand::registerFonts(brandFontsFolder());
        service = std::make_unique<LocalService>(LocalService::Options{
            .folder = folder.path(), .assistantPauseScale = 0.5, .aiFeaturesEnabled = true});
        photo = service->addLibraryPhoto("IMG_0042.JPG");
        // The client is pointed at this service, with a sign-in that the service issued itself,
        // before the network, assistant and session objects are made.
        configureTestClient(service->apiURL(), service->webURL(),
                            std::make_shared<FakeSessionStore>(service->issueSignIn().first),
                            std::make_shared<FakeAuthRecovery>());
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        assistant = AssistantAPIService::make({.base = &loop});
        ChatSessionModel::Dependencies d;
        d.service = assistant;
        d.aiEnabledOverride = [] { return true; };
        d.prepare = ChatAttachmentStore::passThroughPrepare();
        d.defaults = &defaults;
        session = ChatSessionModel::make(std::move(d));
        chats = std::make_shared<NetworkServiceChatDataSource>(network);
        // connect() is run to its end before the harness exists, so the rows begin from a
        // connected session.
        loop.run(session->connect(chats), 20s);
        host.current = session.get();
        harness = std::make_unique<TranscriptHarness>(host, *session);
    }
    void TearDown() override {
        // The harness goes first because it refers to the session. Then the session is shut down
        // and its tasks are awaited, and the assistant is disposed of while the loop can still run
        // that work. The objects themselves are dropped after the loop has become idle.
        harness.reset();
        if (session) {
            session->shutdown();
            loop.run(session->waitForTasks(), 20s);
        }
        if (assistant) {
            loop.run(assistant->dispose(), 20s);
        }
        if (service) {
            // A test that stops early may leave the pauses held, so they are released here as
            // well.
            service->releaseAssistantPauses();
        }
        loop.runUntilIdle();
        session.reset();
        assistant.reset();
        chats.reset();
        network.reset();
        // The client's configuration is not owned by this fixture, so it is replaced with an empty
        // one at the end and no longer names this service.
        KorvaneClient::configure({});
    }
};

TEST_F(LocalServiceRowsTest, TheScriptedReasoningReplyStreamsIntoOneRowView) {
    // The pauses are held before the draft is sent. Otherwise the reply could begin before the
    // loop has looked, and the awaiting row might be missed.
    service->holdAssistantPauses();
    session->setDraft("reasoning: when should I get there?");
    session->submitDraft();
    ASSERT_TRUE(loop.runUntil(
        [&] {
            // apply() is called inside the condition, so the check sees rows made from the
            // session's state at this moment.
            harness->apply();
            return harness->awaiting() != nullptr;
        },
        20s));
    service->releaseAssistantPauses();
    // Every view that showed the reply or its thinking while it streamed.
    std::set<TobrinReplyView*> rowViews;
    std::set<QWidget*> thinkingViews;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            harness->apply();
            // The reply moves from the live message to the stored ones while the loop polls, so
            // both places are gathered into one list.
            std::vector<AssistantUIMessage> shown = session->messages();
            if (const auto& live = session->liveMessage()) {
                shown.push_back(*live);
            }
            for (const auto& message : shown) {
                if (auto* row = harness->reply(message.id)) {
                    rowViews.insert(row);
                    for (const auto& block : TobrinReplyBlock::blocks(message)) {
                        if (std::holds_alternative<TobrinReplyBlock::Thinking>(block.value)) {
                            // Sets are used because the same view is seen in many polls. A null or
                            // a second pointer would stay in the set and fail the comparison
                            // below.
                            thinkingViews.insert(row->blocks().view(block.id()));
                        }
                    }
                }
            }
            // An idle phase is not enough on its own: the live message must also be gone, so that
            // the reply is read from the stored messages afterwards.
            return session->phase() == ChatSessionModel::Phase::idle && !session->liveMessage();
        },
        20s));
    // The user's message and the answer, in that order.
    ASSERT_EQ(session->messages().size(), 2u);
    const AssistantUIMessage& answer = session->messages()[1];
    TobrinReplyView* row = harness->reply(answer.id);
    ASSERT_NE(row, nullptr);
    // One pointer in the set, equal to the final row's, means that no poll saw the reply in
    // another view.
    EXPECT_EQ(rowViews, std::set<TobrinReplyView*>{row});
    auto blocks = TobrinReplyBlock::blocks(answer);
    ASSERT_EQ(blocks.size(), 2u);
    auto* thinking = dynamic_cast<TobrinThinkingView*>(row->blocks().view(blocks[0].id()));
    ASSERT_NE(thinking, nullptr);
    EXPECT_EQ(thinkingViews, std::set<QWidget*>{thinking});
    // The length of the thinking depends on how the run was paced, so the number of seconds is
    // left open.
    EXPECT_TRUE(thinking->toggle()->title().starts_with("Thought for ")) << thinking->toggle()->title();
    auto* text = dynamic_cast<TobrinTextBlockView*>(row->blocks().view(blocks[1].id()));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->textView()->toPlainText().contains("40 minutes before sunrise"));
    EXPECT_FALSE(text->textView()->toPlainText().contains("**"));
    EXPECT_EQ(row->column()->arrangedSubviews().back(), row->actions());
    EXPECT_EQ(harness->awaiting(), nullptr);
}

// The message's photo shows as a chip until its card has loaded from the service, then as the
// card above the bubble; the other reference stays a chip.
TEST_F(LocalServiceRowsTest, AReferencedPhotoBecomesItsCardOnceLoaded) {
    // Both references must be accepted before the draft is submitted, since the message takes them
    // from the session.
    ASSERT_TRUE(session->contextRefs().add({AssistantEntityKind::photo, photo, "Harbour", std::nullopt}));
    ASSERT_TRUE(session->contextRefs().add({AssistantEntityKind::place, 5, "Lisbon", std::nullopt}));
    session->setDraft("links: what about this one?");
    session->submitDraft();
    ASSERT_TRUE(loop.runUntil([&] { return !session->messages().empty(); }, 20s));
    const std::string id = session->messages().front().id;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            harness->apply();
            auto* user = harness->user(id);
            return user && !user->attachments().photos.empty();
        },
        20s))
        << [&] {
               // This text is built when the wait has failed. It lists the state of each photo
               // card by its id, which tells a card that did not finish loading from one that was
               // not asked for.
               std::string states;
               for (const auto& [key, state] : session->photoCards().states()) {
                   states += std::to_string(key) + "=" + std::to_string(int(state.state)) + " ";
               }
               return states;
           }();
    TobrinUserMessageView* user = harness->user(id);
    EXPECT_EQ(user->attachments().photos.front().id, photo);
    // Two references went in; the photo has left the chips for its card, so the place alone
    // remains.
    ASSERT_EQ(user->attachments().chips.size(), 1u);
    EXPECT_EQ(user->attachments().chips.front().kind, AssistantEntityKind::place);
    EXPECT_EQ(childrenOf<TobrinPhotoCardView>(*user->attachmentsView()).size(), 1u);
    EXPECT_EQ(childrenOf<TobrinChipView>(*user->attachmentsView()).size(), 1u);
    // The attachments sit above the bubble.
    EXPECT_LT(user->attachmentsView()->geometry().bottom(), user->bubble()->geometry().top());
    // The reply to this message may still be streaming, so the turn is allowed to end before
    // TearDown() begins.
    ASSERT_TRUE(loop.runUntil([&] { return session->phase() == ChatSessionModel::Phase::idle; }, 20s));
}

} // namespace
