/*
 * Builds the widgets that show the entities of an assistant message. `TobrinEntitiesView` splits
 * the list into photos, generated pictures and the rest, and gives them to a grid, single picture
 * views and a list of cards. How much is shown and where tiles go is worked out by plan and
 * geometry functions that touch no widget; the views rebuild themselves from those results.
 * Expanding goes one way: a click sets `expanded_` and builds again, and only new entities bring
 * back the collapsed state. Clicks and menus reach the application through the host reference.
 */
#include "KorvaneApp/AssistantScreen/TobrinEntityViews.h"

#include "KorvaneApp/Assistant/TobrinEntityTexts.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/RemoteImageLoading.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/ChatEntityPresentation.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "UI/Accessibility.h"
#include "UI/Appearance.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

RemoteImageSource sourceOf(const AssistantEntityImage& image, std::optional<std::int64_t> rotation = {}) {
    RemoteImageSource source;
    source.url = remoteImageAddress(image.url);
    source.blurhash = image.blurhash;
    // The first one present wins: the caller's rotation, the image's own, then 0.
    source.rotation = static_cast<int>(rotation.value_or(image.rotation.value_or(0)));
    source.aspect = image.aspectRatio();
    return source;
}

RemoteImageSource photoSource(const PhotoEntity& photo) {
    const auto image = ChatEntityPresentation::imageSource(photo);
    RemoteImageSource source;
    source.url = remoteImageAddress(image.url);
    source.blurhash = image.blurhash;
    source.rotation = static_cast<int>(image.rotation);
    // The aspect is set only from two positive sides, which also keeps the division from meeting a
    // zero; otherwise the source keeps its default.
    if (image.width && image.height && *image.width > 0 && *image.height > 0) {
        source.aspect = *image.width / *image.height;
    }
    return source;
}

std::string decimal(std::int64_t value) {
    return std::to_string(value);
}

TobrinMenuItem* openPhotoItem(const TobrinHostRef& host, std::int64_t id) {
    // The action holds copies of the host reference and the id, so it depends on neither the tile
    // nor the photo.
    return new TobrinMenuItem("Open Photo", "photo", [host, id] {
        host.ask([&](TobrinHost& h) { h.openScreen(ScreenRoute::photo(decimal(id))); });
    });
}

// The list's flat "Show N more" button, in the accent text colour of its appearance.
class ShowMoreButton : public QPushButton {
public:
    explicit ShowMoreButton(const std::string& title, QWidget* parent)
        : QPushButton(QString::fromStdString(title), parent) {
        setFlat(true);
        setFont(Brand::font(12, FontWeight::medium()).qfont());
        tint();
    }

protected:
    void changeEvent(QEvent* event) override {
        QPushButton::changeEvent(event);
        // The palette holds a fixed colour, so the accent has to be resolved again whenever the
        // appearance changes.
        if (Appearance::affects(event)) {
            tint();
        }
    }

private:
    void tint() {
        QPalette colours = palette();
        colours.setColor(QPalette::ButtonText,
                         TobrinPalette::accentInk().resolve(Appearance::effective(this)));
        setPalette(colours);
    }
};

} // namespace

// ---- rules

double TobrinPhotoGridGeometry::availableWidth(double width) {
    // The width left for the tiles once the gaps between columns are taken off, one gap fewer than
    // there are columns. A view without a width yet counts as having 730.
    return width > 0 ? width - spacing * (columns - 1) : 730;
}

double TobrinPhotoGridGeometry::side(double width) {
    // Rounded down to whole units so that the columns don't outgrow the row. Below the minimum the
    // tile size wins, and the row may then be wider than the width given.
    return std::max(std::floor(availableWidth(width) / columns), minimumSide);
}

QPointF TobrinPhotoGridGeometry::origin(std::int64_t index, double width) {
    const double s = step(width);
    // Tiles fill row by row: with four columns, say, index 5 lands in column 1 of row 1.
    return {s * static_cast<double>(index % columns), s * static_cast<double>(index / columns)};
}

double TobrinPhotoGridGeometry::height(std::int64_t tiles, double width) {
    // Division rounded up: with four columns, 5 tiles give (5 + 3) / 4 = 2 rows, so two sides and
    // one gap. No tiles, or a negative count, give 0 rows and a height of 0.
    const std::int64_t rows = (std::max<std::int64_t>(tiles, 0) + columns - 1) / columns;
    return side(width) * static_cast<double>(rows) +
           spacing * static_cast<double>(std::max<std::int64_t>(rows - 1, 0));
}

