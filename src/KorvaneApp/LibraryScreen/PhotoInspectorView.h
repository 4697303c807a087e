#pragma once

#include "Concurrency/Event.h"
#include "KorvaneApp/LibraryScreen/InspectorColumn.h"
#include "KorvaneApp/LibraryScreen/PhotoInspectorRules.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/TileMapView.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class MapPointAnnotation;
class PhotoHistogramView;
class RemoteImageView;

// The information pane of one cloud photo: a scrolling column of its exposure, histogram,
// details, place, people, tags and, in the viewer, the assistant's notes. It shows what the
// summary holds at once and completes itself when the host hands it the detail. Assigning a
// content equal to the one shown costs nothing; the histogram, the preview and the map are made
// once and reused. GUI thread only.
class PhotoInspectorView : public InspectorColumn<PhotoInspectorContent, InspectorBlock> {
public:
    using Content = PhotoInspectorContent;
    using Mode = InspectorMode;
    static constexpr double mapHeight = 112;
    static constexpr double mapSpanMetres = 4000;

    PhotoInspectorView(Mode mode, TileMapView::Options map = TileMapView::configured(),
                       QWidget* parent = nullptr,
                       RemoteImagePipeline& pipeline = RemoteImagePipeline::shared());
    ~PhotoInspectorView() override;

    Event<std::int64_t> onOpenJourney;
    Event<> onRetryDetail;

    Mode mode() const { return mode_; }
    void setContent(std::optional<Content> content) { present(std::move(content)); }

    PhotoHistogramView* histogram() const { return histogram_; }
    TileMapView* mapView() const { return mapView_; }

    void openJourney(std::int64_t id);
    void retry();

protected:
    std::int64_t subjectOf(const Content& content) const override { return content.photo.id; }
    void build() override;
    std::vector<QWidget*> keptViews() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* section(const std::string& title, const std::optional<std::string>& symbol,
                     const std::vector<QWidget*>& views);
    QWidget* exposureBlock(const PhotoExposure& exposure);
    QWidget* detailsBlock();
    QWidget* locationBlock();

    Mode mode_;
    TileMapView::Options mapOptions_;
    PhotoHistogramView* histogram_;
    RemoteImageView* preview_;
    TileMapView* mapView_ = nullptr;
    std::shared_ptr<MapPointAnnotation> pin_;
    // The place the map shows, fitted again whenever the map's size changes.
    std::optional<MapRegion> mapRegion_;
};

} // namespace korvane
