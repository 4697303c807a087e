/*
 * Runs the sheet in which a user picks a picture from the account's library or the disk, crops it
 * and uploads the JPEG. The picker model's source drives it: with no source the chooser shows,
 * with one the crop editor does, and render() swaps them when the source changes. The crop editor
 * hands its JPEG to a callback that uploads it through the picker model, and a successful upload
 * raises onClose. Subscriptions and observers tied to one step live in stepLifetime_, while those
 * of the whole dialog live in lifetime_.
 */
#include "KorvaneApp/ProfileScreen/ProfileImagePicker.h"

#include "Concurrency/Event.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneApp/ProfileScreen/CropEditorView.h"
#include "KorvaneApp/ProfileScreen/PickerChooserView.h"
#include "KorvaneApp/ProfileScreen/ProfilePickerRules.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "UI/Label.h"
#include "UI/RunFileChooser.h"
#include "UI/Sheets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace korvane {

namespace {

constexpr std::int64_t libraryPageSize = 30;

// A cloud photo's bytes from the service, decoded upright with the turn it still needs.
Async<Bitmap> preparedPhoto(std::weak_ptr<ProfileService> weak, std::int64_t id) {
    // The strong reference stays in the coroutine until it ends, so the service can't go away
    // during the download. A service that is already gone becomes an error the user can read.
    auto service = weak.lock();
    if (!service) {
        throw UploadErrorText("Sign in to edit your profile");
    }
    ProfileSource source = co_await service->source(id);
    // Decoding runs on the worker pool, and the source is moved into the job so the bytes travel
    // with it.
    co_return co_await WorkerPool::shared().run(
        [source = std::move(source)] { return ProfileImaging::decode(source.bytes, source.rotation); });
}

// What the file chooser offers: the three types the profile takes.
FileChooserOptions imageFileOptions() {
    FileChooserOptions options;
    options.title = QStringLiteral("Choose profile image");
    options.canChooseFiles = true;
    options.canChooseFolders = false;
    options.allowsMultipleSelection = false;
    // These patterns match file names only. The type and size handed to the model are read from
    // the chosen file in openFilePanel().
    options.filters = {{QStringLiteral("JPEG, PNG or WebP images"),
                        {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                         QStringLiteral("*.webp")}}};
    return options;
}

} // namespace

