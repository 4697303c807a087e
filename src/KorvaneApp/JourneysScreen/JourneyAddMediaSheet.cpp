/*
 * Lets the user pick library photos and videos as tiles in two grids and hands the add itself to a
 * shared model. A press on a tile toggles its id in the model, and render() copies the model's
 * tab, items, selection text, problem and busy state into the widgets. The constructor has to make
 * every widget before it starts observing render(), which writes to nearly all of them. The add
 * runs in a task that holds only the model, while a second task tied to the sheet waits for its
 * answer and closes the sheet or keeps it open.
 */
#include "KorvaneApp/JourneysScreen/JourneyAddMediaSheet.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/OverlayBadge.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/SelectionCheckView.h"
#include "KorvaneApp/Widgets/StateMessageView.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "UI/Accessibility.h"
#include "UI/Label.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

// The children are created from the bottom up: Qt stacks later siblings above earlier ones, so the
// ring, tick, badge and mark all lie over the picture.
JourneyPickTileView::JourneyPickTileView(QWidget* parent)
    : JourneyPressableView(parent)
    , image_(new RemoteImageView(this))
    , ring_(new SelectionRingView(this))
    , tick_(new SelectionCheckView(22, this))
    , badge_(new JourneyDurationBadge(this))
    , added_(new OverlayBadge(true, false, this)) {
    focusRadius = 8;
    image_->setCornerRadius(8);
    image_->setEmptyColor(Brand::dynamicColor(0xF5F5F5, 0x1A1A1A));
    ring_->setCornerRadius(8);
    ring_->setLineWidth(3);
    ring_->setTint(Brand::dynamicColor(0x5753D4, 0xA8A6FF));
    added_->label()->setText("In this journey");
    added_->hide();
    badge_->hide();
    AccessibilityTraits traits;
    traits.role = QAccessible::CheckBox;
    // These callbacks read the fields when they are called, so apply() can change the state
    // without setting the traits again. A tile already in the journey reads as checked but not
    // enabled.
    traits.label = [this] { return accessibility_; };
    traits.checked = [this] { return selected_ || addedState_; };
    traits.enabled = [this] { return !addedState_; };
    traits.press = [this] { return accessibilityPress(); };
    Accessibility::setTraits(this, std::move(traits));
}

// Places the children from the tile's own size and never reads the event, which is null when
// apply() calls this.
void JourneyPickTileView::resizeEvent(QResizeEvent* event) {
    JourneyPressableView::resizeEvent(event);
    image_->setGeometry(rect());
    ring_->setGeometry(rect());
    // The tick keeps 7 from the top and right edges: in a tile 150 wide it starts at 150 - 7 - 22
    // = 121 and ends at 143.
    tick_->setGeometry(width() - 7 - 22, 7, 22, 22);
    const QSize badge = badge_->sizeHint();
    // The badge hangs 6 above the bottom edge: 18 high in a tile of 150, it starts at 126 and ends
    // at 144.
    badge_->setGeometry(6, height() - 6 - badge.height(), badge.width(), badge.height());
    const QSize mark = added_->sizeHint();
    added_->setGeometry((width() - mark.width()) / 2, (height() - mark.height()) / 2, mark.width(),
                        mark.height());
}

// Shows one state of the tile and lays it out again. Whoever fills the tile must set the badge's
// text before this call, as the layout measures the badge.
void JourneyPickTileView::apply(bool selected, bool added, const std::string& text) {
    selected_ = selected;
    addedState_ = added;
    ring_->setOn(selected);
    ring_->setVisible(selected);
    // Being in the journey wins over being selected: such a tile has no tick at all.
    tick_->setState(added      ? SelectionCheckView::State::hidden
                    : selected ? SelectionCheckView::State::checked
                               : SelectionCheckView::State::offered,
                    isVisible());
    added_->setVisible(added);
    if (added) {
        // The picture takes ownership of the effect and deletes the one it had, so a new one per
        // call does not pile up. Passing null below removes the dimming the same way.
        auto* dim = new QGraphicsOpacityEffect(image_);
        dim->setOpacity(0.45);
        image_->setGraphicsEffect(dim);
    } else {
        image_->setGraphicsEffect(nullptr);
    }
    accessibility_ = added ? text + ", in this journey" : text;
    setAccessibleName(QString::fromStdString(accessibility_));
    // A new badge text changes the badge's size hint but not the tile's size, so no resize event
    // would come to place it.
    resizeEvent(nullptr);
}

