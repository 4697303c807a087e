/*
 * Shows one journey as a scrolling page: hero, creations, messages and media tiles, with toolbar
 * buttons that act on it. The model holds the state, and render(), called through an Observing,
 * copies it into the widgets. All that stands above the tiles sits in one header widget inside the
 * grid's top inset, which relayoutHeader() measures after each render and resize. Loads end with
 * the page. Deleting, changing the cover and adding or removing a creation's video run as tasks of
 * their own that outlast it, while the page only tells how they ended through its hooks and
 * changed_.
 */
#include "KorvaneApp/JourneysScreen/JourneyPage.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Journeys/JourneyAddMediaModel.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/JourneysScreen/JourneyAddMediaSheet.h"
#include "KorvaneApp/JourneysScreen/JourneyCreationsView.h"
#include "KorvaneApp/JourneysScreen/JourneyFormSheet.h"
#include "KorvaneApp/JourneysScreen/JourneyPageRules.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneApp/Widgets/ToolbarSymbolButton.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/Locale.h"
#include "UI/Accessibility.h"
#include "UI/Alerts.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/Sheets.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {} // namespace

// ---- Hero

JourneyHeroView::JourneyHeroView(QWidget* parent)
    : QWidget(parent)
    , cover_(new RemoteImageView(this))
    , coverGlyph_(new ImageView(this))
    , eyebrow_(
          makeSingleLineLabel("", Brand::monoFont(10.5, FontWeight::regular()), SystemColor::label(), this))
    , title_(new Label({}, this))
    , intro_(new Label({}, this))
    , counts_(makeSingleLineLabel("", Brand::font(13, FontWeight::medium()), Brand::textPrimary(), this))
    , rule_(new SurfaceView(this))
    , visibilityIcon_(new ImageView(this))
    , visibilityLabel_(
          makeSingleLineLabel("", Brand::font(13, FontWeight::regular()), Brand::textSecondary(), this)) {
    cover_->setCornerRadius(14);
    cover_->setEmptyColor(Brand::surfaceMuted());
    coverGlyph_->setImage(SymbolImage::named("map", 28, FontWeight::regular()));
    coverGlyph_->setTint(SystemColor::tertiaryLabel());
    title_->setFont(Brand::font(36, FontWeight::medium()));
    title_->setTextColor(Brand::textPrimary());
    title_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    // The title is cut after three lines, so a long name cannot push the intro and the counts far
    // down.
    title_->setMaximumNumberOfLines(3);
    title_->setTruncatesLastVisibleLine(true);
    title_->setHorizontalCompressionResistance(250);
    intro_->setFont(Brand::font(14.5, FontWeight::regular()));
    intro_->setTextColor(Brand::textSecondary());
    intro_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    intro_->setMaximumNumberOfLines(0);
    intro_->setHorizontalCompressionResistance(250);
    // The constructor made rule_ as a SurfaceView, which is what the cast relies on.
    auto* rule = static_cast<SurfaceView*>(rule_);
    rule->setFillColor(Brand::dynamicColor(0xE5E5E5, 0x262626));
    rule->setStrokeColor(std::nullopt);
    visibilityIcon_->setTint(Brand::textSecondary());
    // The labels are read one by one.
    Accessibility::setElement(this, false);
}

// Measures and places with the same arithmetic, so the height given by heightForWidth() is the one
// resizeEvent() fills. With apply false nothing moves.
int JourneyHeroView::layoutAt(int width, bool apply) const {
    // The cover takes 42% of the width up to 420: a width of 600 gives 252 by 168, a width of 1200
    // would give 504 and is cut to 420 by 280.
    const int coverWidth = std::max(0, std::min(420, static_cast<int>(std::lround(0.42 * width))));
    const int coverHeight = static_cast<int>(std::lround(coverWidth * 2.0 / 3.0));
    const int textX = coverWidth + 32;
    // The text gets what the cover leaves, but at least 260: at a width of 500 the cover is 210,
    // the text starts at 242, and the remaining 258 is raised to 260.
    const int textWidth = std::max(260, width - textX);
    const int introWidth = std::min(560, textWidth);
    // The places are collected from a top of 0, because the offset that centres the text column is
    // known only once its whole height is.
    std::vector<std::pair<QWidget*, QRect>> places;
    int y = 0;
    const int eyebrowHeight = eyebrow_->sizeHint().height();
    places.push_back({eyebrow_, QRect(textX, y, textWidth, eyebrowHeight)});
    y += eyebrowHeight + 12;
    const int titleHeight = title_->heightForWidth(textWidth);
    places.push_back({title_, QRect(textX, y, textWidth, titleHeight)});
    y += titleHeight + 12;
    // isHidden() is true only when the intro itself was hidden. isVisible() would also be false
    // while the page is not on screen yet, and the intro would be left out of the height.
    if (!intro_->isHidden()) {
        const int introHeight = intro_->heightForWidth(introWidth);
        places.push_back({intro_, QRect(textX, y, introWidth, introHeight)});
        y += introHeight + 12;
    }
    const int metaHeight = std::max(counts_->sizeHint().height(), visibilityLabel_->sizeHint().height());
    int x = textX;
    // Long counts are cut to the text column's width; what follows on the row then has no room
    // left in it.
    const int countsWidth = std::min(textWidth, counts_->sizeHint().width());
    places.push_back({counts_, QRect(x, y, countsWidth, metaHeight)});
    x += countsWidth + 14;
    // The rule is 14 high and centred on the row: in a row 18 high it starts 2 below the top. It
    // has 14 free on both sides.
    places.push_back({rule_, QRect(x, y + (metaHeight - 14) / 2, 1, 14)});
    x += 1 + 14;
    const QSize icon = visibilityIcon_->sizeHint();
    places.push_back(
        {visibilityIcon_, QRect(x, y + (metaHeight - icon.height()) / 2, icon.width(), icon.height())});
    x += icon.width() + 6;
    // The label gets what is left of the column. The 0 keeps the rectangle from having a negative
    // width when the counts have used it up.
    places.push_back({visibilityLabel_, QRect(x, y, std::max(0, textX + textWidth - x), metaHeight)});
    const int textHeight = y + metaHeight;
    // The taller of the two sets the height and the other is centred: a cover of 280 beside a text
    // of 200 puts the text 40 down and the cover at 0.
    const int height = std::max(coverHeight, textHeight);
    if (apply) {
        // Both the cover and the text column are centred on the hero's height.
        const int textTop = (height - textHeight) / 2;
        for (auto& [widget, place] : places) {
            widget->setGeometry(place.translated(0, textTop));
        }
        cover_->setGeometry(0, (height - coverHeight) / 2, coverWidth, coverHeight);
        // The cover is centred on the hero's height, so the middle of the hero is also the middle
        // of the cover.
        const QSize glyph = coverGlyph_->sizeHint();
        coverGlyph_->setGeometry((coverWidth - glyph.width()) / 2, (height - glyph.height()) / 2,
                                 glyph.width(), glyph.height());
    }
    return height;
}

