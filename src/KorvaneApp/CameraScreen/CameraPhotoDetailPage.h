#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/CameraScreen/CameraPage.h"
#include "KorvaneApp/CameraScreen/CameraPhotoRules.h"
#include "KorvaneApp/CameraScreen/CameraPreview.h"
#include "UI/CommandRouting.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QShortcut;

namespace korvane {

class CameraModel;
class CameraService;
class CameraTransferProgressView;
class ErrorReporter;

// One file on the camera's card: its name, rating and facts over a large picture, the actions on
// it (rating, protection, archive, rotation, position, description, saving, deleting) and a
// full-size preview in the application's preview window. Every change goes to the camera, and the
// page reads the file again afterwards. GUI thread only.
class CameraPhotoDetailPage : public CameraPage, public CommandResponder {
public:
    CameraPhotoDetailPage(ErrorReporter& errors, std::shared_ptr<CameraModel> model, std::string contentId,
                          QWidget* parent = nullptr);
    ~CameraPhotoDetailPage() override;

    // Stores a preview's bytes and answers the file's path; the application's private preview
    // files unless replaced.
    std::function<std::string(std::string_view)> writePreview = writeCameraPreviewFile;
    // Decodes the bytes of the page's picture, on the worker pool unless replaced.
    std::function<Async<std::optional<Bitmap>>(std::string bytes)> decodePicture;

    const std::string& contentId() const { return contentId_; }
    const std::optional<CameraContentDetail>& detail() const { return detail_; }
    const std::optional<std::string>& failure() const { return failure_; }
    const CameraPhotoRules::Busy& busy() const { return busy_; }
    int previewVersion() const { return previewVersion_; }
    const std::optional<CameraPreviewItem>& previewItem() const { return previewItem_; }
    CameraLargePictureView* picture() const { return picture_; }
    CameraTransferProgressView* transfer() const { return transfer_; }

    // The actions, as the page's controls run them.
    void rate(int star, int count);
    void rotate();
    void toggleProtection();
    void toggleArchive();
    void saveToComputer();
    void openPreview();
    void confirmDelete();
    void promptLocation();
    void promptDescription();
    void backToAlbum();
    void retry();

    // The Refresh command ("refresh:") reads the file's facts again (not its picture).
    bool respondsTo(const QString& name) const override;
    void perform(const Command& command) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    void loadDetail();
    void loadPicture();
    QWidget* makeHeader();
    QWidget* makeRatingView();
    QWidget* makeActionRow();
    // Runs a camera write with its busy flag up, reporting a failure with `fallback`, then reads
    // the file again when it succeeded.
    void runWrite(std::string fallback, bool CameraPhotoRules::Busy::*flag,
                  std::function<Async<void>(std::shared_ptr<CameraService>)> operation);
    Async<void> presentPreview(CameraPreviewItem item);
    // Hides the preview window when it shows this page's preview.
    void closePreview();

    ErrorReporter& errors_;
    std::shared_ptr<CameraModel> model_;
    std::string contentId_;
    std::optional<CameraContentDetail> detail_;
    std::optional<std::string> failure_;
    CameraPhotoRules::Busy busy_;
    int previewVersion_ = 0;
    std::optional<CameraPreviewItem> previewItem_;
    CameraLargePictureView* picture_;
    CameraTransferProgressView* transfer_;
    QShortcut* space_;
    std::unique_ptr<Lifetime> contentLifetime_;
    Lifetime lifetime_;
};

} // namespace korvane
