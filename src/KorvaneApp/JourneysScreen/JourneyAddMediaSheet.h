#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Journeys/JourneyAddMediaModel.h"
#include "KorvaneApp/JourneysScreen/JourneyControls.h"
#include "KorvaneApp/JourneysScreen/JourneyGridView.h"
#include "KorvaneApp/Runtime/Observing.h"

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

class QHBoxLayout;
class QPushButton;

namespace korvane {

class Label;
class OverlayBadge;
class RemoteImageView;
class SegmentedPicker;
class SelectionCheckView;
class SelectionRingView;
class StateMessageView;

// One library photo or video to pick: its picture, a tick, the selection ring, the duration of
// a video and the "In this journey" mark.
class JourneyPickTileView : public JourneyPressableView {
public:
    explicit JourneyPickTileView(QWidget* parent = nullptr);
    void apply(bool selected, bool added, const std::string& text);

    RemoteImageView* image() const { return image_; }
    SelectionRingView* ring() const { return ring_; }
    SelectionCheckView* tick() const { return tick_; }
    JourneyDurationBadge* badge() const { return badge_; }
    OverlayBadge* addedLabel() const { return added_; }
    bool isSelected() const { return selected_; }
    bool isAdded() const { return addedState_; }
    const std::string& accessibilityText() const { return accessibility_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RemoteImageView* image_;
    SelectionRingView* ring_;
    SelectionCheckView* tick_;
    JourneyDurationBadge* badge_;
    OverlayBadge* added_;
    bool selected_ = false;
    bool addedState_ = false;
    std::string accessibility_;
};

using JourneyPhotoPickGrid = JourneyGridView<JourneyMediaPhoto, JourneyPickTileView>;
using JourneyVideoPickGrid = JourneyGridView<JourneyVideoItem, JourneyPickTileView>;

// The sheet in which library photos and videos are picked and added to a journey: two tabs of
// square tiles, the load state of the tab shown, the selection's count, a problem line after a
// failed add and Cancel and Add. It stays open while something is left to add. Opened as a
// window-modal sheet. GUI thread only.
class JourneyAddMediaSheet : public QDialog {
public:
    explicit JourneyAddMediaSheet(std::shared_ptr<JourneyAddMediaModel> model, QWidget* parent = nullptr);

    const std::shared_ptr<JourneyAddMediaModel>& model() const { return model_; }
    SegmentedPicker* tabs() const { return tabs_; }
    JourneyPhotoPickGrid* photoGrid() const { return photoGrid_; }
    JourneyVideoPickGrid* videoGrid() const { return videoGrid_; }
    StateMessageView* message() const { return message_; }
    Label* footerLabel() const { return footer_; }
    Label* selectionLabel() const { return selection_; }
    Label* problemLabel() const { return problem_; }
    QPushButton* addButton() const { return addButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

    void tabChanged();
    void addPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

private:
    QHBoxLayout* makeHeader();
    void makePhotoGrid();
    void makeVideoGrid();
    void followGridEnds();
    QWidget* makeBody();
    QHBoxLayout* makeFooterBar();
    void render();
    template <class Item> void showLoadState(const InfiniteQuery<Item>& query, const std::string& noun);

    std::shared_ptr<JourneyAddMediaModel> model_;
    SegmentedPicker* tabs_;
    JourneyPhotoPickGrid* photoGrid_;
    JourneyVideoPickGrid* videoGrid_;
    StateMessageView* message_;
    Label* footer_;
    Label* selection_;
    Label* problem_;
    QWidget* spinner_;
    QPushButton* cancelButton_;
    QPushButton* addButton_;
    Lifetime lifetime_;
};

} // namespace korvane
