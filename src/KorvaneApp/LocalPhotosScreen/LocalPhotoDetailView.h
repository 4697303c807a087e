#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Catalog/LocalCatalogRecords.h"

#include <QWidget>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace korvane {

class ImageView;
class Label;
class LocalPhotoDetail;
class PillButton;
class SegmentedPicker;
class StateMessageView;
struct LocalDetailZoom;

// The detail view of one local photo: a header with the way back, the previous/next control and
// the preview and add actions, a dark panel with the zoomable image, and the metadata column.
// It renders what its rules say and hands them the keys, clicks and buttons; it keeps its rules
// alive. Keys reach it while it or a child has the focus, so a text field elsewhere keeps its
// Ctrl shortcuts.
class LocalPhotoDetailView final : public QWidget {
public:
    explicit LocalPhotoDetailView(std::shared_ptr<LocalPhotoDetail> rules, QWidget* parent = nullptr);
    ~LocalPhotoDetailView() override;

    LocalPhotoDetail& rules() const { return *rules_; }
    // What the view's subscriptions, and those made on its behalf, live as long as.
    Lifetime& lifetime() { return lifetime_; }

    // Its parts, for its tests and pictures.
    PillButton* previewButton() const { return previewButton_; }
    PillButton* addButton() const { return addButton_; }
    SegmentedPicker* stepper() const { return stepper_; }
    QWidget* panel() const;
    QWidget* canvas() const;
    QScrollArea* zoomArea() const;
    QWidget* inspector() const;
    StateMessageView* errorState() const { return errorState_; }
    QLabel* exifTable() const { return exifTable_; }
    // The texts of the metadata column, top to bottom, for its tests.
    std::vector<std::string> inspectorTexts() const;
    // The rectangle the image occupies in the canvas.
    QRectF displayedImageRect() const;

    void render();

    class Canvas;
    class ZoomArea;
    class Panel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* makeHeader();
    void makePanel();
    QWidget* makeFailure();
    void makeInspector();
    void makeErrorState();
    void followRules();
    void rebuildInspector(const LocalImageDetail& detail);
    void addIdentity(const LocalImageDetail& detail);
    void addNotices(const LocalImageSummary& image);
    QWidget* makeFacts(const LocalImageDetail& detail);
    void addExifHeading(const LocalImageDetail& detail);
    QLabel* makeExifTable(const std::vector<LocalExifEntry>& exif);
    QWidget* makeNoExif();
    void applyZoom(const LocalDetailZoom& zoom);

    std::shared_ptr<LocalPhotoDetail> rules_;
    PillButton* backButton_;
    SegmentedPicker* stepper_;
    PillButton* previewButton_;
    PillButton* addButton_;
    Panel* panel_;
    ZoomArea* zoom_;
    QScrollArea* inspector_;
    QWidget* inspectorContent_;
    QVBoxLayout* inspectorStack_;
    QLabel* exifTable_ = nullptr;
    StateMessageView* errorState_;
    PillButton* errorButton_;
    std::optional<LocalImageDetail> renderedDetail_;
    Lifetime lifetime_;
};

} // namespace korvane
