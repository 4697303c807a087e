/*
 * Shows the chat library as a searchable grid of tiles whose picks can be dragged or attached to
 * the chat. A picker model holds the kind, search text, loaded items and picks; one observer
 * renders it into the widgets, and another reconciles its picks with the tray of the host's
 * current session. The view is also the grid's model and answers its calls from items_, the copy
 * taken at the last render. Picks stay in the picker until Attach writes them to the tray. When
 * the session changes, the picker model is replaced and both observers are made again.
 */
#include "KorvaneApp/AssistantScreen/TobrinLibraryView.h"

#include "Concurrency/Clock.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneApp/AssistantScreen/TobrinLibraryRules.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/PillButton.h"
#include "KorvaneApp/Widgets/RemoteImageView.h"
#include "KorvaneApp/Widgets/SegmentedPicker.h"
#include "KorvaneApp/Widgets/SelectionCheckView.h"
#include "KorvaneApp/Widgets/SettingsSeparator.h"
#include "KorvaneApp/Widgets/SpinnerView.h"
#include "KorvaneApp/Widgets/SurfaceView.h"
#include "KorvaneAppCore/assistant/ChatEntityPresentation.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "UI/Accessibility.h"
#include "UI/Announcements.h"
#include "UI/Appearance.h"
#include "UI/ImageView.h"
#include "UI/Label.h"
#include "UI/SymbolImage.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace korvane {

using TobrinLibraryRules::keysOf;

namespace {

constexpr double tileCorner = 6;
constexpr int badgeSide = 20;
constexpr int badgeInset = 5;

// The ids keep their order, so comparing two lists also notices items that merely moved.
std::vector<std::string> idsOf(const std::vector<AssistantEntity>& entities) {
    std::vector<std::string> ids;
    ids.reserve(entities.size());
    for (const auto& entity : entities) {
        ids.push_back(entity.id());
    }
    return ids;
}

} // namespace

