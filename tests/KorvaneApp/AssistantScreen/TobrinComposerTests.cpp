/*
 * Checks the assistant's message composer at three depths. The first tests call the pure rules
 * with plain values; the middle ones drive the widget over an in-process session; the last ones
 * send real uploads to a local service. A widget test follows one path: change the session or send
 * key, mouse, drop or clipboard input, let the loop settle, then compare the session's state with
 * what the composer shows. Settling comes between act and check because the composer catches up
 * with its session later, not inside the call. Each fixture also ends its pending tasks before the
 * objects they use go away.
 */
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/AssistantScreen/TobrinCardsTesting.h"
#include "KorvaneApp/AssistantScreen/TobrinComposerRules.h"
#include "KorvaneApp/AssistantScreen/TobrinComposerView.h"
#include "KorvaneApp/AssistantScreen/TobrinDrag.h"
#include "KorvaneApp/AssistantScreen/TobrinFooterViews.h"
#include "KorvaneApp/AssistantScreen/TobrinInteractiveViews.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinOptionsPopover.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "UI/Appearance.h"
#include "UI/CommandRouting.h"
#include "UI/InAppText.h"
#include "UI/Label.h"
#include "testing/LocalService/LocalService.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"
#include "testing/qt/WidgetsOfType.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace korvane;
using namespace korvane::chatsession;
using namespace std::chrono_literals;
namespace Rules = korvane::TobrinComposerRules;

namespace {

// Seven entries, so that both limits of five are exceeded: the rows of an open list and the skills
// of one message. Tests index this list by position and compare row order with it, so a new entry
// belongs at the end, and its texts must not contain "sum", "tr" or "sunrise", or the match counts
// below change.
std::vector<AssistantSkillOption> catalogue() {
    return {{1, "summarize", "Summarize", "Sums a text up"},
            {2, "caption", "Caption", "Writes captions"},
            {3, "critique", "Critique", "Reviews a photo"},
            {4, "plan", "Plan trip", "Plans a trip"},
            {5, "tags", "Tags", "Suggests tags"},
            {6, "sunrise", "Sunrise", "Finds the light"},
            {7, "translate", "Translate", "Translates"}};
}

// The text of a list row: its slash name, or the line that stands in for rows.
std::string slashNameOf(QWidget* row) {
    // The list holds either skill rows, whose first inner label is the slash name, or one bare
    // Label with a message. The bare Label has to be tested first, since its text is its own and
    // not that of a child. A row without labels gives an empty string, so a comparison fails
    // instead of the test crashing.
    if (auto* line = dynamic_cast<Label*>(row)) {
        return line->text();
    }
    const auto labels = korvane::testing::viewsOf<Label>(row);
    return labels.empty() ? std::string() : labels.front()->text();
}

// The rules without a widget.
TEST(TobrinComposerRules, TheInputGrowsFromOneLineToEightThenScrolls) {
    const double line = 18;
    struct Case {
        double used;
        Rules::InputHeight expected;
    };
    for (const Case& c :
         {Case{0, {22, false}}, Case{17.4, {22, false}}, Case{18, {22, false}}, Case{3 * 18, {58, false}},
          Case{8 * 18, {148, false}}, Case{8 * 18 + 0.8, {148, false}}, Case{9 * 18, {148, true}}}) {
        EXPECT_EQ(Rules::inputHeight(c.used, line), c.expected) << c.used;
    }
    // A difference of 0.5 still counts as the same height, and 0.6 as a new one, so rounding in
    // the text layout does not lead to a resize.
    EXPECT_FALSE(Rules::heightChanges(22, 22.5));
    EXPECT_TRUE(Rules::heightChanges(22, 22.6));
}

TEST(TobrinComposerRules, ChipsAreKnownAgainUntilWhatTheyShowChanges) {
    AssistantContextRefData ref{AssistantEntityKind::album, 4, "Lisbon", std::nullopt};
    // The tray keeps a chip's widget as long as this identifier stays equal, so whatever is
    // visible on the chip has to be part of it. Here that is the label and the thumbnail; a plain
    // copy of the reference must give the same string.
    const std::string refID = Rules::chipIdentifier(ref);
    AssistantContextRefData relabelled = ref;
    relabelled.label = "Porto";
    AssistantContextRefData pictured = ref;
    pictured.thumbnail = AssistantEntityImage{"https://x/4.jpg", 10, 10, {}, {}};
    EXPECT_EQ(Rules::chipIdentifier(AssistantContextRefData(ref)), refID);
    EXPECT_NE(Rules::chipIdentifier(relabelled), refID);
    EXPECT_NE(Rules::chipIdentifier(pictured), refID);

    ChatAttachmentStore::Item item{"a1", "beach.png", "image/png", std::nullopt,
                                   ChatAttachmentStore::Status::uploading(0.1)};
    // The progress value is left out of the identifier on purpose of the tray: 0.1 and 0.7 must
    // compare equal, or the chip would be rebuilt at every step of an upload.
    const std::string uploading = Rules::chipIdentifier(item);
    item.status = ChatAttachmentStore::Status::uploading(0.7);
    EXPECT_EQ(Rules::chipIdentifier(item), uploading) << "progress alone keeps the chip";
    item.status =
        ChatAttachmentStore::Status::ready({"up1", "https://files/beach.png", "image/png", "beach.png", 3});
    EXPECT_NE(Rules::chipIdentifier(item), uploading) << "a finished upload gets a new chip";

    // A blank label shows the kind's word; a failed file says so and is a danger chip.
    ref.label = "  \n";
    EXPECT_EQ(Rules::chipContent(ref).title, "Journey");
    // The label for removing is built from the title shown, so it follows the fallback word when
    // the reference's own label is only white space.
    EXPECT_EQ(Rules::chipContent(ref).removeLabel, "Remove Journey");
    EXPECT_EQ(Rules::chipContent(ref).symbol, "rectangle.stack");
    item.status = ChatAttachmentStore::Status::failed(std::nullopt);
    // The file name still ends in .png while the type is now PDF, which shows that the symbol is
    // chosen by media type and not by the name's ending.
    item.mediaType = "application/pdf";
    const auto failed = Rules::chipContent(item);
    EXPECT_EQ(failed.title, "beach.png — Upload failed");
    EXPECT_EQ(failed.tone, TobrinChipView::Tone::danger);
    EXPECT_EQ(failed.symbol, "doc.richtext");
    EXPECT_FALSE(failed.loading);
    EXPECT_EQ(Rules::chipContent(skill(3, "critique")).title, "/critique");
}

TEST(TobrinComposerRules, TheSkillListAndTheNoticeLines) {
    // No query and an empty query differ: nullopt means no slash token is being typed and gives a
    // hidden list, while "" is a bare slash and gives the first five of the seven skills.
    EXPECT_EQ(Rules::skillList(std::nullopt, catalogue(), true), Rules::SkillList{});
    const auto all = Rules::skillList("", catalogue(), true);
    ASSERT_TRUE(all.shown);
    ASSERT_EQ(all.rows.size(), 5u);
    EXPECT_EQ(all.rows.front().slug, "summarize");
    EXPECT_EQ(all.rows.back().slug, "tags");
    // Names first, then slugs only.
    const auto tr = Rules::skillList("TR", catalogue(), true);
    // The query is matched without regard to case. "plan" is found although its slug has no "tr",
    // so the match comes from its other text, "Plan trip".
    ASSERT_EQ(tr.rows.size(), 2u);
    EXPECT_EQ(tr.rows[0].slug, "plan");
    EXPECT_EQ(tr.rows[1].slug, "translate");
    // With no rows to show, the message depends on how far the catalogue is. Not loaded yet wins
    // over the rest, then loaded but empty, then loaded without a match. The last one quotes the
    // query as typed, including the trailing space.
    EXPECT_EQ(Rules::skillList("x", {}, false).message, "Loading your skills…");
    EXPECT_EQ(Rules::skillList("x", {}, true).message, "You have no skills enabled yet.");
    EXPECT_EQ(Rules::skillList("zz ", catalogue(), true).message, "No skill matches “zz ”.");

    EXPECT_TRUE(Rules::noticeLines(std::nullopt, std::nullopt, false, false).empty());
    // The four reasons can hold at once and none hides another. The lines come out in the order of
    // the arguments: refused reference, refused file, failed upload, too many skills.
    const auto lines = Rules::noticeLines(
        ChatContextStore::Rejection::full,
        ChatAttachmentStore::Rejection{AssistantAttachmentLimits::Rejection::count(), "x.png"}, true, true);
    EXPECT_EQ(lines, (std::vector<std::string>{"You can attach up to 6 items to a message.",
                                               "A message can carry up to 4 files.",
                                               "Remove the file that failed to upload to send.",
                                               "A message can use up to 5 skills."}));

    EXPECT_EQ(Rules::sendButton(true, true, false), (Rules::SendButton{true, true})) << "Stop stays";
    // This call and the next differ only in the second argument, and that alone disables the
    // button. In the call above the same argument is set, but a running turn comes first and keeps
    // the button enabled as Stop.
    EXPECT_EQ(Rules::sendButton(false, true, true), (Rules::SendButton{false, false}));
    EXPECT_EQ(Rules::sendButton(false, false, true), (Rules::SendButton{true, false}));
}

// The composer in a window over a real session whose turns the test plays.
struct TobrinComposerTest : korvane::testing::TobrinCardsSession {
    // The window owns the composer, because its layout makes the composer a child; the pointer
    // below only borrows it. A test that moves the composer into a local widget has to move it
    // back before that widget is destroyed.
    std::unique_ptr<QWidget> window;
    TobrinComposerView* composer = nullptr;

