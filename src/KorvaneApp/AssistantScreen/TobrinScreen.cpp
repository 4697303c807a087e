/*
 * Sets the chat pane and the library pane side by side in a splitter and ties them to the store.
 * Observers carry the store's changes in: a new session title is announced to the window's chrome,
 * and a rename or delete request is taken from the store, confirmed in an alert and handed back to
 * the store as a task. The toolbar button, the command and the chat pane's request all end in one
 * toggle, which remembers the library's width between showings. Observers and alert tasks use the
 * screen itself, so they end before the panes are taken down.
 */
#include "KorvaneApp/AssistantScreen/TobrinScreen.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Assistant/TobrinStore.h"
#include "KorvaneApp/AssistantScreen/TobrinLibraryView.h"
#include "KorvaneApp/Widgets/ToolbarSymbolButton.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneAppCore/assistant/TobrinTexts.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "UI/Alerts.h"
#include "UI/SymbolImage.h"
#include "UI/SystemColor.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QSplitter>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

const QString& defaultTitle() {
    static const QString title = QStringLiteral("Tobrin");
    return title;
}

// The store makes the change the user confirmed as its own work, so that it is made also when
// the screen closes meanwhile.
template <class Change> void handToStore(std::weak_ptr<TobrinStore> weak, Change change) {
    auto store = weak.lock();
    if (!store) {
        return;
    }
    // The task is given to the store to keep, so it captures the weak pointer: a shared one could
    // make the store hold itself alive. The second lock keeps the store alive only while the
    // change runs.
    store->keep(spawn(GuiThread::executor(), [weak, change = std::move(change)]() -> Async<void> {
        if (auto store = weak.lock()) {
            (void)co_await change(*store);
        }
    }));
}

// Asks for the chat's new name; only a changed, non-blank name (trimmed) reaches the store.
Async<void> confirmRename(std::weak_ptr<TobrinStore> weak, QWidget* window, SidebarChatsModel::Entry entry) {
    AlertOptions options;
    options.message = QStringLiteral("Rename Chat");
    options.informativeText = QStringLiteral("Give this chat a name you’ll recognise in the sidebar.");
    options.buttons = {QStringLiteral("Rename"), QStringLiteral("Cancel")};
    options.cancelIndex = 1;
    AlertField field{QString::fromStdString(entry.title),
                     QString::fromStdString(TobrinTexts::text("chat.newChat"))};
    const AlertFieldAnswer answer = co_await runFieldAlert(std::move(options), std::move(field), window);
    if (answer.button != 0) {
        co_return;
    }
    const std::string typed = answer.text.toStdString();
    std::string name(trimWhiteSpaceAndNewlines(typed));
    // The name is compared with the title copied when the request was taken: " Trip " typed for
    // "Trip" trims to the same name and changes nothing.
    if (name.empty() || name == entry.title) {
        co_return;
    }
    // Id and name are captured by value, as this coroutine can end before the store's task runs.
    handToStore(weak, [id = entry.id, name = std::move(name)](TobrinStore& store) {
        return store.renameChat(id, name);
    });
}

// The parameters are taken by value and so live in the coroutine's frame until the user answers.
// The weak pointer does not hold the store meanwhile; if the store is gone by then, the confirmed
// delete is dropped.
Async<void> confirmDelete(std::weak_ptr<TobrinStore> weak, QWidget* window, SidebarChatsModel::Entry entry) {
    AlertOptions options;
    options.style = AlertOptions::Style::warning;
    options.message = QStringLiteral("Delete this chat?");
    options.informativeText =
        QStringLiteral("“") + QString::fromStdString(entry.title) +
        QStringLiteral("” and all of its messages will be removed. This cannot be undone.");
    options.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    options.firstIsDestructive = true;
    options.cancelIndex = 1;
    const int answer = co_await runAlert(std::move(options), window);
    if (answer != 0) {
        co_return;
    }
    handToStore(weak, [id = entry.id](TobrinStore& store) { return store.deleteChat(id); });
}

} // namespace

// Members are initialised in the order they are declared, so the chat view is built from `store_`
// and `hooks_` after the parameters have been moved into them. Declaring `chat_` before them would
// break this.
TobrinScreen::TobrinScreen(std::shared_ptr<TobrinStore> store, TobrinScreenHooks hooks, QWidget* parent)
    : QWidget(parent)
    , store_(std::move(store))
    , hooks_(std::move(hooks))
    , chat_(std::make_unique<TobrinChatView>(store_, hooks_.chat))
    , split_(new QSplitter(Qt::Horizontal, this)) {
    GuiThread::assertIsolated("TobrinScreen");
    setObjectName(QStringLiteral("TobrinScreen"));
    // It holds the keyboard for the screen's commands; it is no control Tab stops at.
    setFocusPolicy(Qt::ClickFocus);
    Clock& clock = hooks_.clock ? *hooks_.clock : ContinuousClock::shared();
    library_ = new TobrinLibraryView(chat_.get(), hooks_.network, clock);

    split_->setHandleWidth(1);
    split_->setChildrenCollapsible(false);
    QWidget* chatView = chat_->view();
    chatView->setMinimumWidth(chatMinimum);
    library_->setMinimumWidth(libraryMinimum);
    library_->setMaximumWidth(libraryMaximum);
    split_->addWidget(chatView);
    split_->addWidget(library_);
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    // Folded away each time the screen is made.
    library_->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split_);
    // Remembers the width the user drags to. A splitter reports 0 for a hidden pane, which must
    // not replace the remembered width.
    connect(split_, &QSplitter::splitterMoved, this, [this] {
        if (!libraryCollapsed()) {
            libraryWidth_ = split_->sizes().value(1);
        }
    });

    chat_->onToggleLibrary.subscribe(lifetime_, [this] { toggleInspector(); });
    observers_.emplace_back([this] { refreshTitle(); });
    observers_.emplace_back([this] { takeRename(); });
    observers_.emplace_back([this] { takeDelete(); });
}