// Stacks a picture, an icon, a caption, a ring and a badge in one recycled grid cell. The parts
// have no layout and are positioned by place().
TobrinLibraryItem::TobrinLibraryItem(QWidget* parent)
    : QWidget(parent)
    , picture_(new RemoteImageView(this))
    , icon_(new ImageView(this))
    , caption_(makeSingleLineLabel("", TobrinFont::caption(), TobrinPalette::inkSecondary(), this))
    , ring_(new SelectionRingView(this))
    , badge_(new SelectionCheckView(badgeSide, this)) {
    picture_->setCornerRadius(tileCorner);
    picture_->setEmptyColor(TobrinPalette::raised());
    icon_->setTint(TobrinPalette::inkTertiary());
    ring_->setCornerRadius(tileCorner);
    ring_->setLineWidth(2);
    ring_->setTint(TobrinPalette::accent());
    badge_->setState(SelectionCheckView::State::hidden, false);
    for (QWidget* part : std::initializer_list<QWidget*>{picture_, icon_, caption_, ring_, badge_}) {
        // The parts let the mouse through, so a click or drag on a tile is not caught by the
        // picture or the badge.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    AccessibilityTraits traits;
    traits.role = QAccessible::CheckBox;
    // The closures read the tooltip and the pick when asked, so they stay right after the cell is
    // reused for another item.
    traits.label = [this] { return toolTip().toStdString(); };
    traits.value = [this] { return std::optional<int>(isPicked_ ? 1 : 0); };
    traits.checked = [this] { return isPicked_; };
    Accessibility::setTraits(this, std::move(traits));
}

// Fills the cell for an entity. Cells are reused, so both branches set the picture as well as the
// icon; leaving one out would let the previous item's image show through.
void TobrinLibraryItem::configure(const AssistantEntity& entity) {
    const auto reference = entity.contextRef();
    const std::optional<AssistantEntityImage> image = reference ? reference->thumbnail : std::nullopt;
    if (image) {
        RemoteImageView::Source source;
        source.url = remoteImageAddress(image->url);
        source.blurhash = image->blurhash;
        source.rotation = int(image->rotation.value_or(0));
        // The aspect is set only when both sides are known and positive, which also keeps the
        // division away from zero. A 400 by 200 image gives 2.0.
        if (image->width && image->height && *image->width > 0 && *image->height > 0) {
            source.aspect = double(*image->width) / double(*image->height);
        }
        picture_->setSource(source);
        icon_->setImage(std::nullopt);
    } else {
        picture_->setSource(std::nullopt);
        icon_->setImage(SymbolImage::named(ChatEntityPresentation::kindSymbol(entity.kind()), 20));
    }
    // An entity without a context reference is named by its id.
    const std::string title = reference ? refDisplayLabel(*reference) : entity.id();
    caption_->setText(title);
    caption_->setVisible(entity.kind() != AssistantEntityKind::photo);
    setToolTip(QString::fromStdString(title));
    setAccessibleName(QString::fromStdString(title));
    // The icon and caption may have a new size hint now, and a reused cell of unchanged width gets
    // no resize event, so the parts are placed here too.
    place();
}

void TobrinLibraryItem::setPicked(bool picked) {
    // Compared before isPicked_ is overwritten, so the badge learns whether this is a real change;
    // configuring or refreshing a cell with the same pick passes false.
    const bool changed = picked != isPicked_;
    isPicked_ = picked;
    ring_->setOn(picked);
    badge_->setState(picked ? SelectionCheckView::State::checked : SelectionCheckView::State::hidden,
                     changed);
}

void TobrinLibraryItem::resizeEvent(QResizeEvent*) {
    place();
}

// Lays the parts out from the width alone: the picture is a square at the top and the caption goes
// below it. At a width of 80 the badge sits at x 55, y 5, and the caption starts at y 84, 76 wide,
// within the 102 that a captioned tile has.
void TobrinLibraryItem::place() {
    const int side = width();
    picture_->setGeometry(0, 0, side, side);
    ring_->setGeometry(0, 0, side, side);
    const QSize iconSize = icon_->sizeHint();
    icon_->setGeometry((side - iconSize.width()) / 2, (side - iconSize.height()) / 2, iconSize.width(),
                       iconSize.height());
    badge_->setGeometry(side - badgeInset - badgeSide, badgeInset, badgeSide, badgeSide);
    const int line = caption_->sizeHint().height();
    caption_->setGeometry(2, side + 4, std::max(0, side - 4), line);
}

// Builds the pane in dependency order: the model first, since the search field and the grid read
// it, then the widgets, and the observers at the end.
TobrinLibraryView::TobrinLibraryView(TobrinHost* host, std::shared_ptr<NetworkService> network, Clock& clock,
                                     QWidget* parent)
    : QWidget(parent)
    , host_(host)
    , network_(std::move(network))
    , clock_(clock) {
    GuiThread::assertIsolated("TobrinLibraryView");
    setMinimumWidth(280);
    const std::string library = TobrinTexts::text("tobrinStudio.library");
    setAccessibleName(QString::fromStdString(library));

    auto* background = new SurfaceView(this);
    background->setFillColor(TobrinPalette::canvas());
    background->setCornerRadius(0);
    background->lower();
    background->setObjectName("TobrinLibraryBackground");

    ChatSessionModel* session = host_ ? host_.get()->session() : nullptr;
    const std::vector<AssistantContextRefData> start = tray();
    model_ = std::make_shared<ChatLibraryPickerModel>(start);
    // The picks, the tray and lastTray_ start out equal, which syncWithTray takes to mean that the
    // user has changed nothing yet.
    lastTray_ = keysOf(start);
    if (session) {
        // Held weakly, so the pane can tell which chat its picks belong to without keeping that
        // chat alive.
        pickedFor_ = session->weak_from_this();
    }

    auto* title =
        makeSingleLineLabel(library, Brand::font(15, FontWeight::semibold()), TobrinPalette::ink(), this);
    auto* subtitle = makeSingleLineLabel("Drag into the chat, or pick and attach", TobrinFont::small(),
                                         TobrinPalette::inkTertiary(), this);
    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    header->addWidget(title);
    header->addWidget(subtitle);

    makeKindPicker();

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(
        QString::fromStdString(TobrinLibraryRules::searchPlaceholder(model_->kind())));
    search_->setClearButtonEnabled(true);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { searchChanged(text); });

    makeGrid(library);

    QHBoxLayout* footer = makeFooter();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    column->setSpacing(12);
    column->addLayout(header);
    column->addWidget(kinds_);
    column->addWidget(search_);
    column->addWidget(grid_, 1);
    column->addWidget(new SettingsSeparator(this));
    column->addLayout(footer);

    makeStateColumn();

    // Comes last because render() and syncWithTray() use the widgets made above.
    startLoops();
}