namespace {

// The next page of a pick grid when there is one and neither a fetch nor a failed one stands.
template <class Query> void fetchNextPickPageIfDue(Query& query) {
    // The null and empty tests must stay ahead of back(), which needs at least one page. The
    // call's result is dropped because showLoadState() reads progress and failure from the query
    // itself.
    if (query.pages() && !query.pages()->empty() && query.pages()->back().hasNextPage &&
        !query.isFetching() && !query.isFetchNextPageError()) {
        (void)query.fetchNextPage();
    }
}

} // namespace

JourneyAddMediaSheet::JourneyAddMediaSheet(std::shared_ptr<JourneyAddMediaModel> model, QWidget* parent)
    : QDialog(parent)
    , model_(std::move(model)) {
    setObjectName(QStringLiteral("JourneyAddMediaSheet"));
    setWindowTitle(QStringLiteral("Add to Journey"));
    // The order of these calls matters: followGridEnds() and makeBody() use the grids made before
    // them, and makeFooterBar() also makes the problem label that the root layout takes below.
    QHBoxLayout* header = makeHeader();
    makePhotoGrid();
    makeVideoGrid();
    followGridEnds();
    QWidget* body = makeBody();
    QHBoxLayout* footerBar = makeFooterBar();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 20);
    root->setSpacing(12);
    root->addLayout(header);
    root->addWidget(body);
    root->addWidget(problem_);
    root->addLayout(footerBar);
    setFixedWidth(640);

    connect(cancelButton_, &QPushButton::clicked, this, [this] { reject(); });
    connect(addButton_, &QPushButton::clicked, this, [this] { addPressed(); });

    // Both tabs load at once, whichever shows.
    model_->photos()->refetchIfStale();
    model_->videos()->refetchIfStale();
    // This comes after all widgets exist because render() writes to them. The lifetime is the last
    // member declared and so is destroyed first, while the model pointer and the child widgets are
    // still there.
    lifetime_.own(std::make_unique<Observing>([this] { render(); }));
    // The sheet is as tall as its content.
    adjustSize();
    // The keyboard starts in one place whether the pictures came before the sheet showed or
    // after: the grid is hidden while they load and takes the first focus when it is not.
    cancelButton_->setFocus(Qt::OtherFocusReason);
}

QHBoxLayout* JourneyAddMediaSheet::makeHeader() {
    auto* title = makeSingleLineLabel("Add to Journey", Brand::font(15, FontWeight::semibold()),
                                      Brand::dynamicColor(0x0A0A0A, 0xF5F5F5), this);
    // The order of the titles fixes the segment numbers, 0 for photos and 1 for videos, which
    // render() and tabChanged() both rely on.
    tabs_ = new SegmentedPicker(
        {"Photos", "Videos"}, SegmentedPicker::TrackingMode::selectOne,
        [this](SegmentedPicker&) { tabChanged(); }, this);
    tabs_->setSelectedSegment(0);
    tabs_->setAccessibleName(QStringLiteral("Show"));
    // The layout is made without a parent; it gets one when the constructor adds it to the root
    // layout.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(tabs_);
    return header;
}

void JourneyAddMediaSheet::makePhotoGrid() {
    photoGrid_ = new JourneyPhotoPickGrid(
        journeyPickShape(), [] { return new JourneyPickTileView; },
        [this](JourneyPickTileView& tile, const JourneyMediaPhoto& photo, int) {
            RemoteImageView::Source source;
            source.url = remoteImageAddress(photo.thumbnailUrl);
            source.blurhash = photo.blurhash;
            source.rotation = static_cast<int>(photo.rotation);
            tile.image()->setSource(source);
            tile.badge()->hide();
            // The tile keeps no choice of its own: both states are looked up in the model by the
            // photo's id whenever the tile is filled.
            tile.apply(model_->selectedPhotos().contains(photo.id), model_->addedPhotos().contains(photo.id),
                       "Photo");
            // The press handler holds the model weakly and a copy of the id, so it neither keeps
            // the model alive nor refers to the photo passed in here. If the model is gone, a
            // press does nothing.
            std::weak_ptr<JourneyAddMediaModel> weak = model_;
            tile.onPress.subscribe(tile.rebind(), [weak, id = photo.id] {
                if (auto model = weak.lock()) {
                    model->togglePhoto(id);
                }
            });
            tile.setFocusPolicy(Qt::StrongFocus);
        },
        this);
}

