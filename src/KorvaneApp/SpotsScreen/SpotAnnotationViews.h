#pragma once

#include "KorvaneApp/Spots/SpotPin.h"
#include "KorvaneApp/Widgets/MapAnnotations.h"
#include "KorvaneApp/Widgets/RemoteImageLoading.h"

#include <QPainter>
#include <QRectF>
#include <QString>
#include <optional>
#include <string>

namespace korvane {

class RemoteImageView;
class SpotPaintedLayer;

// The map's object for one pin; its coordinate moves the pin's view when set.
class SpotAnnotation : public MapAnnotation {
public:
    explicit SpotAnnotation(SpotPin pin)
        : MapAnnotation(pin.coordinate)
        , pin(std::move(pin)) {}
    std::string title() const override { return pin.title; }

    SpotPin pin;
};

// A pin as a round photo on a halo, its count in the disc (or in a badge over a photo) and its
// title in a pill under it; it grows into an accent halo when selected.
class SpotAnnotationView : public MapAnnotationView {
public:
    static constexpr const char* cellKindSpot = "spot";
    static constexpr double titleMaxWidth = 120;
    static constexpr double badgeMaxWidth = 48;

    SpotAnnotationView(MapAnnotation* annotation, std::string cellKind);

    void setAnnotation(MapAnnotation* annotation) override;
    void prepareForDisplay() override;
    void prepareForReuse() override;
    void setSelected(bool selected, bool animated) override;
    bool hits(const QPoint& point) const override;

    // Reads the annotation's pin again (after the controller replaced it).
    void configure();

    const std::optional<SpotPin>& pin() const { return pin_; }
    RemoteImageView* photo() const { return photo_; }
    QString countText() const { return countText_; }
    std::optional<QString> badgeText() const { return badgeText_; }
    std::optional<QString> titleText() const { return titleText_; }
    // The title as drawn, cut with an ellipsis to the pill.
    QString shownTitle() const;
    QRectF haloRect() const { return halo_; }
    QRectF photoRect() const { return photoFrame_; }
    std::optional<QRectF> badgeRect() const { return badge_; }
    std::optional<QRectF> titleRect() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applySelectionStyle();
    void layoutParts();
    void paintOver(QPainter& painter);

    RemoteImageView* photo_;
    SpotPaintedLayer* layer_ = nullptr;
    std::optional<SpotPin> pin_;
    QString countText_;
    std::optional<QString> badgeText_;
    std::optional<QString> titleText_;
    QRectF halo_;
    QRectF photoFrame_;
    std::optional<QRectF> badge_;
    std::optional<QRectF> title_;
};

// A cluster of pins: a fixed photo disc of the member with the most photos and the summed count.
class SpotClusterAnnotationView : public MapAnnotationView {
public:
    SpotClusterAnnotationView(MapAnnotation* annotation, std::string cellKind);

    void setAnnotation(MapAnnotation* annotation) override;
    void prepareForDisplay() override;

    void configure();
    QString badgeText() const { return badgeText_; }
    RemoteImageView* photo() const { return photo_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RemoteImageView* photo_;
    SpotPaintedLayer* layer_ = nullptr;
    QString badgeText_;
    QRectF badge_;
};

// The pin's cover as the photo view takes it; none without a cover.
std::optional<RemoteImageSource> spotCoverSource(const SpotPin& pin);

} // namespace korvane