// The segments follow the order of allChatLibraryKinds, and kindChanged() turns a segment index
// back into a kind by that same order.
void TobrinLibraryView::makeKindPicker() {
    std::vector<std::string> labels;
    for (const auto kind : allChatLibraryKinds) {
        labels.push_back(TobrinLibraryRules::segmentLabel(kind));
    }
    kinds_ = new SegmentedPicker(
        labels, SegmentedPicker::TrackingMode::selectOne, [this](SegmentedPicker&) { kindChanged(); }, this);
    kinds_->setSegmentDistribution(SegmentedPicker::Distribution::fillEqually);
    kinds_->setControlSize(ControlSize::small);
    kinds_->setSelectedSegment(0);
    kinds_->setAccessibleName(QString::fromStdString(TobrinTexts::text("tobrinStudio.library.kinds")));
}

void TobrinLibraryView::makeGrid(const std::string& library) {
    grid_ = new RecyclingGrid(this);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->viewport()->setAutoFillBackground(false);
    grid_->setAccessibleName(QString::fromStdString(library));
    // The vertical size hint is ignored, so the grid takes the height the column has left, however
    // long its content is.
    grid_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    grid_->setModel(this);
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { loadMoreIfNeeded(); });
}

// The count of picks on the left, the button that attaches them on the right.
QHBoxLayout* TobrinLibraryView::makeFooter() {
    count_ = makeSingleLineLabel("", TobrinFont::smallMedium(), TobrinPalette::inkSecondary(), this);
    attach_ = new PillButton(TobrinTexts::text("tobrinStudio.library.attach"), std::nullopt,
                             PillButton::Tone::primary, PillButton::Size::regular, this);
    connect(attach_, &QAbstractButton::clicked, this, [this] { attachPicks(); });
    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    footer->addWidget(count_, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    footer->addWidget(attach_, 0, Qt::AlignVCenter);
    return footer;
}

// What shows while the list loads, is empty or failed: a spinner, a sentence and a retry.
void TobrinLibraryView::makeStateColumn() {
    // Not part of the column layout: it floats over the grid and is positioned by
    // placeStateColumn().
    stateColumn_ = new QWidget(this);
    // The column must keep receiving the mouse, or Try Again could not be clicked.
    stateColumn_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    spinner_ = new SpinnerView(16, 3.5, 7, 1.6, 12, stateColumn_);
    status_ = new Label("", stateColumn_);
    status_->setFont(TobrinFont::small());
    status_->setTextColor(TobrinPalette::inkTertiary());
    status_->setLineBreakMode(Label::LineBreakMode::byWordWrapping);
    status_->setHorizontalCompressionResistance(250);
    status_->setAlignment(Label::Alignment::center);
    retry_ = new PillButton("Try Again", std::nullopt, PillButton::Tone::secondary, PillButton::Size::regular,
                            stateColumn_);
    connect(retry_, &QAbstractButton::clicked, this, [this] { retryLoad(); });
    auto* state = new QVBoxLayout(stateColumn_);
    state->setContentsMargins(0, 0, 0, 0);
    state->setSpacing(8);
    state->addWidget(spinner_, 0, Qt::AlignHCenter);
    state->addWidget(status_, 0, Qt::AlignHCenter);
    state->addWidget(retry_, 0, Qt::AlignHCenter);
    spinner_->hide();
    status_->hide();
    retry_->hide();
}

// The grid is a child widget, deleted by the QWidget destructor after this class's members are
// gone. Detaching it here keeps it from calling back into items_ or model_ by then, and the
// observers go first so that no render reaches a half-destroyed view.
TobrinLibraryView::~TobrinLibraryView() {
    observers_.clear();
    grid_->setModel(nullptr);
}

// Looks the session up anew on each call, since the host may have replaced it. Without a host or a
// session the tray counts as empty.
std::vector<AssistantContextRefData> TobrinLibraryView::tray() const {
    TobrinHost* host = host_.get();
    ChatSessionModel* session = host ? host->session() : nullptr;
    return session ? session->contextRefs().refs() : std::vector<AssistantContextRefData>{};
}

// Runs again after each reseed: the old observers are dropped first, then new ones are made for
// the current model_.
void TobrinLibraryView::startLoops() {
    observers_.clear();
    observers_.emplace_back([this] { render(); });
    observers_.emplace_back([this] { syncWithTray(); });
}

void TobrinLibraryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first load waits until the pane is shown. Later shows ask again, and loadIfNeeded
    // decides whether there is anything to fetch.
    load();
}

void TobrinLibraryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The background is outside the layout, so it is sized by hand; it is found by the object name
    // the constructor gave it.
    if (auto* background = findChild<SurfaceView*>("TobrinLibraryBackground", Qt::FindDirectChildrenOnly)) {
        background->setGeometry(rect());
    }
    placeStateColumn();
}

// Centres the state column over the grid with 10 to spare on each side. A layout without a height
// for its width answers -1, and the size hint is used then. It is called after each render as
// well, because a new sentence can change the height.
void TobrinLibraryView::placeStateColumn() {
    const QRect area = grid_->geometry();
    const int width = std::max(0, area.width() - 20);
    const int height = stateColumn_->layout()->heightForWidth(width) > 0
                           ? stateColumn_->layout()->heightForWidth(width)
                           : stateColumn_->sizeHint().height();
    stateColumn_->setGeometry(area.center().x() - width / 2, area.center().y() - height / 2, width, height);
    stateColumn_->raise();
}

bool TobrinLibraryView::mayLoad() {
    TobrinHost* host = host_.get();
    // A missing host does not block loading; a host that is signed out does.
    return !host || host->signedIn();
}

void TobrinLibraryView::load() {
    loadTask_.cancel();
    // Signed out (the session was just replaced), the load under way ends here and nothing is
    // asked for nobody; the next account's session loads anew.
    if (!mayLoad()) {
        return;
    }
    // The task holds its own references to the model and the network, so reseed() can replace
    // model_ while a load is still under way.
    auto model = model_;
    auto network = network_;
    loadTask_ = lifetime_.spawn([model, network]() -> Async<void> { co_await model->loadIfNeeded(network); });
}

// Calls load on the model directly, with true, where the next page passes false. The task is not
// stored in loadTask_.
void TobrinLibraryView::retryLoad() {
    if (!mayLoad()) {
        return;
    }
    auto model = model_;
    auto network = network_;
    lifetime_.spawn([model, network]() -> Async<void> { co_await model->load(network, true); });
}

// Reached both from scrolling and from itemShown(), often many times for one page, so the cheap
// checks come first and a running load ends the call. They also explain the fixed true and false
// given to shouldLoadMore below.
void TobrinLibraryView::loadMoreIfNeeded() {
    if (!mayLoad() || !model_->hasNextPage() || model_->isLoading()) {
        return;
    }
    const int visibleBottom = grid_->scrollOffset() + grid_->viewport()->height();
    if (!TobrinLibraryRules::shouldLoadMore(true, false, visibleBottom, grid_->contentHeight())) {
        return;
    }
    auto model = model_;
    auto network = network_;
    lifetime_.spawn([model, network]() -> Async<void> { co_await model->load(network, false); });
}

void TobrinLibraryView::kindChanged() {
    // No selected segment, reported as a negative index, falls back to the first kind, and an
    // index past the end falls back to the last.
    const int index = std::max(kinds_->selectedSegment(), 0);
    const ChatLibraryKind kind =
        allChatLibraryKinds[std::size_t(std::min(index, int(allChatLibraryKinds.size()) - 1))];
    if (kind == model_->kind()) {
        return;
    }
    // The kind is set before the layout is invalidated, because layoutForWidth() reads it from the
    // model: photos use square tiles and the other kinds taller ones.
    model_->setKind(kind);
    search_->setPlaceholderText(QString::fromStdString(TobrinLibraryRules::searchPlaceholder(kind)));
    grid_->invalidateLayout();
    grid_->scrollToOffset(0);
    load();
}

// The model gets the text at once, but the load waits for searchPause. Each keystroke cancels the
// previous wait, so typing three letters quickly leads to one load, for the full text.
void TobrinLibraryView::searchChanged(const QString& text) {
    model_->setSearchText(text.toStdString());
    searchTask_.cancel();
    searchTask_ = lifetime_.spawn([this]() -> Async<void> {
        // A cancelled sleep ends the task here; going on would load for a keystroke that a later
        // one has replaced.
        if (co_await clock_.sleepReporting(searchPause) == SleepEnd::cancelled) {
            co_return;
        }
        load();
    });
}