    void SetUp() override {
        TobrinCardsSession::SetUp();
        // The appearance is fixed, so that the colour comparisons and pictures do not depend on
        // the desktop the tests run on.
        Appearance::setSystem(AppearanceName::light);
        Brand::registerFonts(korvane::testing::brandFontsFolder());
        // The lists are filled before open() connects, since connecting is what brings the
        // catalogue to the session. The empty model lists and the balance stand ready in the same
        // way.
        source->skillList = catalogue();
        source->modelList = std::vector<AssistantModelOption>{};
        source->imageModelList = std::vector<AssistantImageModelOption>{};
        source->balance = 100;
    }
    void TearDown() override {
        // Tasks the composer has started must end while it still exists, so this wait comes before
        // the window is deleted. The pointer is null in a test that never calls open(). The loop
        // is then drained once more before the base fixture takes the session down.
        if (composer) {
            EXPECT_TRUE(loop.runUntil([&] { return composer->pendingTasks() == 0; }));
        }
        window.reset();
        loop.runUntilIdle();
        TobrinCardsSession::TearDown();
    }

    // Must run before focus(), type() and key(), which use the composer without checking it.
    // Passing false leaves the catalogue unloaded until the test calls connect() itself.
    void open(bool connected = true, int width = 640) {
        if (connected) {
            connect();
        }
        window = std::make_unique<QWidget>();
        window->resize(width, 300);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(24, 24, 24, 24);
        composer = new TobrinComposerView(TobrinHostRef(&host));
        // Aligned to the bottom, the composer keeps its own height instead of being stretched to
        // fill the 300 points, so the tests can measure how it grows.
        layout->addWidget(composer, 0, Qt::AlignBottom);
        window->show();
        // Qt gives the keyboard focus only within the active window; without this, focus() would
        // fail its assertions.
        QApplication::setActiveWindow(window.get());
        settle();
    }
    // Brings tasks and widgets to rest. Tasks run first, since they may change widgets and post
    // events; the events are then delivered, and the last pass runs the tasks which those events
    // started.
    void settle() {
        loop.runUntilIdle();
        QCoreApplication::sendPostedEvents();
        // Ordinary event delivery leaves objects marked with deleteLater() standing when no event
        // loop encloses the call, so these deletions are asked for by type. Otherwise replaced
        // chips and rows could linger as children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        loop.runUntilIdle();
    }
    void focus() {
        composer->focusInput();
        settle();
        // A failed assertion here leaves only this helper, not the test that called it, so later
        // failures in the same test may follow from this one.
        ASSERT_TRUE(composer->input()->hasFocus());
        ASSERT_TRUE(composer->isFocused());
    }
    void type(const QString& text) {
        // Sends one key press and release per character at the cursor, so the text takes the same
        // way through the input as real typing. The loop settles once, after the last character;
        // states in between are not checked.
        QTest::keyClicks(composer->input(), text);
        settle();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(composer->input(), key, modifiers);
        settle();
    }
    // One entry can mean a single match or the message that replaces the rows. Where that matters,
    // the tests read its text with slashNameOf().
    std::vector<QWidget*> skillRows() const { return composer->skillList()->arrangedSubviews(); }
};

TEST_F(TobrinComposerTest, ASlashOnAnEmptyDraftListsTheFirstFiveSkillsAndOnlyAWordStartsOne) {
    open();
    EXPECT_TRUE(composer->skillList()->isHidden());
    focus();
    type("/");
    ASSERT_FALSE(composer->skillList()->isHidden());
    const auto rows = skillRows();
    ASSERT_EQ(rows.size(), 5u);
    std::vector<std::string> names;
    for (QWidget* row : rows) {
        names.push_back(slashNameOf(row));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"/summarize", "/caption", "/critique", "/plan", "/tags"}));
    // The semibold name marks the row that Return would pick, which is the first one.
    EXPECT_EQ(korvane::testing::viewsOf<Label>(rows[0]).front()->font().weight(), FontWeight::semibold());
    EXPECT_EQ(korvane::testing::viewsOf<Label>(rows[1]).front()->font().weight(), FontWeight::regular());
    EXPECT_EQ(rows[0]->toolTip().toStdString(), "Sums a text up");

    // Clicking a row invokes the skill and cuts its token.
    static_cast<TobrinChooseButton*>(rows[2])->click();
    settle();
    EXPECT_EQ(session->invokedSkills(), (std::vector{catalogue()[2]}));
    EXPECT_EQ(session->draft(), "");
    EXPECT_TRUE(composer->skillList()->isHidden());
    ASSERT_EQ(composer->tray()->items().size(), 1u);
    EXPECT_FALSE(composer->tray()->isHidden());

    // A slash inside a word, or a token followed by more text, opens nothing.
    for (const QString& draft : {QStringLiteral("a/b"), QStringLiteral("/sum more")}) {
        // Cleared on every pass, so that the second draft is not typed behind the first. In "a/b"
        // the slash does not begin a word; in "/sum more" the space has ended the token.
        composer->input()->clear();
        type(draft);
        EXPECT_TRUE(composer->skillList()->isHidden()) << draft.toStdString();
    }
    // Without the focus there is no list.
    composer->input()->clear();
    type("/");
    EXPECT_FALSE(composer->skillList()->isHidden());
    // The draft is still a bare slash, so losing the focus is the only thing that can close the
    // list here.
    composer->input()->clearFocus();
    settle();
    EXPECT_FALSE(composer->isFocused());
    EXPECT_TRUE(composer->skillList()->isHidden());
}

