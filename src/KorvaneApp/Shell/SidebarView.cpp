/*
 * Builds the sidebar column and keeps it in step with the application. The chat model and the
 * search filter are turned into chatRows_, the outline gets its cells from makeCell(), and
 * observers rerun the matching refresh when the state they read changes. A click travels the other
 * way, from the outline through selectionChanged() to the controller, whose selection comes back
 * through syncSelection(). updatingSelection_ keeps the two directions apart, so that a selection
 * made by code is not taken for a click. The badges live in fields because cells are rebuilt with
 * the rows.
 */
#include "KorvaneApp/Shell/SidebarView.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneApp/App/AccountActions.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/Camera/CameraModel.h"
#include "KorvaneApp/Runtime/SidebarChatsModel.h"
#include "KorvaneApp/Shell/AccountViews.h"
#include "KorvaneApp/Shell/ScreenFactory.h"
#include "KorvaneApp/Shell/ShellSymbols.h"
#include "KorvaneApp/Shell/SidebarCells.h"
#include "KorvaneApp/Shell/SidebarOutline.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/OpenLink.h"
#include "KorvaneUploadText/UploadCommandTexts.h"
#include "KorvaneUploadText/UploadText.h"
#include "Text/TimeZone.h"
#include "UI/CommandRouting.h"
#include "UI/SystemColor.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace korvane {

namespace {

// The colour is resolved for the given widget at the moment of the call, so an icon keeps that
// tint. The account menu gets the current one because it is built anew each time it opens.
QIcon menuIcon(std::string_view name, QWidget* tintFrom) {
    return shellSymbolIcon(name, SystemColor::label().resolve(tintFrom), 13);
}

} // namespace

// chats_ is taken from the member runtime_, since the parameter has been moved from by then. The
// order in the body matters too: rebuildChatRows() calls now, so the clock is set first, and the
// outline has its handlers and rows before the observers are set up.
SidebarView::SidebarView(std::shared_ptr<AppController> app, std::shared_ptr<SessionRuntime> runtime,
                         QWidget* parent)
    : QWidget(parent)
    , app_(std::move(app))
    , runtime_(std::move(runtime))
    , chats_(runtime_->sidebarChats())
    , outline_(new SidebarOutline)
    , scroll_(new QScrollArea(this))
    , search_(new QLineEdit(this))
    , account_(new AccountRowView(this)) {
    GuiThread::assertIsolated("SidebarView");
    setObjectName(QStringLiteral("KorvaneSidebar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    now = [] { return std::chrono::system_clock::now(); };

    setUpSearch();
    setUpScroll();
    account_->setFixedHeight(46);
    account_->onClick.subscribe(lifetime_, [this] { showAccountMenu(); });
    layOutColumn();
    connectOutline();
    hookSearchShortcut();

    rebuildChatRows();
    reloadOutline();
    observeState();
}

void SidebarView::setUpSearch() {
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setFont(Brand::font(13, FontWeight::regular()).qfont());
    search_->setAccessibleName(QStringLiteral("Search chats"));
    search_->setToolTip(QStringLiteral("Search chats (Ctrl+K)"));
    search_->setClearButtonEnabled(true);
    search_->installEventFilter(this);
    // Runs for typing and for the clear button alike. filter_ keeps the text, so a later reload
    // caused by the model applies the same filter.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_ = text.toStdString();
        reloadChats();
    });
}

void SidebarView::setUpScroll() {
    // The outline was created without a parent; the scroll area takes ownership of it here.
    scroll_->setWidget(outline_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The outline in it takes the keyboard; the scroll area itself is no stop for Tab.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);
    // setWidget() turns automatic background filling on for its widget, so this has to come after
    // it for the sidebar's own background to show through.
    outline_->setAutoFillBackground(false);
}

void SidebarView::layOutColumn() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 8);
    column->setSpacing(6);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 0, 10, 0);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);
    // The stretch of 1 hands the spare height to the outline; the search field and the account row
    // keep theirs.
    column->addWidget(scroll_, 1);
    auto* accountRow = new QHBoxLayout;
    accountRow->setContentsMargins(8, 0, 8, 0);
    accountRow->addWidget(account_);
    column->addLayout(accountRow);
}