TobrinScreen::~TobrinScreen() {
    // Observers go first, since one that ran later could spawn a new alert task on the ending
    // lifetime. Changes already handed to the store are not part of this lifetime and go on.
    observers_.clear();
    lifetime_.end();
    // The pane's view goes with the splitter; the controller first, so no view outlives its host
    // while it is taken down.
    library_->setParent(nullptr);
    delete library_;
    chat_.reset();
}

std::vector<ToolbarItem*> TobrinScreen::toolbarItems() {
    // The items are made once; later calls return the same ones, so the button is never connected
    // twice. Until the first call `libraryButton()` is null.
    if (!items_.empty()) {
        return items_;
    }
    auto* space = new QWidget;
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // In the window's toolbar, not in the screen: the symbol follows the toolbar's appearance.
    libraryButton_ = new ToolbarSymbolButton("photo.on.rectangle.angled", 15, FontWeight::regular(),
                                             SystemColor::secondaryLabel());
    const QString label = QString::fromStdString(TobrinTexts::text("tobrinStudio.library"));
    libraryButton_->setText(label);
    libraryButton_->setToolTip(label + QStringLiteral(" (Ctrl+I)"));
    libraryButton_->setAccessibleName(label);
    libraryButton_->setAutoRaise(false);
    connect(libraryButton_, &QToolButton::clicked, this, [this] { toggleInspector(); });
    items_ = {new ToolbarItem(QStringLiteral("flexibleSpace"), space, this),
              new ToolbarItem(QStringLiteral("korvane.tobrin.library"), libraryButton_, this)};
    items_[1]->setText(label);
    items_[1]->setToolTip(libraryButton_->toolTip());
    return items_;
}

bool TobrinScreen::respondsTo(const QString& name) const {
    return name == QStringLiteral("toggleInspector:") || name == QStringLiteral("refresh:");
}

void TobrinScreen::perform(const Command& command) {
    if (command.name == QStringLiteral("toggleInspector:")) {
        toggleInspector();
    } else if (command.name == QStringLiteral("refresh:")) {
        refresh();
    }
}

// `isHidden` tells whether the pane itself was folded away; `isVisible` would also be false for an
// open pane while the whole screen is hidden.
bool TobrinScreen::libraryCollapsed() const {
    return library_->isHidden();
}

void TobrinScreen::toggleInspector() {
    GuiThread::assertIsolated("TobrinScreen::toggleInspector");
    if (!libraryCollapsed()) {
        libraryWidth_ = split_->sizes().value(1);
        library_->hide();
        return;
    }
    const int total = std::max(0, split_->width() - split_->handleWidth());
    // With no remembered width the pane takes its fraction: a total of 1200 gives 336 and leaves
    // the chat 864. A remembered 380 in a total of 750 shrinks to 330, so that the chat keeps its
    // 420. In a still narrower window the library's minimum wins over the chat's share.
    int wanted = libraryWidth_ > 0 ? libraryWidth_ : int(std::lround(total * libraryFraction));
    wanted = std::clamp(wanted, libraryMinimum, libraryMaximum);
    wanted = std::max(libraryMinimum, std::min(wanted, total - chatMinimum));
    // Shown before the sizes are set, because a splitter gives a hidden pane no room.
    library_->show();
    split_->setSizes({std::max(chatMinimum, total - wanted), wanted});
    library_->load();
}

void TobrinScreen::refresh() {
    if (!store_->signedIn()) {
        return;
    }
    store_->bootstrap();
    store_->reloadHistory();
}

void TobrinScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    chromeChanged();
}

void TobrinScreen::refreshTitle() {
    const std::optional<std::string> title = store_->session().title();
    const QString shown = title ? QString::fromStdString(*title) : defaultTitle();
    // `shownTitle_` starts without a value, so the first run announces even the default title;
    // after that only a different title does.
    if (shownTitle_ == shown) {
        return;
    }
    shownTitle_ = shown;
    chromeChanged();
}

// Picks the alert's parent: this screen's window if visible, else the visible main window, else
// none. The hook is tested first because it may be an empty function.
QWidget* TobrinScreen::alertWindow() const {
    if (QWidget* own = window(); own && own->isVisible()) {
        return own;
    }
    if (QWidget* main = hooks_.mainWindow ? hooks_.mainWindow() : nullptr; main && main->isVisible()) {
        return main;
    }
    return nullptr;
}

void TobrinScreen::takeRename() {
    takeRequest(&TobrinStore::renameRequest, &TobrinStore::setRenameRequest, &confirmRename);
}

void TobrinScreen::takeDelete() {
    takeRequest(&TobrinStore::deleteRequest, &TobrinStore::setDeleteRequest, &confirmDelete);
}

void TobrinScreen::takeRequest(const Request& (TobrinStore::*request)() const,
                               void (TobrinStore::*clear)(Request), Confirm confirm) {
    if (!((*store_).*request)()) {
        return;
    }
    // Presented from a task, never from inside the observation; taken once, so the same chat
    // can be asked for again.
    lifetime_.spawn([this, request, clear, confirm]() -> Async<void> {
        // Looked at again because the task runs later: if two tasks were spawned for one request,
        // the second finds it cleared and ends.
        if (!((*store_).*request)()) {
            co_return;
        }
        // Copied before the clearing, since the getter returns a reference to the store's own
        // request.
        SidebarChatsModel::Entry entry = *((*store_).*request)();
        ((*store_).*clear)(std::nullopt);
        co_await confirm(store_, alertWindow(), std::move(entry));
    });
}

} // namespace korvane