TobrinPhotoGridPlan TobrinPhotoGridPlan::of(std::int64_t photos, bool expanded) {
    TobrinPhotoGridPlan plan;
    plan.shown = expanded || photos < limit ? photos : limit;
    if (!expanded && photos > limit) {
        // The last tile shown is covered by the count, so its own photo belongs to the hidden
        // ones. With a limit of 8, say, 10 photos show 8 tiles and "+3": seven in the clear and
        // three behind the count. Exactly as many photos as the limit need no count.
        plan.more = photos - (limit - 1);
    }
    return plan;
}

std::string TobrinPhotoGridPlan::moreText() const {
    return "+" + decimal(more.value_or(0));
}

std::string TobrinPhotoGridPlan::moreLabel() const {
    return "Show " + decimal(more.value_or(0)) + " more photos";
}

std::int64_t TobrinCardListPlan::limit(AssistantEntityKind kind) {
    using namespace ChatEntityPresentation;
    switch (kind) {
    case AssistantEntityKind::album:
        return albumLimit;
    case AssistantEntityKind::place:
        return placeLimit;
    case AssistantEntityKind::dream:
        return dreamLimit;
    case AssistantEntityKind::person:
        return personLimit;
    case AssistantEntityKind::video:
        return videoLimit;
    case AssistantEntityKind::article:
        return articleLimit;
    case AssistantEntityKind::photo:
    // These two kinds have views of their own in `TobrinEntitiesView` and so no limit as cards.
    // Without a default label, a compiler that checks enum switches can point at a kind added
    // later.
    case AssistantEntityKind::generatedImage:
        break;
    }
    return INT64_MAX;
}

TobrinCardListPlan TobrinCardListPlan::of(const std::vector<AssistantEntity>& entities, bool expanded) {
    TobrinCardListPlan plan;
    // The limit holds for each kind by itself, so a long run of one kind can't push out another.
    // Cards come out group by group rather than in the order of the incoming list.
    for (const auto& [kind, group] : AssistantEntity::groupedByKind(entities)) {
        const ChatEntityPresentation::Collapse collapse(static_cast<std::int64_t>(group.size()),
                                                        expanded ? INT64_MAX : limit(kind), false);
        for (const auto& entity : collapse.visible(group)) {
            plan.cards.push_back(entity);
        }
        // One sum over all kinds, since a single button stands for everything hidden.
        plan.hidden += collapse.hiddenCount();
    }
    return plan;
}

std::optional<std::string> TobrinCardListPlan::showMoreTitle() const {
    // No title means no button: `build` relies on this to leave it out once nothing is hidden.
    if (hidden < 1) {
        return std::nullopt;
    }
    return "Show " + decimal(hidden) + " more";
}

// The kind's word, "Photo", "Journey".
static std::string kindName(AssistantEntityKind kind) {
    return TobrinTexts::text(ChatEntityPresentation::kindLabelKey(kind));
}

// ---- actions

void TobrinEntityActions::open(const TobrinHostRef& host, const TobrinEntityTarget& target) {
    host.ask([&](TobrinHost& h) {
        // A screen inside the application goes before a web link; a target with neither does
        // nothing.
        if (const ScreenRoute* route = target.screen()) {
            h.openScreen(*route);
        } else if (const ChatLink* link = target.web()) {
            h.openWeb(*link);
        }
    });
}

std::optional<TobrinMenuItem*> TobrinEntityActions::addToMessage(const TobrinHostRef& host,
                                                                 const AssistantEntity& entity) {
    auto ref = entity.contextRef();
    // Some entities can't be referred to in a message; callers then leave the entry out of their
    // menu.
    if (!ref) {
        return std::nullopt;
    }
    return new TobrinMenuItem("Add to Message", "plus.bubble",
                              [host, ref = *ref] { host.ask([&](TobrinHost& h) { h.addContext(ref); }); });
}

// ---- photo grid

TobrinPhotoGridView::TobrinPhotoGridView(std::vector<PhotoEntity> photos, TobrinHost* host, QWidget* parent)
    : QWidget(parent)
    , photos_(std::move(photos))
    , host_(host) {
    setAccessibleName(
        QString::fromStdString(TobrinEntityTexts::photoCountText(static_cast<std::int64_t>(photos_.size()))
                                   .value_or(kindName(AssistantEntityKind::photo))));
    // The height follows from the width and the number of tiles, so a layout shouldn't stretch it;
    // `layoutTiles` raises the minimum to match.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    buildTiles();
}

