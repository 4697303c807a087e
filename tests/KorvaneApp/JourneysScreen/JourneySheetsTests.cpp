/*
 * Drives the create/edit form, the add-media sheet and the add-to-journey sheet through their
 * widgets, and checks what they show and what they hand on. Three fixtures build on
 * JourneysScreenTest and share its event loop, manual clock, network and scripted answers. The
 * form cases pass in a save closure that records each draft; the other cases script the service's
 * operations by name, then count the requests or read their bodies. The work is asynchronous, so a
 * case acts, runs the loop with settle, settleUntil or loop.run, and then looks at the outcome.
 * Sheets awaited through runSheet are made with new and answer with a QDialog code.
 */
#include "Concurrency/Continuation.h"
#include "KorvaneApp/Journeys/JourneyAddMediaModel.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/JourneysScreen/AddToJourneySheet.h"
#include "KorvaneApp/JourneysScreen/JourneyAddMediaSheet.h"
#include "KorvaneApp/JourneysScreen/JourneyFormSheet.h"
#include "KorvaneApp/JourneysScreen/JourneysScreenTesting.h"
#include "KorvaneApp/Library/JourneyPickerModel.h"
#include "KorvaneApp/Widgets/OverlayBadge.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "Text/TimeZone.h"
#include "UI/Label.h"
#include "UI/Sheets.h"

#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

using namespace korvane;
using namespace korvane::testing;
using namespace std::chrono_literals;

namespace {

using Ids = std::set<std::int64_t>;

// Gives the form cases a save closure with a switchable outcome. The closure points back at the
// fixture, so a case can change failWith after the sheet is built and the next save obeys it.
struct JourneyFormTest : JourneysScreenTest {
    std::vector<JourneyDraft> saved;
    // Unset lets a save succeed. Once set, every save throws a runtime_error carrying this text
    // until it is reset.
    std::optional<std::string> failWith;
    JourneyFormSheet::Save save() {
        // The draft comes by value, so the coroutine owns its copy and does not depend on the
        // sheet's.
        return [this](JourneyDraft draft) -> Async<void> {
            // Recorded before the throw, so a failed attempt counts in saved as well.
            saved.push_back(draft);
            if (failWith) {
                throw std::runtime_error(*failWith);
            }
            co_return;
        };
    }
};

TEST_F(JourneyFormTest, TextsByModeAndTodayToTodayWithoutDates) {
    JourneyDraft blank = JourneyDraft::blank();
    // A fixed zone keeps the expected days independent of the zone of the machine that runs the
    // test.
    blank.timeZone = "Europe/Lisbon";
    // One instant serves both the sheets and the expected day. Reading the clock twice could fall
    // on either side of midnight and give two different days.
    const auto now = std::chrono::system_clock::now();
    JourneyFormSheet create(JourneyFormMode::create, blank, save(), nullptr, now);
    EXPECT_EQ(create.titleLabel()->text(), "New Journey");
    EXPECT_EQ(create.saveButton()->text(), "Create");
    EXPECT_FALSE(create.datesBox()->isChecked());
    EXPECT_FALSE(create.fromPicker()->isEnabled());
    // An empty name: no word, but no Save either.
    EXPECT_TRUE(create.problemLabel()->isHidden());
    EXPECT_FALSE(create.saveButton()->isEnabled());

    const auto zone = *Text::TimeZone::named("Europe/Lisbon");
    // Today is the day in the draft's zone, which near midnight can differ from the local or the
    // UTC one.
    const QDate today = journeyDayOf(now, zone);
    create.datesBox()->setChecked(true);
    create.nameField()->setText("Azores");
    EXPECT_TRUE(create.fromPicker()->isEnabled());
    // Nothing has touched the pickers, so both ends of the range come from ticking the box alone.
    const JourneyDraft draft = create.currentDraft();
    ASSERT_TRUE(draft.dateFrom && draft.dateTo);
    EXPECT_EQ(draft.dayString(draft.dateFrom), today.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(draft.dayString(draft.dateTo), today.toString(Qt::ISODate).toStdString());
    // The pickers read the day in the locale's own words, not Qt's pattern.
    EXPECT_EQ(create.fromPicker()->text().toStdString(),
              *zone.formatted(*journeyStartOfDay(today, zone) + 12h, Text::Locale::current(), "yMMMd"));
    shoot(&create, "form-create");

    JourneyDraft trip = blank;
    trip.name = "Trip";
    trip.dateTo = journeyStartOfDay(QDate(2024, 3, 9), zone);
    JourneyFormSheet edit(JourneyFormMode::edit, trip, save(), nullptr, now);
    EXPECT_EQ(edit.titleLabel()->text(), "Edit Journey");
    EXPECT_EQ(edit.saveButton()->text(), "Save");
    // Only a last day: the box is on and the first day shows that day.
    EXPECT_TRUE(edit.datesBox()->isChecked());
    EXPECT_EQ(edit.fromPicker()->date(), QDate(2024, 3, 9));
}

// The rows of the form, each below the one before it: a wrapped help text as tall as it needs
// at the sheet's width, from the first show on and after a message came up.
void expectRowsApart(const JourneyFormSheet& sheet) {
    const QLayout* column = sheet.layout();
    // Empty until the first visible row, which has nothing above it to be compared with.
    std::optional<QRect> above;
    for (int at = 0; at < column->count(); ++at) {
        QLayoutItem* item = column->itemAt(at);
        // Spacers hold no content, and a hidden widget takes no space but may keep an old
        // geometry. Comparing either with its neighbours would say nothing about the rows on
        // screen.
        if (item->spacerItem() || (item->widget() && item->widget()->isHidden())) {
            continue;
        }
        // An item without a widget here is a nested layout, such as a line of several controls,
        // and counts as one row through its own geometry.
        const QRect row = item->widget() ? item->widget()->geometry() : item->geometry();
        if (above) {
            // QRect::bottom() is the last row of pixels inside the rectangle, so rows may touch
            // but not overlap: a row from 0 with height 20 has its bottom at 19, and the next may
            // start at 20.
            EXPECT_GT(row.top(), above->bottom()) << "row " << at;
        }
        // Where the height follows from the width, as with wrapped text, the needed height is
        // asked for the width the layout really gave. A row squeezed below that would cut off its
        // last line.
        if (item->widget() && item->hasHeightForWidth()) {
            EXPECT_GE(row.height(), item->heightForWidth(row.width())) << "row " << at;
        }
        above = row;
    }
    // Fails a form without a visible row and guards the dereference below. An ASSERT here leaves
    // this helper alone; the calling test goes on.
    ASSERT_TRUE(above);
    // Keeps a bottom margin: in a sheet 400 high, the last row may reach down to 380 at most.
    EXPECT_LE(above->bottom(), sheet.height() - 20);
}

TEST_F(JourneyFormTest, TheRowsStandApartFromTheFirstShowOn) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    // Makes the save pressed further down fail, which brings up the message row that the last
    // check measures.
    failWith = "";
    // The QPointer turns null when the sheet is deleted, so the assertion after settle can tell a
    // sheet that is gone from one that is merely hidden.
    QPointer<JourneyFormSheet> sheet =
        new JourneyFormSheet(JourneyFormMode::create, JourneyDraft::blank(), save());
    // runSheet does not return until the sheet closes, so it runs as a task on the loop while the
    // test goes on driving the sheet. The lambda refers to the sheet and the window, so both must
    // stay in scope until the answer is in.
    auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runSheet(sheet, &window); });
    settle();
    ASSERT_TRUE(sheet && sheet->isVisible());
    {
        SCOPED_TRACE("first show");
        expectRowsApart(*sheet);
    }
    shoot(sheet.data(), "form-first-show");
    {
        // Measured again after the pictures are taken, in case drawing them moved the rows.
        SCOPED_TRACE("in both appearances");
        expectRowsApart(*sheet);
    }
    EXPECT_GT(sheet->secretBox()->geometry().top(), sheet->descriptionField()->geometry().bottom());
    // A failure's message takes a row of its own.
    sheet->nameField()->setText("Porto");
    sheet->savePressed();
    settle();
    ASSERT_FALSE(sheet->problemLabel()->isHidden());
    {
        SCOPED_TRACE("with the message");
        expectRowsApart(*sheet);
    }
    // The failed save left the sheet open. Without this click the task would still be waiting for
    // an answer and loop.run would have nothing to return.
    sheet->cancelButton()->click();
    EXPECT_EQ(loop.run(answer), QDialog::Rejected);
}