TEST_F(TobrinComposerTest, ReturnPicksTheFirstMatchAndKeepsTheWordsBeforeIt) {
    open();
    focus();
    // The slash may stand after other words as long as it begins one. Of the seven skills only
    // "summarize" matches "sum", and Return cuts just the four characters "/sum", which leaves
    // "please " with its space.
    type("please /sum");
    ASSERT_EQ(skillRows().size(), 1u);
    key(Qt::Key_Return);
    EXPECT_EQ(session->invokedSkills(), (std::vector{catalogue()[0]}));
    EXPECT_EQ(session->draft(), "please ");
    EXPECT_EQ(composer->input()->toPlainText().toStdString(), "please ");
    // While the list is open, Return belongs to it and not to sending, so the rest of the draft
    // must not go out as a message.
    EXPECT_TRUE(service->turns.empty());

    // No match: Return changes nothing.
    type("/zzz");
    ASSERT_EQ(skillRows().size(), 1u);
    EXPECT_EQ(slashNameOf(skillRows()[0]), "No skill matches “zzz”.");
    // The list is still open, with its message in place of rows, and so it still takes Return: the
    // draft is neither sent nor cut.
    key(Qt::Key_Return);
    EXPECT_EQ(session->draft(), "please /zzz");
    EXPECT_EQ(session->invokedSkills().size(), 1u);
    EXPECT_TRUE(service->turns.empty());
}

TEST_F(TobrinComposerTest, ASixthSkillIsRefusedWithTheLimitNotice) {
    open();
    const auto skills = catalogue();
    // Adds five skills directly to the session, which is exactly the limit, so the one picked
    // through the list below is the sixth.
    for (std::size_t i = 0; i < 5; ++i) {
        session->addSkill(skills[i]);
    }
    focus();
    type("/sunrise");
    key(Qt::Key_Return);
    EXPECT_EQ(session->invokedSkills().size(), 5u);
    EXPECT_EQ(session->draft(), "/sunrise") << "the token stays";
    EXPECT_FALSE(composer->trayNotice()->isHidden());
    // Two checks on one line of text: this one ties the notice to its text key and argument, the
    // next pins the words. The argument is a 64-bit integer because the format asks for %lld.
    EXPECT_EQ(composer->trayNotice()->text(),
              TobrinTexts::format("chat.skills.tooMany %lld", {std::int64_t(5)}));
    EXPECT_EQ(composer->trayNotice()->text(), "A message can use up to 5 skills.");
    EXPECT_EQ(composer->tray()->items().size(), 5u);

    // Removing a skill's chip ends the refusal.
    auto* chip = static_cast<TobrinChipView*>(composer->tray()->items()[0]);
    // A chip may come without a button for removing, so its presence is asserted before the click.
    ASSERT_TRUE(chip->removeButton());
    chip->removeButton()->click();
    settle();
    EXPECT_EQ(session->invokedSkills().size(), 4u);
    EXPECT_TRUE(composer->trayNotice()->isHidden());
}

