/*
 * Implements two dialogs that stay up while they run asynchronous work, one confirming a command
 * and one saving a text. The static entry points create the sheet, await runSheet() and answer
 * true only for an accepted dialog. A button press checks `running_`, locks the buttons and hands
 * the work to runWork(), which reports to ended(); that either accepts the sheet or shows the
 * failure and unlocks it for another try. `running_` ties the steps together: while it is set,
 * neither a second start nor reject() gets through.
 */
#include "KorvaneApp/CameraScreen/CameraSheets.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraLayout.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "UI/Accessibility.h"
#include "UI/Label.h"
#include "UI/Sheets.h"
#include "UI/SystemColor.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace korvane {

namespace CameraSheets {

// The order of the checks decides the text, because one error can match several of these types.
// The specific ones come first and std::exception last, or it would catch errors that have a
// better sentence.
std::string failureText(const std::exception_ptr& error, const std::string& fallback) {
    if (const auto* e = findError<CameraDisplayError>(error)) {
        return e->message();
    }
    // Placed ahead of the general types, so a cancellation gives the fallback rather than a
    // sentence made from its own text.
    if (findError<CancellationError>(error)) {
        return fallback;
    }
    if (const auto* e = findError<CCAPIError>(error)) {
        return cameraErrorMessage(*e);
    }
    if (const auto* e = findError<CameraServiceError>(error)) {
        return cameraErrorMessage(*e);
    }
    if (const auto* e = findError<Error>(error)) {
        return e->message().empty() ? fallback : cameraErrorMessage(*e);
    }
    if (const auto* e = findError<std::exception>(error)) {
        // what() may be null or empty, and neither is of use in a notice.
        const char* text = e->what();
        return text && *text ? cameraErrorMessage(*e) : fallback;
    }
    // Reached when what was thrown matches none of the types above.
    return fallback;
}

} // namespace CameraSheets

namespace {

// One flag shared by all confirm sheets. It is a plain bool because these sheets belong to the GUI
// thread. Prompt sheets neither read nor set it, so an open prompt does not block a confirmation.
bool confirmUp = false;

Label* sheetLabel(const std::string& text, TextStyle style, const DynamicColor& color) {
    return makeCameraTextLabel(text, Brand::textStyleFont(style), color);
}

SpinnerView* sheetSpinner() {
    auto* spinner = new SpinnerView(16, 3.5, 7, 1.5, 8);
    spinner->hide();
    return spinner;
}

QWidget* buttonRow(SpinnerView* spinner, CameraButton* cancel, CameraButton* confirm) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(spinner, 0, Qt::AlignVCenter);
    // The stretching space takes up the spare width, which keeps the spinner at one end of the row
    // and the buttons at the other.
    layout->addWidget(makeCameraFlexibleSpace(), 1);
    layout->addWidget(cancel, 0, Qt::AlignVCenter);
    layout->addWidget(confirm, 0, Qt::AlignVCenter);
    return row;
}

void setSpinning(SpinnerView* spinner, bool on) {
    spinner->setVisible(on);
    // The spinner itself stays still under reduce motion.
    if (on) {
        spinner->start();
    } else {
        spinner->stop();
    }
}

// The sheet's buttons, told while the sheet's `lifetime` lasts: Cancel rejects, the other one
// does `go`.
template <class Sheet>
void wireButtons(Sheet* sheet, Lifetime& lifetime, CameraButton* cancel, CameraButton* other,
                 void (Sheet::*go)()) {
    // Goes through the sheet's own reject(), so Cancel meets the same `running_` check as Escape.
    cancel->onPress.subscribe(lifetime, [sheet] { sheet->reject(); });
    other->onPress.subscribe(lifetime, [sheet, go] { (sheet->*go)(); });
}

// The sheet's column, pinned into it with the sheets' insets.
QVBoxLayout* sheetColumn(QDialog* sheet, double spacing) {
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(spacing));
    pinSubview(sheet, column, 20, 20, 18, 20);
    return layout;
}