TEST_F(JourneyFormTest, UpAndDownStepThePartOfTheDateTheCaretIsIn) {
    JourneyDraft trip = JourneyDraft::blank();
    trip.name = "Trip";
    trip.timeZone = "Europe/Lisbon";
    const auto zone = *Text::TimeZone::named("Europe/Lisbon");
    // The 31st is the useful start: one day up leaves the month, and many months have no such day.
    trip.dateFrom = journeyStartOfDay(QDate(2024, 1, 31), zone);
    JourneyFormSheet sheet(JourneyFormMode::edit, trip, save());
    sheet.show();
    // A widget reports focus only while its window is the active one, so the hasFocus check and
    // the Tab below depend on this.
    QApplication::setActiveWindow(&sheet);
    JourneyDayEdit* picker = sheet.fromPicker();
    // The picker's inner line edit is where the caret and the selection can be read and set.
    auto* edit = picker->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // Reached with Tab, the date's first part is selected, whichever the locale writes first.
    sheet.datesBox()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sheet.datesBox(), Qt::Key_Tab);
    ASSERT_TRUE(picker->hasFocus());
    EXPECT_EQ(edit->selectionStart(), 0);
    EXPECT_GT(edit->selectionLength(), 0);
    // Shorter than the whole text, so one part is selected and not the entire date.
    EXPECT_LT(edit->selectionLength(), edit->text().size());

    // Where the caret stands: in the year's digits, the day's, or the month's name.
    const auto caretIn = [&](const char* part) {
        const QString text = edit->text();
        int at = 0;
        if (part == std::string("year")) {
            at = text.indexOf(QString::number(picker->date().year()));
        } else if (part == std::string("day")) {
            at = text.indexOf(QString::number(picker->date().day()));
        } else {
            // The month is written as a name, so its part begins at the first letter.
            while (at < text.size() && !text[at].isLetter()) {
                ++at;
            }
        }
        EXPECT_GE(at, 0) << part;
        // One past the first character puts the caret inside the part and not on its edge, where
        // it might belong to the separator. In "Jan 31, 2024" the day starts at 4 and the caret
        // goes to 5.
        edit->setCursorPosition(at + 1);
    };
    // Each row starts from 31 January 2024. A step of the day carries over into the next month (31
    // January up once is 1 February) instead of wrapping to the 1st of January.
    const struct {
        const char* part;
        Qt::Key key;
        int presses;
        QDate after;
    } cases[] = {
        {"day", Qt::Key_Up, 1, QDate(2024, 2, 1)},
        {"day", Qt::Key_Down, 2, QDate(2024, 1, 29)},
        // A month without the day ends on its last.
        {"month", Qt::Key_Up, 1, QDate(2024, 2, 29)},
        {"month", Qt::Key_Down, 2, QDate(2023, 11, 30)},
        {"year", Qt::Key_Down, 1, QDate(2023, 1, 31)},
        {"year", Qt::Key_Up, 3, QDate(2027, 1, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + (c.key == Qt::Key_Up ? " up " : " down ") +
                     std::to_string(c.presses));
        // Undoes the case before, so the rows do not build on one another and caretIn searches the
        // text of a known date.
        picker->setDate(QDate(2024, 1, 31));
        caretIn(c.part);
        // The caret is placed once, before the loop. Repeated presses reach the expected date only
        // if the picker keeps to the same part after each step.
        for (int i = 0; i < c.presses; ++i) {
            QTest::keyClick(picker, c.key);
        }
        EXPECT_EQ(picker->date(), c.after);
        // The stepped part stays selected, and the draft takes the day.
        const QString part = edit->selectedText();
        if (c.part == std::string("year")) {
            EXPECT_EQ(part, QString::number(c.after.year()));
        } else if (c.part == std::string("day")) {
            EXPECT_EQ(part, QString::number(c.after.day()));
        } else {
            // The month's name depends on the locale, so the check is that a word is selected and
            // not which one.
            EXPECT_TRUE(!part.isEmpty() && part[0].isLetter()) << part.toStdString();
        }
        // Read back through the draft's own zone, so a day stored as the wrong instant would show
        // up here as its neighbour.
        EXPECT_EQ(sheet.currentDraft().dayString(sheet.currentDraft().dateFrom),
                  c.after.toString(Qt::ISODate).toStdString());
    }
}

