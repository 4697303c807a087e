#pragma once

#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Library/VideosModel.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

class HoverTracker;
class ImageView;
class KeyedAnimations;
class Label;
class LibraryTileBadge;
class RemoteImagePipeline;
class RemoteImageView;
class SelectionRingView;

// The round delete button on a card's poster. It says when it gains and loses the keyboard
// focus, so that the card keeps it visible while it has the focus, and it draws at the alpha
// the card gives it.
class RevealingButton : public QAbstractButton {
public:
    explicit RevealingButton(QWidget* parent = nullptr);
    ~RevealingButton() override;

    Event<bool> onFocusChange;
    bool hasKeyboardFocus() const { return hasKeyboardFocus_; }
    // The alpha it is drawn at now (an animation's value while one runs) and the one it heads for.
    double alphaValue() const;
    double targetAlpha() const { return alpha_; }
    void setAlpha(double alpha, bool animated);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool hasKeyboardFocus_ = false;
    double alpha_ = 0;
    std::unique_ptr<KeyedAnimations> animations_;
};

// One cloud video of the videos grid: the 16:9 poster (the thumbnail, or the film glyph without
// one) with the length badge, the title and the detail line under it, the delete button that
// shows while the pointer is over the card or the button has the focus, and the selection
// outline. The grid's cell; the grid sets the selection, the card never changes it itself.
class VideoCardView : public QWidget {
public:
    explicit VideoCardView(QWidget* parent = nullptr, RemoteImagePipeline* pipeline = nullptr);
    ~VideoCardView() override;

    // Shows the video and takes the delete action (the item's configure step).
    void configure(const VideoSummary& video, std::function<void()> onDelete);
    void apply(const VideoSummary& video);
    void setSelected(bool selected);
    bool isSelected() const { return isSelected_; }
    // A cell put away for reuse: no hover, the delete button hidden at once.
    void prepareForReuse();

    const std::optional<VideoSummary>& video() const { return video_; }
    bool isHovering() const { return hovering_; }
    RemoteImageView* poster() const { return poster_; }
    ImageView* glyph() const { return glyph_; }
    LibraryTileBadge* duration() const { return duration_; }
    Label* titleLabel() const { return titleLabel_; }
    Label* detailLabel() const { return detailLabel_; }
    RevealingButton* deleteButton() const { return deleteButton_; }
    SelectionRingView* outline() const { return outline_; }
    std::string posterAccessibleLabel() const { return posterLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovering(bool hovering);
    void updateReveal();
    void place();

    RemoteImageView* poster_;
    ImageView* glyph_;
    LibraryTileBadge* duration_;
    Label* titleLabel_;
    Label* detailLabel_;
    RevealingButton* deleteButton_;
    SelectionRingView* outline_;
    std::unique_ptr<HoverTracker> hover_;
    std::optional<VideoSummary> video_;
    std::string posterLabel_;
    bool hovering_ = false;
    bool isSelected_ = false;
    std::function<void()> onDelete_;
    Lifetime lifetime_;
};

} // namespace korvane