void TobrinPhotoGridView::buildTiles() {
    for (auto* tile : tiles_) {
        delete tile;
    }
    tiles_.clear();
    const auto plan = TobrinPhotoGridPlan::of(static_cast<std::int64_t>(photos_.size()), expanded_);
    for (std::int64_t i = 0; i < plan.shown; ++i) {
        const PhotoEntity& photo = photos_[static_cast<std::size_t>(i)];
        auto* tile = new TobrinClickableView(this);
        auto* image = new RemoteImageView(tile);
        image->setCornerRadius(10);
        image->setSource(photoSource(photo));
        pinSubview(tile, image);
        // `more` is set only while collapsed with photos over the limit, and then the last tile
        // shown expands the grid instead of opening its photo.
        if (plan.more && i == TobrinPhotoGridPlan::limit - 1) {
            // Created after the image, so it is stacked above it and dims the photo under the
            // count.
            auto* shade = new SurfaceView(tile);
            shade->setFillColor(DynamicColor(QColor(10, 10, 10, 153)));
            shade->setCornerRadius(10);
            pinSubview(tile, shade);
            auto* label = new Label(plan.moreText());
            label->setFont(Brand::font(15, FontWeight::medium()));
            label->setTextColor(DynamicColor(QColor(Qt::white)));
            embedFilling(label, shade);
            tile->setOnClick([this] {
                expanded_ = true;
                buildTiles();
            });
            tile->setAccessibleName(QString::fromStdString(plan.moreLabel()));
        } else {
            // The id and the entity are copied for the actions below, which therefore hold no
            // reference into `photos_`.
            const auto id = photo.id;
            const AssistantEntity entity(photo);
            tile->setOnClick([host = host_, id] {
                host.ask([&](TobrinHost& h) { h.openScreen(ScreenRoute::photo(decimal(id))); });
            });
            tile->setMenuItems([host = host_, id, entity] {
                std::vector<TobrinMenuItem*> items{openPhotoItem(host, id)};
                if (auto add = TobrinEntityActions::addToMessage(host, entity)) {
                    items.push_back(*add);
                }
                return items;
            });
            tile->setAccessibleName(QString::fromStdString(
                photo.name.empty() ? kindName(AssistantEntityKind::photo) : photo.name));
        }
        // A child added to a parent that is already visible stays hidden until it is shown, as
        // happens when the grid expands.
        tile->show();
        tiles_.push_back(tile);
    }
    updateGeometry();
    // Placed right away: if the grid's size doesn't change, no resize event comes to position the
    // new tiles.
    layoutTiles();
}

QSize TobrinPhotoGridView::sizeHint() const {
    // The width is fixed at 730 + 30 = 760. The height follows the actual width once there is one,
    // and until then the 730 that `availableWidth` assumes.
    return {static_cast<int>(TobrinPhotoGridGeometry::availableWidth(0) + 30),
            heightForWidth(width() > 0 ? width() : 0)};
}

int TobrinPhotoGridView::heightForWidth(int width) const {
    // Counts the tiles built, not the photos, so a collapsed grid asks only for the rows it shows.
    return static_cast<int>(TobrinPhotoGridGeometry::height(static_cast<std::int64_t>(tiles_.size()), width));
}

void TobrinPhotoGridView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutTiles();
}

void TobrinPhotoGridView::layoutTiles() {
    const double w = width();
    const int side = static_cast<int>(TobrinPhotoGridGeometry::side(w));
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const QPointF origin = TobrinPhotoGridGeometry::origin(static_cast<std::int64_t>(i), w);
        tiles_[i]->setGeometry(static_cast<int>(origin.x()), static_cast<int>(origin.y()), side, side);
    }
    // Reserves all rows at the current width. It has to be worked out again on each resize,
    // because the side of a tile changes with the width.
    setMinimumHeight(heightForWidth(width()));
}

// ---- generated picture

double TobrinMadeImageView::ratio(const AssistantEntityImage& image) {
    // A missing or non-positive size is treated as square.
    if (!image.width || !image.height || *image.width <= 0 || *image.height <= 0) {
        return 1;
    }
    const double r = *image.width / *image.height;
    // Kept between 0.4 and 2.5 so that extreme pictures don't become slivers: 3000x1000 gives 3
    // and is held at 2.5, 500x2000 gives 0.25 and is raised to 0.4.
    return r >= 2.5 ? 2.5 : std::max(r, 0.4);
}