TEST_F(JourneyFormTest, ValidationAsTheDraftSaysAndFailuresInTheSheet) {
    JourneyFormSheet sheet(JourneyFormMode::create, JourneyDraft::blank(), save());
    // 300 letters are more than the draft accepts. The expected message is taken from the draft
    // itself, so neither the limit nor the wording is repeated here.
    sheet.nameField()->setText(QString(300, QChar('a')));
    const auto expected = sheet.currentDraft().validationMessage();
    ASSERT_TRUE(expected);
    EXPECT_FALSE(sheet.problemLabel()->isHidden());
    EXPECT_EQ(sheet.problemLabel()->text(), *expected);
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    // Called directly, past the disabled button: savePressed has to refuse an invalid draft by
    // itself, because Return in a field can lead to a save too.
    sheet.savePressed();
    settle();
    EXPECT_TRUE(saved.empty());

    // Spaces around a name do not make it invalid, and the sheet hands them on as typed; the
    // recorded name below still has them.
    sheet.nameField()->setText("  Porto  ");
    EXPECT_TRUE(sheet.problemLabel()->isHidden());
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    failWith = "";
    sheet.savePressed();
    settle();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "  Porto  ");
    // A failure ends the saving state, so the user can correct the form and try again.
    EXPECT_FALSE(sheet.saving());
    EXPECT_EQ(sheet.problemLabel()->text(), "Couldn't make the journey");
    EXPECT_FALSE(sheet.problemLabel()->isHidden());
    shoot(&sheet, "form-failed");
}

TEST_F(JourneyFormTest, AnAwaitedSheetAnswersWhenItCloses) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    QPointer<JourneyFormSheet> sheet =
        new JourneyFormSheet(JourneyFormMode::create, JourneyDraft::blank(), save());
    auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runSheet(sheet, &window); });
    settle();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->nameField()->setText("Douro");
    sheet->savePressed();
    EXPECT_EQ(loop.run(answer), QDialog::Accepted);
    // The answer may arrive before the sheet has been deleted, so the loop runs once more before
    // the pointer is expected to be null.
    settle();
    EXPECT_FALSE(sheet);
}