// Copies the model's state into the widgets. It can run at any time and as often as needed, since
// it works from the current state and not from what changed.
void TobrinLibraryView::render() {
    std::vector<AssistantEntity> fresh = model_->items();
    const bool sameIds = idsOf(fresh) == idsOf(items_);
    // Replaced before reloadData(), because the grid's calls for cells and keys read items_.
    items_ = std::move(fresh);
    // With the same ids in the same order the grid is not reloaded, so a change of picks or
    // loading state updates the live cells without rebuilding them.
    if (!sameIds) {
        grid_->reloadData();
    }
    refreshVisiblePicks();

    const bool loading = model_->isLoading();
    const bool empty = items_.empty();
    // The spinner is for an empty grid; loading a further page under existing items does not show
    // it.
    spinner_->setVisible(loading && empty);
    if (loading && empty) {
        spinner_->start();
    } else {
        spinner_->stop();
    }

    const auto line = TobrinLibraryRules::status(!empty, model_->error(), model_->hasLoadedCurrentSearch(),
                                                 model_->searchText(), model_->kind());
    status_->setText(line.text.value_or(""));
    status_->setVisible(line.text.has_value());
    retry_->setVisible(line.retry);

    const auto counted = TobrinLibraryRules::countLine(model_->selected().size(), model_->isFull());
    count_->setText(counted.text);
    count_->setTextColor(counted.warning ? Brand::warning() : TobrinPalette::inkSecondary());

    attach_->setEnabled(TobrinLibraryRules::canAttach(model_->selected(), tray()));
    placeStateColumn();
}

// Brings the picks in line after the tray changed elsewhere, by comparing three sets of keys: the
// tray now, the picks, and lastTray_, the tray as last seen. Picks equal to lastTray_ mean the
// user has nothing unattached, so they follow the tray; otherwise the user's own picks are left
// alone.
void TobrinLibraryView::syncWithTray() {
    TobrinHost* host = host_.get();
    ChatSessionModel* session = host ? host->session() : nullptr;
    const std::vector<AssistantContextRefData> trayRefs =
        session ? session->contextRefs().refs() : std::vector<AssistantContextRefData>{};
    const std::set<std::string> trayKeys = keysOf(trayRefs);
    const std::set<std::string> pickedKeys = keysOf(model_->selected());
    // Another chat means the picks belong elsewhere, so they start again from its tray. An expired
    // session and no session both compare as null and do not reseed.
    if (pickedFor_.lock().get() != session) {
        reseed(trayRefs, session);
        return;
    }
    if (trayKeys == lastTray_) {
        return;
    }
    if (pickedKeys == lastTray_) {
        // For example, with picks a and b and a tray that is now b and c, a is removed here, b is
        // skipped below, and c is looked up among the loaded items. The loop runs over a copy
        // because remove() changes the selection.
        const std::vector<AssistantContextRefData> picks = model_->selected();
        for (const auto& pick : picks) {
            if (!trayKeys.contains(pick.key())) {
                model_->remove(pick);
            }
        }
        const std::vector<AssistantEntity> loaded = model_->items();
        for (const auto& reference : trayRefs) {
            if (pickedKeys.contains(reference.key())) {
                continue;
            }
            const auto found = std::find_if(loaded.begin(), loaded.end(), [&](const AssistantEntity& entity) {
                return entity.id() == reference.key();
            });
            // The model toggles entities, not references, so a tray item that is not loaded cannot
            // be added that way. A new model seeded from the whole tray takes over, and the
            // partial changes made above go with the old one.
            if (found == loaded.end()) {
                reseed(trayRefs, session);
                return;
            }
            model_->toggle(*found);
        }
    }
    // Recorded even when the user's picks were kept, so the same tray change is not considered
    // twice.
    lastTray_ = trayKeys;
}