ProfileImagePickerController::ProfileImagePickerController(ProfileImageKind kind, std::string accountID,
                                                           std::shared_ptr<ProfileService> service,
                                                           QWidget* parent, Clock& clock)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ProfileImagePicker"));
    // The model's callbacks capture this weak pointer, so an open picker doesn't keep the service
    // alive. Each locks it when called and throws if it has expired.
    std::weak_ptr<ProfileService> weak = service;
    auto library = ProfileLibraryModel::make(
        QueryPolicy{std::chrono::seconds(30), 1, std::chrono::seconds(1)}, std::chrono::milliseconds(300),
        [weak](std::int64_t page, std::optional<std::string> search) -> Async<PageResult<PhotoSummary>> {
            auto service = weak.lock();
            if (!service) {
                throw UploadErrorText("Sign in to edit your profile");
            }
            co_return co_await service->library(page, libraryPageSize, std::move(search));
        },
        clock);
    model_ = ProfileImagePickerModel::make(
        kind, accountID, std::move(library), [weak](std::int64_t id) { return preparedPhoto(weak, id); },
        [weak, kind, accountID](std::string jpeg) -> Async<void> {
            auto service = weak.lock();
            if (!service) {
                throw UploadErrorText("Sign in to edit your profile");
            }
            (void)co_await service->upload(kind, accountID, std::move(jpeg));
        });
    const std::string title = kind == ProfileImageKind::avatar ? "Change avatar" : "Change banner";
    setWindowTitle(QString::fromStdString(title));

    titleLabel_ =
        makeSingleLineLabel(title, Brand::font(15, FontWeight::semibold()), Brand::textPrimary(), this);
    content_ = new QWidget(this);
    auto* contentColumn = new QVBoxLayout(content_);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a QDialog are auto-default, so Enter would press whichever has the focus.
    // With that off here and on the back button, Enter goes to Save.
    cancelButton_->setAutoDefault(false);
    backButton_ = new QPushButton(QStringLiteral("Choose another"), this);
    backButton_->setAutoDefault(false);
    saveButton_ = new QPushButton(QStringLiteral("Save image"), this);
    saveButton_->setDefault(true);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
    connect(backButton_, &QPushButton::clicked, this, [this] { chooseAnother(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(backButton_);
    footer->addStretch();
    footer->addWidget(cancelButton_);
    footer->addWidget(saveButton_);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(16);
    root->addWidget(titleLabel_);
    root->addWidget(content_);
    root->addLayout(footer);
    // The dialog follows its layout's size hint, so it resizes when the chooser and the editor
    // change places.
    root->setSizeConstraint(QLayout::SetFixedSize);
    // The 48 is the root layout's left and right margins, 24 each: a sheet 600 wide leaves 552 for
    // the content. present() sets the width again when it has a window to measure.
    content_->setFixedWidth(int(pickerSheetWidth(std::nullopt)) - 48);

    // Comes last because render() uses content_ and the buttons made above.
    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
}

Task<int> ProfileImagePickerController::present(QWidget* window) {
    if (window) {
        content_->setFixedWidth(int(pickerSheetWidth(window->window()->frameGeometry().width())) - 48);
    }
    model_->library()->query()->refetchIfStale();
    return lifetime_.spawn([this, window]() -> Async<int> { co_return co_await runSheet(this, window); });
}

// Ends the sheet. It calls QDialog::done directly, not reject(), which is overridden to raise
// onClose. dismissed_ keeps a second call from finishing the dialog twice.
void ProfileImagePickerController::dismiss() {
    model_->setClosed(true);
    model_->supersede();
    if (!dismissed_) {
        dismissed_ = true;
        QDialog::done(QDialog::Rejected);
    }
}

void ProfileImagePickerController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::surface().resolve(this));
}

// Qt sends Escape and the window's close button here, so both follow the Cancel button's rule and
// do nothing during an upload.
void ProfileImagePickerController::reject() {
    cancel();
}

void ProfileImagePickerController::cancel() {
    if (model_->busy()) {
        return;
    }
    // Only announces the wish to close. The dialog stays up until dismiss() is called.
    onClose();
}

void ProfileImagePickerController::chooseAnother() {
    if (editorModel_ && editorModel_->isWorking()) {
        return;
    }
    // Clearing the source is enough: render() sees the change, drops the editor and builds a new
    // chooser.
    model_->setSource(std::nullopt);
}

void ProfileImagePickerController::save() {
    if (editorModel_) {
        (void)editorModel_->saveCrop();
    }
}

std::optional<Task<void>> ProfileImagePickerController::openFilePanel() {
    if (!isVisible()) {
        return std::nullopt;
    }
    return lifetime_.spawn([this]() -> Async<void> {
        const auto chosen = co_await runFileChooser(imageFileOptions(), this);
        // A cancelled chooser leaves the current step as it was.
        if (!chosen || chosen->isEmpty()) {
            co_return;
        }
        const std::string path = chosen->front().toStdString();
        struct Facts {
            std::optional<std::string> type;
            std::optional<std::uint64_t> size;
        };
        // File access stays off the GUI thread, and the path is copied so the job needs nothing
        // from the dialog.
        const Facts facts = co_await WorkerPool::shared().run([path] {
            std::error_code failed;
            const auto size = std::filesystem::file_size(path, failed);
            // On failure file_size returns the largest uintmax_t value, so the error code is
            // tested and the model gets no size instead of a huge one.
            return Facts{ProfileImaging::typeOfFile(path),
                         failed ? std::nullopt : std::optional<std::uint64_t>(size)};
        });
        model_->chooseFile(path, facts.type, facts.size);
    });
}