// The kit's buttons are no push buttons: the sheets answer Return themselves, once, and the
// description's Return stays a new line.
TEST_F(JourneyFormTest, ReturnSavesFromTheNameButNotFromTheDescription) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    QPointer<JourneyFormSheet> sheet =
        new JourneyFormSheet(JourneyFormMode::create, JourneyDraft::blank(), save());
    auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runSheet(sheet, &window); });
    settle();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->saveButton()->tone(), PillButton::Tone::primary);
    EXPECT_EQ(sheet->cancelButton()->tone(), PillButton::Tone::secondary);
    sheet->nameField()->setText("Douro");
    // Sent with a valid name already in place, so nothing but the description's own handling of
    // the key keeps the form from saving.
    QTest::keyClick(sheet->descriptionField(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(sheet->descriptionField()->toPlainText(), "\n");
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    EXPECT_EQ(loop.run(answer), QDialog::Accepted);
    // Exactly one draft: a Return handled both by the field and by the dialog would have saved
    // twice.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "Douro");
}

TEST_F(JourneyFormTest, TurningSecretAsksFirstAndASaveHoldsTheSheetOpen) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    JourneyDraft trip = JourneyDraft::blank();
    trip.name = "Trip";
    // Holds the suspended save. Until the test resumes it the sheet stays in its saving state,
    // long enough to try to close it.
    std::optional<Continuation<void>> release;
    JourneyFormSheet::Save slow = [&](JourneyDraft draft) -> Async<void> {
        saved.push_back(draft);
        co_await withContinuation<void>([&](Continuation<void> c) { release = c; });
    };
    auto* sheet = new JourneyFormSheet(JourneyFormMode::edit, trip, slow, &window);
    auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runSheet(sheet, &window); });
    settle();
    sheet->secretBox()->setChecked(true);
    sheet->savePressed();
    settle();
    // Searched among the sheet's descendants, so the alert has to be parented to the sheet to be
    // found.
    auto* alert = sheet->findChild<QMessageBox*>(QStringLiteral("KorvaneAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), "Make this a secret journey?");
    ASSERT_EQ(alert->buttons().size(), 2);
    QAbstractButton* makeSecret = nullptr;
    // Picked by its text, since the order of a message box's buttons varies with the platform's
    // style.
    for (auto* button : alert->buttons()) {
        if (button->text() == "Make Secret") {
            makeSecret = button;
        }
    }
    ASSERT_NE(makeSecret, nullptr);
    makeSecret->click();
    settle();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].isSecret);
    EXPECT_TRUE(sheet->saving());
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // While the save runs, Escape and Cancel leave the sheet open.
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->cancelButton()->click();
    settle();
    EXPECT_TRUE(sheet->isVisible());
    // Shows that the save really reached its suspension before the optional is dereferenced.
    ASSERT_TRUE(release);
    release->resume();
    EXPECT_EQ(loop.run(answer), QDialog::Accepted);
}

// Scripts the library, the videos and the add mutation. The mutation's answer is fixed: it refuses
// photo 2 whatever was sent, so a case has to select that photo to see a partial add.
struct AddMediaSheetTest : JourneysScreenTest {
    std::shared_ptr<JourneyClient> client;
    // 205 photos are five more than the 200 that can be selected, so the press that is refused is
    // one on a real photo.
    std::string photosAnswer = libraryPhotos(205);
    void SetUp() override {
        // The base class sets up first, since the lines below use its members.
        JourneysScreenTest::SetUp();
        client = std::make_shared<NetworkJourneyClient>(network);
        // Reads photosAnswer when the request comes in, so a case can replace the text before it
        // makes its model.
        answers["DesktopLibrary"] = [this](const RecordedRequest&) {
            return ScriptedResponse::json(200, photosAnswer);
        };
        answer("VideosQuery", noVideos());
        answer("AddImagesToJourneyMutation",
               R"({"data":{"addImagesToJourney":{"__typename":"JourneyImagesPayload",
            "journey":{"__typename":"Journey","id":4,"name":"Alps","imageCount":9},"failedImageIds":[2]}}})");
    }
    std::shared_ptr<JourneyAddMediaModel> makeModel() {
        // Every call makes a separate model over the same client. The add closure keeps its own
        // share of the client and is bound to journey 4, the one the scripted mutation answers
        // for.
        return JourneyAddMediaModel::make(
            client, {},
            [c = client](Ids photos, Ids videos) { return addMediaToJourney(c, 4, photos, videos); }, clock);
    }
};

