/*
 * Lays out the start page as one centred, scrolling column: greeting, slots for notices and
 * composer, suggestion cards, uploaded photos and a disclaimer. The constructor builds the fixed
 * parts and then hands refresh to observing_. refresh compares the store's suggestions and photos
 * with the copies last shown and rebuilds only the list that differs. When a column member is
 * shown or hidden, or the viewport is resized, the event filter calls place, which recomputes the
 * column's width, the photo row's height and the gaps. Suggestion cards send through the host's
 * session, while photo tiles tell a click from a drag.
 */
#include "KorvaneApp/AssistantScreen/TobrinHomeView.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneApp/AssistantScreen/TobrinDrag.h"
#include "KorvaneApp/AssistantScreen/TobrinHomeRules.h"
#include "KorvaneApp/AssistantScreen/TobrinPictureViews.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/FittingLabel.h"
#include "KorvaneApp/Widgets/FocusRing.h"
#include "KorvaneApp/Widgets/PageDocumentView.h"
#include "KorvaneApp/Widgets/PinLayout.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/ChatEntityPresentation.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneCore/assistant/AssistantEntity.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Used both as the spacing of the photo row and in the tile height computed by place; the two have
// to agree for the tiles to be square.
constexpr double tileSpacing = 8;

// Ignoring its width hint leaves the stretch alone to decide its share, the same as for the card
// or tile it stands in for.
QWidget* emptyPlace() {
    auto* view = new QWidget;
    view->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return view;
}

} // namespace

// ---- suggestion card

TobrinSuggestionCard::TobrinSuggestionCard(TobrinSuggestion suggestion, std::function<void()> onClick,
                                           QWidget* parent)
    : TobrinClickableView(parent)
    , suggestion_(std::move(suggestion))
    , surface_(new SurfaceView) {
    GuiThread::assertIsolated();
    surface_->setFillColor(TobrinPalette::raised());
    surface_->setStrokeColor(TobrinPalette::line());
    surface_->setCornerRadius(14);
    pinSubview(this, surface_);
    setFocusRingOutline(*this, FocusRingOutline::rounded(14));

    // Either the suggestion's picture or a tinted tile with its symbol; both end up in the same 44
    // by 44 square, so titles line up from card to card.
    QWidget* leading = nullptr;
    if (suggestion_.picture) {
        picture_ = new RemoteImageView;
        picture_->setCornerRadius(9);
        picture_->setSource(
            tobrinPictureSource(ChatEntityPresentation::ImageSource::from(*suggestion_.picture, 0)));
        leading = picture_;
    } else {
        auto* tile = new SurfaceView;
        tile->setFillColor(TobrinPalette::accent().withAlpha(0.12));
        tile->setStrokeColor(std::nullopt);
        tile->setCornerRadius(9);
        auto* symbol = new ImageView;
        symbol->setImage(SymbolImage::named(suggestion_.symbol, 17, FontWeight::medium()));
        symbol->setTint(TobrinPalette::accentInk());
        embedFilling(symbol, tile);
        leading = tile;
    }
    leading->setFixedSize(44, 44);

    title_ =
        makeSingleLineLabel(suggestion_.title, Brand::font(13, FontWeight::medium()), TobrinPalette::ink());
    subtitle_ = makeSingleLineLabel(suggestion_.subtitle, TobrinFont::small(), TobrinPalette::inkTertiary());
    for (Label* label : {title_, subtitle_}) {
        label->setHorizontalCompressionResistance(250);
    }
    auto* texts = new QWidget;
    auto* stack = new QVBoxLayout(texts);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(title_);
    stack->addWidget(subtitle_);

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(leading, 0, Qt::AlignVCenter);
    row->addWidget(texts, 1, Qt::AlignVCenter);
    pinSubview(surface_, content, 10, 10, 10, 12);

    setOnClick(std::move(onClick));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QString::fromStdString(suggestion_.title));
    setAccessibleDescription(QString::fromStdString(suggestion_.subtitle));
    // The width hint is ignored so that a long title cannot widen its card: two cards with equal
    // stretch each get half of the row.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// ---- photo tile