int JourneyHeroView::heightForWidth(int width) const {
    return layoutAt(width, false);
}

void JourneyHeroView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutAt(width(), true);
}

void JourneyHeroView::configure(const std::string& title, const std::string& intro,
                                const std::optional<JourneySummary>& summary, const std::string& counts,
                                const std::optional<JourneyVisibility>& visibility) {
    const auto subtitle = summary ? summary->subtitle(Text::Locale::current()) : std::nullopt;
    eyebrow_->setAttributedText(
        eyebrowAttributedString(journeyHeroEyebrow(subtitle), Brand::textSecondary()));
    title_->setText(title);
    intro_->setText(intro);
    // Hiding an empty intro also takes its 12 gap out of layoutAt().
    intro_->setVisible(!intro.empty());
    counts_->setText(counts);
    const auto shown = journeyVisibilityText(visibility);
    visibilityIcon_->setImage(
        shown.symbol.empty() ? std::nullopt : SymbolImage::named(shown.symbol, 12, FontWeight::medium()));
    visibilityLabel_->setText(shown.label);
    // While the visibility is unknown the counts stand alone, without a rule leading to nothing.
    rule_->setVisible(visibility.has_value());
    visibilityIcon_->setVisible(visibility.has_value());
    visibilityLabel_->setVisible(visibility.has_value());
    std::optional<RemoteImageView::Source> source;
    if (summary && summary->cover) {
        const QUrl url(QString::fromStdString(summary->cover->url), QUrl::StrictMode);
        // A malformed or relative address counts as no cover, so the glyph is shown and no load is
        // started for it.
        if (url.isValid() && !url.isRelative()) {
            RemoteImageView::Source s;
            s.url = summary->cover->url;
            s.blurhash = summary->cover->blurhash;
            s.rotation = static_cast<int>(summary->cover->rotation);
            const auto& w = summary->cover->width;
            const auto& h = summary->cover->height;
            // The aspect is set only when both sides are known and at least 1, which rules out a
            // division by zero. A cover of 3000 by 2000 gives 1.5.
            if (w && h && *w >= 1 && *h >= 1) {
                s.aspect = double(*w) / double(*h);
            }
            source = s;
        }
    }
    cover_->setSource(source);
    coverGlyph_->setVisible(!source);
    Accessibility::setElement(cover_, source.has_value());
    cover_->setAccessibleName(QString::fromStdString("Cover of " + title));
    // New texts change the places without a resize event, so they are laid out here at the current
    // width. The call after it tells the surrounding layout that the height may have changed.
    layoutAt(width(), true);
    updateGeometry();
}

// ---- Tile

JourneyMediaTileView::JourneyMediaTileView(QWidget* parent)
    : JourneyPressableView(parent)
    , image_(new RemoteImageView(this))
    , badge_(new JourneyDurationBadge(this))
    , glyph_(new ImageView(this)) {
    focusRadius = 6;
    image_->setCornerRadius(6);
    image_->setEmptyColor(Brand::surfaceMuted());
    glyph_->setTint(SystemColor::tertiaryLabel());
    // Keeps the duration above the picture and the glyph, which cover the same area.
    badge_->raise();
    badge_->hide();
    setCursor(Qt::PointingHandCursor);
}

void JourneyMediaTileView::resizeEvent(QResizeEvent* event) {
    JourneyPressableView::resizeEvent(event);
    image_->setGeometry(rect());
    const QSize glyph = glyph_->sizeHint();
    glyph_->setGeometry((width() - glyph.width()) / 2, (height() - glyph.height()) / 2, glyph.width(),
                        glyph.height());
    const QSize badge = badge_->sizeHint();
    // The badge sits 6 from the left and bottom edges: one 18 high in a tile 120 high starts at
    // 96.
    badge_->setGeometry(6, height() - 6 - badge.height(), badge.width(), badge.height());
}