TEST_F(AddMediaSheetTest, TheLimitAPartialAddAndTheMarks) {
    JourneyAddMediaSheet sheet(makeModel());
    sheet.show();
    ASSERT_TRUE(settleUntil([&] { return sheet.model()->photos()->items().size() == 205; }));
    // Waits for the videos as well, so that their late answer cannot change the sheet in the
    // middle of the checks.
    ASSERT_TRUE(settleUntil([&] { return !sheet.model()->videos()->isFetching(); }));
    EXPECT_FALSE(sheet.photoGrid()->isHidden());
    EXPECT_TRUE(sheet.message()->isHidden());
    EXPECT_EQ(sheet.photoGrid()->layout().columns, 5);
    // Whether its photos came before it showed or after, the keyboard starts on "Cancel".
    EXPECT_EQ(sheet.focusWidget(), sheet.cancelButton());
    {
        // A second sheet with the order reversed: its photos are loaded before it is shown for the
        // first time.
        JourneyAddMediaSheet again(makeModel());
        ASSERT_TRUE(settleUntil([&] { return again.model()->photos()->items().size() == 205; }));
        again.show();
        settle();
        EXPECT_FALSE(again.photoGrid()->isHidden());
        EXPECT_EQ(again.focusWidget(), again.cancelButton());
        again.close();
        settle();
    }
    auto* first = sheet.photoGrid()->tileAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), first->height());

    // A press through the tile: the 201st is refused.
    for (std::int64_t id = 1; id <= 201; ++id) {
        sheet.model()->togglePhoto(id);
    }
    EXPECT_EQ(sheet.model()->selectedPhotos().size(), 200u);
    EXPECT_FALSE(sheet.model()->selectedPhotos().contains(201));
    // Toggling again deselects. Ids 4 to 200 are 197 of the 200 selected, which leaves 1, 2 and 3
    // for the add.
    for (std::int64_t id = 4; id <= 200; ++id) {
        sheet.model()->togglePhoto(id);
    }
    settle();
    EXPECT_EQ(sheet.model()->selectedPhotos(), (Ids{1, 2, 3}));
    ASSERT_TRUE(first->isSelected());
    EXPECT_TRUE(sheet.addButton()->isEnabled());
    shoot(&sheet, "add-media");

    sheet.addPressed();
    // isAdding is also false before an add has begun, so the wait asks for the request to have
    // been counted too.
    ASSERT_TRUE(
        settleUntil([&] { return !sheet.model()->isAdding() && count("AddImagesToJourneyMutation") == 1; }));
    settle();
    // The refused photo stays selected; the others are marked as added.
    EXPECT_EQ(sheet.model()->selectedPhotos(), (Ids{2}));
    EXPECT_TRUE(sheet.photoGrid()->tileAt(0)->isAdded());
    EXPECT_EQ(sheet.photoGrid()->tileAt(0)->accessibilityText(), "Photo, in this journey");
    EXPECT_FALSE(sheet.photoGrid()->tileAt(0)->addedLabel()->isHidden());
    // The second tile is photo 2, the one in failedImageIds, so it keeps its selection and gets no
    // mark.
    EXPECT_TRUE(sheet.photoGrid()->tileAt(1)->isSelected());
    EXPECT_FALSE(sheet.photoGrid()->tileAt(1)->isAdded());
    EXPECT_FALSE(sheet.problemLabel()->isHidden());
    EXPECT_EQ(sheet.problemLabel()->text(), "Some couldn't be added to the journey. They're still selected.");
    // A partial add does not close the sheet, since the user may want to retry what is still
    // selected.
    EXPECT_TRUE(sheet.isVisible());
    shoot(&sheet, "add-media-partial");
}

TEST_F(AddMediaSheetTest, AnEmptyLibraryAndTheVideosTab) {
    // Has to come before makeModel, so that the first load already gets the empty library.
    photosAnswer = libraryPhotos(0);
    JourneyAddMediaSheet sheet(makeModel());
    // Before the loopback service can answer: the first load runs.
    EXPECT_EQ(sheet.message()->messageLabel()->text(), "Loading your photos\u2026");
    sheet.show();
    // Waits on the status and not on the number of items, which is zero before the answer as well
    // as after it.
    ASSERT_TRUE(settleUntil([&] { return sheet.model()->photos()->status() == QueryStatus::success; }));
    ASSERT_TRUE(settleUntil([&] { return !sheet.model()->videos()->isFetching(); }));
    EXPECT_FALSE(sheet.message()->isHidden());
    EXPECT_EQ(sheet.message()->messageLabel()->text(), "You have no photos yet.");
    EXPECT_TRUE(sheet.footerLabel()->isHidden());
    shoot(&sheet, "add-media-empty");
    // The tab is changed in the model, not by a click, so the check below shows that the segmented
    // control follows the model.
    sheet.model()->setTab(JourneyAddMediaModel::Tab::videos);
    settle();
    EXPECT_EQ(sheet.tabs()->selectedSegment(), 1);
    EXPECT_EQ(sheet.message()->messageLabel()->text(), "You have no finished videos yet.");
}

