#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Surfaces/UploadIslandGeometry.h"
#include "KorvaneApp/Surfaces/UploadIslandHover.h"
#include "KorvaneApp/Surfaces/UploadIslandLayout.h"
#include "KorvaneApp/Surfaces/UploadIslandTiles.h"
#include "KorvaneApp/Widgets/PageDocumentView.h"
#include "KorvaneUploadText/UploadIslandModel.h"
#include "UI/Animation.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace korvane {

class ImageView;
class UploadIslandBarView;

// The black rounded shape of the island, a button to assistive technology: pressing it opens
// the uploads.
class IslandShapeView : public QWidget {
public:
    explicit IslandShapeView(bool roundsTop, QWidget* parent = nullptr);

    Event<> onPress;
    double cornerRadius() const;
    void setCornerRadius(double radius, bool animated);
    KeyedAnimations& animations() { return animations_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void updateMask();

    bool roundsTop_;
    double radius_ = 18;
    KeyedAnimations animations_;
};

// A spinning indicator; it stands still under reduce motion.
class UploadIslandSpinnerView : public QWidget {
public:
    explicit UploadIslandSpinnerView(QWidget* parent = nullptr);
    void setSpinning(bool spinning);
    bool spinning() const { return animations_.contains("rotation"); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KeyedAnimations animations_;
};

// The upload island: collapsed, one row (status glyph, headline, figure, a thin bar); while the
// pointer rests on it, open downward into details (eyebrow, detail text or three counters, a
// second bar, speed, up to three thumbnails, idle text, hint). Always dark. Talks to its owner
// only through its actions. GUI thread only.
class UploadIslandView : public QWidget {
public:
    struct Actions {
        std::function<void(bool)> setExpanded;
        std::function<void()> open;
        UploadIslandThumbnailView::Loader thumbnail;
    };

    UploadIslandView(const UploadIslandGeometry& geometry, Actions actions, Clock& clock,
                     QWidget* parent = nullptr);
    ~UploadIslandView() override;

    void apply(const UploadIslandModel::Summary& summary, const UploadIslandGeometry& geometry,
               bool expanded);
    // Forgets hover and expansion, without animation.
    void reset();

    // Pointer entry points (the panel's tracking).
    void pointerEntered();
    void pointerExited();

    const UploadIslandGeometry& islandGeometry() const { return geometry_; }
    const std::optional<UploadIslandModel::Summary>& summary() const { return summary_; }
    bool viewportExpanded() const { return viewportExpanded_; }
    bool shownExpanded() const { return shownExpanded_; }
    bool hovering() const { return hover_->hovering(); }
    double shadowOpacity() const { return shownExpanded_ ? 0.62 : 0; }
    // What shows now of the parts that fade and slide.
    double shownTrackOpacity() const;
    double shownDetailsOpacity() const;
    double shownDetailsOffset() const;
    // The current layout (the parts' frames) and the parts, for tests and accessibility.
    const UploadIslandLayout& layout() const { return layout_; }
    // The island's collapsed and open widths and its open height as its texts need them in the
    // fonts in use; the owner sizes the panel from them.
    double islandWidth() const { return layout_.islandWidth; }
    double openWidth() const { return layout_.openWidth; }
    double openHeight() const;
    IslandShapeView& island() const { return *island_; }
    UploadIslandBarView& track() const { return *track_; }
    UploadIslandBarView& bodyBar() const { return *bodyBar_; }
    QWidget& details() const { return *details_; }
    KeyedAnimations& trackAnimations() { return trackAnimations_; }
    KeyedAnimations& detailsAnimations() { return detailsAnimations_; }
    QLabel& headline() const { return *headline_; }
    QLabel& figure() const { return *figure_; }
    QLabel& detailText() const { return *detailText_; }
    QLabel& speed() const { return *speed_; }
    QLabel& nowHeader() const { return *nowHeader_; }
    QLabel& idle() const { return *idle_; }
    ImageView& glyph() const { return *glyph_; }
    UploadIslandSpinnerView& spinner() const { return *spinner_; }
    const std::array<UploadIslandStatView*, 3>& stats() const { return stats_; }
    const std::vector<UploadIslandThumbnailView*>& thumbnails() const { return thumbnails_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void render();
    void relayout();
    UploadIslandLayout::Fit measure() const;
    void updateTiles();
    void showExpanded(bool expanded, bool animated);
    void applyFrameValues();

    Actions actions_;
    UploadIslandGeometry geometry_;
    std::optional<UploadIslandModel::Summary> summary_;
    bool viewportExpanded_ = false;
    bool shownExpanded_ = false;
    bool pointerInside_ = false;
    std::shared_ptr<UploadIslandHover> hover_;
    UploadIslandLayout layout_;

    IslandShapeView* island_;
    FlippedView* content_;
    ImageView* glyph_;
    UploadIslandSpinnerView* spinner_;
    QLabel* headline_;
    QLabel* figure_;
    UploadIslandBarView* track_;
    FlippedView* details_;
    QLabel* eyebrow_;
    QLabel* detailText_;
    std::array<UploadIslandStatView*, 3> stats_{};
    UploadIslandBarView* bodyBar_;
    QLabel* speed_;
    QLabel* nowHeader_;
    QLabel* idle_;
    QLabel* hint_;
    std::vector<UploadIslandThumbnailView*> thumbnails_;
    // The values the parts settle at; animations show their way there.
    double trackOpacity_ = 1;
    double detailsOpacity_ = 0;
    double detailsOffset_ = -6;
    KeyedAnimations heightAnimations_;
    KeyedAnimations trackAnimations_;
    KeyedAnimations detailsAnimations_;
    Lifetime lifetime_;
};

} // namespace korvane