// Runs the sheet's work in a task of the sheet's `lifetime`; `ended` hears how it went (no
// error: it succeeded). The sheet cannot be closed while its work runs, so the work ends before
// it unless its window goes.
template <class Sheet>
void runWork(Sheet* sheet, Lifetime& lifetime, std::function<Async<void>()> work,
             void (Sheet::*ended)(std::exception_ptr)) {
    lifetime.spawn([sheet, work = std::move(work), ended]() -> Async<void> {
        // attempt() turns a thrown error into a value, so ended() hears of success and failure
        // alike. ended() is private to the sheets; calling it from here works because access is
        // checked where the caller names the member pointer.
        std::exception_ptr failure = (co_await attempt(work())).error();
        (sheet->*ended)(failure);
    });
}

QWidget* sheetWindow(QWidget* from) {
    return from ? from->window() : nullptr;
}

} // namespace

// ---- confirm ----

Async<bool> CameraConfirmSheet::confirm(QWidget* from, std::string title, std::string description,
                                        std::string confirmTitle, Action action,
                                        std::vector<std::pair<std::string, std::string>> facts) {
    GuiThread::assertIsolated();
    // There is no suspension between this test and raising the flag, so two requests on the GUI
    // thread cannot both pass. The refused one gets false without its action having run, the same
    // answer as a cancel.
    if (confirmUp) {
        co_return false;
    }
    confirmUp = true;
    // Lowers the flag on every way out, including an exception or the destruction of the suspended
    // coroutine. It is declared after the early return above, so a refused request does not lower
    // the flag of the sheet that is up.
    struct Lowered {
        ~Lowered() { confirmUp = false; }
    } lowered;
    auto* sheet = new CameraConfirmSheet(std::move(title), std::move(description), std::move(confirmTitle),
                                         std::move(action), facts);
    const int result = co_await runSheet(sheet, sheetWindow(from));
    // ended() accepts the dialog only when the action reported no failure.
    co_return result == QDialog::Accepted;
}

bool CameraConfirmSheet::presenting() {
    return confirmUp;
}

CameraConfirmSheet::CameraConfirmSheet(std::string heading, std::string detail, std::string confirmTitle,
                                       Action action,
                                       const std::vector<std::pair<std::string, std::string>>& facts)
    : action_(std::move(action))
    , error_(new CameraNoticeView(""))
    , spinner_(sheetSpinner())
    , cancelButton_(new CameraButton("Cancel", std::nullopt, PillButton::Tone::secondary))
    , confirmButton_(new CameraButton(confirmTitle, std::nullopt, PillButton::Tone::destructive)) {
    setObjectName(QStringLiteral("CameraConfirmSheet"));
    setWindowTitle(QString::fromStdString(heading));
    Label* title = sheetLabel(heading, TextStyle::headline, SystemColor::label());
    Label* text = sheetLabel(detail, TextStyle::body, SystemColor::secondaryLabel());
    text->setPreferredMaxLayoutWidth(380);
    error_->hide();

    wireButtons(this, lifetime_, cancelButton_, confirmButton_, &CameraConfirmSheet::confirmPressed);

    QVBoxLayout* layout = sheetColumn(this, 12);
    layout->addWidget(title);
    layout->addWidget(text);
    for (const auto& [caption, value] : facts) {
        // Caption and value share a widget of their own, which puts them 2 apart while the column
        // keeps 12 between facts.
        auto* fact = new QWidget();
        auto* factLayout = new QVBoxLayout(fact);
        factLayout->setContentsMargins(0, 0, 0, 0);
        factLayout->setSpacing(2);
        factLayout->addWidget(sheetLabel(caption, TextStyle::footnote, SystemColor::secondaryLabel()));
        Label* shown =
            makeCameraTextLabel(value, Brand::monoFont(11, FontWeight::regular()), SystemColor::label());
        shown->setPreferredMaxLayoutWidth(380);
        factLayout->addWidget(shown);
        layout->addWidget(fact);
    }
    layout->addWidget(error_);
    // Adds to the column's own spacing: 12 + 8 leaves 20 above the buttons.
    layout->addSpacing(20 - 12);
    layout->addWidget(buttonRow(spinner_, cancelButton_, confirmButton_));
    setFixedWidth(420);
    setAccessibleName(QString::fromStdString(heading));
    // `heading` is a constructor parameter, so the label getter keeps its own copy for use after
    // the constructor returns.
    Accessibility::setTraits(this, {.role = QAccessible::Dialog, .label = [heading] { return heading; }});
}

void CameraConfirmSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With the focus on Cancel, a key pressed as the sheet appears does not land on the
    // destructive button.
    cancelButton_->setFocus(Qt::OtherFocusReason);
}

void CameraConfirmSheet::setRunning(bool running) {
    // The flag is the real lock, tested by confirmPressed() and reject(). Disabling the buttons
    // alone would leave Escape and direct calls open.
    running_ = running;
    setSpinning(spinner_, running);
    cancelButton_->setEnabled(!running);
    confirmButton_->setEnabled(!running);
}

void CameraConfirmSheet::confirmPressed() {
    GuiThread::assertIsolated();
    if (running_) {
        return;
    }
    error_->hide();
    setRunning(true);
    // `action_` is copied rather than moved, so it is still there when the user tries again after
    // a failure.
    runWork<CameraConfirmSheet>(this, lifetime_, action_, &CameraConfirmSheet::ended);
}

void CameraConfirmSheet::ended(std::exception_ptr failure) {
    // Cleared before the outcome is looked at, since after a failure both Cancel and another
    // confirm have to work.
    setRunning(false);
    if (!failure) {
        accept();
        return;
    }
    error_->setMessage(CameraSheets::failureText(failure, CameraSheets::actionFallback));
    error_->show();
    // The notice that has just appeared needs room, so the sheet grows to fit it.
    adjustSize();
}

void CameraConfirmSheet::reject() {
    // Qt sends both Escape and a request to close the dialog through reject(), so this one test
    // keeps the sheet open while the action runs.
    if (running_) {
        return;
    }
    QDialog::reject();
}

// ---- prompt ----

Async<bool> CameraPromptSheet::prompt(QWidget* from, Request request) {
    GuiThread::assertIsolated();
    auto* sheet = new CameraPromptSheet(std::move(request));
    const int result = co_await runSheet(sheet, sheetWindow(from));
    co_return result == QDialog::Accepted;
}

// `request_` is declared before the other members and so is filled first; the save button reads
// its title from there because the parameter has already been moved from.
CameraPromptSheet::CameraPromptSheet(Request request)
    : request_(std::move(request))
    , problem_(sheetLabel("", TextStyle::footnote, Brand::dynamicColor(0xC8341F, 0xE04A33)))
    , error_(new CameraNoticeView(""))
    , spinner_(sheetSpinner())
    , saveButton_(new CameraButton(request_.confirmTitle, std::nullopt, PillButton::Tone::primary))
    , cancelButton_(new CameraButton("Cancel", std::nullopt, PillButton::Tone::secondary)) {
    setObjectName(QStringLiteral("CameraPromptSheet"));
    setWindowTitle(QString::fromStdString(request_.title));
    Label* title = sheetLabel(request_.title, TextStyle::headline, SystemColor::label());
    Label* fieldLabel = sheetLabel(request_.label, TextStyle::body, SystemColor::label());
    const QString accessibleLabel = QString::fromStdString(request_.label);

    // Exactly one of `textView_` and `field_` is created and the other stays null. currentText()
    // and showEvent() choose between them by testing `textView_`.
    QWidget* input = nullptr;
    if (request_.multiline) {
        textView_ = new QPlainTextEdit();
        textView_->setFont(Brand::font(13, FontWeight::regular()).qfont());
        textView_->setPlainText(QString::fromStdString(request_.initial));
        textView_->setAccessibleName(accessibleLabel);
        textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Tab moves on to the next control instead of being typed into the text.
        textView_->setTabChangesFocus(true);
        textView_->setFixedHeight(96);
        connect(textView_, &QPlainTextEdit::textChanged, this, [this] { updateValidation(); });
        input = textView_;
    } else {
        field_ = new QLineEdit(QString::fromStdString(request_.initial));
        field_->setAccessibleName(accessibleLabel);
        connect(field_, &QLineEdit::textChanged, this, [this] { updateValidation(); });
        input = field_;
    }
    problem_->hide();
    error_->hide();

    wireButtons(this, lifetime_, cancelButton_, saveButton_, &CameraPromptSheet::submit);

    QVBoxLayout* layout = sheetColumn(this, 8);
    layout->addWidget(title);
    // Tops up the column's spacing of 8 to 12; the one above the buttons makes 8 + 10 = 18 in the
    // same way.
    layout->addSpacing(12 - 8);
    layout->addWidget(fieldLabel);
    layout->addWidget(input);
    if (request_.hint) {
        Label* hint = sheetLabel(*request_.hint, TextStyle::footnote, SystemColor::secondaryLabel());
        hint->setPreferredMaxLayoutWidth(380);
        layout->addWidget(hint);
    }
    layout->addWidget(problem_);
    layout->addWidget(error_);
    layout->addSpacing(18 - 8);
    layout->addWidget(buttonRow(spinner_, cancelButton_, saveButton_));
    setFixedWidth(440);
    setAccessibleName(QString::fromStdString(request_.title));
    // The change signals were connected after the initial text was set, so that text has not been
    // checked yet. Without this call, Save would start enabled even for a text the check refuses.
    updateValidation();
}

