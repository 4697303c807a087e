#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Lifetime.h"

#include <QDialog>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QPlainTextEdit;

namespace korvane {

class CameraButton;
class CameraNoticeView;
class Label;
class SpinnerView;

namespace CameraSheets {

inline constexpr const char* actionFallback = "The action failed. Please try again.";
inline constexpr const char* saveFallback = "Saving failed. Please try again.";

// What a sheet's notice says of a failure: a display error's own sentence, else the camera's
// sentence for an error that describes itself, else `fallback`.
std::string failureText(const std::exception_ptr& error, const std::string& fallback);

} // namespace CameraSheets

// The sheet that asks before a camera command and runs it while it stays up: both buttons are
// off and Escape does nothing while it runs, success closes the sheet, a failure shows in the
// sheet so the user can try again or cancel. Made only through `confirm`. GUI thread only.
class CameraConfirmSheet : public QDialog {
public:
    using Action = std::function<Async<void>()>;

    // Shows the sheet over `from`'s window and answers true once the action succeeded, false when
    // the user cancelled. While one such sheet is up another request answers false at once.
    // `facts` (a caption and a value each) show below the description, the values in a
    // fixed-width face.
    static Async<bool> confirm(QWidget* from, std::string title, std::string description,
                               std::string confirmTitle, Action action,
                               std::vector<std::pair<std::string, std::string>> facts = {});
    static bool presenting();

    bool running() const { return running_; }
    CameraButton* cancelButton() const { return cancelButton_; }
    CameraButton* confirmButton() const { return confirmButton_; }
    CameraNoticeView* error() const { return error_; }
    SpinnerView* spinner() const { return spinner_; }

    // What the confirm button does.
    void confirmPressed();
    // Cancel and Escape: closes the sheet unless the action runs.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    CameraConfirmSheet(std::string heading, std::string detail, std::string confirmTitle, Action action,
                       const std::vector<std::pair<std::string, std::string>>& facts);
    void setRunning(bool running);
    void ended(std::exception_ptr failure);

    Action action_;
    CameraNoticeView* error_;
    SpinnerView* spinner_;
    CameraButton* cancelButton_;
    CameraButton* confirmButton_;
    bool running_ = false;
    Lifetime lifetime_;
};

// The sheet that asks for one text, one line or several, checks it as the user types and saves it
// while it stays up, with the confirm sheet's spinner and failure handling. An empty text that the
// check refuses turns Save off without a message. Made only through `prompt`. GUI thread only.
class CameraPromptSheet : public QDialog {
public:
    using Validate = std::function<std::optional<std::string>(const std::string&)>;
    using Save = std::function<Async<void>(std::string)>;

    struct Request {
        std::string title;
        std::string label;
        std::optional<std::string> hint;
        std::string initial;
        bool multiline = false;
        std::string confirmTitle;
        Validate validate;
        Save save;
    };

    // Shows the sheet over `from`'s window and answers true once the text was saved, false when
    // the user cancelled.
    static Async<bool> prompt(QWidget* from, Request request);

    // The text as typed, untrimmed.
    std::string currentText() const;
    bool running() const { return running_; }
    QLineEdit* field() const { return field_; }
    QPlainTextEdit* textView() const { return textView_; }
    Label* problem() const { return problem_; }
    CameraNoticeView* error() const { return error_; }
    SpinnerView* spinner() const { return spinner_; }
    CameraButton* saveButton() const { return saveButton_; }
    CameraButton* cancelButton() const { return cancelButton_; }

    // Save, Return: saves an acceptable text unless a save runs.
    void submit();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit CameraPromptSheet(Request request);
    void updateValidation();
    void setRunning(bool running);
    void ended(std::exception_ptr failure);

    Request request_;
    QLineEdit* field_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
    Label* problem_;
    CameraNoticeView* error_;
    SpinnerView* spinner_;
    CameraButton* saveButton_;
    CameraButton* cancelButton_;
    bool running_ = false;
    Lifetime lifetime_;
};

} // namespace korvane
