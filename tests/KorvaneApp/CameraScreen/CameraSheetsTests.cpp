/*
 * Tests the confirm sheet, the prompt sheet and the choice of failure text. A sheet is opened by a
 * spawned task that ends with the user's answer, while the sheet's action is held at a
 * continuation in `pending` until the test calls succeed() or fail(). This lets a test look at the
 * sheet before, during and after the action. The helpers run the loop until idle, so their effects
 * have happened when they return; a direct click needs its own loop run.
 */
#include "CameraScreenTesting.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/CameraScreen/CameraSheets.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Label.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <optional>
#include <stdexcept>

using namespace korvane;

namespace {

// A window to put sheets on, and a camera command that ends when the test says.
class CameraSheetsTest : public GuiThreadFixture {
protected:
    void SetUp() override {
        window.resize(600, 400);
        window.show();
    }

    // What a sheet's action does: waits until the test finishes it.
    std::function<Async<void>()> held() {
        // `runs` goes up before the wait, so it counts actions started and not actions finished.
        return [this]() -> Async<void> {
            ++runs;
            co_await withContinuation<void>([this](Continuation<void> c) { pending.emplace(std::move(c)); });
        };
    }
    // The continuation is moved out and `pending` emptied before resuming, because the resumed
    // code may start another action that fills `pending` again; emptying it afterwards would lose
    // that one. With nothing held the assertion fails and only this helper returns, not the test.
    void succeed() {
        ASSERT_TRUE(pending);
        auto c = std::move(*pending);
        pending.reset();
        c.resume();
        loop.runUntilIdle();
    }
    // The error keeps its own type E on its way into the action, which matters because the text
    // shown depends on the type thrown.
    template <class E> void fail(E error) {
        ASSERT_TRUE(pending);
        auto c = std::move(*pending);
        pending.reset();
        c.resumeThrowing(std::make_exception_ptr(std::move(error)));
        loop.runUntilIdle();
    }

    // The title is copied into the lambda because the task goes on after this call returns, when
    // the caller's string may be gone. On return the sheet is up, or the task has finished if the
    // request was turned down.
    Task<bool> confirm(const std::string& title = "Format card?") {
        auto task = spawn(loop, [this, title]() -> Async<bool> {
            co_return co_await CameraConfirmSheet::confirm(
                &window, title, "Every file on the card is erased.", "Format", held());
        });
        loop.runUntilIdle();
        return task;
    }
    // The sheet up on the window (closed ones wait for their deletion).
    template <class T> T* sheet() {
        // Gives null when no sheet is visible, so callers check the result before using it.
        for (T* up : korvane::testing::viewsOf<T>(&window)) {
            if (up->isVisible()) {
                return up;
            }
        }
        return nullptr;
    }
    void key(QWidget* to, Qt::Key key) {
        QTest::keyClick(to, key);
        loop.runUntilIdle();
    }

