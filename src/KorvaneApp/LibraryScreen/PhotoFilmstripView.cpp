/*
 * Draws a row of photo thumbnails and reports the id of the one pressed.
 * PhotoFilmstripView::setPhotos passes the ids through marks_, replaces the thumbs only when they
 * changed, then marks the current one and fits the row to its width. A press travels from a
 * thumb's onPress, through the subscription made in setPhotos, to onPick. The strip does not move
 * its own mark on a press; that waits for the next setPhotos.
 */
#include "KorvaneApp/LibraryScreen/PhotoFilmstripView.h"

#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "UI/Accessibility.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace korvane {

FilmstripThumb::FilmstripThumb(const PhotoSummary& photo, RemoteImagePipeline& pipeline, QWidget* parent)
    : QWidget(parent)
    , photoID_(photo.id)
    , image_(new RemoteImageView(this, pipeline)) {
    setFixedSize(60, 40);
    image_->setCornerRadius(3);
    image_->setEmptyColor(DynamicColor(QColor(255, 255, 255, 20)));
    image_->setSource(filmstripSource(photo));
    image_->setGeometry(2, 2, 56, 36);
    // The picture covers nearly the whole thumb, so it lets the mouse through for mousePressEvent
    // to see the press.
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    const QString name = QString::fromStdString(viewerPhotoName(photo));
    setToolTip(name);
    setAccessibleName(name);
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(alpha());
    setGraphicsEffect(effect);
    AccessibilityTraits traits;
    traits.role = QAccessible::Button;
    traits.press = [this] {
        const bool heard = onPress.hasSubscribers();
        onPress(photoID_);
        return heard;
    };
    Accessibility::setTraits(this, traits);
}

void FilmstripThumb::setCurrent(bool current) {
    isCurrent_ = current;
    // The cast relies on the constructor having installed an opacity effect; another kind of
    // effect there must change this line too.
    static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(alpha());
    setAccessibleDescription(current ? QStringLiteral("Current") : QString());
    QWidget::update();
}

void FilmstripThumb::paintEvent(QPaintEvent*) {
    if (borderWidth() == 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, borderWidth());
    painter.setPen(pen);
    // A pen is centred on its path, so the rectangle moves in by half the width: 1 point for the 2
    // point border, which then lies wholly inside the widget.
    const double half = borderWidth() / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 4, 4);
}

void FilmstripThumb::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onPress) {
        onPress(photoID_);
        event->accept();
        return;
    }
    // Other buttons, and left presses without a listener, get Qt's default handling.
    QWidget::mousePressEvent(event);
}

PhotoFilmstripView::PhotoFilmstripView(QWidget* parent, RemoteImagePipeline& pipeline)
    : QWidget(parent)
    , pipeline_(pipeline)
    , stack_(new QHBoxLayout(this)) {
    setFixedHeight(44);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(6);
    stack_->setAlignment(Qt::AlignCenter);
    AccessibilityTraits traits;
    traits.role = QAccessible::Grouping;
    Accessibility::setTraits(this, traits);
    setAccessibleName(QStringLiteral("Filmstrip"));
    hide();
}

void PhotoFilmstripView::setPhotos(const std::vector<PhotoSummary>& photos,
                                   std::optional<std::int64_t> currentID) {
    std::vector<std::int64_t> ids;
    ids.reserve(photos.size());
    for (const auto& photo : photos) {
        ids.push_back(photo.id);
    }
    if (marks_.update(ids, currentID)) {
        for (FilmstripThumb* thumb : thumbs_) {
            stack_->removeWidget(thumb);
            delete thumb;
        }
        thumbs_.clear();
        // Renewed before the loop, since each new thumb subscribes under it; it is null until the
        // first rebuild.
        thumbsLifetime_ = std::make_unique<Lifetime>();
        for (const auto& photo : photos) {
            auto* thumb = new FilmstripThumb(photo, pipeline_, this);
            thumb->onPress.subscribe(*thumbsLifetime_, [this](std::int64_t id) { onPick(id); });
            stack_->addWidget(thumb);
            thumbs_.push_back(thumb);
        }
    }
    // Done on every call: a new current id with unchanged photos moves the mark without a rebuild.
    for (FilmstripThumb* thumb : thumbs_) {
        thumb->setCurrent(marks_.isCurrent(thumb->photoID()));
    }
    // Has to follow the marking above, because fitThumbs finds the current thumb by its isCurrent
    // flag.
    fitThumbs();
    setVisible(marks_.visible());
}

void PhotoFilmstripView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitThumbs();
}

void PhotoFilmstripView::fitThumbs() {
    // The thumbnails keep their size; in a row too narrow for all, the far ones give way so that
    // the current one always shows.
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < thumbs_.size(); ++i) {
        if (thumbs_[i]->isCurrent()) {
            current = i;
        }
    }
    // When no thumb is current, the range is kept around the middle of the row instead.
    const auto [first, last] = filmstripShownRange(thumbs_.size(), current, width());
    for (std::size_t i = 0; i < thumbs_.size(); ++i) {
        thumbs_[i]->setVisible(i >= first && i < last);
    }
}

} // namespace korvane