// Tiles are reused as the grid scrolls, so both branches must set or hide whatever the other may
// have left behind: badge, glyph, rotation and aspect.
void JourneyMediaTileView::configure(const JourneyMediaItem& item, int index) {
    RemoteImageView::Source source;
    std::optional<std::string> thumbnail;
    if (const auto* photo = std::get_if<JourneyMediaPhoto>(&item.payload)) {
        thumbnail = photo->thumbnailUrl;
        source.blurhash = photo->blurhash;
        source.rotation = static_cast<int>(photo->rotation);
        source.aspect = journeyMediaAspect(photo->width, photo->height);
        badge_->hide();
        glyph_->setImage(SymbolImage::named("photo", 16, FontWeight::regular()));
    } else {
        // Whatever is not a photo is taken for a video; std::get throws if the payload holds
        // something else.
        const auto& video = std::get<JourneyVideoItem>(item.payload);
        thumbnail = video.thumbnailUrl;
        source.blurhash = video.blurhash;
        source.rotation = 0;
        source.aspect = journeyMediaAspect(video.width, video.height);
        badge_->setText(video.durationSeconds ? DisplayFormat::formatClockDuration(*video.durationSeconds)
                                              : std::string());
        // A video of unknown length shows no badge at all, not an empty one.
        badge_->setVisible(video.durationSeconds.has_value());
        glyph_->setImage(SymbolImage::named("film", 16, FontWeight::regular()));
    }
    // Stays empty unless the thumbnail has an absolute address. It is passed on either way, so a
    // reused tile lets go of its former picture.
    std::optional<RemoteImageView::Source> shown;
    if (thumbnail) {
        const QUrl url(QString::fromStdString(*thumbnail), QUrl::StrictMode);
        if (url.isValid() && !url.isRelative()) {
            source.url = *thumbnail;
            shown = source;
        }
    }
    image_->setSource(shown);
    glyph_->setVisible(!thumbnail.has_value());
    setAccessibleName(QString::fromStdString(journeyMediaTileLabel(item, index)));
    const QSize badge = badge_->sizeHint();
    // The badge's size follows its text, and a reused tile need not get a resize event, so it is
    // placed here as well as in resizeEvent().
    badge_->setGeometry(6, height() - 6 - badge.height(), badge.width(), badge.height());
}

void JourneyMediaTileView::updateAppearance() {
    if (pressed()) {
        // The widget takes ownership of the effect and deletes the one it had, so repeated presses
        // do not pile effects up. Setting null removes it.
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.8);
        setGraphicsEffect(dim);
    } else {
        setGraphicsEffect(nullptr);
    }
}

// ---- Page

JourneyPage::JourneyPage(std::int64_t journeyId, std::shared_ptr<JourneyClient> client,
                         JourneyPageHooks hooks, std::function<void(bool deleted)> changed, QWidget* parent)
    : QWidget(parent)
    , model_(std::make_shared<JourneyDetailModel>(journeyId, client))
    , client_(std::move(client))
    , hooks_(std::move(hooks))
    , changed_(std::move(changed))
    , header_(new QWidget)
    , hero_(new JourneyHeroView)
    , creations_(new JourneyCreationsView)
    , mediaHeader_(new QWidget)
    , message_(new JourneyMessageView)
    , loading_(makeJourneySpinner())
    , footer_(new QWidget)
    , footerLabel_(makeSingleLineLabel("", JourneyFont::caption(), Brand::textSecondary()))
    , footerRetry_(
          new PillButton("Try Again", std::nullopt, PillButton::Tone::secondary, PillButton::Size::small))
    , askButton_(
          new ToolbarSymbolButton("sparkles", 13, FontWeight::regular(), SystemColor::secondaryLabel()))
    , shareButton_(new ToolbarSymbolButton("square.and.arrow.up", 13, FontWeight::regular(),
                                           SystemColor::secondaryLabel()))
    , addButton_(new PillButton("Add Photos or Videos", "plus", PillButton::Tone::secondary,
                                PillButton::Size::regular))
    , moreButton_(
          new ToolbarSymbolButton("ellipsis", 14, FontWeight::regular(), SystemColor::secondaryLabel()))
    , moreMenu_(new QMenu(this)) {
    setObjectName(QStringLiteral("JourneyPage"));
    // A click on the page gives it the focus, but Tab does not stop at the page itself, only at
    // its parts.
    setFocusPolicy(Qt::ClickFocus);
    grid_ = new Grid(
        journeyPageShape(), [] { return new JourneyMediaTileView; },
        [this](JourneyMediaTileView& tile, const JourneyMediaItem& item, int index) {
            configureTile(tile, item, index);
        },
        this);
    grid_->setAccessibleName(QStringLiteral("Photos and videos"));
    grid_->onNearEnd.subscribe(lifetime_, [this] { nearEnd(); });
    // relayoutHeader() takes its inset from the same function, which keeps the header and the
    // footer in line with the tiles. Change both together.
    grid_->margin = [](double viewWidth) { return journeyPageInset(viewWidth); };
    grid_->bottomInset = 48;

    auto* title = makeSingleLineLabel("Photos and videos", JourneyFont::heading(), Brand::textPrimary());
    auto* subtitle =
        makeSingleLineLabel("Sorted by time taken", JourneyFont::caption(), Brand::textSecondary());
    auto* headerRow = new QHBoxLayout(mediaHeader_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(title);
    headerRow->addWidget(subtitle);
    headerRow->addStretch(1);

    auto* footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(8);
    footerRow->addStretch(1);
    footerRow->addWidget(footerLabel_);
    footerRow->addWidget(footerRetry_);
    footerRow->addStretch(1);
    // The grid reserves footerHeight for this widget, so the two values of 32 belong together.
    // With the bottom inset of 48 the grid leaves 80 under the last row.
    footer_->setMinimumHeight(32);
    // This calls the model directly because nearEnd() refuses to load more after a failure.
    connect(footerRetry_, &QAbstractButton::clicked, this,
            [this] { lifetime_.spawn([model = model_]() -> Async<void> { co_await model->loadMore(); }); });
    grid_->footerView = footer_;
    grid_->footerHeight = 32;

    // Both handlers are tied to lifetime_ because they use the page.
    creations_->onCreateVideo.subscribe(lifetime_, [this] { createVideo(); });
    creations_->onAction.subscribe(lifetime_,
                                   [this](const JourneyCreationAction& action) { creationAction(action); });

    // Everything above the first row of tiles scrolls with the rows, in the grid's top inset.
    auto* column = new QVBoxLayout(header_);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    column->addWidget(hero_);
    column->addSpacing(32);
    column->addWidget(creations_);
    column->addSpacing(32);
    column->addWidget(mediaHeader_);
    column->addSpacing(12);
    column->addWidget(message_);
    column->addWidget(loading_, 0, Qt::AlignLeft);
    // The stretch takes up spare height, so the parts stay together at the top of the header.
    column->addStretch(1);
    grid_->headerView = header_;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);

    // Must come before the Observing is made: render() calls updateToolbarItems(), which indexes
    // items_.
    makeToolbarItems();

    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
    // The page's loads end with it: a closed journey's detail, hero and creations, still waiting
    // for an answer or a retry, would otherwise hold its model and load on for nobody. A load
    // holds the model until its parts have ended.
    loadTask_ = lifetime_.spawn([model = model_]() -> Async<void> { co_await model->load(true); });
}