// Builds a one-page answer with journeys 1 to count, named "Trip 1" and so on. The first has a
// single photo and the others 1234, to show both the singular and the grouped plural; the second
// is secret. A count of 0 gives an empty list.
std::string choicesAnswer(int count) {
    std::string edges;
    for (int id = 1; id <= count; ++id) {
        edges += std::string(edges.empty() ? "" : ",") + R"({"__typename":"Journey","id":)" +
                 std::to_string(id) + R"(,"name":"Trip )" + std::to_string(id) +
                 R"(","slug":"t","description":"","permission":"private","status":"ready","isSecret":)" +
                 (id == 2 ? "true" : "false") + R"(,"imageCount":)" + std::to_string(id == 1 ? 1 : 1234) +
                 R"(,"coverImage":null,"previewImages":[],"createdAt":0,"updatedAt":0})";
    }
    return R"({"data":{"me":{"__typename":"User","id":1,"journeys":{"__typename":"JourneyConnection","edges":[)" +
           edges + R"(],"pageInfo":{"__typename":"PageInfo","page":1,"pageSize":100,"totalCount":)" +
           std::to_string(count) + R"(,"totalPages":1,"hasNextPage":false,"hasPreviousPage":false}}}}})";
}

// The sheets of a case share one picker model, and with it one query and one add, so what an
// earlier sheet loaded is there for a later one.
struct AddToJourneyTest : JourneysScreenTest {
    std::shared_ptr<JourneyPickerModel> picker;
    // Fixed so that the expected "1,234" does not depend on the grouping of the system's locale.
    const Text::Locale english = Text::Locale::named("en_US");
    void SetUp() override {
        JourneysScreenTest::SetUp();
        picker = JourneyPickerModel::make(network, clock);
        answer("AddImagesToJourneyMutation",
               R"({"data":{"addImagesToJourney":{"__typename":"JourneyImagesPayload",
            "journey":{"__typename":"Journey","id":3,"name":"Trip 3","imageCount":9},"failedImageIds":[]}}})");
        // Without a keyword three journeys come back, with one none do, so every search in these
        // cases ends without a match.
        answers["JourneysQuery"] = [](const RecordedRequest& request) {
            return ScriptedResponse::json(200,
                                          choicesAnswer(stringVariable(request, "keyword").empty() ? 3 : 0));
        };
    }
    // The keyword of every journeys request so far, in the order requestsOf lists them; its size
    // doubles as the number of requests.
    std::vector<std::string> keywords() {
        std::vector<std::string> out;
        for (const auto& request : requestsOf("JourneysQuery")) {
            out.push_back(stringVariable(request, "keyword"));
        }
        return out;
    }
};

TEST_F(AddToJourneyTest, TitlesRowsAndOneSearchAfterThePause) {
    // 1234 ids that are all zero: the title depends on how many there are and nothing is sent.
    std::vector<std::int64_t> many(1234);
    AddToJourneySheet plural(picker, many, {}, clock, english);
    EXPECT_EQ(plural.titleLabel()->text(), "Add 1,234 Photos to a Journey");
    // Lets the first load finish, so that it does not mix with the requests counted later.
    ASSERT_TRUE(settleUntil([&] { return !picker->query()->isFetching(); }));

    int done = 0;
    AddToJourneySheet sheet(
        picker, {7}, [&](const JourneyAddResult&) { ++done; }, clock, english);
    EXPECT_EQ(sheet.titleLabel()->text(), "Add Photo to a Journey");
    sheet.show();
    ASSERT_TRUE(settleUntil([&] { return sheet.journeys().size() == 3; }));
    EXPECT_EQ(sheet.table()->accessibleTextOfRow(0).toStdString(), "Trip 1, 1 photo");
    EXPECT_EQ(sheet.table()->accessibleTextOfRow(1).toStdString(), "Trip 2, 1,234 photos \u00b7 Secret");
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    sheet.table()->selectRow(1);
    settle();
    EXPECT_TRUE(sheet.addButton()->isEnabled());
    shoot(&sheet, "add-to-journey");

    // Loads made before the typing count as well, so the search is measured as an increase over
    // this number.
    const std::size_t before = keywords().size();
    QTest::keyClicks(sheet.searchField(), "bea");
    clock.advance(200ms);
    QTest::keyClicks(sheet.searchField(), "ch");
    // The second burst of typing restarts the wait. 499 ms have passed since "bea" but only 299
    // since "ch", so nothing has been sent; the next millisecond completes 300 and sends "beach"
    // once.
    clock.advance(299ms);
    settle();
    EXPECT_EQ(keywords().size(), before);
    clock.advance(1ms);
    ASSERT_TRUE(settleUntil([&] { return keywords().size() == before + 1; }));
    EXPECT_EQ(keywords().back(), "beach");
    ASSERT_TRUE(settleUntil([&] { return !picker->query()->isFetching(); }));
    // A further second on the clock would fire a timer left over from the first burst.
    clock.advance(1s);
    settle();
    EXPECT_EQ(keywords().size(), before + 1);
    EXPECT_EQ(sheet.statusLabel()->text(), "No journeys match \u201cbeach\u201d.");
    // The journey selected before the search is no longer listed, so there is nothing to add to.
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    shoot(&sheet, "add-to-journey-no-match");
    EXPECT_EQ(done, 0);
}

