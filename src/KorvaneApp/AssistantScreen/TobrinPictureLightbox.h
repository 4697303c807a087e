#pragma once

#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Widgets/RemoteImageLoading.h"
#include "KorvaneAppCore/assistant/ChatEntityPresentation.h"
#include "UI/Animation.h"

#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QGraphicsOpacityEffect;

namespace korvane {

class RemoteImageView;
class TobrinRoundButton;

// One picture of the assistant as large as it fits over the whole window: a near-black scrim, the
// picture centred in it and a close button at the top trailing corner. It takes the focus and
// every press, wheel turn and key while open; a click anywhere, Escape, Space or the button closes
// it and gives the focus back. GUI thread only.
class TobrinPictureLightbox : public QWidget {
public:
    static constexpr double margin = 40;
    static constexpr int measuringSize = 512;

    // Opens the picture over the window of `from`, replacing a lightbox already open there;
    // nothing when `from` is in no shown window. The aspect (width / height as shown) comes from
    // the source's size and rotation when not given, else from the picture once it has loaded.
    static TobrinPictureLightbox* present(const ChatEntityPresentation::ImageSource& source,
                                          std::optional<double> aspectRatio, const std::string& label,
                                          QWidget* from,
                                          RemoteImagePipeline& pipeline = RemoteImagePipeline::shared());

    // Where the picture goes in the area left inside the margins: as large as fits at the aspect
    // (a square while none), centred, rounded to whole points; none when the area is 1 pt or less
    // in either direction.
    static std::optional<QRect> pictureFrame(const QRectF& bounds, std::optional<double> aspectRatio);
    // What the picture view shows for a source: a web address only, the rotation in 0…359.
    static RemoteImageSource pictureSource(const ChatEntityPresentation::ImageSource& source);

    // The lightboxes open over a window's root view: one at most.
    static std::vector<TobrinPictureLightbox*> openIn(const QWidget& host);

    std::optional<double> aspectRatio() const { return aspectRatio_; }
    RemoteImageView& picture() const { return *picture_; }
    TobrinRoundButton& closeButton() const { return *closeButton_; }
    // 1 once faded in.
    double opacity() const;
    bool isMeasuring() const { return measureTask_.has_value() && !measured_; }
    void dismiss();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    TobrinPictureLightbox(const ChatEntityPresentation::ImageSource& source,
                          std::optional<double> aspectRatio, const std::string& label,
                          RemoteImagePipeline& pipeline, QWidget* host);
    void measure(RemoteImagePipeline& pipeline);
    void placePicture();
    void fadeIn();

    ChatEntityPresentation::ImageSource source_;
    std::optional<double> aspectRatio_;
    RemoteImageView* picture_;
    TobrinRoundButton* closeButton_;
    QPointer<QWidget> previousFocus_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    KeyedAnimations animations_{this};
    std::optional<Task<void>> measureTask_;
    bool measured_ = false;
    Lifetime lifetime_;
};

} // namespace korvane
