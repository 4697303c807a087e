/*
 * Builds the inspector's column out of its content, for both modes. build walks the blocks that
 * inspectorBlocks lists, gets a widget for each and hands it to addBlock in that order.
 * histogram_, preview_ and mapView_ are members that successive builds place again, so each build
 * must bring them up to date with the present photo. Clicks on journeys and on the retry button
 * leave through onOpenJourney and onRetryDetail.
 */
#include "KorvaneApp/LibraryScreen/PhotoInspectorView.h"

#include "KorvaneApp/LibraryScreen/InspectorBlocks.h"
#include "KorvaneApp/LibraryScreen/PhotoFilmstripRules.h"
#include "KorvaneApp/LibraryScreen/PhotoHistogramView.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/MapAnnotations.h"
#include "KorvaneApp/Widgets/ReadOnlyTextView.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/TobrinMarkdown.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "UI/Accessibility.h"
#include "UI/Animation.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>

namespace korvane {

namespace {

// colorsFor fills these by position, and all have the same type, so a changed order here still
// compiles and silently swaps colours. Keep both lists in that function in step with this one.
struct InspectorColors {
    DynamicColor main;
    DynamicColor quiet;
    DynamicColor block;
    DynamicColor chip;
    DynamicColor journey;
    DynamicColor filledStar;
    DynamicColor emptyStar;
};

// The viewer's colours are whites of different strength, the same in light and dark, apart from
// the accent of its filled stars. The library's come as pairs, one for each appearance.
InspectorColors colorsFor(InspectorMode mode) {
    if (mode == InspectorMode::viewer) {
        const QColor white(255, 255, 255);
        return {DynamicColor(white),
                DynamicColor(white).withAlpha(0.6),
                DynamicColor(white).withAlpha(0.06),
                DynamicColor(white).withAlpha(0.1),
                DynamicColor(white),
                Brand::accent(),
                DynamicColor(white).withAlpha(0.2)};
    }
    const DynamicColor surface = Brand::dynamicColor(0xF5F5F5, 0x1A1A1A);
    return {Brand::dynamicColor(0x0A0A0A, 0xF5F5F5),
            Brand::dynamicColor(0x6E6E6E, 0xA0A0A0),
            surface,
            surface,
            Brand::dynamicColor(0x433FBF, 0xC4C3FF),
            Brand::dynamicColor(0x5753D4, 0xA8A6FF),
            Brand::dynamicColor(0xE5E5E5, 0x262626)};
}

// The assistant's notes, drawn from its markdown; links in them are not followed.
class NotesTextView : public ReadOnlyTextView {
public:
    NotesTextView()
        : ReadOnlyTextView(Links::inert) {}
    // Lays the text out at the present width and answers the height it needs, rounded up so that
    // the last line is not cut. Until the viewport has a real width, 240 stands in for it. The
    // width is set on the document only when it differs, to spare a new layout, and the -1 states
    // no preferred width.
    QSize sizeHint() const override {
        QTextDocument* doc = document();
        const double width = viewport()->width() > 10 ? viewport()->width() : 240;
        if (doc->textWidth() != width) {
            doc->setTextWidth(width);
        }
        return {-1, static_cast<int>(std::ceil(doc->size().height()))};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        ReadOnlyTextView::resizeEvent(event);
        // Another width wraps the text into another number of lines, so the fixed height is worked
        // out anew after each resize.
        setFixedHeight(sizeHint().height());
    }
};

FittingLabel* wrapping(const std::string& text, const Font& font, const DynamicColor& color) {
    return inspectorWrappingLabel(text, font, color);
}

} // namespace

PhotoInspectorView::PhotoInspectorView(Mode mode, TileMapView::Options map, QWidget* parent,
                                       RemoteImagePipeline& pipeline)
    : InspectorColumn("No photo selected", "Pick a photo to see its exposure, place and journeys.", parent)
    , mode_(mode)
    , mapOptions_(std::move(map))
    , histogram_(new PhotoHistogramView(mode == Mode::viewer ? PhotoHistogramView::Style::channels
                                                             : PhotoHistogramView::Style::luma,
                                        nullptr, pipeline))
    , preview_(new RemoteImageView(nullptr, pipeline)) {
    // Both kept views are made without a parent, then given to the inspector, so it owns them even
    // if no build ever places them. They stay hidden until then: without a layout they would
    // otherwise appear at the inspector's corner.
    histogram_->setFixedHeight(mode == Mode::viewer ? 72 : 56);
    histogram_->setParent(this);
    histogram_->hide();
    preview_->setCornerRadius(10);
    preview_->setEmptyColor(colorsFor(mode).block);
    preview_->setParent(this);
    preview_->hide();
}

PhotoInspectorView::~PhotoInspectorView() = default;

// The widgets that build uses again instead of making anew; another one of that sort belongs in
// this list. The map may be null here, since locationBlock makes it when first needed.
std::vector<QWidget*> PhotoInspectorView::keptViews() const {
    return {histogram_, preview_, mapView_};
}

QWidget* PhotoInspectorView::section(const std::string& title, const std::optional<std::string>& symbol,
                                     const std::vector<QWidget*>& views) {
    return inspectorSection(title, symbol, views, colorsFor(mode_).quiet);
}

// All four tiles are made even when some values are missing, so the card keeps its shape: two rows
// of two in the viewer, one row of four in the library.
QWidget* PhotoInspectorView::exposureBlock(const PhotoExposure& exposure) {
    const InspectorColors colors = colorsFor(mode_);
    const bool viewer = mode_ == Mode::viewer;
    const InspectorFactStyle style{viewer ? 15.0 : 13.0, colors.main, colors.quiet};
    QWidget* shutter = inspectorFactTile("Shutter", exposure.shutter, style);
    QWidget* aperture = inspectorFactTile("Aperture", exposure.aperture, style);
    QWidget* iso = inspectorFactTile("ISO", exposure.iso, style);
    QWidget* focal = inspectorFactTile("Focal", exposure.focalLength, style);
    if (viewer) {
        return inspectorFactsCard({{shutter, aperture}, {iso, focal}}, 12, colors.block);
    }
    return inspectorFactsCard({{shutter, aperture, iso, focal}}, 8, colors.block);
}

QWidget* PhotoInspectorView::detailsBlock() {
    const InspectorColors colors = colorsFor(mode_);
    auto* box = new QWidget();
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const auto rows =
        inspectorDetailRows(*content_, mode_, Text::TimeZone::current(), Text::Locale::current());
    for (const auto& row : rows) {
        std::vector<QWidget*> values;
        switch (row.kind) {
        case InspectorDetailRow::Kind::text:
        case InspectorDetailRow::Kind::mono:
            values.push_back(
                inspectorValueLabel(row.value, row.kind == InspectorDetailRow::Kind::mono, colors.main));
            break;
        case InspectorDetailRow::Kind::journeys:
            for (const auto& link : row.journeys) {
                auto* button = new JourneyLinkButton(link.id, link.name, colors.journey);
                // The id is copied into the handler, because the row and its link are gone by the
                // time of a click.
                QObject::connect(button, &QPushButton::clicked, this,
                                 [this, id = link.id] { openJourney(id); });
                values.push_back(button);
            }
            break;
        case InspectorDetailRow::Kind::rating: {
            auto* stars = new QWidget();
            auto* starRow = new QHBoxLayout(stars);
            starRow->setContentsMargins(0, 0, 0, 0);
            starRow->setSpacing(0);
            // There are always five stars, and the rating only decides their colour: with 3, those
            // at 0, 1 and 2 are filled and the last two are empty.
            for (int i = 0; i < 5; ++i) {
                auto* star = new Label("\u2605");
                star->setFont(Font::system(12, FontWeight::regular()));
                star->setTextColor(i < row.stars ? colors.filledStar : colors.emptyStar);
                starRow->addWidget(star);
            }
            starRow->addStretch(1);
            // The rating is named once on the box around the stars, as "3 stars" for example,
            // since a single star glyph does not tell it.
            stars->setAccessibleName(QString::fromStdString(starRatingLabel(row.stars)));
            values.push_back(stars);
            break;
        }
        }
        addInspectorRow(*column, row.name, 64, colors.quiet, values);
    }
    return section("Details", std::nullopt, {box});
}

// Needs a loaded detail with a coordinate, which inspectorBlocks has made sure of before it lists
// the location.
QWidget* PhotoInspectorView::locationBlock() {
    const auto& coordinate = *content_->detail->coordinate;
    // Made for the first photo that has a coordinate and used again for later ones; the settings
    // below are therefore needed only once.
    if (!mapView_) {
        mapView_ = new TileMapView(mapOptions_, this);
        mapView_->setFixedHeight(static_cast<int>(mapHeight));
        // A picture of the place, not a map to move: no zoom, no drag, no buttons.
        mapView_->setAttribute(Qt::WA_TransparentForMouseEvents);
        mapView_->setFocusPolicy(Qt::NoFocus);
        for (QAbstractButton* button : mapView_->findChildren<QAbstractButton*>()) {
            button->hide();
        }
        // Lets eventFilter see the map's resizes, after which the region has to be fitted again.
        mapView_->installEventFilter(this);
    }
    // The map still carries the last photo's pin, which must go before the new one is added.
    if (pin_) {
        mapView_->removeAnnotations({pin_.get()});
    }
    for (MapAnnotation* annotation : mapView_->annotations()) {
        mapView_->removeAnnotations({annotation});
    }
    const auto [latitudeDelta, longitudeDelta] = regionSpan(coordinate.latitude, mapSpanMetres);
    // Kept beyond this call, because eventFilter sets the same region again whenever the map
    // changes its size.
    mapRegion_ =
        MapRegion{GeoPoint{coordinate.latitude, coordinate.longitude}, latitudeDelta, longitudeDelta};
    mapView_->setRegion(*mapRegion_, false);
    pin_ = std::make_shared<MapPointAnnotation>(GeoPoint{coordinate.latitude, coordinate.longitude});
    mapView_->addAnnotations({pin_});
    // One text serves twice, as the map's accessibility label and as the line under it. Without a
    // place there is no line and the label is just "Map".
    const auto place = inspectorPlaceText(*content_);
    mapView_->setAccessibleName(QString::fromStdString(inspectorMapLabel(place)));
    std::vector<QWidget*> views{mapView_};
    if (place) {
        views.push_back(wrapping(*place, Brand::font(12.5, FontWeight::regular()), colorsFor(mode_).main));
    }
    return section("Location", std::nullopt, views);
}

// Needs content_ to be set. The optional values read below without a test, such as the notes, the
// people line and the error, are present because inspectorBlocks lists their blocks only then. A
// condition loosened there needs a test here.
void PhotoInspectorView::build() {
    const InspectorColors colors = colorsFor(mode_);
    const Content& content = *content_;
    const PhotoSummary& photo = content.photo;
    for (InspectorBlock kind : inspectorBlocks(content, mode_)) {
        QWidget* view = nullptr;
        switch (kind) {
        case InspectorBlock::notes: {
            auto* notes = new NotesTextView();
            TobrinMarkdown::Style style{Brand::font(13, FontWeight::regular()),
                                        DynamicColor(QColor(Qt::white)),
                                        DynamicColor(QColor(Qt::white)).withAlpha(0.6),
                                        DynamicColor(QColor(Qt::white)).withAlpha(0.08), 1.35};
            // Written for the dark appearance whatever the system's is, as the notes are listed
            // only in the viewer, whose panel is dark. The style's fixed whites go with that.
            TobrinMarkdown::write(
                TobrinMarkdown::render(QString::fromStdString(*content.detail->notes), style),
                *notes->document(), AppearanceName::dark);
            view = section("Tobrin's Notes", std::string("sparkles"), {notes});
            break;
        }
        case InspectorBlock::preview: {
            std::optional<RemoteImageSource> source;
            if (const auto image = photo.displayImage()) {
                RemoteImageSource s;
                s.url = remoteImageAddress(image->url);
                s.blurhash = image->blurhash;
                s.rotation = normalisedRotation(photo.rotation);
                // The ratio is set only when both sides are at least 1, which rules out a division
                // by zero: 6000 by 4000 gives 1.5. Otherwise the source keeps its default aspect.
                if (image->width && image->height && *image->width >= 1 && *image->height >= 1) {
                    s.aspect = static_cast<double>(*image->width) / static_cast<double>(*image->height);
                }
                source = s;
            }
            // Set on every build, also to none, because the view is kept and was last given the
            // previous photo's picture.
            preview_->setSource(source);
            // The height follows from the column's width at the time of the build, as two thirds
            // of it: a viewport of 336 gives a width of 300 and a height of 200. The lower limit
            // of 120 keeps the height at 80 or more while the viewport is still very narrow.
            const int width = std::max(scrollArea()->viewport()->width() - 36, 120);
            preview_->setFixedHeight(width * 2 / 3);
            view = preview_;
            break;
        }
        case InspectorBlock::title:
            view =
                inspectorTitleBlock(inspectorTitle(content), fileSummaryLine(photo, Text::Locale::current()),
                                    colors.main, colors.quiet);
            break;
        case InspectorBlock::exposure:
            view = exposureBlock(inspectorExposure(photo, mode_));
            break;
        case InspectorBlock::histogram:
            // A rebuild for the same picture passes the same key, which the view ignores, so its
            // graph or running load carries on.
            histogram_->setKey(inspectorHistogramKey(photo));
            view = section("Histogram", std::nullopt, {histogram_});
            break;
        case InspectorBlock::details:
            view = detailsBlock();
            break;
        case InspectorBlock::location:
            view = locationBlock();
            break;
        case InspectorBlock::people:
            // The line is composed again here; inspectorBlocks made the same call on the same
            // detail and found a value.
            view = section("People", std::nullopt,
                           {wrapping(*peopleLine(*content.detail), Brand::font(12.5, FontWeight::regular()),
                                     colors.main)});
            break;
        case InspectorBlock::tags: {
            auto* flow = new InspectorFlowView();
            // inspectorTags limits the list, so a photo with hundreds of tags does not make
            // hundreds of chip widgets.
            for (const auto& tag : inspectorTags(*content.detail)) {
                auto* chip = new InspectorRoundedBox(colors.chip, 10);
                auto* inner = new QHBoxLayout(chip);
                inner->setContentsMargins(8, 3, 8, 3);
                auto* label = new Label(tag);
                label->setFont(Brand::font(11.5, FontWeight::regular()));
                label->setTextColor(colors.main);
                inner->addWidget(label);
                flow->addView(chip);
            }
            view = section("Tags", std::nullopt, {flow});
            break;
        }
        case InspectorBlock::spinner:
            view = inspectorSpinner();
            break;
        case InspectorBlock::error: {
            auto* again = new QPushButton(QStringLiteral("Try Again"));
            // Goes through retry, which looks for a listener at the moment of the click, so
            // onRetryDetail may be set after the block was built.
            QObject::connect(again, &QPushButton::clicked, this, [this] { retry(); });
            view = inspectorFailureBlock(*content.detailError, colors.quiet, again);
            break;
        }
        }
        // Every kind sets view in its case above. A kind added to InspectorBlock needs a case of
        // its own, or null is handed on here.
        addBlock(kind, view);
    }
}

// Without a listener a click on a journey does nothing.
void PhotoInspectorView::openJourney(std::int64_t id) {
    if (onOpenJourney) {
        onOpenJourney(id);
    }
}

void PhotoInspectorView::retry() {
    if (onRetryDetail) {
        onRetryDetail();
    }
}

bool PhotoInspectorView::eventFilter(QObject* watched, QEvent* event) {
    // The map takes its new size in its own handling of the event, after this filter: the region
    // is fitted again once that is done.
    if (watched == mapView_ && event->type() == QEvent::Resize && mapRegion_) {
        // Queued with the inspector as its context: it is dropped if the inspector goes first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Tested again because this runs later, from the event loop, when things may have
                // changed since the resize. A map without any area has nothing to fit the region
                // to; its next resize queues another try.
                if (mapView_ && mapRegion_ && !mapView_->size().isEmpty()) {
                    mapView_->setRegion(*mapRegion_, false);
                }
            },
            Qt::QueuedConnection);
    }
    // The event is only watched, not consumed: the map must still receive it to take its new size.
    return QWidget::eventFilter(watched, event);
}

} // namespace korvane
