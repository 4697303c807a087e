#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/LibraryScreen/InspectorColumn.h"
#include "KorvaneApp/VideosScreen/VideoInspectorRules.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace korvane {

class RemoteImageView;
class StageRoundButton;

// The information pane of one cloud video: its poster and title (on the videos screen), the
// facts card, the Details rows, the description, the detail load's spinner or failure with a
// retry, and the actions. A passive view: the host hands it a content (or none for the empty
// state) and hears the user through the closures, each ignored while unset. Showing a content
// equal to the one shown costs nothing; any other rebuilds the column, keeping the scroll place
// for the same video and going to the top for another. GUI thread only.
class VideoInspectorView : public InspectorColumn<VideoInspectorContent, VideoInspectorBlock> {
public:
    using Content = VideoInspectorContent;
    using Mode = VideoInspectorMode;

    explicit VideoInspectorView(Mode mode, QWidget* parent = nullptr,
                                RemoteImagePipeline& pipeline = RemoteImagePipeline::shared());
    ~VideoInspectorView() override;

    Event<std::int64_t> onOpenJourney; // a journey's id
    Event<std::int64_t> onPlay;        // the video's id, as the three below
    Event<std::int64_t> onAskTobrin;
    Event<const VideoSummary&> onDelete;
    Event<std::int64_t> onRetry;

    Mode mode() const { return mode_; }
    // The content to show; none for the empty state.
    void show(std::optional<Content> content);
    using QWidget::show;

    // What the user can do, as the controls do it.
    void play();
    void askTobrin();
    void deleteVideo();
    void retry();
    void openJourney(std::int64_t journeyID);

    RemoteImageView* poster() const { return poster_; }
    QWidget* posterBox() const { return posterBox_; }
    StageRoundButton* playButton() const { return playButton_; }

protected:
    std::int64_t subjectOf(const Content& content) const override { return content.video.id; }
    void build() override;
    std::vector<QWidget*> keptViews() const override { return {posterBox_}; }

private:
    QWidget* factsCard();
    QWidget* detailsSection();
    QWidget* errorBlock();
    QWidget* actionRow();

    Mode mode_;
    RemoteImageView* poster_;
    QWidget* posterBox_ = nullptr;
    StageRoundButton* playButton_;
};

// The videos screen's inspector column: the inspector in the browser mode, which is its view.
class VideosInspectorController {
public:
    explicit VideosInspectorController(RemoteImagePipeline& pipeline = RemoteImagePipeline::shared());
    ~VideosInspectorController();
    VideosInspectorController(const VideosInspectorController&) = delete;
    VideosInspectorController& operator=(const VideosInspectorController&) = delete;

    VideoInspectorView* inspector() const { return inspector_; }
    // The view the screen's split holds; once placed there the split owns it.
    QWidget* view() const { return inspector_; }

private:
    QPointer<VideoInspectorView> inspector_;
};

} // namespace korvane