    QWidget window;
    // Holds a value only while an action waits; succeed() and fail() use it up.
    std::optional<Continuation<void>> pending;
    int runs = 0;
};

// Follows one sheet through refusal of a second request, the running state, a failure and a
// cancel. The task must stay unfinished until the sheet closes.
TEST_F(CameraSheetsTest, ConfirmRunsTheActionWhileTheSheetStaysUp) {
    Task<bool> answer = confirm();
    auto* up = sheet<CameraConfirmSheet>();
    ASSERT_NE(up, nullptr);
    EXPECT_TRUE(up->isVisible());
    EXPECT_TRUE(CameraConfirmSheet::presenting());
    EXPECT_EQ(up->confirmButton()->title(), "Format");
    EXPECT_TRUE(up->confirmButton()->isDestructiveAction());

    // Another request while one is up answers false at once and shows nothing.
    Task<bool> second = confirm("Clean sensor?");
    // Finished without any click, so the refusal does not wait for the first sheet. Only one sheet
    // exists on the window, not even a hidden second one.
    ASSERT_TRUE(second.isFinished());
    EXPECT_FALSE(loop.run(second));
    EXPECT_EQ(korvane::testing::viewsOf<CameraConfirmSheet>(&window).size(), 1u);

    up->confirmButton()->click();
    loop.runUntilIdle();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(up->running());
    EXPECT_FALSE(up->confirmButton()->isEnabled());
    EXPECT_FALSE(up->cancelButton()->isEnabled());
    EXPECT_FALSE(up->spinner()->isHidden());
    // Escape and a second press while it runs change nothing.
    key(up, Qt::Key_Escape);
    // Calls the handler directly, since a click on the disabled button would do nothing; this way
    // the sheet's own guard against a second run is tested.
    up->confirmPressed();
    loop.runUntilIdle();
    EXPECT_TRUE(up->isVisible());
    EXPECT_FALSE(answer.isFinished());
    EXPECT_EQ(runs, 1);

    fail(CameraDisplayError("The card is locked."));
    EXPECT_TRUE(up->isVisible());
    EXPECT_FALSE(up->running());
    // A failure leaves the sheet up with the error's sentence, also given as the accessible name,
    // and brings both buttons back for a retry or a cancel.
    EXPECT_FALSE(up->error()->isHidden());
    EXPECT_EQ(up->error()->message(), "The card is locked.");
    EXPECT_EQ(up->error()->accessibleName().toStdString(), "The card is locked.");
    EXPECT_TRUE(up->confirmButton()->isEnabled());
    EXPECT_TRUE(up->cancelButton()->isEnabled());
    EXPECT_TRUE(up->spinner()->isHidden());

    // After the failure Escape closes the sheet as a cancel.
    key(up, Qt::Key_Escape);
    ASSERT_TRUE(answer.isFinished());
    EXPECT_FALSE(loop.run(answer));
    EXPECT_FALSE(CameraConfirmSheet::presenting());
}

// An error with an empty text shows the sheet's general sentence. After a success presenting()
// must be false again, or the next confirm would be refused at once.
TEST_F(CameraSheetsTest, ARetryThatSucceedsAnswersTrueAndFreesTheNextConfirm) {
    Task<bool> answer = confirm();
    auto* up = sheet<CameraConfirmSheet>();
    ASSERT_NE(up, nullptr);
    up->confirmButton()->click();
    loop.runUntilIdle();
    fail(std::runtime_error(""));
    EXPECT_EQ(up->error()->message(), "The action failed. Please try again.");
    up->confirmButton()->click();
    loop.runUntilIdle();
    // The old failure disappears as soon as the retry starts, before its result is known.
    EXPECT_TRUE(up->error()->isHidden());
    succeed();
    ASSERT_TRUE(answer.isFinished());
    EXPECT_TRUE(loop.run(answer));
    // One failed run and one retry make 2, and the cancelled confirm below leaves it at 2.
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(CameraConfirmSheet::presenting());

    Task<bool> next = confirm();
    EXPECT_FALSE(next.isFinished());
    ASSERT_NE(sheet<CameraConfirmSheet>(), nullptr);
    sheet<CameraConfirmSheet>()->cancelButton()->click();
    loop.runUntilIdle();
    EXPECT_FALSE(loop.run(next));
    EXPECT_EQ(runs, 2);
}

// The fallback stands in when the error has no text, is a cancellation, is not an exception object
// (the thrown 42) or is missing altogether (a null pointer).
TEST_F(CameraSheetsTest, FailureTextPrefersTheErrorsOwnSentence) {
    const std::string fallback = "Saving failed. Please try again.";
    const struct {
        std::exception_ptr error;
        std::string text;
    } cases[] = {
        {std::make_exception_ptr(CameraDisplayError("Only JPEG files can be rotated.")),
         "Only JPEG files can be rotated."},
        {std::make_exception_ptr(Error("The camera is busy.")), "The camera is busy."},
        {std::make_exception_ptr(std::runtime_error("Disk full")), "Disk full"},
        {std::make_exception_ptr(std::runtime_error("")), fallback},
        {std::make_exception_ptr(Error("")), fallback},
        {std::make_exception_ptr(CancellationError()), fallback},
        {std::make_exception_ptr(42), fallback},
        {nullptr, fallback},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CameraSheets::failureText(c.error, fallback), c.text);
    }
}