TEST_F(TobrinComposerTest, ShiftReturnBreaksTheLineAndReturnSends) {
    open();
    // The hint names the keys as this desktop's keyboards label them.
    EXPECT_EQ(composer->hint()->text(), "Enter send · Shift+Enter new line");
    focus();
    key(Qt::Key_Return);
    EXPECT_TRUE(service->turns.empty()) << "a blank draft sends nothing";
    EXPECT_FALSE(composer->send()->isEnabled());
    type("Golden hour");
    EXPECT_TRUE(composer->send()->isEnabled());
    EXPECT_TRUE(composer->placeholder()->isHidden());
    key(Qt::Key_Return, Qt::ShiftModifier);
    type("tonight?");
    EXPECT_EQ(session->draft(), "Golden hour\ntonight?");
    EXPECT_TRUE(service->turns.empty());

    // Esc while idle is left to the window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(composer->input(), &escape);
    EXPECT_FALSE(escape.isAccepted());

    key(Qt::Key_Return);
    // The same key that did nothing on the blank draft now starts one turn. Its message carries
    // the line break, and the draft is emptied at once, before a reply arrives.
    ASSERT_EQ(service->turns.size(), 1u);
    EXPECT_EQ(service->turns[0].request.messages.back().text(), "Golden hour\ntonight?");
    EXPECT_EQ(session->draft(), "");
    EXPECT_EQ(composer->input()->toPlainText(), "");
    EXPECT_FALSE(composer->placeholder()->isHidden());

    // Esc while the turn runs stops it.
    QKeyEvent stop(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(composer->input(), &stop);
    EXPECT_TRUE(stop.isAccepted());
    settle();
    EXPECT_FALSE(session->isBusy());
}

TEST_F(TobrinComposerTest, OneLineIsLPlusFourHighAndNineLinesAreEightLinesWithAScroller) {
    open();
    // The line height is read from the composer, since it depends on the font in use. The lower
    // bound keeps the height checks from passing with a height of zero. They use the formula of
    // Rules::inputHeight, rounded down to whole points.
    const double line = composer->lineHeight();
    ASSERT_GT(line, 10);
    EXPECT_EQ(composer->input()->height(), int(line + 4));
    EXPECT_FALSE(composer->showsScroller());

    focus();
    type("One line");
    EXPECT_EQ(composer->input()->height(), int(line + 4));
    EXPECT_FALSE(composer->showsScroller());

    // The draft as the session sets it lands in the input too.
    session->setDraft("1\n2\n3\n4\n5\n6\n7\n8\n9");
    settle();
    EXPECT_EQ(composer->input()->toPlainText().toStdString(), "1\n2\n3\n4\n5\n6\n7\n8\n9");
    // Nine lines are held at the height of eight, and the scroll bar gets a range for the rest.
    // Setting three lines afterwards shows that the input shrinks again and drops the scroller.
    EXPECT_EQ(composer->input()->height(), int(8 * line + 4));
    EXPECT_TRUE(composer->showsScroller());
    EXPECT_GT(composer->input()->verticalScrollBar()->maximum(), 0);

    session->setDraft("1\n2\n3");
    settle();
    EXPECT_EQ(composer->input()->height(), int(3 * line + 4));
    EXPECT_FALSE(composer->showsScroller());
}

TEST_F(TobrinComposerTest, SendBecomesStopWhileATurnRunsAndStopEndsIt) {
    open();
    EXPECT_EQ(composer->send()->glyph(), TobrinRoundButton::Glyph::symbol("arrow.up"));
    // Palette colours depend on the appearance, so both sides are resolved for the same widget
    // before they are compared. The fill is the line colour with nothing to send and the accent
    // once there is a draft.
    EXPECT_EQ(composer->send()->fill().resolve(composer), TobrinPalette::line().resolve(composer));
    session->setDraft("Where is the light best?");
    settle();
    ASSERT_TRUE(composer->send()->isEnabled());
    EXPECT_EQ(composer->send()->fill().resolve(composer), TobrinPalette::accent().resolve(composer));
    composer->send()->click();
    settle();
    ASSERT_EQ(service->turns.size(), 1u);
    ASSERT_TRUE(session->isBusy());
    EXPECT_EQ(composer->send()->glyph(), TobrinRoundButton::Glyph::stop());
    EXPECT_EQ(composer->send()->label(), "Stop");
    EXPECT_TRUE(composer->send()->isEnabled());
    EXPECT_TRUE(composer->hint()->isHidden());

    // The same button, clicked again with no reply played, now stops the turn; its glyph, label
    // and the hint all have to return to the idle state.
    composer->send()->click();
    settle();
    EXPECT_FALSE(session->isBusy());
    EXPECT_EQ(composer->send()->glyph(), TobrinRoundButton::Glyph::symbol("arrow.up"));
    EXPECT_EQ(composer->send()->label(), "Send");
    EXPECT_FALSE(composer->hint()->isHidden());
}

TEST_F(TobrinComposerTest, TrayChipsAreKeptWhileTheyShowTheSameAndTheModeChipsFollowTheSession) {
    open();
    session->contextRefs().add(photoRef(1));
    settle();
    ASSERT_EQ(composer->trayChips().size(), 1u);
    // Only one chip exists at this point, so the first entry of the map is it. The pointer is kept
    // to show below that adding a second reference reuses this very widget.
    TobrinChipView* first = composer->trayChips().begin()->second;
    session->contextRefs().add(photoRef(2));
    settle();
    ASSERT_EQ(composer->tray()->items().size(), 2u);
    EXPECT_EQ(composer->tray()->items()[0], first) << "an unchanged reference keeps its chip";
    EXPECT_EQ(static_cast<TobrinChipView*>(composer->tray()->items()[1])->content().title, "Photo 2");

    EXPECT_TRUE(composer->chips().empty());
    session->setMode(AssistantMode::Case::plan);
    settle();
    ASSERT_EQ(composer->chips().size(), 1u);
    EXPECT_EQ(composer->chips()[0]->content().title, "Plan mode");
    EXPECT_EQ(composer->placeholder()->label()->text(), "Ask Tobrin to plan…");
    // Removing the mode chip is a change of the session, not just of the view: the mode goes back
    // to edit, and with it the placeholder's words.
    composer->chips()[0]->removeTapped();
    settle();
    EXPECT_EQ(session->mode(), AssistantMode::Case::edit);
    EXPECT_TRUE(composer->chips().empty());
    // An empty chips() only says that the composer has forgotten the chip. The walk over its child
    // widgets makes sure none is still on screen; a hidden one waiting to be deleted is allowed.
    for (QWidget* view : composer->findChildren<QWidget*>()) {
        if (auto* chip = dynamic_cast<TobrinChipView*>(view)) {
            EXPECT_FALSE(chip->isVisible() && chip->content().title == "Plan mode") << "a chip left standing";
        }
    }
    EXPECT_EQ(composer->placeholder()->label()->text(), "Ask Tobrin anything — type / for skills");
}

TEST_F(TobrinComposerTest, PastesAttachPicturesAloneAndACompositionIsNotOverwritten) {
    open();
    focus();
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));

    // A picture that also carries its text pastes the text, as plain text.
    auto* withText = new QMimeData;
    withText->setData(QStringLiteral("image/png"), png);
    withText->setHtml(QStringLiteral("<b>bold</b> words"));
    withText->setText(QStringLiteral("bold words"));
    QGuiApplication::clipboard()->setMimeData(withText);
    composer->input()->paste();
    settle();
    EXPECT_EQ(session->draft(), "bold words");
    // The clipboard also offered HTML with a bold word. Qt writes bold as this font weight in
    // toHtml(), so its absence shows that only the plain text was taken.
    EXPECT_FALSE(composer->input()->toHtml().contains(QStringLiteral("font-weight:700")));
    EXPECT_TRUE(session->attachments().items().empty());

    // A picture alone is attached.
    auto* alone = new QMimeData;
    alone->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(alone);
    composer->input()->paste();
    // The picture reaches the attachments some turns of the loop after paste() returns, so the
    // test waits for it. Clipboard data brings no file name; the one checked below is supplied on
    // the way.
    ASSERT_TRUE(loop.runUntil([&] { return session->attachments().items().size() == 1; }));
    settle();
    EXPECT_EQ(session->attachments().items()[0].filename, "Pasted image.png");
    EXPECT_EQ(session->draft(), "bold words");
    ASSERT_EQ(composer->tray()->items().size(), 1u);
    // The clipboard is shared by the whole process, so it is emptied for the tests that follow.
    QGuiApplication::clipboard()->clear();

    // While a composition is under way the session's draft waits.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QApplication::sendEvent(composer->input(), &composing);
    ASSERT_TRUE(composer->input()->hasMarkedText());
    session->setDraft("replaced");
    settle();
    EXPECT_EQ(composer->input()->toPlainText().toStdString(), "bold words");
    // An event with a committed string and no composed text ends the composition.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("か"));
    QApplication::sendEvent(composer->input(), &committed);
    settle();
    EXPECT_FALSE(composer->input()->hasMarkedText());
}