// Takes the whole state from the model each time and keeps none of its own, so it can run after
// whatever change. The widgets' contents and visibility are settled first, then the header is
// measured.
void JourneyPage::render() {
    const auto& data = model_->data();
    const auto& phase = model_->phase();
    const auto& creations = model_->creations();
    hero_->setVisible(data.has_value());
    mediaHeader_->setVisible(data && !data->media.empty());
    const bool creationsShown = journeyCreationsShown(data, creations);
    creations_->setVisible(creationsShown);
    // The spinner belongs to the first load only. A reload with data already there leaves the
    // page's content in place.
    loading_->setVisible(!data && phase.kind == JourneyDetailModel::Phase::Kind::loading);
    if (data) {
        hero_->configure(model_->title(), data->description, model_->hero(), model_->countText(),
                         model_->visibility());
        // The grid configures all tiles in view again, which also renews the handlers and menus
        // that configureTile() gives them.
        grid_->setItems(data->media);
        if (creationsShown) {
            creations_->configure(creations, model_->includedVideoIds(), model_->addingVideoIds(),
                                  model_->coverPictureInFlight());
        }
    } else {
        // Without data the grid is emptied, and the header shows the spinner or the message
        // instead.
        grid_->setItems({});
    }
    renderMessage();
    renderFooter();
    // Comes after the message and the creations are shown or hidden, because their visibility
    // decides the header's height.
    relayoutHeader();
    updateToolbarItems();
    chromeChanged();
    // Once the parts it showed are laid out and on screen: new ones show a moment later.
    if (!keyboardOrderPending_) {
        // Several renders in a row queue a single pass over the tab order. The flag is cleared
        // before that pass, so a later render can queue another. The queued call has the page as
        // its context and is dropped if the page goes first.
        keyboardOrderPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                keyboardOrderPending_ = false;
                orderKeyboard();
            },
            Qt::QueuedConnection);
    }
}

void JourneyPage::orderKeyboard() {
    // A widget joins the window's tab order at its end when it is made, so the page's parts and
    // its toolbar buttons would follow one another in the order their loads answered. Tab goes
    // through the toolbar first, then the page from top to bottom, whatever came first.
    QWidget* previous = nullptr;
    // Only buttons already in this window count, since a tab order cannot cross windows. The last
    // one found becomes the predecessor of the page's first part, and the order among the buttons
    // is left as it is.
    for (ToolbarItem* item : toolbarItems()) {
        if (QWidget* button = item->defaultWidget(); button && button->window() == window()) {
            previous = button;
        }
    }
    std::vector<QWidget*> parts;
    for (QWidget* child : findChildren<QWidget*>()) {
        // isVisibleTo(this) also finds parts that will show once the page does. The tiles are left
        // out because they are reused while scrolling, and the grid is left out here because it is
        // added last.
        if ((child->focusPolicy() & Qt::TabFocus) && child != grid_ && child->isVisibleTo(this) &&
            !dynamic_cast<JourneyMediaTileView*>(child)) {
            parts.push_back(child);
        }
    }
    // Sorts by top edge, then by left edge: a button at (300, 12) comes before one at (20, 40).
    // Positions are mapped to the page because the parts have different parents. The stable sort
    // keeps parts at the same point in the order found.
    std::stable_sort(parts.begin(), parts.end(), [this](QWidget* a, QWidget* b) {
        const QPoint at = a->mapTo(this, QPoint());
        const QPoint other = b->mapTo(this, QPoint());
        return at.y() != other.y() ? at.y() < other.y() : at.x() < other.x();
    });
    // The grid goes last, as its rows begin below the header that holds the other parts.
    parts.push_back(grid_);
    for (QWidget* part : parts) {
        // Without a toolbar button there is nothing before the first part, so it only becomes the
        // start of the chain.
        if (previous) {
            QWidget::setTabOrder(previous, part);
        }
        previous = part;
    }
}