// Without a journey the sheet is no dead end: "New Journey" opens the form over it, and the journey
// made is listed and picked, so Add sends the photos to it.
TEST_F(AddToJourneyTest, WithoutJourneysNewJourneyMakesOneAndPicksItForAdd) {
    // Read by the scripted answer at each request. It turns to 3 only when a journey is made, so
    // seeing three rows later proves that the list was loaded again.
    int listed = 0;
    answers["JourneysQuery"] = [&](const RecordedRequest&) {
        return ScriptedResponse::json(200, choicesAnswer(listed));
    };
    std::vector<JourneyDraft> made;
    std::vector<JourneyAddResult> done;
    // The last argument makes a journey and returns its id, here 3. The sheet uses that id to find
    // the new row.
    auto* sheet = new AddToJourneySheet(
        picker, {7, 8}, [&](const JourneyAddResult& r) { done.push_back(r); }, clock, english, nullptr,
        [&](JourneyDraft draft) -> Async<std::int64_t> {
            made.push_back(draft);
            listed = 3;
            co_return 3;
        });
    QWidget window;
    window.resize(600, 600);
    window.show();
    auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runSheet(sheet, &window); });
    // Both conditions are needed: the query may be idle before the label has been updated from it.
    ASSERT_TRUE(
        settleUntil([&] { return !picker->query()->isFetching() && !sheet->statusLabel()->isHidden(); }));
    EXPECT_EQ(sheet->statusLabel()->text(), "No journeys yet. Make one with New Journey.");
    ASSERT_TRUE(sheet->newJourneyButton());
    EXPECT_TRUE(sheet->newJourneyButton()->isEnabled());
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    shoot(sheet, "add-to-journey-none");

    sheet->newJourneyButton()->click();
    settle();
    auto* form = dynamic_cast<JourneyFormSheet*>(sheet->journeyForm());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->parentWidget(), sheet) << "the form opens over the sheet";
    form->nameField()->setText("Coast");
    form->savePressed();
    // The form goes and the list reloads as separate steps, so the wait covers both.
    ASSERT_TRUE(settleUntil([&] { return !sheet->journeyForm() && sheet->journeys().size() == 3; }));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].name, "Coast");
    // Rows count from 0, so row 2 is the journey with id 3.
    EXPECT_EQ(sheet->table()->selectedRow(), 2) << "the journey made is picked";
    EXPECT_TRUE(sheet->statusLabel()->isHidden());
    EXPECT_TRUE(sheet->addButton()->isEnabled());
    sheet->startAdd();
    EXPECT_EQ(loop.run(answer), QDialog::Accepted);
    EXPECT_NE(requestsOf("AddImagesToJourneyMutation")[0].body.find(R"("journeyId":3)"), std::string::npos);
    ASSERT_EQ(done.size(), 1u);

    // A sheet that cannot make journeys says where they are made.
    AddToJourneySheet plain(picker, {7}, {}, clock, english);
    EXPECT_EQ(plain.newJourneyButton(), nullptr);
    ASSERT_TRUE(settleUntil([&] { return !picker->query()->isFetching(); }));
    // The second argument says whether the sheet can make journeys itself, which changes the
    // advice given for an empty list.
    EXPECT_EQ(addToJourneyEmptyText("", false), "No journeys yet. Make one in Journeys first.");
    EXPECT_EQ(addToJourneyEmptyText("beach", true), "No journeys match \u201cbeach\u201d.");
}

TEST_F(AddToJourneyTest, ADoubleClickAddsOnceAndTellsTheLibrary) {
    std::vector<JourneyAddResult> done;
    auto* sheet = new AddToJourneySheet(
        picker, {7, 8}, [&](const JourneyAddResult& r) { done.push_back(r); }, clock, english);
    QWidget window;
    window.resize(600, 600);
    window.show();
    auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runSheet(sheet, &window); });
    ASSERT_TRUE(settleUntil([&] { return sheet->journeys().size() == 3; }));
    // rectOfRow measures from the top of the content, while the mouse event needs viewport
    // coordinates, hence the scroll offset is taken off.
    const QRect third = sheet->table()->rectOfRow(2).translated(0, -sheet->table()->scrollOffset());
    QTest::mouseDClick(sheet->table()->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(loop.run(answer), QDialog::Accepted);
    // The first click of the pair selects the row and the second adds. Two requests here would
    // mean that both had started an add.
    ASSERT_EQ(count("AddImagesToJourneyMutation"), 1u);
    EXPECT_NE(requestsOf("AddImagesToJourneyMutation")[0].body.find(R"("journeyId":3)"), std::string::npos);
    ASSERT_EQ(done.size(), 1u);
    // Two photos were sent and the scripted answer lists no failed id, hence 2 and 0.
    EXPECT_EQ(done[0], (JourneyAddResult{"Trip 3", 2, 0}));
}