TEST_F(TobrinComposerTest, AnotherSessionGetsChipsOfItsOwn) {
    auto other = ChatSessionModel::make(dependencies());
    session->contextRefs().add(photoRef(1));
    // Both chats hold the same reference, so the chip identifiers are equal. The composer can tell
    // the chips apart only by the session they belong to.
    other->contextRefs().add(photoRef(1));
    other->setDraft("From the other chat");
    {
        // Built here instead of through open(), so the fixture's own pointer stays null. The inner
        // block destroys the view before the other session is shut down.
        TobrinComposerView view{TobrinHostRef(&host)};
        settle();
        ASSERT_EQ(view.tray()->items().size(), 1u);
        QWidget* first = view.tray()->items()[0];
        // The store moves to the other chat; the composer reads it at its next refresh.
        host.current = other.get();
        // Changing host.current tells nobody, so a change of the session being left is what wakes
        // the composer. It must then read the other chat and not the values set here.
        session->setDraft("left behind");
        session->contextRefs().add(photoRef(2));
        settle();
        EXPECT_EQ(view.input()->toPlainText().toStdString(), "From the other chat");
        ASSERT_EQ(view.tray()->items().size(), 1u);
        auto* chip = static_cast<TobrinChipView*>(view.tray()->items()[0]);
        EXPECT_NE(chip, first) << "the same item in another chat is another chip";
        // Both chats still hold photo 1, so a chip tied to the wrong session would take it from
        // the first one, whose count is checked next.
        chip->removeTapped();
        settle();
        EXPECT_TRUE(other->contextRefs().refs().empty());
        EXPECT_EQ(session->contextRefs().refs().size(), 2u) << "the first chat keeps its items";
    }
    // Points the host back to the fixture's session before the other one ends, so nothing reaches
    // a session that is gone.
    host.current = session.get();
    other->shutdown();
    loop.run(other->waitForTasks());
}

// Stands for the application's delegate at the end of every chain.
struct CommandRecorder final : CommandResponder {
    std::vector<QString> performed;
    // Answers to a single command, so the button's click is recorded only if it sends exactly that
    // name.
    bool respondsTo(const QString& name) const override { return name == u"showAISettings:"; }
    void perform(const Command& command) override { performed.push_back(command.name); }
};