void JourneyAddMediaSheet::makeVideoGrid() {
    // Works as the photo grid does, except that a video may carry a duration and its added state
    // comes from isVideoLocked().
    videoGrid_ = new JourneyVideoPickGrid(
        journeyPickShape(), [] { return new JourneyPickTileView; },
        [this](JourneyPickTileView& tile, const JourneyVideoItem& video, int) {
            RemoteImageView::Source source;
            source.url = remoteImageAddress(video.thumbnailUrl);
            source.blurhash = video.blurhash;
            tile.image()->setSource(source);
            tile.badge()->setVisible(video.durationSeconds.has_value());
            // Set ahead of apply(), whose layout sizes the badge by this text. Without a duration
            // the text is cleared and the badge hidden.
            tile.badge()->setText(
                video.durationSeconds ? DisplayFormat::formatClockDuration(*video.durationSeconds) : "");
            // A video titled "Harbour" that is already added reads "Video, Harbour, in this
            // journey".
            tile.apply(model_->selectedVideos().contains(video.id), model_->isVideoLocked(video.id),
                       "Video, " + video.title);
            std::weak_ptr<JourneyAddMediaModel> weak = model_;
            tile.onPress.subscribe(tile.rebind(), [weak, id = video.id] {
                if (auto model = weak.lock()) {
                    model->toggleVideo(id);
                }
            });
            tile.setFocusPolicy(Qt::StrongFocus);
        },
        this);
}

void JourneyAddMediaSheet::followGridEnds() {
    // A failed further page is fetched again by a tab switch only: the grids report the end on
    // every pass, and a retry per pass would send a request per layout while the failure lasts.
    photoGrid_->onNearEnd.subscribe(lifetime_, [this] {
        // Both grids stay subscribed, so the tab is tested to keep the hidden one from loading
        // pages that nobody is looking at.
        if (model_->tab() == JourneyAddMediaModel::Tab::photos) {
            fetchNextPickPageIfDue(*model_->photos());
        }
    });
    videoGrid_->onNearEnd.subscribe(lifetime_, [this] {
        if (model_->tab() == JourneyAddMediaModel::Tab::videos) {
            fetchNextPickPageIfDue(*model_->videos());
        }
    });
}

// The grids, the message shown in their place and the footnote under them.
QWidget* JourneyAddMediaSheet::makeBody() {
    message_ = new StateMessageView("photo.on.rectangle", "", "", nullptr, this);
    footer_ = makeSingleLineLabel("", JourneyFont::caption(), Brand::textSecondary(), this);
    footer_->setAlignment(Label::Alignment::center);
    auto* body = new QWidget(this);
    // The fixed height keeps the sheet from changing size when a message replaces a grid or the
    // tab changes.
    body->setFixedHeight(420);
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 4, 0, 12);
    bodyColumn->setSpacing(12);
    // Both grids and the message have the same stretch, but hidden widgets take no room in a
    // layout, so the one shown fills the space above the footnote.
    bodyColumn->addWidget(photoGrid_, 1);
    bodyColumn->addWidget(videoGrid_, 1);
    bodyColumn->addWidget(message_, 1);
    bodyColumn->addWidget(footer_);
    return body;
}

// What went wrong, the selection, the spinner, Cancel and Add.
QHBoxLayout* JourneyAddMediaSheet::makeFooterBar() {
    // Made here but left out of the returned bar: the constructor puts it on a row of its own
    // above.
    problem_ = new Label("", this);
    problem_->setFont(JourneyFont::caption());
    problem_->setTextColor(Brand::dynamicColor(0xC8341F, 0xE04A33));
    problem_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    problem_->setHorizontalCompressionResistance(250);
    problem_->hide();
    selection_ = makeSingleLineLabel("", JourneyFont::caption(), Brand::textSecondary(), this);
    spinner_ = makeJourneySpinner(this);
    spinner_->hide();
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    // Cancel has the first focus, and a focused auto-default button would take the Return key.
    // With this off, Return reaches the default button, Add.
    cancelButton_->setAutoDefault(false);
    addButton_ = new QPushButton(QStringLiteral("Add"), this);
    addButton_->setDefault(true);
    auto* footerBar = new QHBoxLayout;
    footerBar->setSpacing(8);
    footerBar->addWidget(selection_);
    footerBar->addStretch();
    footerBar->addWidget(spinner_);
    footerBar->addWidget(cancelButton_);
    footerBar->addWidget(addButton_);
    return footerBar;
}

// Sets the message and the footnote for the tab shown. During a first load there are no items, so
// the message shows and the footnote is hidden; once items are there and a further page is
// loading, it is the other way round.
template <class Item>
void JourneyAddMediaSheet::showLoadState(const InfiniteQuery<Item>& query, const std::string& noun) {
    const auto items = query.items();
    const bool pending = query.status() == QueryStatus::pending;
    // An error counts as a failed load only while no page has arrived. When a later page fails,
    // the tiles stay and the footnote tells of it.
    const bool noPages = !query.pages() || query.pages()->empty();
    const auto text = journeyPickLoadMessage(pending, query.status() == QueryStatus::error && noPages,
                                             query.errorMessage(), items.size(), noun);
    message_->setVisible(items.empty() || pending);
    footer_->setVisible(!items.empty());
    if (text) {
        message_->messageLabel()->setText(*text);
        message_->messageLabel()->setVisible(!text->empty());
    }
    footer_->setText(journeyPickFooter(query.isFetchingNextPage(), query.isFetchNextPageError()));
}