void JourneyPage::makeToolbarItems() {
    const auto titled = [](ToolbarSymbolButton* button, const QString& title, const QString& tip) {
        button->setText(title);
        button->setAccessibleName(title);
        button->setToolTip(tip);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(false);
    };
    titled(askButton_, QStringLiteral("Ask Tobrin"),
           QStringLiteral("Ask Tobrin about this journey (Ctrl+J)"));
    titled(shareButton_, QStringLiteral("Share"), QStringLiteral("Share a link to this journey"));
    addButton_->setToolTip(QStringLiteral("Add photos or videos from your library"));
    moreButton_->setText(QStringLiteral("More"));
    moreButton_->setAccessibleName(QStringLiteral("More"));
    moreButton_->setToolTip(QStringLiteral("More"));
    moreButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    moreButton_->setAutoRaise(false);
    // The actions that depend on the journey's state are kept, so that updateToolbarItems() can
    // enable or disable them.
    copyLinkAction_ = moreMenu_->addAction(QStringLiteral("Copy Link"), this, [this] { copyLink(); });
    moreMenu_->addSeparator();
    editAction_ = moreMenu_->addAction(QStringLiteral("Edit\u2026"), this, [this] { editJourney(); });
    deleteAction_ = moreMenu_->addAction(QStringLiteral("Delete\u2026"), this, [this] { deleteJourney(); });
    connect(askButton_, &QToolButton::clicked, this, [this] { askTobrin(); });
    connect(shareButton_, &QToolButton::clicked, this, [this] { share(shareButton_); });
    connect(addButton_, &QAbstractButton::clicked, this, [this] { addMedia(); });
    // The menu opens without a loop of its own (a tool button's own menu would run one), and
    // with no arrow on the button.
    connect(moreButton_, &QToolButton::clicked, this, [this] { showMoreMenu(); });
    // The order is used elsewhere: updateToolbarItems() reaches Ask as 0 and Share as 1, and the
    // texts below go by index too. An item put in front would shift them all.
    items_ = {new ToolbarItem(QStringLiteral("journeys.askTobrin"), askButton_, this),
              new ToolbarItem(QStringLiteral("journeys.share"), shareButton_, this),
              new ToolbarItem(QStringLiteral("journeys.add"), addButton_, this),
              new ToolbarItem(QStringLiteral("journeys.more"), moreButton_, this)};
    items_[0]->setText(QStringLiteral("Ask Tobrin"));
    items_[1]->setText(QStringLiteral("Share"));
    items_[2]->setText(QStringLiteral("Add Photos or Videos"));
    items_[3]->setText(QStringLiteral("More"));
    updateToolbarItems();
}

void JourneyPage::updateToolbarItems() {
    const auto& data = model_->data();
    // Until the journey's detail answers, its header card says whether the viewer owns it.
    const bool linkable = model_->isOwner() && !model_->isSecret();
    // Asking goes by the loaded detail, through the same rule that askTobrin() checks again when
    // pressed.
    const bool ask = journeyPageAllows(JourneyPageAction::askTobrin, data);
    items_[0]->setEnabled(ask);
    askButton_->setEnabled(ask);
    // The item and the button inside it keep separate enabled states, so both are set. A link is
    // offered only to the owner of a journey that is not secret.
    items_[1]->setEnabled(linkable);
    shareButton_->setEnabled(linkable);
    copyLinkAction_->setEnabled(linkable);
    editAction_->setEnabled(model_->isOwner());
    deleteAction_->setEnabled(model_->isOwner());
}

void JourneyPage::showMoreMenu() {
    // Brings the actions up to date with the model just before they are seen.
    updateToolbarItems();
    // popup() returns at once. The menu's corner goes to the button's lower left: for a button 28
    // high, the point (0, 28) in its own coordinates.
    moreMenu_->popup(moreButton_->mapToGlobal(QPoint(0, moreButton_->height())));
}

std::vector<ToolbarItem*> JourneyPage::toolbarItems() {
    // Someone else's journey offers nothing to do with it.
    if (!model_->isOwner()) {
        return {};
    }
    return items_;
}

std::optional<QString> JourneyPage::chromeTitle() const {
    const std::string title = model_->title();
    // The title is never blank: an empty one from the model becomes "Journey".
    return QString::fromStdString(title.empty() ? std::string("Journey") : title);
}

std::optional<QString> JourneyPage::chromeSubtitle() const {
    // Without data there is no subtitle at all, so no count is shown before it is known.
    if (!model_->data()) {
        return std::nullopt;
    }
    return QString::fromStdString(model_->countText());
}