TEST_F(TobrinComposerTest, WhileTheAssistantIsOffTheInputIsReadOnlyAndDropsAreRefused) {
    // Set before open(), so the composer is closed from its first refresh on.
    aiOn = false;
    open();
    EXPECT_TRUE(composer->input()->isReadOnly());
    EXPECT_FALSE(composer->plus()->isEnabled());
    EXPECT_FALSE(composer->library()->isEnabled());
    // Closed, not merely read-only: no focus to type into, and typing changes nothing.
    EXPECT_FALSE(composer->input()->isEnabled());
    composer->focusInput();
    settle();
    EXPECT_FALSE(composer->input()->hasFocus());
    type("hello");
    EXPECT_EQ(session->draft(), "");
    EXPECT_TRUE(composer->input()->toPlainText().isEmpty());

    // The notice says why and offers the way to the settings that turn it on.
    CommandRecorder application;
    CommandRouting::setApplicationResponder(&application);
    TobrinNoticesView notices{TobrinHostRef()};
    // The result says whether there is anything to show: true here, and false further down once
    // the assistant is on.
    ASSERT_TRUE(notices.update(*session, std::nullopt));
    ASSERT_EQ(notices.rows().size(), 1u);
    TobrinNoticeRow* off = notices.rows()[0];
    EXPECT_EQ(off->label()->text(), "AI features are turned off.");
    ASSERT_NE(off->button(), nullptr);
    EXPECT_EQ(off->button()->text(), "Turn on AI features");
    off->button()->click();
    // The recorder lives on this test's stack, so it is unregistered as soon as the click has been
    // delivered.
    CommandRouting::setApplicationResponder(nullptr);
    EXPECT_EQ(application.performed, std::vector<QString>{"showAISettings:"});

    // A reference in the composer's own drag format. The same data serves the refused and the
    // accepted drag, so only the switch can account for the difference.
    QMimeData data;
    data.setData(TobrinDrag::pasteboardType(), QByteArray::fromStdString(TobrinDrag::encode(photoRef(3))));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(composer, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(composer->dropHighlight());
    // The result says whose the data is, not whether something was added. True with nothing added
    // keeps the payload from going on to the input as text; the plain words at the end give false
    // and are left to the input.
    EXPECT_TRUE(composer->paste(data)) << "the payload is the composer's, and it takes nothing";
    settle();
    EXPECT_TRUE(session->contextRefs().refs().empty());

    // Once it is on, a dragged reference is taken with the highlight and joins the tray.
    aiOn = true;
    session->setDraft("x"); // any change of what the controls read
    settle();
    EXPECT_TRUE(composer->input()->isEnabled());
    EXPECT_FALSE(composer->input()->isReadOnly());
    EXPECT_FALSE(notices.update(*session, std::nullopt));
    QDragEnterEvent again(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Taking the drag turns the highlight on, with the accent as the surface's stroke. The drop
    // has to turn it off again right away, before the loop settles.
    QApplication::sendEvent(composer, &again);
    EXPECT_TRUE(again.isAccepted());
    EXPECT_TRUE(composer->dropHighlight());
    EXPECT_EQ(composer->surface()->strokeColor()->resolve(composer),
              TobrinPalette::accent().resolve(composer));
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(composer, &drop);
    EXPECT_FALSE(composer->dropHighlight());
    settle();
    EXPECT_EQ(session->contextRefs().refs(), std::vector{photoRef(3)});
    EXPECT_EQ(composer->tray()->items().size(), 1u);

    // Plain text dropped or pasted is the input's own.
    QMimeData text;
    text.setText("plain words");
    EXPECT_FALSE(composer->paste(text));
}

// As the desktop hands a drag to the window: the reference joins the tray, and its label, which the
// drag carries for the program's text fields, stays out of the input.
TEST_F(TobrinComposerTest, AReferenceDroppedOnTheInputJoinsTheTrayAndWritesNoText) {
    InAppText::install();
    open();
    // The caller owns the data that mimeData() returns, and the drop below only borrows it.
    std::unique_ptr<QMimeData> data(TobrinDrag::mimeData({photoRef(3)}));
    // The point is given in the window's coordinates because the drop goes to the window, not
    // straight to the input as in the tests that send the event themselves.
    const QPoint at = composer->input()->mapTo(window.get(), composer->input()->rect().center());
    EXPECT_TRUE(korvane::testing::dropOnWindow(*window, at, *data));
    settle();
    EXPECT_EQ(session->contextRefs().refs(), std::vector{photoRef(3)});
    EXPECT_TRUE(composer->input()->toPlainText().isEmpty()) << composer->input()->toPlainText().toStdString();
}

TEST_F(TobrinComposerTest, TheListWaitsForTheCatalogueAndTheOptionsPopoverOpensAndCloses) {
    open(false);
    focus();
    type("/");
    ASSERT_EQ(skillRows().size(), 1u);
    EXPECT_EQ(slashNameOf(skillRows()[0]), "Loading your skills…");
    // Connects while the list is open on its loading line. The five rows must replace that line
    // without another key press.
    connect();
    settle();
    EXPECT_EQ(skillRows().size(), 5u) << "the list follows the catalogue";
    composer->input()->clear();
    settle();

    composer->plus()->click();
    settle();
    ASSERT_TRUE(composer->options());
    EXPECT_TRUE(composer->options()->isShown());
    EXPECT_TRUE(composer->plus()->isActive());

    // The same button opens and closes the popover. options() is empty while it is closed, so the
    // assertions test the pointer before using it.
    composer->plus()->click();
    settle();
    EXPECT_FALSE(composer->options());
    EXPECT_FALSE(composer->plus()->isActive());

    // Moved to another place (as the chat pane does for the home): the popover closes.
    composer->plus()->click();
    settle();
    ASSERT_TRUE(composer->options());
    QWidget home;
    auto* slot = new QVBoxLayout(&home);
    // Adding the composer to another layout gives it a new parent, and that move alone has to
    // close the popover.
    slot->addWidget(composer);
    settle();
    EXPECT_FALSE(composer->options());
    EXPECT_FALSE(composer->plus()->isActive());
    // Back into the fixture's window before the local widget is destroyed, which would otherwise
    // delete the composer with it.
    window->layout()->addWidget(composer);
    settle();

    // The assistant going off closes it too, and disables the button.
    composer->plus()->click();
    settle();
    ASSERT_TRUE(composer->options());
    aiOn = false;
    // The flag is read when the composer refreshes and announces nothing itself; a change of the
    // draft brings that refresh about.
    session->setDraft("x");
    settle();
    EXPECT_FALSE(composer->options());
    EXPECT_FALSE(composer->plus()->isEnabled());
}

// Screens of the composer, light and dark: empty, with chips and a notice, with the skill list
// open, while a reply streams.
// A faint shadow a little below the composer, outside it: drawn by the nearest ancestor with room
// for it, wherever the composer is pinned, and gone while it is hidden.
TEST_F(TobrinComposerTest, AFaintShadowLiesAroundTheComposerWhereverItIsPinned) {
    open(true, 700);
    SoftShadow* shadow = composer->shadow();
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->parentWidget(), window.get());
    // The shadow reaches 14 points past the composer on every side, and since a widget cannot
    // paint outside itself, it is a widget in an ancestor.
    EXPECT_EQ(shadow->shadowRect(), composer->geometry().adjusted(-14, -14, 14, 14));
    // QColor stores its channels as integers, so 0.06 does not come back exactly. Sending the
    // expected value through QColor gives it the same rounding.
    EXPECT_EQ(shadow->style().color.alphaF(), QColor::fromRgbF(0, 0, 0, 0.06).alphaF());
    const QImage picture = window->grab().toImage();
    const QRect at = composer->geometry();
    const auto lightness = [&](int x, int y) { return picture.pixelColor(x, y).lightness(); };
    // The bare page, taken from the corner: the margins put the composer at x = 24 and its shadow
    // at 24 - 14 = 10, so (4, 4) lies outside both. Below the composer, 4 points down is inside
    // the shadow, and 18 is past its 14 points.
    const int page = lightness(4, 4);
    // Darker just under the bottom edge than just over the top (the shadow stands 2 points down),
    // the page beyond it untouched.
    EXPECT_LT(lightness(at.center().x(), at.bottom() + 4), page);
    EXPECT_LE(lightness(at.center().x(), at.bottom() + 4), lightness(at.center().x(), at.top() - 4));
    EXPECT_EQ(lightness(at.center().x(), at.bottom() + 18), page);

    // Pinned into a slot that fits it exactly, the shadow goes to the slot's holder.
    auto* holder = new QWidget(window.get());
    holder->setGeometry(0, 0, 700, 300);
    auto* slot = new QWidget(holder);
    // The composer fills this slot, which leaves no room for the 14 points around it, so the
    // shadow has to go one level up. Its left top corner is then 40 - 14 = 26 and 60 - 14 = 46 in
    // the holder's coordinates.
    slot->setGeometry(40, 60, 600, 120);
    holder->show();
    slot->show();
    pinSubview(slot, composer);
    composer->show();
    settle();
    EXPECT_EQ(shadow->parentWidget(), holder);
    EXPECT_EQ(shadow->shadowRect(), QRect(40 - 14, 60 - 14, 600 + 28, composer->height() + 28));
    // Only the slot moves; the composer's position within it stays the same. The shadow therefore
    // has to follow its ancestors' moves too, here to (36, 56).
    slot->move(50, 70);
    settle();
    EXPECT_EQ(shadow->shadowRect().topLeft(), QPoint(50 - 14, 70 - 14));
    composer->hide();
    settle();
    EXPECT_TRUE(shadow->shadowRect().isEmpty());
}

TEST_F(TobrinComposerTest, Screenshots) {
    open(true, 700);
    window->setPalette(applicationPalette(AppearanceName::light));
    // Takes the current state in both appearances and writes the pictures to the build folder.
    // They are not compared with stored ones; the checks are that each file is written and that
    // light and dark differ, so the appearance really reached the widgets.
    auto shoot = [&](const std::string& name) {
        settle();
        QDir out(QStringLiteral(KORVANE_TEST_BINARY_DIR));
        QImage shots[2];
        int i = 0;
        for (auto [appearance, suffix] :
             {std::pair{AppearanceName::light, "-light.png"}, std::pair{AppearanceName::dark, "-dark.png"}}) {
            Appearance::set(window.get(), appearance);
            window->setPalette(applicationPalette(appearance));
            settle();
            shots[i] = window->grab().toImage();
            const QString file = out.filePath(QString::fromStdString("tobrin-composer-" + name + suffix));
            EXPECT_TRUE(shots[i++].save(file)) << file.toStdString();
        }
        EXPECT_NE(shots[0], shots[1]);
        // Lifts the window's own appearance, so the steps between two pictures run under the
        // system's again.
        Appearance::set(window.get(), std::nullopt);
    };
    shoot("empty");

    session->contextRefs().add(photoRef(1));
    session->contextRefs().add({AssistantEntityKind::album, 2, "Lisbon in the rain", std::nullopt});
    const auto skills = catalogue();
    for (std::size_t i = 0; i < 5; ++i) {
        session->addSkill(skills[i]);
    }
    // A sixth skill over the limit of five, added only to bring the refusal's notice into the
    // picture.
    session->addSkill(catalogue()[5]);
    session->setMode(AssistantMode::Case::plan);
    session->setDraft("Plan a sunrise walk along the river");
    shoot("chips");

    session->removeSkill(1);
    session->setMode(AssistantMode::Case::edit);
    session->setDraft("");
    // Switched off: the input is closed and dimmed, the buttons disabled.
    aiOn = false;
    session->contextRefs().clear();
    session->setDraft("x"); // any change of what the controls read
    // The draft is changed and then emptied, so the composer refreshes and the picture still shows
    // an empty input.
    session->setDraft("");
    shoot("off");
    EXPECT_FALSE(composer->input()->isEnabled());
    aiOn = true;
    session->setDraft("x");
    session->setDraft("");
    settle();
    EXPECT_TRUE(composer->input()->isEnabled());
    // The input was disabled for the picture before, and the skill list opens only with the focus,
    // so the focus is set anew here.
    focus();
    type("/");
    shoot("skills");

    composer->input()->clear();
    type("Where is the light best tonight?");
    key(Qt::Key_Return);
    // Nothing answers the turn, so the session stays busy for as long as the picture takes.
    ASSERT_TRUE(session->isBusy());
    shoot("streaming");
}

// A picture dropped on the composer uploads to the local service and goes with the next message.
struct TobrinComposerServiceTest : korvane::testing::KitFixture {
    // Members are destroyed from the last to the first, so the order matters: the loop outlives
    // the executor bound to it, the folder outlives the preferences kept in it, and the host
    // outlives the composer.
    TestLoop loop;
    ScopedMainExecutor main{loop};
    korvane::testing::TemporaryDirectory folder;
    PreferenceStore defaults{"composer", folder.path()};
    std::unique_ptr<korvane::testing::LocalService> service;
    std::shared_ptr<AssistantAPIService> assistant;
    std::shared_ptr<ChatSessionModel> session;
    korvane::testing::RecordingTobrinHost host;
    std::unique_ptr<TobrinComposerView> composer;
    // Read once in SetUp() when the service is made, so a derived fixture has to set it in its
    // constructor.
    bool gates = false;

    void SetUp() override {
        KitFixture::SetUp();
        if (auto reason = korvane::testing::LocalService::unavailableReason()) {
            // GoogleTest calls TearDown() after a skip as well, which is why the members made
            // below are tested for null there.
            GTEST_SKIP() << *reason;
        }
        service = std::make_unique<korvane::testing::LocalService>(korvane::testing::LocalService::Options{
            .folder = folder.path(), .gates = gates, .assistantPauseScale = 0.05, .aiFeaturesEnabled = true});
        korvane::testing::configureTestClient(
            service->apiURL(), service->webURL(),
            std::make_shared<korvane::testing::FakeSessionStore>(service->issueSignIn().first),
            std::make_shared<korvane::testing::FakeAuthRecovery>());
        assistant = AssistantAPIService::make();
        ChatSessionModel::Dependencies d;
        d.service = assistant;
        d.aiEnabledOverride = [] { return true; };
        // Files go up just as they were dropped, without being prepared first, so a test can
        // compare the size the service received with the size of the picture it made.
        d.prepare = ChatAttachmentStore::passThroughPrepare();
        d.defaults = &defaults;
        session = ChatSessionModel::make(std::move(d));
        host.current = session.get();
    }
    void TearDown() override {
        // Takes things down from the user's side inwards: the composer's tasks and the composer,
        // then uploads running or stopping, the session, and the assistant service. The shared
        // client is reset last, when nothing is left to use it. The 20 seconds are an upper bound;
        // a wait ends as soon as its condition holds.
        if (composer) {
            EXPECT_TRUE(loop.runUntil([&] { return composer->pendingTasks() == 0; }, 20s));
        }
        composer.reset();
        if (session) {
            EXPECT_TRUE(loop.runUntil(
                [&] {
                    return session->attachments().runningCount() == 0 &&
                           session->attachments().stoppingCount() == 0;
                },
                20s));
            session->shutdown();
            loop.run(session->waitForTasks(), 20s);
        }
        if (assistant) {
            loop.run(assistant->dispose(), 20s);
        }
        loop.runUntilIdle();
        session.reset();
        KorvaneClient::configure({});
        KitFixture::TearDown();
    }
};

// Gives an empty array if the encoding fails, since the result of save() is not looked at here.
QByteArray pngPicture() {
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(QColor(200, 120, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

struct TobrinComposerOutageTest : TobrinComposerServiceTest {
    TobrinComposerOutageTest() { gates = true; }
};

TEST_F(TobrinComposerOutageTest, AFailedUploadBlocksSendingUntilItsChipRetriesIt) {
    composer = std::make_unique<TobrinComposerView>(TobrinHostRef(&host));
    composer->resize(640, 160);
    composer->show();
    session->setDraft("Look at this");
    loop.runUntilIdle();
    // Stopped before the drop, so the upload has no service to reach and is sure to fail.
    service->stop();
    QMimeData data;
    data.setData(QStringLiteral("image/png"), pngPicture());
    ASSERT_TRUE(composer->performDrop(data));
    ASSERT_TRUE(loop.runUntil(
        [&] {
            const auto& items = session->attachments().items();
            return !items.empty() && items[0].isFailed();
        },
        20s));
    loop.runUntilIdle();
    ASSERT_EQ(composer->tray()->items().size(), 1u);
    auto* chip = static_cast<TobrinChipView*>(composer->tray()->items()[0]);
    EXPECT_EQ(chip->content().title, "Pasted image.png — Upload failed");
    EXPECT_EQ(chip->content().tone, TobrinChipView::Tone::danger);
    EXPECT_EQ(composer->trayNotice()->text(), "Remove the file that failed to upload to send.");
    EXPECT_FALSE(composer->send()->isEnabled());
    // The command that Return stands for, given directly, so the test needs neither a focused
    // input nor a key event. It has to respect the failed upload just as the disabled button does.
    composer->doCommand(TobrinComposerView::Command::insertNewline);
    loop.runUntilIdle();
    EXPECT_FALSE(session->isBusy()) << "Return does not send either";

    // Back on line, a click on the chip uploads the file again.
    service->start();
    // Clicks the middle of the chip and not its button for removing. On a failed file that means
    // trying again.
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(loop.runUntil(
        [&] {
            const auto& items = session->attachments().items();
            return !items.empty() && items[0].upload();
        },
        20s));
    loop.runUntilIdle();
    // One entry in all: the failed attempt left nothing at the service, and the click uploaded the
    // file once.
    EXPECT_EQ(service->entries(korvane::testing::LocalServiceEntry::Kind::attachment).size(), 1u);
    EXPECT_TRUE(composer->trayNotice()->isHidden());
    EXPECT_TRUE(composer->send()->isEnabled());
}

TEST_F(TobrinComposerServiceTest, ADroppedPictureUploadsAndGoesWithTheNextMessage) {
    composer = std::make_unique<TobrinComposerView>(TobrinHostRef(&host));
    composer->resize(640, 160);
    composer->show();
    loop.runUntilIdle();

    const QByteArray png = pngPicture();
    ASSERT_FALSE(png.isEmpty());
    QMimeData data;
    data.setData(QStringLiteral("image/png"), png);

    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent to the input and not to the composer around it, since that is the widget under the
    // pointer in most of the area. Both events must be accepted there without the input writing
    // anything.
    QApplication::sendEvent(composer->input(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(composer->input(), &drop);
    ASSERT_TRUE(drop.isAccepted());
    EXPECT_EQ(composer->input()->toPlainText(), "") << "the picture is no text";

    ASSERT_TRUE(loop.runUntil([&] { return session->attachments().items().size() == 1; }, 20s));
    loop.runUntilIdle();
    ASSERT_EQ(composer->tray()->items().size(), 1u);
    // Kept only to be compared with the later chip. The finished upload changes the identifier, so
    // this widget is replaced and must not be used after that.
    const auto* uploadingChip = composer->tray()->items()[0];
    ASSERT_TRUE(loop.runUntil(
        [&] {
            const auto& items = session->attachments().items();
            // Waits for the end of the upload, good or bad; the check for an upload below tells
            // the two apart.
            return !items.empty() && !items[0].isUploading();
        },
        20s));
    loop.runUntilIdle();
    // A copy, not a reference: sending empties the attachments, and the upload's id is still
    // needed afterwards to search the request.
    const auto item = session->attachments().items()[0];
    ASSERT_TRUE(item.upload()) << "the upload failed";
    EXPECT_EQ(item.filename, "Pasted image.png");
    const auto uploads = service->entries(korvane::testing::LocalServiceEntry::Kind::attachment);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].name, "Pasted image.png");
    EXPECT_EQ(uploads[0].size, std::uint64_t(png.size()));
    ASSERT_EQ(composer->tray()->items().size(), 1u);
    EXPECT_NE(composer->tray()->items()[0], uploadingChip) << "the finished upload has a chip of its own";

    session->setDraft("What is in this picture?");
    loop.runUntilIdle();
    ASSERT_TRUE(composer->send()->isEnabled());
    composer->send()->click();
    ASSERT_TRUE(loop.runUntil([&] { return !session->isBusy(); }, 20s));
    EXPECT_EQ(session->turnError(), std::nullopt);
    std::vector<std::string> bodies;
    for (const auto& entry : service->entries(korvane::testing::LocalServiceEntry::Kind::request)) {
        // The service records other requests too, so only those to the assistant that carry a body
        // count, and there must be exactly one.
        if (entry.path == "/api/assistant" && entry.body) {
            bodies.push_back(*entry.body);
        }
    }
    ASSERT_EQ(bodies.size(), 1u);
    // Compared as raw text, so it holds only for JSON written without spaces. The closing bracket
    // right after the id shows that no second file was sent.
    EXPECT_NE(bodies[0].find("\"attachmentIds\":[\"" + item.upload()->id + "\"]"), std::string::npos)
        << bodies[0];
    EXPECT_TRUE(session->attachments().items().empty()) << "the file went with the message";
    loop.runUntilIdle();
    EXPECT_TRUE(composer->tray()->isHidden());
}

} // namespace

// Tab leaves the input for the composer's own buttons, "+" first, and Shift+Tab for what comes
// before it in the window; neither types a tab character into the draft.
TEST_F(TobrinComposerTest, TabAndShiftTabMoveTheKeyboardOutOfTheInput) {
    open();
    // Gives the window something in front of the composer, so that Shift+Tab has a place to go.
    auto* before = new QLineEdit(window.get());
    before->setAccessibleName(QStringLiteral("before"));
    static_cast<QVBoxLayout*>(window->layout())->insertWidget(0, before);
    settle();
    focus();
    type(QStringLiteral("Plan"));
    // A Qt text editor writes a tab character for this key unless told otherwise, so the draft is
    // compared as well as the focus.
    key(Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    ASSERT_TRUE(next);
    EXPECT_NE(next, composer->input());
    EXPECT_TRUE(composer->isAncestorOf(next)) << next->accessibleName().toStdString();
    EXPECT_EQ(next->accessibleName().toStdString(), "Add files and options");
    EXPECT_EQ(composer->input()->toPlainText().toStdString(), "Plan");

    focus();
    // Qt reports Tab with Shift held as a key of its own, Key_Backtab, with the Shift modifier
    // still set.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_EQ(composer->input()->toPlainText().toStdString(), "Plan");
}
