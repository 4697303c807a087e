#pragma once

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Profile/ProfilePickerModels.h"
#include "KorvaneApp/Profile/ProfileService.h"
#include "KorvaneApp/Runtime/Observing.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPushButton;

namespace korvane {

class CropEditorView;
class Label;
class PickerChooserView;

// The sheet in which the signed-in user replaces the avatar or the banner: first the chooser of
// a library photo or a file of this computer, then the crop editor of the chosen image, whose
// saved crop is uploaded through the profile service. Escape and Cancel ask the presenter to
// close it (through `onClose`) unless an upload runs; Return saves in the editor step. Main
// actor only.
class ProfileImagePickerController : public QDialog {
public:
    // Which view the sheet's content holds: the chooser, or the editor of one source.
    struct Step {
        bool editor = false;
        std::uint64_t source = 0; // the identity of the edited source
        bool operator==(const Step&) const = default;
    };

    ProfileImagePickerController(ProfileImageKind kind, std::string accountID,
                                 std::shared_ptr<ProfileService> service, QWidget* parent = nullptr,
                                 Clock& clock = ContinuousClock::shared());

    // Told after Cancel or Escape and after a finished upload; the presenter closes the sheet.
    Event<> onClose;

    // Shows the sheet over `window` (window-modal), 760 points wide or 32 less than a narrower
    // window, and loads the library's first page when it is stale. The sheet is deleted once it
    // has closed.
    Task<int> present(QWidget* window);
    // The presenter's close: the model is marked closed, work still in flight lands nowhere and
    // the sheet goes.
    void dismiss();

    const std::shared_ptr<ProfileImagePickerModel>& model() const { return model_; }
    const std::optional<Step>& step() const { return step_; }
    Label* titleLabel() const { return titleLabel_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* backButton() const { return backButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    PickerChooserView* chooser() const { return chooser_; }
    CropEditorView* editor() const { return editor_; }
    const std::shared_ptr<CropEditorModel>& editorModel() const { return editorModel_; }

    void cancel();
    void chooseAnother();
    void save();
    // The file chooser for JPEG, PNG and WebP files; the chosen file goes to the picker model.
    std::optional<Task<void>> openFilePanel();

protected:
    void reject() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void buildEditor(const ProfilePickerSource& source);
    void renderEditorState();

    std::shared_ptr<ProfileImagePickerModel> model_;
    Label* titleLabel_;
    QWidget* content_;
    QPushButton* cancelButton_;
    QPushButton* backButton_;
    QPushButton* saveButton_;
    PickerChooserView* chooser_ = nullptr;
    CropEditorView* editor_ = nullptr;
    std::shared_ptr<CropEditorModel> editorModel_;
    // What the shown step (the chooser or an editor) is bound by, made again with each step.
    std::unique_ptr<Lifetime> stepLifetime_;
    std::optional<Step> step_;
    bool dismissed_ = false;
    Lifetime lifetime_;

    friend QPointer<ProfileImagePickerController> openProfileImagePicker(QWidget*, ProfileImageKind,
                                                                         std::string,
                                                                         std::shared_ptr<ProfileService>,
                                                                         std::function<void()>);
};

// What the profile screen calls to change the avatar or the banner: makes the picker for the
// kind and the signed-in account, subscribes `onClose` for as long as the sheet is there and
// presents it as a sheet over `window`.
// The screen keeps the pointer (null once the sheet is gone) and ends it with `dismiss()`.
QPointer<ProfileImagePickerController> openProfileImagePicker(QWidget* window, ProfileImageKind kind,
                                                              std::string accountID,
                                                              std::shared_ptr<ProfileService> service,
                                                              std::function<void()> onClose);

} // namespace korvane