TobrinMadeImageView::TobrinMadeImageView(const GeneratedImageEntity& image, const AssistantEntity& entity,
                                         TobrinHost* host, QWidget* parent)
    : TobrinClickableView(parent)
    , ratio_(ratio(image.image)) {
    image_ = new RemoteImageView(this);
    image_->setCornerRadius(14);
    image_->setSource(sourceOf(image.image));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask a widget for `heightForWidth` only when its size policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(QString::fromStdString(TobrinTexts::text("chat.message.generatedImage")));
    const TobrinHostRef ref(host);
    const auto url = remoteImageAddress(image.image.url);
    setMenuItems([ref, url, entity] {
        std::vector<TobrinMenuItem*> items;
        // An image without a usable address gets no browser entry; the message entry doesn't
        // depend on it.
        if (url) {
            items.push_back(new TobrinMenuItem("Open Image in Browser", "safari", [ref, url] {
                ref.ask([&](TobrinHost& h) { h.openLink(QUrl(QString::fromStdString(*url))); });
            }));
        }
        if (auto add = TobrinEntityActions::addToMessage(ref, entity)) {
            items.push_back(*add);
        }
        return items;
    });
}

void TobrinMadeImageView::resizeEvent(QResizeEvent* event) {
    TobrinClickableView::resizeEvent(event);
    // The picture stops growing at 360 and stays at the top left; the rest of a wider view is left
    // empty.
    const int side = std::min(width(), 360);
    image_->setGeometry(0, 0, side, heightForWidth(side));
}

int TobrinMadeImageView::heightForWidth(int width) const {
    // Uses the same cap as `resizeEvent`, so the height asked for is that of the picture drawn: at
    // ratio 1.5 a width of 600 gives 360 / 1.5 = 240. `ratio_` is at least 0.4, so the height
    // can't exceed 900.
    return static_cast<int>(std::lround(std::min(width, 360) / ratio_));
}

QSize TobrinMadeImageView::sizeHint() const {
    return {360, heightForWidth(360)};
}

// ---- entity card

TobrinEntityCard::TobrinEntityCard(const AssistantEntity& entity, TobrinHost* host, QWidget* parent)
    : TobrinClickableView(parent) {
    auto* surface = new SurfaceView(this);
    surface->setFillColor(TobrinPalette::raised());
    surface->setStrokeColor(TobrinPalette::line());
    surface->setCornerRadius(14);
    pinSubview(this, surface);

    QWidget* thumbnail = nullptr;
    // An entity without a picture gets its kind's symbol in a well. Both are set to the same size
    // below, so the titles of stacked cards line up.
    if (auto image = TobrinEntityTexts::picture(entity)) {
        // Made without a parent: adding it to the row, the layout of `surface`, gives it one.
        auto* view = new RemoteImageView;
        view->setCornerRadius(10);
        view->setSource(sourceOf(*image));
        thumbnail = view;
    } else {
        auto* well = new SurfaceView;
        well->setFillColor(TobrinPalette::canvas());
        well->setCornerRadius(10);
        auto* glyph = new ImageView;
        glyph->setImage(SymbolImage::named(ChatEntityPresentation::kindSymbol(entity.kind()), 18));
        glyph->setTint(TobrinPalette::inkTertiary());
        embedFilling(glyph, well);
        thumbnail = well;
    }
    thumbnail->setFixedSize(56, 56);

    const std::string title = TobrinEntityTexts::title(entity);
    const std::string kind = kindName(entity.kind());
    const std::string subtitle =
        TobrinEntityTexts::subtitle(entity, Text::TimeZone::current()).value_or(kind);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeSingleLineLabel(title, Brand::font(13, FontWeight::medium()), TobrinPalette::ink()));
    texts->addWidget(
        makeSingleLineLabel(subtitle, Brand::font(12, FontWeight::regular()), TobrinPalette::inkTertiary()));

    const auto target = TobrinEntityTarget::of(entity);
    auto* glyph = new ImageView;
    glyph->setObjectName("trailingGlyph");
    // An arrow pointing out marks a card that leaves for the web, a chevron the others.
    glyph->setImage(SymbolImage::named(target.web() != nullptr ? "arrow.up.right" : "chevron.right", 11,
                                       FontWeight::medium()));
    glyph->setTint(TobrinPalette::inkTertiary());

    auto* row = new QHBoxLayout(surface);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(12);
    row->addWidget(thumbnail);
    // Only the texts stretch; thumbnail and glyph keep their widths, which puts the glyph at the
    // right edge.
    row->addLayout(texts, 1);
    row->addWidget(glyph);
    setMaximumWidth(520);

    const TobrinHostRef ref(host);
    // Without a target the card takes no click action, and its menu has no "Open" either.
    if (!target.isNone()) {
        setOnClick([ref, target] { TobrinEntityActions::open(ref, target); });
    }
    setMenuItems([ref, target, entity] {
        std::vector<TobrinMenuItem*> items;
        if (!target.isNone()) {
            items.push_back(new TobrinMenuItem("Open", "arrow.up.forward.app",
                                               [ref, target] { TobrinEntityActions::open(ref, target); }));
        }
        if (auto add = TobrinEntityActions::addToMessage(ref, entity)) {
            items.push_back(*add);
        }
        return items;
    });
    setAccessibleName(QString::fromStdString(kind + ", " + title + ", " + subtitle));
}

