#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosHooks.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace korvane {

class LocalCatalogService;
class LocalThumbnailLoader;
class Observing;

// The magnification of the detail image: 1 (the image fits the panel) to 8, with the point of
// the canvas it centres on. A plain value the view follows.
struct LocalDetailZoom {
    static constexpr double minimum = 1;
    static constexpr double maximum = 8;
    // Above it a double click returns to 1; at or below it one zooms in.
    static constexpr double doubleClickThreshold = 1.01;
    static constexpr double doubleClickMagnification = 2.5;
    static constexpr double step = 1.5;

    double magnification = 1;
    // In the canvas's coordinates at magnification 1; none means the canvas's middle.
    std::optional<QPointF> centre;
    // Whether the view animates the change (never under reduce motion).
    bool animated = false;

    static double clamped(double magnification);
};

// The rules of the detail view of one local photo: which photo it shows and its loaded record,
// the preview image on the canvas, the add-to-upload and preview requests, stepping to the
// neighbours, the zoom, the keys and the clicks on the image. The view renders what `look()`
// says whenever `onRender` runs. Answers of earlier photos are dropped: every task checks, on
// the GUI thread, that its answer still concerns the photo shown. GUI thread only.
class LocalPhotoDetail : public std::enable_shared_from_this<LocalPhotoDetail> {
public:
    struct Dependencies {
        LocalPhotosShell shell;
        std::shared_ptr<LocalCatalogService> service;
        std::shared_ptr<LocalThumbnailLoader> loader;
        // The wait of a single click on the image for a double click.
        Clock* clock = nullptr;
        std::chrono::milliseconds doubleClickInterval{400};
    };

    static std::shared_ptr<LocalPhotoDetail> make(Dependencies dependencies, std::string imageId);
    ~LocalPhotoDetail();

    // Set by the screen: back to the grid with the photo shown last, the photo `offset` places
    // away in the screen's order, and whether one exists or can still be loaded.
    Event<const std::string&> onBack;
    std::function<Async<std::optional<LocalImageSummary>>(std::string imageId, int offset)> neighbor;
    std::function<bool(const std::string& imageId, int offset)> hasNeighbor;

    // Set by the view.
    Event<> onRender;
    Event<const LocalDetailZoom&> onZoom;
    // The image's rectangle on screen, for the preview window to open from.
    std::function<std::optional<QRect>()> sourceFrame;
    // The window the preview belongs to.
    std::function<QWidget*()> host;

    // Shows the first photo and starts following the catalog's revision.
    void start();

    const std::string& imageId() const { return imageId_; }
    const std::optional<LocalImageDetail>& detail() const { return detail_; }
    const std::optional<std::string>& loadError() const { return loadError_; }
    const std::optional<std::string>& queueingFor() const { return queueingFor_; }
    const std::optional<std::string>& previewPendingFor() const { return previewPendingFor_; }
    bool previewFailed() const { return previewFailed_; }
    // The record is being read again, or the folder's duplicate check (which reads it again when
    // it ends) is on its way.
    bool isRefreshing() const {
        return (loadTask_ && !loadTask_->isFinished()) || (presenceTask_ && !presenceTask_->isFinished());
    }
    const QImage& canvasImage() const { return canvasImage_; }
    const LocalDetailZoom& zoom() const { return zoom_; }

    // What the view shows, derived from the fields above.
    struct Look {
        enum class State { loading, failed, shown };
        enum class AddTone { primary, secondary };
        State state = State::loading;
        bool previousEnabled = false;
        bool nextEnabled = false;
        std::string previewTitle = "Preview";
        bool previewEnabled = false;
        std::string addTitle = "Add to Upload";
        std::optional<std::string> addTooltip;
        bool addEnabled = false;
        std::string addSymbol = "arrow.up";
        AddTone addTone = AddTone::primary;
        bool rawBadge = false;
        bool failure = false;
        std::string failureReason;
        bool spinner = true;
        std::string zoomLabel = "Preview photo";
        bool enabledForPreview = false;
    };
    Look look() const;

    void show(std::string imageId);
    void reload();
    void showPreviewWindow(bool toggle);
    void queueForUpload();
    void navigate(int offset);
    void goBack();

    void zoomTo(double magnification, std::optional<QPointF> centre = std::nullopt);
    // A pinch on the image: the magnification times `factor`, kept within 1 to 8, around the
    // point (in the canvas's coordinates at magnification 1); it follows the fingers, unanimated.
    void pinched(double factor, std::optional<QPointF> centre = std::nullopt);
    // An accessibility press on the image: the preview, when the photo can be previewed.
    bool accessibilityPress();
    // Key presses without Ctrl, by Qt key; true when handled.
    bool handleKey(int key);
    // Ctrl shortcuts: exactly Ctrl, or Ctrl and Shift; true when handled.
    bool handleKeyEquivalent(int key, Qt::KeyboardModifiers modifiers);
    // The keys of the preview window while it shows this photo.
    bool handlePreviewWindowKey(int key);
    // A single click opens the preview once the double-click interval has passed without a
    // second click; a double click zooms in at the point, or back to 1.
    void canvasClicked();
    void canvasDoubleClicked(QPointF at);

private:
    LocalPhotoDetail(Dependencies dependencies, std::string imageId);
    void render();
    Async<void> load(std::string imageId, bool first);
    void loadPreview(const LocalImageSummary& image);
    void refreshFolderPresence(const std::string& folderId);
    void revisionCheck();
    void startLoad(bool first);

    Dependencies d_;
    std::string imageId_;
    std::optional<LocalImageDetail> detail_;
    std::optional<std::string> loadError_;
    std::optional<std::string> queueingFor_;
    std::optional<std::string> previewPendingFor_;
    bool previewFailed_ = false;
    std::optional<std::string> refreshedFolder_;
    std::optional<Task<void>> loadTask_;
    std::optional<Task<void>> presenceTask_;
    std::optional<Task<void>> previewTask_;
    std::optional<Task<void>> clickTask_;
    QImage canvasImage_;
    LocalDetailZoom zoom_;
    std::unique_ptr<Observing> observing_;
    std::optional<std::int64_t> shownRevision_;
    Lifetime lifetime_;
};

} // namespace korvane