// Swaps in a new model seeded with the references, keeping the kind and the search text so that
// the picker and the field still match it.
void TobrinLibraryView::reseed(const std::vector<AssistantContextRefData>& references,
                               ChatSessionModel* session) {
    const ChatLibraryKind kind = model_->kind();
    const std::string searchText = model_->searchText();
    model_ = std::make_shared<ChatLibraryPickerModel>(references);
    model_->setKind(kind);
    model_->setSearchText(searchText);
    // Both are updated before startLoops(); with the old values syncWithTray() would see a
    // different session and reseed again.
    pickedFor_ = session ? session->weak_from_this() : std::weak_ptr<ChatSessionModel>{};
    lastTray_ = keysOf(references);
    startLoops();
    load();
}

void TobrinLibraryView::attachPicks() {
    TobrinHost* host = host_.get();
    ChatSessionModel* session = host ? host->session() : nullptr;
    if (!session) {
        return;
    }
    session->contextRefs().setRefs(model_->selected());
    // Read back from the tray after writing, so syncWithTray() does not take the pane's own change
    // for one made elsewhere.
    lastTray_ = keysOf(session->contextRefs().refs());
    Announcements::post({TobrinLibraryRules::pickedText(model_->selected().size()), 50});
    render();
}

void TobrinLibraryView::refreshVisiblePicks() {
    // Live cells can still carry indexes from a longer list, hence the bounds check. The cast
    // holds because makeCell() creates nothing but TobrinLibraryItem.
    for (const auto& [index, cell] : grid_->liveCells()) {
        if (index < int(items_.size())) {
            static_cast<TobrinLibraryItem*>(cell)->setPicked(model_->isSelected(items_[std::size_t(index)]));
        }
    }
}

TobrinLibraryItem* TobrinLibraryView::itemView(int index) const {
    return static_cast<TobrinLibraryItem*>(grid_->cellOfItem(index));
}

// The item must be a valid index into items_.
QString TobrinLibraryView::keyOfItem(int item) const {
    return QString::fromStdString(items_[std::size_t(item)].id());
}

RecyclingGrid::Layout TobrinLibraryView::layoutForWidth(int viewportWidth) const {
    const auto tile =
        TobrinLibraryRules::tile(viewportWidth, model_ ? std::optional(model_->kind()) : std::nullopt);
    RecyclingGrid::Layout layout;
    layout.columns = TobrinLibraryRules::columns;
    // At a viewport width of 248 the tiles are 80 wide, so rows are 86 high for photos and 108 for
    // captioned kinds.
    layout.rowHeight = tile.height + TobrinLibraryRules::rowSpacing;
    layout.spacing = TobrinLibraryRules::tileSpacing;
    return layout;
}

QWidget* TobrinLibraryView::makeCell() {
    return new TobrinLibraryItem;
}

void TobrinLibraryView::configureCell(QWidget* cell, int item) {
    if (item >= int(items_.size())) {
        return;
    }
    auto* view = static_cast<TobrinLibraryItem*>(cell);
    view->configure(items_[std::size_t(item)]);
    view->setPicked(model_->isSelected(items_[std::size_t(item)]));
}

void TobrinLibraryView::itemShown(int item) {
    // With 30 items, those from index 24 on trigger the check; with six or fewer, each one does.
    if (item >= int(items_.size()) - TobrinLibraryRules::loadMoreLead) {
        loadMoreIfNeeded();
    }
}

// Uses the grid's selection as a click signal: each selected item is toggled in the model, which
// holds the real picks, and the grid's selection is then emptied so that the same tile can be
// clicked again to unpick it.
void TobrinLibraryView::selectionChanged(const std::set<int>&) {
    const std::set<int> chosen = grid_->selectedItems();
    for (const int index : chosen) {
        if (index < int(items_.size())) {
            model_->toggle(items_[std::size_t(index)]);
        }
    }
    refreshVisiblePicks();
    grid_->setSelectedItems({});
}

QMimeData* TobrinLibraryView::dragData(int item) {
    if (item >= int(items_.size())) {
        return nullptr;
    }
    const auto reference = items_[std::size_t(item)].contextRef();
    // An item without a context reference yields no drag data.
    return reference ? TobrinLibraryRules::dragData(*reference) : nullptr;
}

// Gives the same wording as the tile's caption and tooltip, taken from items_ so that it needs no
// cell.
QString TobrinLibraryView::accessibleText(int item) const {
    if (item >= int(items_.size())) {
        return {};
    }
    const auto reference = items_[std::size_t(item)].contextRef();
    return QString::fromStdString(reference ? refDisplayLabel(*reference) : items_[std::size_t(item)].id());
}

} // namespace korvane