// ---- card list

TobrinCardListView::TobrinCardListView(std::vector<AssistantEntity> entities, TobrinHost* host,
                                       QWidget* parent)
    : QWidget(parent)
    , column_(new TobrinColumn(6, this))
    , entities_(std::move(entities))
    , host_(host) {
    pinSubview(this, column_);
    build();
}

void TobrinCardListView::build() {
    // Taken before the replacement, after which the column would answer with the new views.
    const auto old = column_->arrangedSubviews();
    const auto plan = TobrinCardListPlan::of(entities_, expanded_);
    std::vector<QWidget*> views;
    for (const auto& entity : plan.cards) {
        views.push_back(new TobrinEntityCard(entity, host_.get(), column_));
    }
    // The old button is about to be deleted, so the pointer mustn't outlast it when no new one is
    // made.
    showMore_ = nullptr;
    if (auto title = plan.showMoreTitle()) {
        showMore_ = new ShowMoreButton(*title, column_);
        connect(showMore_, &QPushButton::clicked, this, [this] { showMore(); });
        views.push_back(showMore_);
    }
    column_->replaceArrangedSubviews(views);
    for (QWidget* view : old) {
        // Deferred because `showMore` runs inside the clicked signal of a button that is itself
        // among the old views; deleting it on the spot would destroy the sender in the middle of
        // its signal.
        view->deleteLater();
    }
}

void TobrinCardListView::showMore() {
    expanded_ = true;
    build();
}

std::vector<TobrinEntityCard*> TobrinCardListView::cards() const {
    std::vector<TobrinEntityCard*> cards;
    for (QWidget* view : column_->arrangedSubviews()) {
        // The column also holds the "Show more" button, which the cast leaves out.
        if (auto* card = dynamic_cast<TobrinEntityCard*>(view)) {
            cards.push_back(card);
        }
    }
    return cards;
}

// ---- entities

TobrinEntitiesView::TobrinEntitiesView(TobrinHost* host, QWidget* parent)
    : QWidget(parent)
    , column_(new TobrinColumn(8, this))
    , host_(host) {
    pinSubview(this, column_);
}

void TobrinEntitiesView::setEntities(const std::vector<AssistantEntity>& entities) {
    // An unchanged list keeps the widgets, and with them a grid or list the user has expanded; any
    // difference rebuilds everything collapsed.
    if (entities == entities_) {
        return;
    }
    entities_ = entities;
    std::vector<PhotoEntity> photos;
    std::vector<QWidget*> pictures;
    std::vector<AssistantEntity> rest;
    for (const auto& entity : entities_) {
        // Splits by type while keeping the order within each group. The whole `entity` goes along
        // with a generated picture, whose menu needs it to add a reference to the message.
        if (const auto* photo = entity.as<PhotoEntity>()) {
            photos.push_back(*photo);
        } else if (const auto* image = entity.as<GeneratedImageEntity>()) {
            pictures.push_back(new TobrinMadeImageView(*image, entity, host_.get(), column_));
        } else {
            rest.push_back(entity);
        }
    }
    const auto old = column_->arrangedSubviews();
    std::vector<QWidget*> views;
    if (!photos.empty()) {
        views.push_back(new TobrinPhotoGridView(std::move(photos), host_.get(), column_));
    }
    // The order on screen is fixed: the photo grid, then generated pictures, then cards, however
    // the entities were mixed in the list.
    views.insert(views.end(), pictures.begin(), pictures.end());
    if (!rest.empty()) {
        views.push_back(new TobrinCardListView(std::move(rest), host_.get(), column_));
    }
    column_->replaceArrangedSubviews(views);
    // Deleted only after the column has taken the new views in their place.
    for (QWidget* view : old) {
        delete view;
    }
}

} // namespace korvane