TobrinPhotoTile::TobrinPhotoTile(PhotoEntity photo, QWidget* parent)
    : TobrinClickableView(parent)
    , photo_(std::move(photo))
    , image_(new RemoteImageView) {
    GuiThread::assertIsolated();
    image_->setCornerRadius(10);
    setFocusRingOutline(*this, FocusRingOutline::rounded(10));
    image_->setEmptyColor(TobrinPalette::raised());
    image_->setSource(tobrinPictureSource(ChatEntityPresentation::imageSource(photo_)));
    // The picture covers the whole tile. Letting mouse events through it brings them straight to
    // the tile's own press, move and release handlers.
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pinSubview(this, image_);
    // The drag goes through a replaceable function; mouseMoveEvent starts none when it is empty.
    beginDrag = [](const AssistantContextRefData& ref, QWidget* from) { TobrinDrag::beginDrag(ref, from); };
    setToolTip(QString::fromStdString(photo_.name));
    setAccessibleName(QString::fromStdString(photo_.name.empty() ? TobrinTexts::text("chat.entity.kind.photo")
                                                                 : photo_.name));
    setCursor(Qt::PointingHandCursor);
    // The ignored width lets eight equal stretches share the row, whatever size the pictures have.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A left press only records where it began. Whether it becomes a drag or a click is decided by the
// later move and release, so the base class does not see this press.
void TobrinPhotoTile::mousePressEvent(QMouseEvent* event) {
    GuiThread::assertIsolated();
    if (event->button() != Qt::LeftButton) {
        TobrinClickableView::mousePressEvent(event);
        return;
    }
    downAt_ = event->scenePosition().toPoint();
    event->accept();
}

void TobrinPhotoTile::mouseMoveEvent(QMouseEvent* event) {
    GuiThread::assertIsolated();
    if (!downAt_) {
        TobrinClickableView::mouseMoveEvent(event);
        return;
    }
    // Both positions are in scene coordinates, so the distance does not depend on where the tile
    // sits.
    const QPointF moved = event->scenePosition() - QPointF(*downAt_);
    if (!TobrinHomeRules::isDrag(moved.x(), moved.y())) {
        return;
    }
    // Cleared before the drag starts, so the rest of the gesture neither begins a second drag nor
    // counts as a click. This also holds for a photo without a reference, which cannot be dragged.
    downAt_.reset();
    if (auto ref = AssistantEntity(photo_).contextRef(); ref && beginDrag) {
        beginDrag(*ref, this);
    }
}

void TobrinPhotoTile::mouseReleaseEvent(QMouseEvent* event) {
    GuiThread::assertIsolated();
    // downAt_ is empty here after a drag, and the release is then swallowed without a click.
    if (!downAt_ || event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // The press is forgotten before the callback runs, so whatever the callback sets off finds the
    // tile idle. The release point needs no check of its own, as a move of more than 4 points has
    // already cleared downAt_.
    downAt_.reset();
    event->accept();
    if (const auto& click = onClick()) {
        click();
    }
}

// ---- home

TobrinHomeView::TobrinHomeView(TobrinHostRef host, TobrinStore& store, QWidget* parent)
    : QWidget(parent)
    , host_(std::move(host))
    , store_(store)
    , scroll_(new QScrollArea(this))
    , document_(new PageDocumentView)
    , column_(new QWidget)
    , columnLayout_(new QVBoxLayout(column_))
    , composerSlot_(new QWidget)
    , noticeSlot_(new QWidget)
    , suggestions_(new TobrinColumn(12))
    , uploadedHeader_(new QWidget)
    , uploaded_(new QWidget)
    , uploadedRow_(new QHBoxLayout(uploaded_)) {
    GuiThread::assertIsolated();

    addUploadedHeading();
    setUpScroll();
    QWidget* header = makeGreeting();

    auto* disclaimer = makeSingleLineLabel(TobrinTexts::text("chat.composer.disclaimer"),
                                           TobrinFont::caption(), TobrinPalette::inkTertiary());
    disclaimer->setAlignment(Label::Alignment::center);

    uploadedRow_->setContentsMargins(0, 0, 0, 0);
    uploadedRow_->setSpacing(int(tileSpacing));
    // The photo row and its heading have to start hidden: shownPhotos_ begins empty, so a refresh
    // without photos sees no change and never reaches buildPhotos, which would hide them.
    uploaded_->hide();
    uploadedHeader_->hide();
    for (QWidget* slot : {composerSlot_, noticeSlot_}) {
        slot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }

    // Fills members_ and roomAfter_, which place walks, so it has to come before that call.
    layOutColumn(header, disclaimer);
    layOutPage();
    place();
    // Comes last because refresh works on the widgets and layouts set up above.
    observing_.emplace([this] { refresh(); });
}

// The photo heading: the caption on the left, the hint on the right.
void TobrinHomeView::addUploadedHeading() {
    auto* headerRow = new QHBoxLayout(uploadedHeader_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(
        makeSingleLineLabel("JUST UPLOADED", TobrinFont::monoSmall(), TobrinPalette::inkTertiary()), 0,
        Qt::AlignVCenter);
    headerRow->addStretch(1);
    auto* hint = makeSingleLineLabel("Drag a photo into the box to ask about it", TobrinFont::small(),
                                     TobrinPalette::inkTertiary());
    hint->setHorizontalCompressionResistance(250);
    headerRow->addWidget(hint, 0, Qt::AlignVCenter);
}

// The scroll view over a document as tall as its content, never shorter than the view.
void TobrinHomeView::setUpScroll() {
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // setWidget switches on the background fill of the widget it takes, so the call that switches
    // it off must stay after this one.
    scroll_->setWidget(document_);
    // The scroll view fills what it is given with the application's palette; the page shows the
    // home's own background, whatever appearance the home is drawn in.
    document_->setAutoFillBackground(false);
    pinSubview(this, scroll_);
    // The viewport is watched rather than the home because its width also shrinks when the
    // vertical scroll bar takes room.
    scroll_->viewport()->installEventFilter(this);
}

// The greeting: the glyph, the title and the description, centred.
QWidget* TobrinHomeView::makeGreeting() {
    auto* header = new QWidget;
    auto* greeting = new QVBoxLayout(header);
    greeting->setContentsMargins(0, 0, 0, 0);
    greeting->setSpacing(12);
    greeting->addWidget(new TobrinGlyphView(52), 0, Qt::AlignHCenter);
    // The layout's spacing of 12 already lies between glyph and title; 4 more make it 16.
    greeting->addSpacing(16 - 12);
    title_ = makeSingleLineLabel(TobrinTexts::text("chat.welcome.title"),
                                 Brand::font(30, FontWeight::medium()), TobrinPalette::ink());
    title_->setAlignment(Label::Alignment::center);
    greeting->addWidget(title_, 0, Qt::AlignHCenter);
    auto* description = makeWrappingLabel(TobrinTexts::text("chat.welcome.chatDescription"),
                                          TobrinFont::body(), TobrinPalette::inkSecondary());
    description->setAlignment(Label::Alignment::center);
    description->setHorizontalCompressionResistance(250);
    description->setMaximumWidth(500);
    // Centred at most 500 wide, wrapping within that.
    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->setContentsMargins(0, 0, 0, 0);
    descriptionRow->addStretch(1);
    // The text gets 100 of 102 parts until it reaches its maximum of 500, and the side stretches
    // halve the rest. In a column of 720 that leaves 110 on each side.
    descriptionRow->addWidget(description, 100);
    descriptionRow->addStretch(1);
    greeting->addLayout(descriptionRow);
    return header;
}

// The column, each member followed by the room it keeps before the next visible one.
void TobrinHomeView::layOutColumn(QWidget* header, QWidget* disclaimer) {
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    // The gaps are spacer items instead of layout spacing, so that place can close each one
    // separately.
    columnLayout_->setSpacing(0);
    const std::vector<std::pair<QWidget*, int>> order = {
        {header, 32},          {noticeSlot_, 12}, {composerSlot_, 24}, {suggestions_, 32},
        {uploadedHeader_, 12}, {uploaded_, 24},   {disclaimer, 0}};
    for (const auto& [view, after] : order) {
        columnLayout_->addWidget(view);
        auto* room = new QSpacerItem(0, after, QSizePolicy::Minimum, QSizePolicy::Fixed);
        columnLayout_->addSpacerItem(room);
        // members_ and roomAfter_ grow together and share an index. The spacer keeps the size in
        // use, roomAfter_ the size to return to when the member shows again.
        members_.emplace_back(view, room);
        roomAfter_.push_back(after);
        // Lets eventFilter notice when this member is shown or hidden.
        view->installEventFilter(this);
    }
}

// Centred in the document, at least 32 below its top and 24 above its bottom.
void TobrinHomeView::layOutPage() {
    auto* page = new QVBoxLayout(document_);
    page->setContentsMargins(0, 32, 0, 24);
    page->setSpacing(0);
    // Equal stretches above and below centre a short column; with a tall one they shrink to
    // nothing and the page scrolls.
    page->addStretch(1);
    page->addWidget(column_, 0, Qt::AlignHCenter);
    page->addStretch(1);
}

TobrinHomeView::~TobrinHomeView() {
    // Observation ends first, so no refresh can reach the home while its members and child widgets
    // are being destroyed.
    observing_.reset();
}

// Watches the viewport for its size and the column's members for explicit showing and hiding. The
// ToParent events also come while the home itself is not on screen, which suits the isHidden test
// in place. The event is passed on in either case.
bool TobrinHomeView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((watched == scroll_->viewport() && type == QEvent::Resize) ||
        (watched != scroll_->viewport() && (type == QEvent::ShowToParent || type == QEvent::HideToParent))) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

// Can run at any time after layOutColumn, since it derives everything from the viewport's width
// and from which members are hidden. A viewport 600 wide gives a column of 536 and tiles of (536 -
// 7 * 8) / 8 = 60.
void TobrinHomeView::place() {
    const double width = TobrinHomeRules::columnWidth(scroll_->viewport()->width());
    // Setting the same width again would only cause another layout pass.
    if (column_->width() != int(width) || column_->minimumWidth() != int(width)) {
        column_->setFixedWidth(int(width));
    }
    // A tile is as tall as an eighth of the row is wide.
    const double side = std::max(0.0, (width - tileSpacing * (TobrinHomeRules::photoLimit - 1)) /
                                          double(TobrinHomeRules::photoLimit));
    uploaded_->setFixedHeight(int(side));
    // The room after a member counts only when it and a later member show.
    bool later = false;
    std::vector<int> rooms(members_.size(), 0);
    // Going backwards, later already tells whether anything below is shown. With the photos
    // hidden, the heading and the row get 0 and the suggestions keep their 32 above the
    // disclaimer, which as the last member gets 0.
    for (std::size_t i = members_.size(); i-- > 0;) {
        // isHidden looks at the member's own state; isVisible would be false for all of them until
        // the home is on screen.
        const bool shown = !members_[i].first->isHidden();
        rooms[i] = shown && later ? roomAfter_[i] : 0;
        later = later || shown;
    }
    for (std::size_t i = 0; i < members_.size(); ++i) {
        members_[i].second->changeSize(0, rooms[i], QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    // Changing a spacer's size does not tell the layout, which would keep the old gaps without
    // this.
    columnLayout_->invalidate();
}

// An unchanged list keeps its widgets, so a refresh does not disturb a press or the focus on a
// card that stays the same.
void TobrinHomeView::refresh() {
    GuiThread::assertIsolated();
    const TobrinHomeModel& home = store_.home();
    std::vector<TobrinSuggestion> suggestions = store_.suggestions();
    if (suggestions != shownSuggestions_) {
        // The copy is stored before the build, which reads its data from there.
        shownSuggestions_ = std::move(suggestions);
        buildSuggestions();
    }
    std::vector<PhotoEntity> photos = TobrinHomeRules::shownPhotos(home.photos());
    if (photos != shownPhotos_) {
        shownPhotos_ = std::move(photos);
        buildPhotos();
    }
}

void TobrinHomeView::buildSuggestions() {
    const std::vector<QWidget*> old = suggestions_->arrangedSubviews();
    std::vector<QWidget*> rows;
    for (const auto& members : TobrinHomeRules::suggestionRows(shownSuggestions_.size())) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        for (const auto& index : members) {
            if (!index) {
                // Fills the second half of a row with one card, which would otherwise stretch over
                // the full width.
                layout->addWidget(emptyPlace(), 1);
                continue;
            }
            // This reference ends with the next change of shownSuggestions_, so the click handler
            // below captures its own copy of the suggestion.
            const TobrinSuggestion& suggestion = shownSuggestions_[*index];
            // A card is the view's own child: it clicks only while the view is there.
            layout->addWidget(
                new TobrinSuggestionCard(suggestion, [this, suggestion] { choose(suggestion); }), 1,
                Qt::AlignVCenter);
        }
        rows.push_back(row);
    }
    suggestions_->replaceArrangedSubviews(rows);
    // Deletion waits for the event loop, because the rebuild may have been set off by a click on
    // one of these cards.
    for (QWidget* view : old) {
        view->hide();
        view->deleteLater();
    }
    // An empty list hides the column member, which makes the event filter call place and close the
    // gap.
    suggestions_->setHidden(rows.empty());
}

void TobrinHomeView::buildPhotos() {
    // takeAt gives up the item but not its widget, so the item is deleted here and the widget
    // separately, later. It returns null once the row is empty, which ends the loop.
    while (QLayoutItem* item = uploadedRow_->takeAt(0)) {
        if (QWidget* view = item->widget()) {
            view->hide();
            view->deleteLater();
        }
        delete item;
    }
    for (const PhotoEntity& photo : shownPhotos_) {
        auto* tile = new TobrinPhotoTile(photo);
        // The photo is captured by copy because shownPhotos_ may be replaced while the tile still
        // exists.
        tile->setOnClick([this, photo] { onOpenPhoto(photo); });
        uploadedRow_->addWidget(tile, 1);
    }
    for (std::size_t i = 0; i < TobrinHomeRules::emptyPlaces(shownPhotos_.size()); ++i) {
        uploadedRow_->addWidget(emptyPlace(), 1);
    }
    uploaded_->setHidden(shownPhotos_.empty());
    uploadedHeader_->setHidden(shownPhotos_.empty());
}

// The session is checked at the click, and nothing is sent when there is none or it cannot take a
// message. The lambda borrows suggestion by reference, so it must not be kept beyond this call.
void TobrinHomeView::choose(const TobrinSuggestion& suggestion) {
    GuiThread::assertIsolated();
    host_.ask([&](TobrinHost& host) {
        ChatSessionModel* session = host.session();
        if (!session || !session->canSubmit()) {
            return;
        }
        // The reference is added before sending, so it is already among the session's context when
        // the prompt goes out.
        if (suggestion.ref) {
            session->contextRefs().add(*suggestion.ref);
        }
        session->send(suggestion.prompt, true);
    });
}

// Goes through the rows from top to bottom and looks only at direct children; the cast skips the
// empty place of a half-filled row.
std::vector<TobrinSuggestionCard*> TobrinHomeView::suggestionCards() const {
    std::vector<TobrinSuggestionCard*> cards;
    for (QWidget* row : suggestions_->arrangedSubviews()) {
        for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (auto* card = dynamic_cast<TobrinSuggestionCard*>(child)) {
                cards.push_back(card);
            }
        }
    }
    return cards;
}

// Read from the layout, so tiles already taken out and waiting for deletion are not returned;
// empty places fail the cast.
std::vector<TobrinPhotoTile*> TobrinHomeView::photoTiles() const {
    std::vector<TobrinPhotoTile*> tiles;
    for (int i = 0; i < uploadedRow_->count(); ++i) {
        if (auto* tile = dynamic_cast<TobrinPhotoTile*>(uploadedRow_->itemAt(i)->widget())) {
            tiles.push_back(tile);
        }
    }
    return tiles;
}

} // namespace korvane