std::string CameraPromptSheet::currentText() const {
    return (textView_ ? textView_->toPlainText() : field_->text()).toStdString();
}

void CameraPromptSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (textView_) {
        textView_->setFocus(Qt::OtherFocusReason);
    } else {
        field_->setFocus(Qt::OtherFocusReason);
    }
}

void CameraPromptSheet::keyPressEvent(QKeyEvent* event) {
    // Return saves, from the field or from anywhere in the sheet but the multi-line input.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Returning before the base class keeps QDialog from pressing a default button of its own.
        // The multi-line input handles Return itself as a line break, so that key does not arrive
        // here.
        event->accept();
        submit();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CameraPromptSheet::updateValidation() {
    // Without a check any text may be saved, an empty one included.
    if (!request_.validate) {
        problem_->setText({});
        problem_->hide();
        saveButton_->setEnabled(!running_);
        return;
    }
    const std::string text = currentText();
    const std::optional<std::string> problem = request_.validate(text);
    problem_->setText(problem.value_or(""));
    // With a check that wants three characters, "" shows no message but turns Save off, "ab" shows
    // the message with Save off, and "abc" hides it and turns Save on.
    problem_->setVisible(problem && !text.empty());
    // The input stays editable during a save, so typing can bring control here then; testing
    // `running_` keeps Save off until the work ends.
    saveButton_->setEnabled(!problem && !running_);
}

void CameraPromptSheet::setRunning(bool running) {
    running_ = running;
    setSpinning(spinner_, running);
    cancelButton_->setEnabled(!running);
    // Only switches Save off. Switching it on again is left to updateValidation(), because the
    // text may have been edited into a refused one in the meantime.
    if (running) {
        saveButton_->setEnabled(false);
    }
}

void CameraPromptSheet::submit() {
    GuiThread::assertIsolated();
    if (running_) {
        return;
    }
    // Taken once, so the text that is checked is the text that is saved, whatever is typed while
    // the save runs.
    const std::string text = currentText();
    // Checked again because Return calls submit() directly, past a disabled Save button.
    if (request_.validate && request_.validate(text)) {
        return;
    }
    error_->hide();
    setRunning(true);
    // `save` is copied out of the request, which leaves it in place for another try after a
    // failure.
    runWork<CameraPromptSheet>(
        this, lifetime_, [save = request_.save, text]() { return save(text); }, &CameraPromptSheet::ended);
}

void CameraPromptSheet::ended(std::exception_ptr failure) {
    setRunning(false);
    if (!failure) {
        accept();
        return;
    }
    error_->setMessage(CameraSheets::failureText(failure, CameraSheets::saveFallback));
    error_->show();
    // setRunning(false) left Save off; this turns it back on if the text as it now stands passes
    // the check.
    updateValidation();
    adjustSize();
}

void CameraPromptSheet::reject() {
    // Holds the sheet open until the save has ended, so that its outcome can still be shown here.
    if (running_) {
        return;
    }
    QDialog::reject();
}

} // namespace korvane