// Brings the widgets in line with the model. showLoadState() must run before the grids' visibility
// is set, because that depends on whether the message is shown.
void JourneyAddMediaSheet::render() {
    const bool videos = model_->tab() == JourneyAddMediaModel::Tab::videos;
    // The results of the four reads below are dropped: the sets matter to the tiles, which the
    // grids fill through their callbacks, and reading them here makes them part of the observed
    // pass too.
    tabs_->setSelectedSegment(videos ? 1 : 0);
    (void)model_->selectedPhotos();
    (void)model_->selectedVideos();
    (void)model_->addedPhotos();
    (void)model_->addedVideos();
    const bool adding = model_->isAdding();
    // Both grids get their items whichever tab shows, so a switch only has to change visibility.
    photoGrid_->setItems(model_->photos()->items());
    videoGrid_->setItems(model_->videos()->items());
    if (videos) {
        showLoadState(*model_->videos(), "finished videos");
    } else {
        showLoadState(*model_->photos(), "photos");
    }
    // The grid of the tab shown, unless its message takes the place.
    photoGrid_->setVisible(!videos && !message_->isVisibleTo(this));
    // While the sheet itself is hidden, isVisible() would be false even for a message due to
    // appear, and the grid would be shown along with it. isVisibleTo() leaves the sheet's own
    // state out.
    videoGrid_->setVisible(videos && !message_->isVisibleTo(this));
    selection_->setText(model_->selectionText());
    if (const auto& message = model_->message()) {
        problem_->setText(*message);
        problem_->show();
    } else {
        problem_->hide();
    }
    addButton_->setEnabled(model_->canAdd());
    spinner_->setVisible(adding);
    tabs_->setEnabled(!adding);
    // During an add the picker takes ownership of this effect. Otherwise it is never installed and
    // is deleted below; left alone, one would gather under the picker with every pass.
    auto* fade = new QGraphicsOpacityEffect(tabs_);
    fade->setOpacity(adding ? 0.5 : 1.0);
    tabs_->setGraphicsEffect(adding ? fade : nullptr);
    if (!adding) {
        delete fade;
    }
}

void JourneyAddMediaSheet::tabChanged() {
    const auto tab =
        tabs_->selectedSegment() == 1 ? JourneyAddMediaModel::Tab::videos : JourneyAddMediaModel::Tab::photos;
    if (tab != model_->tab()) {
        model_->setTab(tab);
    }
    // This stands outside the test above, so a failed page is tried again even if the tab is the
    // one the model already had.
    if (tab == JourneyAddMediaModel::Tab::videos && model_->videos()->isFetchNextPageError()) {
        (void)model_->videos()->fetchNextPage();
    }
    if (tab == JourneyAddMediaModel::Tab::photos && model_->photos()->isFetchNextPageError()) {
        (void)model_->photos()->fetchNextPage();
    }
}

// Cancel calls this, and so does QDialog for Escape and for closing the window, so none of them
// closes the sheet during an add.
void JourneyAddMediaSheet::reject() {
    if (model_->isAdding()) {
        return;
    }
    QDialog::reject();
}

// Checks canAdd() itself, since it is public and can be called without the button, whose enabled
// state is only as fresh as the last render().
void JourneyAddMediaSheet::addPressed() {
    if (!model_->canAdd()) {
        return;
    }
    // The add is the model's and finishes if the sheet closes first; the sheet only follows it.
    auto add = [model = model_]() -> Async<bool> { co_return co_await model->add(); };
    auto adding = spawn(GuiThread::executor(), std::move(add));
    // Only this second task touches the sheet, so it belongs to the sheet's lifetime; the first
    // one captures the model alone.
    lifetime_.spawn([this, adding]() -> Async<void> {
        // False means nothing keeps the sheet open. It then closes through accept(), which does
        // not pass the test in reject().
        const bool stays = co_await adding;
        if (!stays) {
            accept();
            co_return;
        }
        // The problem line is put on screen by render(); here the same text is only announced to
        // assistive technology.
        if (const auto& message = model_->message()) {
            postAccessibilityAnnouncement(*message, true);
        }
    });
}

void JourneyAddMediaSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The colour is resolved at each paint, so nothing has to be stored or updated when the
    // appearance changes.
    painter.fillRect(rect(), Brand::surface().resolve(this));
}

} // namespace korvane