void ProfileImagePickerController::render() {
    const auto& source = model_->source();
    // The step includes the source's identity, so a different picture rebuilds the editor, while a
    // mere change of busy state keeps it and its crop.
    const Step wanted = source ? Step{true, source->identity()} : Step{};
    if (!step_ || *step_ != wanted) {
        step_ = wanted;
        // Replacing the lifetime ends the old step's subscriptions and its observer before the
        // widgets and model they use are dropped.
        stepLifetime_ = std::make_unique<Lifetime>();
        for (QWidget* old : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Hiding takes the widget out of the layout at once. Deletion waits for the event
            // loop, since the change may have started in a signal from that very widget.
            old->hide();
            old->deleteLater();
        }
        chooser_ = nullptr;
        editor_ = nullptr;
        editorModel_.reset();
        if (!source) {
            chooser_ = new PickerChooserView(model_, content_);
            chooser_->onUploadFromComputer.subscribe(*stepLifetime_, [this] { (void)openFilePanel(); });
            content_->layout()->addWidget(chooser_);
        } else {
            buildEditor(*source);
        }
    }
    const bool busy = model_->busy();
    if (editorModel_ && editorModel_->busy() != busy) {
        editorModel_->setBusy(busy);
    }
    cancelButton_->setEnabled(!busy);
    backButton_->setVisible(source.has_value());
    saveButton_->setVisible(source.has_value());
    if (chooser_) {
        chooser_->render();
    }
}

void ProfileImagePickerController::buildEditor(const ProfilePickerSource& source) {
    // The upload finishes whether or not the picker is still open; only an open one closes.
    auto finished = std::make_shared<Event<>>();
    finished->subscribe(*stepLifetime_, [this] { onClose(); });
    std::weak_ptr<ProfileImagePickerModel> picker = model_;
    editorModel_ =
        CropEditorModel::make(model_->kind(), source, [finished, picker](std::string jpeg) -> Async<void> {
            auto model = picker.lock();
            // If this step has been replaced by the time the crop is ready, its JPEG is dropped
            // and no upload starts.
            if (!finished->hasSubscribers() || !model) {
                co_return;
            }
            // The locked model keeps the upload's owner alive across the wait. A false result
            // raises nothing, so the editor stays open.
            if (co_await model->uploadCrop(std::move(jpeg))) {
                (*finished)();
            }
        });
    editorModel_->setBusy(model_->busy());
    editor_ = new CropEditorView(editorModel_, content_);
    content_->layout()->addWidget(editor_);
    (void)editorModel_->prepare();
    // Created after editor_ and editorModel_ are set, as renderEditorState() uses both, and owned
    // by the step so that it ends with them.
    stepLifetime_->own(std::make_unique<Observing>([this] { renderEditorState(); }));
}

void ProfileImagePickerController::renderEditorState() {
    if (!editorModel_) {
        return;
    }
    const bool working = editorModel_->isWorking();
    saveButton_->setText(editorModel_->busy() || editorModel_->exporting() ? QStringLiteral("Saving…")
                                                                           : QStringLiteral("Save image"));
    // Save also needs a working image, so it stays disabled while there is nothing to crop.
    saveButton_->setEnabled(!working && editorModel_->working() != nullptr);
    backButton_->setEnabled(!working);
    editor_->render();
}

// Opens the picker as a child of the window, which then owns it. The returned QPointer turns null
// once the dialog is destroyed, so callers should check it before use.
QPointer<ProfileImagePickerController> openProfileImagePicker(QWidget* window, ProfileImageKind kind,
                                                              std::string accountID,
                                                              std::shared_ptr<ProfileService> service,
                                                              std::function<void()> onClose) {
    auto* picker = new ProfileImagePickerController(kind, std::move(accountID), std::move(service), window);
    // Subscribed before the sheet is presented, so no close request can be missed.
    picker->onClose.subscribe(picker->lifetime_, std::move(onClose));
    (void)picker->present(window);
    return picker;
}

} // namespace korvane