TEST_F(AddToJourneyTest, ReturnInTheSearchAddsToTheChosenJourneyOnce) {
    std::vector<JourneyAddResult> done;
    auto* sheet = new AddToJourneySheet(
        picker, {7, 8}, [&](const JourneyAddResult& r) { done.push_back(r); }, clock, english);
    QWidget window;
    window.resize(600, 600);
    window.show();
    auto answer = spawn(loop, [&]() -> Async<int> { co_return co_await runSheet(sheet, &window); });
    ASSERT_TRUE(settleUntil([&] { return sheet->journeys().size() == 3; }));
    EXPECT_EQ(sheet->addButton()->tone(), PillButton::Tone::primary);
    sheet->table()->selectRow(1);
    QTest::keyClick(sheet->searchField(), Qt::Key_Return);
    EXPECT_EQ(loop.run(answer), QDialog::Accepted);
    ASSERT_EQ(count("AddImagesToJourneyMutation"), 1u);
    // The scripted answer names journey 3 whatever was asked, so the journey chosen in row 1 is
    // checked in the request's body.
    EXPECT_NE(requestsOf("AddImagesToJourneyMutation")[0].body.find(R"("journeyId":2)"), std::string::npos);
    EXPECT_EQ(done.size(), 1u);
}

// A sheet closed while it waits on the service: the answers that come after reach nobody (under
// AddressSanitizer a touch of the closed sheet fails the case), and an add the user asked for
// still lands, for the library to hear of, while the sheet's own "done" stays untold.
TEST_F(AddToJourneyTest, ASheetClosedWhileItWaitsRunsNothingAfterAndItsAddStillLands) {
    // Builds an answer that the server keeps back until openGate is called with the same name,
    // which lets a case act between a request and its reply.
    const auto held = [](std::string json, std::string gate) {
        return [json, gate](const RecordedRequest&) {
            auto answer = ScriptedResponse::json(200, json);
            answer.gate = gate;
            return answer;
        };
    };
    // Closed while its journeys load.
    answers["JourneysQuery"] = held(choicesAnswer(3), "journeys");
    int done = 0;
    auto loading = std::make_unique<AddToJourneySheet>(
        picker, std::vector<std::int64_t>{7}, [&](const JourneyAddResult&) { ++done; }, clock, english);
    // The request must have reached the server before the sheet goes; otherwise the case would not
    // cover a sheet closed in mid-load.
    ASSERT_TRUE(settleUntil([&] { return count("JourneysQuery") == 1; }));
    loading.reset();
    server.openGate("journeys");
    ASSERT_TRUE(settleUntil([&] { return !picker->query()->isFetching(); }));
    // The query belongs to the picker and not to the sheet, so the late answer still fills it.
    EXPECT_EQ(picker->query()->data().value_or(std::vector<JourneyChoice>{}).size(), 3u);

    // Closed while its add is on its way.
    answers["AddImagesToJourneyMutation"] =
        held(R"({"data":{"addImagesToJourney":{"__typename":"JourneyImagesPayload",
            "journey":{"__typename":"Journey","id":3,"name":"Trip 3","imageCount":9},"failedImageIds":[]}}})",
             "add");
    auto adding = std::make_unique<AddToJourneySheet>(
        picker, std::vector<std::int64_t>{7, 8}, [&](const JourneyAddResult&) { ++done; }, clock, english);
    ASSERT_TRUE(settleUntil([&] { return adding->journeys().size() == 3; }));
    adding->table()->selectRow(2);
    adding->startAdd();
    ASSERT_TRUE(settleUntil([&] { return count("AddImagesToJourneyMutation") == 1; }));
    EXPECT_TRUE(picker->adding());
    // From here on the picker carries the add by itself, and its adding flag is what shows the end
    // of it.
    adding.reset();
    server.openGate("add");
    EXPECT_TRUE(settleUntil([&] { return !picker->adding(); })) << "the add ran to its end";
    EXPECT_FALSE(picker->addError());
    // Covers both sheets of the case, as they share the counter.
    EXPECT_EQ(done, 0);
}

// A form closed while its save is on its way: the save is the caller's and ends as it would
// have, and nothing of the closed form runs after.
TEST_F(JourneyFormTest, AFormClosedWhileItSavesLetsTheSaveEndAndRunsNothingAfter) {
    std::optional<Continuation<void>> release;
    // Set after the suspension, so it turns true only if the save coroutine outlives the form that
    // started it.
    bool ended = false;
    JourneyFormSheet::Save slow = [&](JourneyDraft draft) -> Async<void> {
        saved.push_back(draft);
        co_await withContinuation<void>([&](Continuation<void> c) { release = c; });
        ended = true;
    };
    auto sheet = std::make_unique<JourneyFormSheet>(JourneyFormMode::create, JourneyDraft::blank(), slow);
    sheet->nameField()->setText("Douro");
    sheet->savePressed();
    // Until release is set the save has not reached its suspension, and closing the form would
    // test an earlier moment.
    ASSERT_TRUE(settleUntil([&] { return release.has_value(); }));
    EXPECT_TRUE(sheet->saving());
    sheet.reset();
    release->resume();
    EXPECT_TRUE(settleUntil([&] { return ended; })) << "the save ran to its end";
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "Douro");
}

} // namespace