// Goes through an untouched empty field, a refused text, a failed save and a good one, all on the
// same sheet.
TEST_F(CameraSheetsTest, PromptChecksAsTheUserTypesAndKeepsTheTextAfterAFailure) {
    std::vector<std::string> saved;
    // The first save reads true and sets it to false in one step, so exactly that save throws and
    // later ones succeed.
    bool failNext = true;
    CameraPromptSheet::Request request{
        .title = "Owner name",
        .label = "Name",
        .hint = "Up to 8 characters.",
        .initial = "",
        .multiline = false,
        .confirmTitle = "Save",
        .validate = [](const std::string& text) -> std::optional<std::string> {
            if (text.empty() || text.size() > 8) {
                return "Use 1 to 8 characters.";
            }
            return std::nullopt;
        },
        .save = [&](std::string text) -> Async<void> {
            // Recorded before the throw, so `saved` lists attempts and not only successes.
            saved.push_back(text);
            if (std::exchange(failNext, false)) {
                throw std::runtime_error("");
            }
            co_return;
        },
    };
    // The request and the things its save uses are captured by reference; they are locals of the
    // test and must live until this task has finished.
    auto answer =
        spawn(loop, [&]() -> Async<bool> { co_return co_await CameraPromptSheet::prompt(&window, request); });
    loop.runUntilIdle();
    auto* up = sheet<CameraPromptSheet>();
    ASSERT_NE(up, nullptr);
    ASSERT_NE(up->field(), nullptr);
    EXPECT_EQ(up->field()->accessibleName(), QStringLiteral("Name"));

    // Empty and refused: Save is off without a message.
    EXPECT_FALSE(up->saveButton()->isEnabled());
    EXPECT_TRUE(up->problem()->isHidden());
    // Return must obey the same rule as the Save button, or an unacceptable text could be saved
    // from the keyboard.
    key(up->field(), Qt::Key_Return);
    EXPECT_TRUE(saved.empty());

    // 11 characters are over the limit of 8, and now that something was typed the message shows.
    up->field()->setText(QStringLiteral("Ann Example"));
    EXPECT_FALSE(up->problem()->isHidden());
    EXPECT_EQ(up->problem()->text(), "Use 1 to 8 characters.");
    EXPECT_FALSE(up->saveButton()->isEnabled());

    // 5 characters with the spaces counted, so it is accepted; the spaces reach save unchanged, as
    // nothing trims the text.
    up->field()->setText(QStringLiteral(" Ann "));
    EXPECT_TRUE(up->problem()->isHidden());
    EXPECT_TRUE(up->saveButton()->isEnabled());
    key(up->field(), Qt::Key_Return);
    // The save failed: the notice tells, the text stays, Save is back for an acceptable text.
    ASSERT_EQ(saved, std::vector<std::string>{" Ann "});
    EXPECT_TRUE(up->isVisible());
    EXPECT_EQ(up->error()->message(), "Saving failed. Please try again.");
    EXPECT_FALSE(up->error()->isHidden());
    EXPECT_EQ(up->currentText(), " Ann ");
    EXPECT_TRUE(up->saveButton()->isEnabled());
    EXPECT_TRUE(up->cancelButton()->isEnabled());
    // The check still works after a failed save: 11 characters turn Save off again, and "Ann"
    // turns it back on.
    up->field()->setText(QStringLiteral("Ann Example"));
    EXPECT_FALSE(up->saveButton()->isEnabled());
    up->field()->setText(QStringLiteral("Ann"));

    up->saveButton()->click();
    loop.runUntilIdle();
    ASSERT_TRUE(answer.isFinished());
    EXPECT_TRUE(loop.run(answer));
    EXPECT_EQ(saved, (std::vector<std::string>{" Ann ", "Ann"}));
}

// The request has no validate function, so Save is on from the start.
TEST_F(CameraSheetsTest, AMultiLinePromptSavesTheTextViewsTextAndEscapeWaitsForTheSave) {
    std::optional<std::string> saved;
    CameraPromptSheet::Request request{.title = "Copyright",
                                       .label = "Notice",
                                       .initial = "Line one",
                                       .multiline = true,
                                       .confirmTitle = "Save",
                                       .save = [&](std::string text) -> Async<void> {
                                           // The text is recorded before the wait, so it can be
                                           // checked while the save is still running. The callable
                                           // from held() is a temporary that lives until the
                                           // co_await ends, which the waiting action needs for its
                                           // captured `this`.
                                           saved = text;
                                           co_await held()();
                                       }};
    auto answer =
        spawn(loop, [&]() -> Async<bool> { co_return co_await CameraPromptSheet::prompt(&window, request); });
    loop.runUntilIdle();
    auto* up = sheet<CameraPromptSheet>();
    ASSERT_NE(up, nullptr);
    ASSERT_NE(up->textView(), nullptr);
    // A prompt has one kind of input: the multiline request gives a text view and no line field,
    // the reverse of the test above.
    EXPECT_EQ(up->field(), nullptr);
    EXPECT_TRUE(up->saveButton()->isEnabled());
    up->textView()->setPlainText(QStringLiteral("Line one\nLine two"));
    up->saveButton()->click();
    loop.runUntilIdle();
    EXPECT_EQ(saved, "Line one\nLine two");
    EXPECT_FALSE(up->saveButton()->isEnabled());
    EXPECT_FALSE(up->cancelButton()->isEnabled());
    // While the save runs Escape must not close the sheet, since the answer would be false
    // although the text might still be saved.
    key(up, Qt::Key_Escape);
    EXPECT_FALSE(answer.isFinished());
    succeed();
    ASSERT_TRUE(answer.isFinished());
    EXPECT_TRUE(loop.run(answer));
}

// A confirm sheet with its failure notice, light and dark, for looking at.
TEST_F(CameraSheetsTest, TheConfirmSheetInBothAppearances) {
    Task<bool> answer = confirm();
    auto* up = sheet<CameraConfirmSheet>();
    ASSERT_NE(up, nullptr);
    up->confirmButton()->click();
    loop.runUntilIdle();
    fail(CameraDisplayError("The card is locked. Unlock it and try again."));
    // The notice has just appeared, so the sheet is sized again to hold it before the pictures are
    // taken.
    up->adjustSize();
    korvane::testing::saveCameraPicture(up, "camera-confirm-light.png", AppearanceName::light);
    korvane::testing::saveCameraPicture(up, "camera-confirm-dark.png", AppearanceName::dark);
    // Closes the sheet as a cancel so that the task ends here; a sheet left up would make later
    // confirms answer false.
    up->reject();
    loop.runUntilIdle();
    EXPECT_FALSE(loop.run(answer));
}

} // namespace