void JourneyPage::renderMessage() {
    const auto shown = journeyPageMessage(model_->phase(), model_->data());
    if (!shown) {
        message_->hide();
        return;
    }
    // Stays empty when the message has nothing to press, and the message view then gets no way to
    // make a button.
    std::function<QAbstractButton*()> makeButton;
    if (shown->press != JourneyPageMessage::Press::none) {
        const auto press = shown->press;
        // The message view calls this when it wants the button, so the press and the title are
        // captured by value and not read from the local message.
        makeButton = [this, press, title = shown->button]() -> QAbstractButton* {
            auto* button = new QPushButton(QString::fromStdString(title));
            connect(button, &QPushButton::clicked, this, [this, press] {
                if (press == JourneyPageMessage::Press::tryAgain) {
                    reload();
                } else {
                    addMedia();
                }
            });
            return button;
        };
    }
    message_->show(shown->symbol, shown->title, shown->message, shown->button, makeButton);
    message_->setVisible(true);
}

void JourneyPage::renderFooter() {
    const auto& data = model_->data();
    // With no media the whole footer is hidden, retry included, and renderMessage() has the say.
    footer_->setVisible(data && !data->media.empty());
    footerRetry_->setVisible(model_->loadMoreFailed());
    footerLabel_->setText(journeyPageFooterText(model_->isLoadingMore(), model_->loadMoreFailed()));
}

void JourneyPage::relayoutHeader() {
    const int viewWidth = grid_->viewport()->width();
    const int inset = static_cast<int>(std::lround(journeyPageInset(viewWidth)));
    inset_ = inset;
    // The insets are set before measuring, because they narrow the column and so decide how its
    // texts wrap.
    header_->layout()->setContentsMargins(inset, 12, inset, 0);
    footer_->setContentsMargins(inset, 0, inset, 0);
    // The header is as tall as its column at the grid's width.
    const int height = std::max(1, header_->layout()->totalHeightForWidth(viewWidth));
    // The 16 separates the header from the first row: a header 500 high gives a top inset of 516.
    // A full relayout, which reloads the grid, is done only when that number changes. The first
    // call does one in any case, as the inset starts at 0 and the smallest result is 1 + 16 = 17.
    if (grid_->topInset != height + 16) {
        grid_->topInset = height + 16;
        grid_->relayout();
    } else {
        grid_->invalidateLayout();
    }
}

void JourneyPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width wraps the header's texts differently, so its height has to be measured again.
    relayoutHeader();
}

// Runs each time the grid gives a tile to an item, so it must replace all that the tile's former
// item left on it, the press handler and the menu included.
void JourneyPage::configureTile(JourneyMediaTileView& tile, const JourneyMediaItem& item, int index) {
    tile.configure(item, index);
    const auto video = std::get_if<JourneyVideoItem>(&item.payload);
    // An item that is not a video must have a photo id, as it is read here without a test.
    const ScreenRoute route = video ? ScreenRoute::video(std::to_string(video->id))
                                    : ScreenRoute::photo(std::to_string(*item.photoId()));
    // The subscription hangs on the tile's own binding and not on lifetime_. Tied to the page, a
    // reused tile would gather handlers, and one press would open its former items as well.
    tile.onPress.subscribe(tile.rebind(), [this, route] {
        if (hooks_.showRoute) {
            hooks_.showRoute(route);
        }
    });
    if (video && model_->isOwner()) {
        // Copied because the item lives in the grid's list, which the next render replaces while
        // the menu may still be open.
        const JourneyVideoItem film = *video;
        tile.contextMenu = [this, film, route]() -> QMenu* {
            auto* menu = new QMenu(this);
            menu->addAction(QStringLiteral("Open Video"), this, [this, route] {
                if (hooks_.showRoute) {
                    hooks_.showRoute(route);
                }
            });
            menu->addSeparator();
            menu->addAction(QStringLiteral("Remove from Journey"), this,
                            [this, film] { confirmRemoveVideo(film); });
            return menu;
        };
    } else {
        // A reused tile may still carry the menu of a video, so it is cleared for photos and for
        // viewers who are not the owner.
        tile.contextMenu = nullptr;
    }
}

void JourneyPage::nearEnd() {
    const auto& data = model_->data();
    // After a failure scrolling no longer loads; otherwise every tile shown near the end would try
    // again at once. The footer's button is the way on from there.
    if (!data || !data->hasNextPage || model_->isLoadingMore() || model_->loadMoreFailed()) {
        return;
    }
    lifetime_.spawn([model = model_]() -> Async<void> { co_await model->loadMore(); });
}

void JourneyPage::reload() {
    // The running load is cancelled first, so that an older answer does not compete with the new
    // one.
    loadTask_.cancel();
    // A load counts as initial until the model has data, so a retry after a failed first load is
    // again an initial one.
    const bool initial = !model_->data().has_value();
    loadTask_ =
        lifetime_.spawn([model = model_, initial]() -> Async<void> { co_await model->load(initial); });
}

QWidget* JourneyPage::alertWindow() const {
    return window();
}

void JourneyPage::report(std::exception_ptr error, std::string fallback) {
    // A cancelled task is not a failure the user should hear about.
    if (isCancellation(error)) {
        return;
    }
    if (hooks_.report) {
        hooks_.report(error, std::move(fallback));
    }
}

void JourneyPage::announce(const std::string& text) {
    if (hooks_.announce) {
        hooks_.announce(text);
    } else {
        // The page still speaks without a hook, by posting the announcement itself; openURL()
        // falls back in the same way.
        postAccessibilityAnnouncement(text, false);
    }
}

void JourneyPage::openURL(const std::string& url) {
    if (hooks_.openURL) {
        hooks_.openURL(url);
    } else {
        openLink(url, this);
    }
}

