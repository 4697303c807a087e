/*
 * Implements annotations that announce their changes through an event, and the views that draw
 * them. The two plain views paint through a shared picture cache: each packs what its drawing
 * depends on into a number, and its drawing code runs only when no picture matches. The cache is
 * global to the process and has no lock, so painting belongs on the GUI thread.
 */
#include "KorvaneApp/Widgets/MapAnnotations.h"

#include "KorvaneApp/Widgets/Brand.h"
#include "UI/Appearance.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <typeindex>
#include <unordered_map>

namespace korvane {

void MapAnnotation::setCoordinate(const GeoPoint& coordinate) {
    // Setting the same point again tells no listener. Otherwise the new value is stored first, so
    // listeners already read it.
    if (coordinate == coordinate_) {
        return;
    }
    coordinate_ = coordinate;
    onChange(*this);
}

void MapAnnotation::changed() {
    onChange(*this);
}

// The base is initialised before members_, so the first member's coordinate is read before the
// vector is moved away. An empty list gives a default point.
MapClusterAnnotation::MapClusterAnnotation(std::string clusteringIdentifier,
                                           std::vector<MapAnnotation*> members)
    : MapAnnotation(members.empty() ? GeoPoint{} : members.front()->coordinate())
    , clusteringIdentifier_(std::move(clusteringIdentifier))
    , members_(std::move(members)) {}

MapAnnotationView::MapAnnotationView(MapAnnotation* annotation, std::string cellKind)
    : annotation_(annotation)
    , cellKind_(std::move(cellKind)) {
    // The map hit-tests its views itself, so clicks in their transparent parts reach it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Only records the state: the animation flag is ignored and no repaint is requested, so a view
// that looks different when selected must override this.
void MapAnnotationView::setSelected(bool selected, bool) {
    selected_ = selected;
}

namespace {

// The pictures of views' looks by class, look, size and scale. A map shows a few dozen looks at
// once; should a run ever gather more than this many, they are drawn afresh.
struct LookKey {
    std::type_index kind;
    std::uint64_t look;
    QSize size;
    double scale;
    bool operator==(const LookKey&) const = default;
};
struct LookHash {
    std::size_t operator()(const LookKey& k) const noexcept {
        std::size_t h = k.kind.hash_code();
        for (std::uint64_t part :
             {k.look, static_cast<std::uint64_t>(k.size.width()), static_cast<std::uint64_t>(k.size.height()),
              static_cast<std::uint64_t>(k.scale * 1000)}) {
            h = (h ^ std::hash<std::uint64_t>()(part)) * 0x100000001b3ULL;
        }
        return h;
    }
};
constexpr std::size_t picturesAtMost = 2048;

std::unordered_map<LookKey, QPixmap, LookHash>& lookPictures() {
    static std::unordered_map<LookKey, QPixmap, LookHash> pictures;
    return pictures;
}

} // namespace

void MapAnnotationView::paintCached(QPainter& painter, std::uint64_t look,
                                    const std::function<void(QPainter&)>& draw) const {
    // The scale comes from the device painted on, which may differ from the widget's own when it
    // is rendered elsewhere.
    const double scale = painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
    auto& pictures = lookPictures();
    // typeid(*this) gives the most derived class, so two subclasses may use the same look number
    // without sharing a picture.
    const LookKey key{std::type_index(typeid(*this)), look, size(), scale};
    auto found = pictures.find(key);
    if (found == pictures.end()) {
        if (pictures.size() >= picturesAtMost) {
            // Everything goes at once, before the insertion, so the cache never exceeds its limit.
            pictures.clear();
        }
        // Sized in device pixels, rounded up: a 36-point view at scale 1.5 gets 54. The ratio set
        // next lets the drawing code keep using the view's own coordinates.
        QPixmap picture(QSize(static_cast<int>(std::ceil(width() * scale)),
                              static_cast<int>(std::ceil(height() * scale))));
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        QPainter onto(&picture);
        onto.setRenderHint(QPainter::Antialiasing);
        draw(onto);
        // The painter must let go of the pixmap before it is moved into the cache.
        onto.end();
        found = pictures.emplace(key, std::move(picture)).first;
    }
    painter.drawPixmap(QPointF(0, 0), found->second);
}

double MapAnnotationView::collisionRadius() const {
    // Zero means unset; a 36 by 36 view then gets a radius of 18.
    if (collisionRadius_ > 0) {
        return collisionRadius_;
    }
    return std::min(width(), height()) / 2.0;
}

MapClusterAnnotationView::MapClusterAnnotationView(MapAnnotation* annotation, std::string cellKind)
    : MapAnnotationView(annotation, std::move(cellKind)) {
    // Above the default of 500 that other views start with.
    setDisplayPriority(750);
    resize(36, 36);
}

void MapClusterAnnotationView::paintEvent(QPaintEvent*) {
    auto* cluster = dynamic_cast<MapClusterAnnotation*>(annotation());
    const qlonglong members = cluster ? static_cast<qlonglong>(cluster->members().size()) : 0;
    const AppearanceName appearance = Appearance::effective(this);
    QPainter painter(this);
    // The appearance takes the low 8 bits and the count those above: 12 members give 3072 plus the
    // appearance's value. Anything new the drawing depends on must join this number, or stale
    // pictures will show.
    paintCached(painter, static_cast<std::uint64_t>(members) << 8 | static_cast<std::uint64_t>(appearance),
                [&](QPainter& onto) {
                    onto.setPen(QPen(Qt::white, 2));
                    onto.setBrush(Brand::accent().resolve(appearance));
                    // Inset by half the 2-point pen, so the outline reaches the view's edge
                    // without being cut.
                    onto.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
                    onto.setPen(Brand::onAccent().resolve(appearance));
                    onto.setFont(Brand::monoFont(11, FontWeight::semibold()).qfont());
                    onto.drawText(rect(), Qt::AlignCenter, QString::number(members));
                });
}

MapMarkerView::MapMarkerView(MapAnnotation* annotation, std::string cellKind)
    : MapAnnotationView(annotation, std::move(cellKind)) {
    resize(16, 16);
}

void MapMarkerView::paintEvent(QPaintEvent*) {
    const AppearanceName appearance = Appearance::effective(this);
    QPainter painter(this);
    paintCached(painter, static_cast<std::uint64_t>(appearance), [&](QPainter& onto) {
        onto.setPen(QPen(Qt::white, 2));
        onto.setBrush(Brand::accent().resolve(appearance));
        // The 16-point view leaves a 12-point ellipse; the pen adds 1 on each side, so 1 point
        // stays clear around the dot.
        onto.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
    });
}

} // namespace korvane