void SidebarView::connectOutline() {
    outline_->shouldSelect = [this](const SidebarNode& node) {
        // The load-more row acts as a button: it asks the model for more and refuses the
        // selection, so the current row stays selected. With no loadMore hook set, the click does
        // nothing.
        if (node.kind == SidebarNode::Kind::loadMore) {
            if (chats_->loadMore) {
                chats_->loadMore();
            }
            return false;
        }
        return sidebarNodeSelectable(node);
    };
    outline_->onSelectionChanged.subscribe(lifetime_, [this] { selectionChanged(); });
    // A click on the row already selected brings no new selection, so it has its own event. It is
    // passed on only when sidebarReselection() yields an item for the row.
    outline_->onReselect.subscribe(lifetime_, [this](int row) {
        if (const auto item = sidebarReselection(outline_->nodes()[std::size_t(row)], app_->selection())) {
            onItemReselected(*item);
        }
    });
    outline_->onContextMenu.subscribe(lifetime_, [this](const SidebarNode& node, QPoint at) {
        QMenu* menu = makeContextMenu(node);
        // An empty menu is freed at once: it is never shown, so it would never close and would
        // stay a child of the sidebar until the sidebar goes.
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
}

void SidebarView::hookSearchShortcut() {
    // The model outlives the sidebar (it belongs to the run): its hook ends with the sidebar.
    chats_->focusSearch = [this] {
        if (window()) {
            search_->setFocus(Qt::ShortcutFocusReason);
            search_->selectAll();
        }
    };
    // The cleanup holds its own reference to the model, so it needs none of the view's fields when
    // it runs.
    lifetime_.add([chats = chats_] { chats->focusSearch = nullptr; });
}

void SidebarView::observeState() {
    // Follows the selection and the open chat, which syncSelection() reads, and the signed-in user
    // for the account row.
    lifetime_.own(std::make_unique<Observing>([this] {
        syncSelection();
        account_->update(runtime_->auth()->user());
    }));
    // The results of the two reads are not used; reading makes this observer depend on the entries
    // and on whether more can be loaded, whichever branch reloadChats() takes.
    lifetime_.own(std::make_unique<Observing>([this] {
        (void)chats_->entries();
        (void)chats_->canLoadMore();
        reloadChats();
    }));
    // The badges have observers of their own, so an upload's progress or a camera's change does
    // not recompute the chat rows.
    lifetime_.own(std::make_unique<Observing>([this] { refreshUploadBadge(); }));
    lifetime_.own(std::make_unique<Observing>([this] { refreshCameraBadge(); }));
}

// A menu that has already been destroyed has cleared the QPointer, and deleting null does nothing.
SidebarView::~SidebarView() {
    // The account menu goes while the row it opens from is still there.
    delete menu_.data();
}

QWidget* SidebarView::makeCell(const SidebarNode& node) {
    switch (node.kind) {
    case SidebarNode::Kind::item: {
        auto* cell = new SidebarCell(node.item);
        // A new cell must get the stored badge here: the refresh methods return early when the
        // badge has not changed, so they would leave a rebuilt cell blank.
        if (node.item == SidebarItem::upload) {
            cell->badge()->apply(uploadBadge_);
        } else if (node.item == SidebarItem::camera) {
            cell->badge()->apply(cameraBadge_);
        }
        return cell;
    }
    case SidebarNode::Kind::section:
        return makeSidebarTextCell(SidebarTextRow::section, node.text);
    case SidebarNode::Kind::chatGroup:
        return makeSidebarTextCell(SidebarTextRow::chatGroup, node.text);
    case SidebarNode::Kind::chat: {
        auto* cell = new SidebarChatCell;
        cell->setTitle(sidebarChatTitle(*chats_, node.text));
        return cell;
    }
    case SidebarNode::Kind::loadMore:
        return makeSidebarTextCell(SidebarTextRow::loadMore, showMoreText);
    }
    // Reached only for a kind outside the cases above; the outline still gets a widget and not
    // null.
    return new QWidget;
}

// Null when the cell found for the row is missing or of another type, so callers test the result
// before touching its badge.
SidebarCell* SidebarView::itemCell(SidebarItem item) const {
    return dynamic_cast<SidebarCell*>(outline_->cellAt(outline_->rowOf(SidebarNode::ofItem(item))));
}

void SidebarView::rebuildChatRows() {
    chatRows_ = sidebarChatRows(*chats_, filter_, now(), Text::TimeZone::current());
}

void SidebarView::reloadOutline() {
    // setRows() may change the selection while it replaces the rows. The flag keeps
    // selectionChanged() from navigating because of that.
    updatingSelection_ = true;
    outline_->setRows(sidebarRows(chatRows_), [this](const SidebarNode& node) { return makeCell(node); });
    updatingSelection_ = false;
}

void SidebarView::reloadChats() {
    GuiThread::assertIsolated("reloadChats");
    // The rows are compared before and after. A renamed chat can leave them equal, since a chat
    // row's title is looked up in the model from node.text; only its cell's title is then set. A
    // chat added, removed or filtered out makes them differ and rebuilds the outline.
    const auto old = chatRows_;
    rebuildChatRows();
    if (old == chatRows_) {
        // The same rows: titles change in place, the selection and the scroll position stay.
        for (const auto& node : chatRows_) {
            if (node.kind == SidebarNode::Kind::chat) {
                if (auto* cell = dynamic_cast<SidebarChatCell*>(outline_->cellAt(outline_->rowOf(node)))) {
                    cell->setTitle(sidebarChatTitle(*chats_, node.text));
                }
            }
        }
    } else {
        reloadOutline();
    }
    // Needed after both branches: a rebuild makes new cells, and the wanted row may have moved or
    // gone.
    syncSelection();
}

// Carries the application's state into the outline. The wanted row is worked out afresh from the
// selection and the open chat, so calling this again with nothing changed is harmless.
void SidebarView::syncSelection() {
    GuiThread::assertIsolated("syncSelection");
    const SidebarNode wanted = wantedSidebarNode(app_->selection(), chats_->openChatID());
    const int row = outline_->rowOf(wanted);
    updatingSelection_ = true;
    outline_->selectRow(row);
    // Called directly as well as from selectionChanged(), so the cells are right even if
    // selectRow() has no change to report.
    updateRowStates();
    updatingSelection_ = false;
}

// The row states are updated for each change, but only a change made by the user goes on to the
// controller.
void SidebarView::selectionChanged() {
    updateRowStates();
    if (updatingSelection_) {
        return;
    }
    const int row = outline_->selectedRow();
    if (row < 0) {
        return;
    }
    applySidebarChoice(sidebarChoice(outline_->nodes()[std::size_t(row)], app_->selection()), *app_);
}

// Only item rows have a SidebarCell; the cast skips headers and chats. With row 2 selected, row 2
// becomes active and the other item cells inactive; with -1 no row matches and all of them become
// inactive.
void SidebarView::updateRowStates() {
    const int selected = outline_->selectedRow();
    for (int row = 0; row < int(outline_->nodes().size()); ++row) {
        if (auto* cell = dynamic_cast<SidebarCell*>(outline_->cellAt(row))) {
            cell->setActive(row == selected);
        }
    }
}

void SidebarView::refreshUploadBadge() {
    auto uploads = runtime_->transfers()->uploads();
    // Read before the early return, so the observer follows the selection even while there are no
    // uploads. The badge depends on it, because the presenter is told whether the Upload screen is
    // on show.
    const SidebarItem selection = app_->selection();
    if (!uploads) {
        return;
    }
    auto badge = UploadPresenter::sidebarBadge(uploads->state(), uploads->review(),
                                               selection == SidebarItem::upload, UploadText::locale());
    // The observer can run often during a transfer; an equal badge ends here without touching the
    // cell.
    if (badge == uploadBadge_) {
        return;
    }
    uploadBadge_ = std::move(badge);
    if (auto* cell = itemCell(SidebarItem::upload)) {
        cell->badge()->apply(uploadBadge_);
    }
}

void SidebarView::refreshCameraBadge() {
    // Read on every run, so the loop keeps following the camera whether or not the row exists.
    const bool connected = runCameraModel(*runtime_)->state().phase == CameraPhase::connected;
    // Starts as the empty badge, so a camera that disconnects clears the dot through the same
    // comparison and assignment.
    UploadPresenter::SidebarBadge badge;
    if (connected) {
        badge.value =
            UploadPresenter::SidebarBadge::Dot{UploadPresenter::DotTone::accent, "Camera connected"};
    }
    if (badge == cameraBadge_) {
        return;
    }
    cameraBadge_ = std::move(badge);
    if (auto* cell = itemCell(SidebarItem::camera)) {
        cell->badge()->apply(cameraBadge_);
    }
}

// Escape in the search field works in two steps: with text it clears the filter and shows the full
// list, and without text it moves the keyboard to the outline. Both consume the key, so it goes no
// further.
bool SidebarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (!search_->text().isEmpty()) {
            search_->clear();
            filter_.clear();
            reloadChats();
        } else {
            outline_->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The menu is a child of the sidebar, but the caller has to show or delete it. A chat's ID is also
// stored as each action's data.
QMenu* SidebarView::makeContextMenu(const SidebarNode& node) {
    auto* menu = new QMenu(this);
    const auto* entry = sidebarChatEntry(*chats_, node);
    if (!entry) {
        return menu;
    }
    // The ID is copied because entry points into the model, whose entries may change while the
    // menu is open.
    const std::string id = entry->id;
    QAction* rename = menu->addAction(QStringLiteral("Rename…"));
    rename->setData(QString::fromStdString(id));
    // The model's hooks are optional; without one the action is shown but greyed out.
    rename->setEnabled(bool(chats_->rename));
    connect(rename, &QAction::triggered, this, [this, id] { renameChat(id); });
    QAction* remove = menu->addAction(QStringLiteral("Delete…"));
    remove->setData(QString::fromStdString(id));
    remove->setEnabled(bool(chats_->delete_));
    connect(remove, &QAction::triggered, this, [this, id] { deleteChat(id); });
    return menu;
}

// Looks the chat up again by its ID, so a chat that went away after the menu opened is left alone.
// deleteChat() does the same.
void SidebarView::renameChat(const std::string& id) {
    if (const auto* entry = sidebarChatEntry(*chats_, SidebarNode::chat(id)); entry && chats_->rename) {
        chats_->rename(*entry);
    }
}

void SidebarView::deleteChat(const std::string& id) {
    if (const auto* entry = sidebarChatEntry(*chats_, SidebarNode::chat(id)); entry && chats_->delete_) {
        chats_->delete_(*entry);
    }
}

void SidebarView::showAccountMenu() {
    GuiThread::assertIsolated("showAccountMenu");
    // At most one account menu exists; one still there from an earlier call is replaced.
    delete menu_.data();
    auto* menu = new QMenu(this);
    menu_ = menu;
    menu->setObjectName(QStringLiteral("KorvaneAccountMenu"));
    // The menu is as wide as the account row but at least 260: a row of 220 gives 260, a row of
    // 300 gives 300. The header gets the same width.
    const int width = std::max(account_->width(), 260);
    menu->setMinimumWidth(width);
    if (const auto& user = runtime_->auth()->user()) {
        auto* header = new QWidgetAction(menu);
        header->setDefaultWidget(new AccountMenuHeaderView(*user, width));
        // The header only shows who is signed in; disabled, it cannot be chosen.
        header->setEnabled(false);
        menu->addAction(header);
        menu->addSeparator();
    }
    auto add = [&](const QString& title, std::string_view symbol, std::function<void()> run) {
        QAction* action = menu->addAction(menuIcon(symbol, this), title);
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
        return action;
    };
    add(QStringLiteral("Profile"), "person.crop.circle", [this] { openProfile(); });
    // Answered by the application's delegate along the chain of responders.
    auto* settings = new CommandAction(QStringLiteral("Settings…"), QStringLiteral("showSettings:"), menu);
    settings->setIcon(menuIcon("gearshape", this));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu->addAction(settings);
    menu->addSeparator();
    add(QStringLiteral("Manage Storage"), "externaldrive", [this] { openStorage(); });
    auto* help = new CommandAction(QStringLiteral("Korvane Help"), QStringLiteral("openHelp:"), menu);
    help->setIcon(menuIcon("questionmark.circle", this));
    menu->addAction(help);
    menu->addSeparator();
    add(QStringLiteral("Sign Out…"), "rectangle.portrait.and.arrow.right", [this] { signOut(); });
    validateCommandsOnShow(menu);

    account_->setOpen(true);
    connect(menu, &QMenu::aboutToHide, this, [this] { account_->setOpen(false); });
    // The menu is inside its own signal here and the chosen action may still have to fire, so it
    // is deleted from the event loop and not at once.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // Above the row, left-aligned with it, its bottom 6 points over the row's top.
    const QPoint at = account_->mapToGlobal(QPoint(0, -(menu->sizeHint().height() + 6)));
    // For a menu 200 high the point lies at y = -206 in the row's coordinates, which puts the
    // menu's bottom at -6.
    menu->popup(at);
}

void SidebarView::openProfile() {
    if (app_->selection() != SidebarItem::profile) {
        app_->setSelection(SidebarItem::profile);
    }
}

void SidebarView::openStorage() {
    const auto& user = runtime_->auth()->user();
    // With nobody signed in the slug is empty and userWebURL() decides on the address without it.
    std::optional<std::string> slug = user ? user->slug : std::nullopt;
    const std::string address =
        UploadPresenter::Commands::userWebURL(runtime_->configuration().webHost, slug, "/usage");
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    // An address that fails strict parsing or has no scheme is not opened, and nothing is
    // reported.
    if (url.isValid() && !url.scheme().isEmpty()) {
        openLink(url.toString().toStdString(), this);
    }
}

void SidebarView::signOut() {
    confirmSignOut(app_, window(), true);
}

} // namespace korvane