std::optional<std::string> JourneyPage::shareLink() const {
    // Without the hook there is no link. Callers treat that like a journey that cannot be linked
    // and do nothing.
    return hooks_.shareLink ? hooks_.shareLink(model_->journeyId()) : std::nullopt;
}

void JourneyPage::askTobrin() {
    // The check is made here as well as for the button, because createVideo() also comes this way.
    if (!journeyPageAllows(JourneyPageAction::askTobrin, model_->data()) || !hooks_.askTobrin) {
        return;
    }
    hooks_.askTobrin(std::to_string(model_->journeyId()));
}

// Returns the open menu, or null when sharing is not possible or there is no anchor to open at; in
// the latter case the link is copied instead.
QMenu* JourneyPage::share(QWidget* anchor) {
    if (!journeyPageAllows(JourneyPageAction::share, model_->data()) || !shareLink()) {
        return nullptr;
    }
    if (!anchor) {
        copyLink();
        return nullptr;
    }
    auto* menu = new QMenu(this);
    // The menu deletes itself when closed, so the pointer returned below must not be kept beyond
    // that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Copy Link"), this, [this] { copyLink(); });
    menu->addAction(QStringLiteral("Open in Browser"), this, [this] { openInBrowser(); });
    menu->addAction(QStringLiteral("Email"), this, [this] { email(); });
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
    return menu;
}

void JourneyPage::copyLink() {
    // The toolbar's menu, the share menu and share() without an anchor all end here, so the
    // permission is tested in this one place for them.
    if (!journeyPageAllows(JourneyPageAction::copyLink, model_->data())) {
        return;
    }
    const auto link = shareLink();
    auto* clipboard = QGuiApplication::clipboard();
    if (!link || !clipboard) {
        return;
    }
    clipboard->clear();
    clipboard->setText(QString::fromStdString(*link));
    announce("Link copied");
}

void JourneyPage::openInBrowser() {
    // The share menu can stay open while the model changes, so what was allowed when it opened is
    // tested again.
    if (!journeyPageAllows(JourneyPageAction::share, model_->data())) {
        return;
    }
    if (const auto link = shareLink()) {
        openURL(*link);
    }
}

void JourneyPage::email() {
    if (!journeyPageAllows(JourneyPageAction::share, model_->data())) {
        return;
    }
    const auto link = shareLink();
    if (!link) {
        return;
    }
    // The name and the link travel percent-encoded, so neither can add fields to the message.
    const QString subject =
        QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(model_->title())));
    const QString body = QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(*link)));
    // A journey called "Rome & Naples" travels as "Rome%20%26%20Naples"; a bare & would end the
    // subject there.
    openURL((QStringLiteral("mailto:?subject=") + subject + QStringLiteral("&body=") + body).toStdString());
}

void JourneyPage::addMedia() {
    if (!journeyPageAllows(JourneyPageAction::addMedia, model_->data())) {
        return;
    }
    // The callback below holds the model and this event but not the page, so it can still finish
    // after the page has closed.
    auto changed = changedWhileOpen();
    auto addModel = JourneyAddMediaModel::make(
        client_, model_->includedVideoIds(),
        [model = model_, changed](std::set<std::int64_t> photos,
                                  std::set<std::int64_t> videos) -> Async<JourneyAddOutcome> {
            // Nothing is added for a page already closed.
            if (!changed->hasSubscribers()) {
                // Hands the sheet an empty outcome without asking the service.
                co_return JourneyAddOutcome{};
            }
            auto outcome = co_await model->add(std::move(photos), std::move(videos));
            // One part getting through is enough: with the photos added and the videos refused,
            // the journey has changed and the page's owner is told. If the page closed during the
            // add, the event has no subscriber left and the call does nothing.
            if (outcome.photos.kind() != JourneyChangeOutcome::Kind::refused ||
                outcome.videos.kind() != JourneyChangeOutcome::Kind::refused) {
                (*changed)(false);
            }
            co_return outcome;
        });
    openSheet(new JourneyAddMediaSheet(addModel));
}

void JourneyPage::editJourney() {
    if (!journeyPageAllows(JourneyPageAction::edit, model_->data())) {
        return;
    }
    auto changed = changedWhileOpen();
    // The sheet edits a copy of the draft taken now. If update() throws, the line that reports the
    // change is not reached and the sheet shows the failure itself.
    openSheet(new JourneyFormSheet(JourneyFormMode::edit, model_->draft(),
                                   [model = model_, changed](JourneyDraft draft) -> Async<void> {
                                       // Nothing is saved for a page already closed.
                                       if (!changed->hasSubscribers()) {
                                           co_return;
                                       }
                                       co_await model->update(std::move(draft));
                                       (*changed)(false);
                                   }));
}

// The one subscription ends with lifetime_, so hasSubscribers() also answers whether the page is
// still open. Callbacks can ask that without holding a pointer to the page.
std::shared_ptr<Event<bool>> JourneyPage::changedWhileOpen() {
    auto changed = std::make_shared<Event<bool>>();
    changed->subscribe(lifetime_, [this](bool deleted) {
        if (changed_) {
            changed_(deleted);
        }
    });
    return changed;
}

void JourneyPage::openSheet(QDialog* sheet) {
    // A sheet the page never got to open goes with the page.
    lifetime_.spawn([this, held = std::unique_ptr<QDialog>(sheet)]() mutable -> Async<void> {
        // The sheet has no parent yet, so the unique_ptr owns it until this line runs; release()
        // then hands it to runSheet().
        co_await runSheet(held.release(), window());
    });
}

void JourneyPage::deleteJourney() {
    if (!journeyPageAllows(JourneyPageAction::remove, model_->data())) {
        return;
    }
    // The question and what follows belong to the page, so closing it while the alert is open
    // deletes nothing.
    lifetime_.spawn([this]() -> Async<void> {
        if (co_await runAlert(journeyDeleteAlert(model_->title()), alertWindow()) != 0) {
            co_return;
        }
        // The journey is deleted whether or not the page is still open when the service answers.
        auto deleting = spawn(GuiThread::executor(), [model = model_, client = client_]() -> Async<void> {
            // Only the model and the client are captured, never the page. The model is marked as
            // deleted after the service has answered without an error.
            co_await client->deleteJourney(model->journeyId());
            model->markDeleted();
        });
        try {
            co_await deleting;
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // Every way the delete fails is told to the user.
            report(std::current_exception(), "Couldn't delete the journey");
            co_return;
        }
        if (changed_) {
            // Kept as the last step and reached only after a successful delete, since the owner
            // may close the page in response.
            changed_(true);
        }
    });
}

// The video is taken by value because the grid's list can be replaced while the question is open.
void JourneyPage::confirmRemoveVideo(JourneyVideoItem video) {
    lifetime_.spawn([this, video]() -> Async<void> {
        if (co_await runAlert(journeyRemoveVideoAlert(), alertWindow()) != 0) {
            co_return;
        }
        // Here a refusal by the service has its own message, apart from the one for a failed
        // request, and a success is announced.
        followChange(
            [model = model_, id = video.id]() -> Async<std::optional<JourneyChangeOutcome>> {
                co_return co_await model->removeVideo(id);
            },
            "Couldn't remove the video from the journey", "This video could not be removed from the journey.",
            "Removed from the journey");
    });
}

void JourneyPage::createVideo() {
    // A press while video generation is not available does nothing. askTobrin() then applies its
    // own permission check.
    if (model_->creations().gate.kind() == VideoGenerationGate::Kind::available) {
        askTobrin();
    }
}

void JourneyPage::creationAction(const JourneyCreationAction& action) {
    switch (action.kind) {
    case JourneyCreationAction::Kind::openVideo:
        if (hooks_.showRoute && action.video) {
            hooks_.showRoute(ScreenRoute::video(std::to_string(action.video->id)));
        }
        return;
    case JourneyCreationAction::Kind::openStory:
        // The story opens for any journey with a link, secret ones too.
        if (const auto link = shareLink()) {
            // Adds a slash only when the link lacks one: links ending in "7" and in "7/" both end
            // in "7/article".
            openURL(*link + (link->ends_with('/') ? "" : "/") + "article");
        }
        return;
    case JourneyCreationAction::Kind::useAsCover:
        if (!action.picture) {
            return;
        }
        followChange(
            [model = model_, picture = *action.picture]() -> Async<std::optional<JourneyChangeOutcome>> {
                co_await model->setCover(picture);
                // Setting the cover gives no outcome, so followChange() skips the refusal test and
                // the empty refusal text is not shown. The owner is still told of the change.
                co_return std::nullopt;
            },
            "Couldn't change the cover", "", "");
        return;
    case JourneyCreationAction::Kind::addVideo:
        if (!action.video) {
            return;
        }
        // The empty last text makes a successful add silent for screen readers, unlike a removal.
        followChange(
            [model = model_, video = *action.video]() -> Async<std::optional<JourneyChangeOutcome>> {
                co_return co_await model->addVideo(video);
            },
            "Couldn't add the video to the journey", "This video could not be added to the journey.", "");
        return;
    }
}

// Ends in one of three ways: an error is reported, a refusal is shown in an alert, or a success is
// passed to changed_ and announced. The change itself must not capture the page, since it can
// outlast it.
void JourneyPage::followChange(std::function<Async<std::optional<JourneyChangeOutcome>>()> change,
                               std::string failed, std::string refusedMessage, std::string announcement) {
    // The change goes on whether or not the page is still open when the service answers; the
    // page only tells how it ended.
    auto changing = spawn(GuiThread::executor(), std::move(change));
    // This second task waits on behalf of the page and ends with it, while the change it waits for
    // goes on.
    lifetime_.spawn([this, change = changing, failed, refusedMessage, announcement]() -> Async<void> {
        std::optional<JourneyChangeOutcome> outcome;
        try {
            outcome = co_await change;
        } catch (const CancellationError&) {
            // A cancellation passes on unreported, so closing the page shows no failure.
            throw;
        } catch (...) {
            // Every way the change fails is told to the user.
            report(std::current_exception(), failed);
            co_return;
        }
        // A refusal is an answer and not an exception. Nothing changed in the journey, so changed_
        // is not called and nothing is announced.
        if (outcome && outcome->kind() == JourneyChangeOutcome::Kind::refused) {
            AlertOptions refused;
            refused.style = AlertOptions::Style::informational;
            refused.message = QString::fromStdString(refusedMessage);
            co_await runAlert(refused, alertWindow());
            co_return;
        }
        if (changed_) {
            changed_(false);
        }
        // An empty text stands for no announcement.
        if (!announcement.empty()) {
            announce(announcement);
        }
    });
}

} // namespace korvane
