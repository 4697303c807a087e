/*
 * Joins the uploads page, its commands and its widgets into one screen. A change in the source's
 * state schedules a render through the coalescer; `render()` refreshes the page, hands the result
 * to the subviews and ends with `layoutViews()`. Input runs the other way: an event from a widget
 * either changes the page and renders at once, or starts a command in `commands_`, and what that
 * changes in the source comes back as a render. Menu commands enter through `validate()` and
 * `perform()`, which both flush a waiting render before they look at the page. Event subscriptions
 * and the minute tick end with `lifetime_`, while commands may outlast the view.
 */
#include "KorvaneApp/UploadsScreen/UploadsView.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "KorvaneApp/Runtime/Coalescer.h"
#include "KorvaneApp/Runtime/Observing.h"
#include "KorvaneApp/Uploads/UploadCommands.h"
#include "KorvaneApp/Uploads/UploadPage.h"
#include "KorvaneApp/Uploads/UploadsSource.h"
#include "KorvaneApp/UploadsScreen/UploadCards.h"
#include "KorvaneApp/UploadsScreen/UploadListHeader.h"
#include "KorvaneApp/UploadsScreen/UploadListView.h"
#include "KorvaneApp/UploadsScreen/UploadScreenRules.h"
#include "KorvaneApp/UploadsScreen/UploadStatusPanel.h"
#include "KorvaneApp/UploadsScreen/UploadTitleRow.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/UploadThumbnails.h"
#include "KorvaneUploadText/UploadCommandTexts.h"
#include "KorvaneUploadText/UploadPageTexts.h"
#include "KorvaneUploadText/UploadShortcuts.h"
#include "KorvaneUploadText/UploadStorageText.h"
#include "UI/Alerts.h"

#include <QAction>
#include <QPainter>
#include <QResizeEvent>

namespace korvane {

using UploadPresenter::ActionID;
using Rules = UploadScreenRules::Visibility;

namespace {

// The names `respondsTo()` claims for this screen. `validate()` and `perform()` compare against
// the same spellings, colon included, so a new command needs an entry here and a branch in
// `perform()`; without a branch in `validate()` it counts as available.
const QStringList responderCommands{"addFiles:",    "addFolder:",    "startUpload:", "pauseOrResume:",
                                    "retryFailed:", "clearHistory:", "focusSearch:", "refresh:"};

// Where this holds, `perform()` and `clearEarlier()` drop the command, so a key meant for text
// being edited does not also act on the uploads.
bool guarded() {
    return isCommandKeyForEditableText();
}

} // namespace

UploadsView::UploadsView(std::shared_ptr<UploadsSource> source, UploadShell shell,
                         std::shared_ptr<UploadThumbnails> thumbnails, QWidget* parent)
    : UploadsView(std::move(source), std::move(shell), std::move(thumbnails), ContinuousClock::shared(),
                  parent) {}

// The one clock drives the coalescer's 100 milliseconds, the minute tick and the notice, so a
// caller that passes its own clock controls all the timing here.
UploadsView::UploadsView(std::shared_ptr<UploadsSource> source, UploadShell shell,
                         std::shared_ptr<UploadThumbnails> thumbnails, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , source_(std::move(source))
    , shell_(std::move(shell))
    , thumbnails_(std::move(thumbnails))
    , clock_(clock)
    , coalescer_(std::make_unique<Coalescer>(std::chrono::milliseconds(100), clock)) {
    GuiThread::assertIsolated("UploadsView");
    setObjectName("UploadsView");
    titleRow_ = new UploadTitleRow(this);
    panel_ = new UploadStatusPanel(this);
    header_ = new UploadListHeader(this);
    dropZone_ = new UploadDropZoneView(this);
    checkingCard_ = new UploadCheckingCardView(this);
    listCard_ = new UploadCardView(this);
    // A child of the card and not of this view: it hides with the card, and its geometry is in the
    // card's coordinates.
    list_ = new UploadListView(listCard_);
    strip_ = new UploadEarlierStrip(this);
    notice_ = new UploadNoticeView(clock, this);
    list_->thumbnails = thumbnails_;
    list_->table()->setAccessibleName("Files in this upload");

    // The commands ask this screen to confirm, and answer no once it is gone: a command the user
    // asked for runs to its end in the commands, also after the screen closed.
    commands_ = std::make_shared<UploadCommands>(
        source_, shell_, [weak = QPointer<UploadsView>(this)](UploadCommands::Prompt prompt) -> Async<bool> {
            if (!weak) {
                co_return false;
            }
            co_return co_await weak->confirm(std::move(prompt));
        });
    page_ = UploadPage::make(source_, commands_);
    page_->onChange.subscribe(lifetime_, [this] { render(); });
    // Needs the widgets, `commands_` and `page_` from above, as the handlers use them. It also
    // comes before the first render, so no event raised by that render is missed.
    connectSubviews();

    // The first render happens here, through the coalescer's first push.
    lifetime_.own(std::make_unique<Observing>([this] { scheduleRender(); }));
    startClock();
}

// Where the coalescer's type is complete.
UploadsView::~UploadsView() = default;

// `render()` may run later, outside the tracked call, where its own reads are not noticed. A
// further observed value that it comes to depend on must therefore be read here too.
void UploadsView::scheduleRender() {
    // Read for the tracking only: a change to any of these renders again.
    (void)source_->state();
    (void)source_->review();
    if (shell_.setup) {
        (void)shell_.setup();
    }
    coalescer_->schedule([this] { render(); });
}

// Moves the page's idea of the present on once a minute, so texts that depend on the time change
// even when no upload does. The sleep comes first because the constructor has already rendered.
// The loop has no exit of its own and ends with the lifetime that spawned it.
void UploadsView::startClock() {
    lifetime_.spawn([this]() -> Async<void> {
        while (true) {
            co_await clock_.sleepReporting(std::chrono::seconds(60));
            page_->now = std::chrono::system_clock::now();
            render();
        }
    });
}

// Captures the id alone and nothing of the view, as the command may still be running after the
// view is gone.
void UploadsView::performAction(ActionID id) {
    commands_->run([id](UploadCommands& commands) { return commands.perform(id); });
}

void UploadsView::connectSubviews() {
    // These take a copy of the shell instead of `this`, and a callback the shell left unset counts
    // as no value.
    list_->webHost = [shell = shell_] { return shell.webHost ? shell.webHost() : std::nullopt; };
    list_->slug = [shell = shell_] { return shell.slug ? shell.slug() : std::nullopt; };
    connectTitleRow();
    panel_->onAction.subscribe(lifetime_,
                               [this](const UploadPresenter::Action& action) { performAction(action.id); });
    panel_->onDetails.subscribe(lifetime_, [this] { showDetails(); });
    connectHeader();
    connectList();
    // Like the other handlers that change the page, this calls `render()` directly and not
    // `scheduleRender()`, so a click shows without the coalescer's wait.
    strip_->onOpen.subscribe(lifetime_, [this] {
        page_->setScope(UploadEntries::Scope::earlier);
        render();
    });
    notice_->onDismiss.subscribe(lifetime_, [this] {
        page_->notice.reset();
        render();
    });
}

// Storage, the two adds, and the number of uploads at a time with its settings.
void UploadsView::connectTitleRow() {
    titleRow_->onOpenStorage.subscribe(lifetime_, [this] { performAction(ActionID::manageStorage); });
    titleRow_->onAddFolder.subscribe(lifetime_, [this] { performAction(ActionID::addFolder); });
    titleRow_->onAddFiles.subscribe(lifetime_, [this] { performAction(ActionID::addFiles); });
    titleRow_->concurrency().onChange.subscribe(lifetime_, [this](int value) {
        // The setting is stored also when the screen closes meanwhile; a refusal shows while it is open.
        auto change =
            commands_->run([value](UploadCommands& commands) { return commands.setConcurrency(value); });
        // The command belongs to `commands_`, but the wait for its answer belongs to `lifetime_`,
        // because the answer touches the title row. On a refusal the pending choice is dropped and
        // the picker redrawn, so the button stops showing a number that was not stored.
        lifetime_.spawn([this, change]() -> Async<void> {
            if (!co_await change) {
                titleRow_->concurrency().choice.pending.reset();
                titleRow_->concurrency().refresh();
            }
        });
    });
    titleRow_->concurrency().onOpenSettings.subscribe(lifetime_, [shell = shell_] {
        if (shell.showUploadSettings) {
            shell.showUploadSettings();
        }
    });
}

// The scope, filter and search of the list, the jump to the current upload and the clearing of
// the earlier ones.
void UploadsView::connectHeader() {
    header_->onScope.subscribe(lifetime_, [this](UploadEntries::Scope scope) {
        page_->setScope(scope);
        render();
    });
    header_->onFilter.subscribe(lifetime_, [this](UploadEntries::Filter filter) {
        page_->filter = filter;
        render();
    });
    header_->onSearch.subscribe(lifetime_, [this](std::string text) {
        page_->search = std::move(text);
        render();
    });
    // Scrolling to the current upload concerns the list alone, so the page is not changed and
    // nothing is rendered.
    header_->onJump.subscribe(lifetime_, [this] { list_->jumpToCurrent(); });
    header_->onClearHistory.subscribe(lifetime_, [this] { clearEarlier(); });
    header_->onLeaveSearch.subscribe(lifetime_, [this] {
        if (window()) {
            list_->table()->setFocus(Qt::OtherFocusReason);
        }
    });
}

// The selection, the commands of rows, causes and earlier uploads, the folding of groups and
// Escape out of a search.
void UploadsView::connectList() {
    // Stores the key without a render: the list already shows this selection, and the next
    // `render()` finds both sides equal and leaves the list alone.
    list_->onSelect.subscribe(lifetime_,
                              [this](std::optional<std::string> key) { page_->selected = std::move(key); });
    list_->onRowAction.subscribe(lifetime_, [this](const UploadEntries::RowEntry& row) {
        if (!row.status->action) {
            return;
        }
        // Not each status action has a command for its row; one without is ignored. The command
        // and the item are copied into the closure because `row` is a reference that may be gone
        // by the time the command runs.
        if (auto command = UploadPresenter::Commands::actionCommand(*row.status)) {
            commands_->run([command = *command, item = row.item](UploadCommands& commands) {
                return commands.perform(command, *item);
            });
        }
    });
    list_->onRowCommand.subscribe(
        lifetime_, [this](const UploadEntries::RowEntry& row, UploadPresenter::Commands::RowCommand command) {
            commands_->run([command, item = row.item](UploadCommands& commands) {
                return commands.perform(command, *item);
            });
        });
    list_->onToggle.subscribe(lifetime_, [this](const std::string& key) {
        page_->toggle(key);
        render();
    });
    // The group is copied for the same reason as the row's item: the command can outlast the
    // reference.
    list_->onCauseAction.subscribe(lifetime_, [this](const UploadPresenter::AttentionGroup& group) {
        commands_->run([group](UploadCommands& commands) { return commands.performAction(group); });
    });
    list_->onEarlierAgain.subscribe(lifetime_, [this](const UploadEntries::EarlierEntry& entry) {
        // The closure holds the page through its own pointer, so uploading again does not depend
        // on the view still being there.
        commands_->run(
            [page = page_, group = entry.group](UploadCommands&) { return page->uploadAgain(group); });
    });
    list_->onEarlierCommand.subscribe(lifetime_, [this](const UploadEntries::EarlierEntry& entry,
                                                        UploadPresenter::Commands::EarlierCommand command) {
        // Forgetting needs just the id and label of the group; the other commands for an earlier
        // upload mean uploading it again, as its button does.
        if (command == UploadPresenter::Commands::EarlierCommand::forget) {
            commands_->run([id = entry.group.id, label = entry.group.label](UploadCommands& commands) {
                return commands.forgetEarlier(id, label);
            });
        } else {
            commands_->run(
                [page = page_, group = entry.group](UploadCommands&) { return page->uploadAgain(group); });
        }
    });
    // The result tells the list whether Escape was used here: true only if there was a search to
    // clear.
    list_->onEscape = [this] {
        if (page_->search.empty()) {
            return false;
        }
        page_->search.clear();
        render();
        return true;
    };
    // The flag is kept in the view because the page does not know the scroll position; `render()`
    // passes it to the header's model.
    list_->onCurrentHiddenChange.subscribe(lifetime_, [this](bool hidden) {
        currentHidden_ = hidden;
        render();
    });
}

// Brings all parts of the screen in line with the page and the source. `page_->refresh()` has to
// come first, since the presentation read below is its result, and `layoutViews()` last, since it
// depends on which parts are visible and on their new size hints.
void UploadsView::render() {
    ++renders_;
    page_->refresh();
    const auto presentation = page_->presentation;
    const auto& state = source_->state();
    const auto scope = page_->scope();
    const bool hasEarlier = !state.earlier.empty();
    const auto shown = UploadScreenRules::visibility(scope, presentation.view, hasEarlier);

    // The last argument hides the toolbar's add buttons while the queue is empty.
    titleRow_->update(
        UploadPresenter::storage(state),
        UploadPresenter::Commands::webHostLabel(shell_.webHost ? shell_.webHost() : std::nullopt),
        presentation.view != UploadQueueView::empty);
    auto& picker = titleRow_->concurrency();
    // `settle()` compares a pending choice with the stored and the live number, so it must run
    // before `refresh()`, which draws whatever `choice` then holds.
    picker.choice.settle(state.preferences.concurrency, state.concurrencyLive);
    picker.refresh();

    panel_->apply(presentation, presentation.view == UploadQueueView::finishing,
                  UploadScreenRules::countFigures(state, presentation.view));

    header_->setVisible(shown.listHeader);
    header_->setModel(UploadScreenRules::headerModel(*page_, state, currentHidden_, narrow_));

    dropZone_->setVisible(shown.dropZone);
    checkingCard_->setVisible(shown.checkingCard);
    listCard_->setVisible(shown.listCard);
    strip_->setVisible(shown.earlierStrip);
    if (shown.earlierStrip) {
        strip_->show(state.earlier);
    }
    // Remembered for `layoutViews()`, which also runs on a resize without a render and needs it to
    // find the bottom of the list.
    stripShown_ = shown.earlierStrip;

    // A hidden list is not updated. Entries built in the meantime reach it with the first render
    // that shows the card, as `appliedEntries_` then still holds the older count.
    if (shown.listCard) {
        list_->table()->setAccessibleName(scope == UploadEntries::Scope::earlier ? "Earlier uploads"
                                                                                 : "Files in this upload");
        // Fetched before `entriesBuilt()` is compared, so that a rebuild made by this call is
        // already counted.
        const auto& entries = page_->entries();
        // Entries that were not made again and a selection the list already shows leave the
        // list as it is: nothing of it would change.
        if (page_->entriesBuilt() != appliedEntries_ || list_->selected() != page_->selected) {
            appliedEntries_ = page_->entriesBuilt();
            list_->apply(entries, page_->selected);
        }
    }
    notice_->show(page_->notice);
    // An open sheet is closed once there are no details left to show. Its `finished` handler
    // clears `details_` too, so setting it again here changes nothing.
    if (!presentation.details && details_) {
        details_->reject();
        details_ = nullptr;
    }
    layoutViews();
}

// The column starts 8 pixels from the top and its height stops at zero: a view 600 high gives 592,
// one 5 high gives 0.
QRect UploadsView::column() const {
    const auto c = UploadScreenRules::column(width(), narrow_);
    return QRect(qRound(c.x), 8, qRound(c.width), std::max(0, height() - 8));
}

// Works from both ends: panel and header are stacked from the top, the strip is pinned to the
// bottom, and the list card gets what is left between them. Hidden parts receive a geometry as
// well, so they are in place when they appear.
void UploadsView::layoutViews() {
    const QRect col = column();
    int y = col.top();
    // A fixed height except on the empty page, where the card hugs its content.
    const int panelHeight = panel_->minimumHeight() == panel_->maximumHeight() ? panel_->maximumHeight()
                                                                               : panel_->sizeHint().height();
    panel_->setGeometry(col.left(), y, col.width(), panelHeight);
    // `QRect::bottom()` is the last row inside the rectangle, hence the 1: a panel at 8 with a
    // height of 100 has its bottom at 107, and the next free row is 108.
    y = panel_->geometry().bottom() + 1;
    // `isVisibleTo()` asks whether the header would show with this view. `isVisible()` would be
    // false until the window is on screen, and the first layout would leave no room for the
    // header.
    if (header_->isVisibleTo(this)) {
        y += 20;
        const int headerHeight = header_->sizeHint().height();
        header_->setGeometry(col.left(), y, col.width(), headerHeight);
        y += headerHeight;
    }
    const int bottom = height();
    // At least 240 high, also when there is less room: with `y` at 300 and a view 500 high, 500 -
    // 24 - 312 leaves 164, so 240 is used.
    dropZone_->setGeometry(col.left(), y + 12, col.width(), std::max(240, bottom - 24 - (y + 12)));
    checkingCard_->setGeometry(col.left(), y + 12, col.width(), checkingCard_->height());
    const int stripHeight = strip_->sizeHint().height();
    const int stripTop = bottom - static_cast<int>(UploadScreenRules::stripBottomPadding) - stripHeight;
    strip_->setGeometry(col.left(), stripTop, col.width(), stripHeight);
    // With the strip showing, the list ends a gap above it; otherwise it runs down to the bottom
    // padding, which depends on the narrow layout.
    const int listBottom = stripShown_
                               ? stripTop - static_cast<int>(UploadScreenRules::listAboveStripGap)
                               : bottom - static_cast<int>(UploadScreenRules::listBottomPadding(narrow_));
    listCard_->setGeometry(col.left(), y + 8, col.width(), std::max(0, listBottom - (y + 8)));
    // In the card's coordinates, 4 pixels in on each side, so the rows stay off its border. The
    // card's geometry must be set first, as `rect()` is read from it.
    list_->setGeometry(listCard_->rect().adjusted(4, 4, -4, -4));
    const QSize noticeSize = notice_->sizeHint().boundedTo(QSize(UploadNoticeView::maxWidth, 1000));
    // Leaves at least 16 pixels on both sides: in a view 400 wide the notice is at most 368 wide
    // and then starts at 16.
    const int noticeWidth = std::min(noticeSize.width(), std::max(0, width() - 32));
    notice_->setGeometry((width() - noticeWidth) / 2, bottom - 20 - noticeSize.height(), noticeWidth,
                         noticeSize.height());
    // The notice overlaps the list or the strip, so it has to be on top of its siblings.
    notice_->raise();
}

// Switches between the narrow and the wide layout only when the limit is crossed, so dragging a
// window's edge does not render at each step. The render at the end also lays the views out again.
void UploadsView::updateNarrow() {
    const QWidget* top = window();
    // The width of the whole window decides; the view's own width counts only when it is itself
    // the window.
    const double width = top && top != this ? top->width() : this->width();
    const bool narrow = UploadScreenRules::isNarrow(width);
    if (narrow == narrow_) {
        return;
    }
    narrow_ = narrow;
    panel_->setNarrow(narrow);
    list_->setCompact(narrow);
    render();
}

void UploadsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool before = narrow_;
    updateNarrow();
    // If the layout switched, `updateNarrow()` has rendered and laid out already; otherwise only
    // the positions need to follow the new size.
    if (before == narrow_) {
        layoutViews();
    }
}

UploadDetailsSheet* UploadsView::details() const {
    return details_.data();
}

void UploadsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::background().resolve(this));
}

std::vector<ToolbarItem*> UploadsView::toolbarItems() {
    return titleRow_->toolbarItems();
}

// ---- Commands

std::optional<UploadPresenter::Action> UploadsView::panelAction(std::initializer_list<ActionID> ids) const {
    const auto& presentation = page_->presentation;
    // The primary action is tried before the quiet one, and a missing or disabled one is passed
    // over, so a menu command is available only if the panel offers it too. The result is a copy,
    // as the list looped over is temporary.
    for (const auto& action : {presentation.primary, presentation.quiet}) {
        if (!action || action->disabled) {
            continue;
        }
        if (std::find(ids.begin(), ids.end(), action->id) != ids.end()) {
            return action;
        }
    }
    return std::nullopt;
}

// Null when nothing is selected, when the list has no entry for the key, and when the entry is not
// a row. The pointer leads into the list's entries, so use it before the next render and copy what
// a command needs.
const UploadEntries::RowEntry* UploadsView::selectedRow() const {
    if (!list_->selected()) {
        return nullptr;
    }
    const auto* entry = list_->entry(*list_->selected());
    return entry ? std::get_if<UploadEntries::RowEntry>(entry) : nullptr;
}

bool UploadsView::respondsTo(const QString& name) const {
    return responderCommands.contains(name);
}

// Answers whether the command can run and, for pausing and retrying, also renames the menu item to
// fit the moment.
bool UploadsView::validate(const Command& command) const {
    // A command answers for the page as it is now, not as the last render in the window drew it:
    // a start pressed as soon as the review ends is not refused for a render still waiting.
    coalescer_->runPending();
    // Null when the sender is not a `QAction`; `title` then does nothing and the answer is still
    // given.
    auto* item = qobject_cast<QAction*>(command.sender);
    auto title = [item](std::string_view text) {
        if (item) {
            item->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
        }
    };
    const auto& name = command.name;
    if (name == "startUpload:") {
        return panelAction({ActionID::start}).has_value();
    }
    if (name == "pauseOrResume:") {
        const auto action = panelAction({ActionID::pause, ActionID::resume});
        // With neither action on the panel the item gets its general title back, so it does not
        // keep the label of an earlier state while disabled.
        title(action ? std::string_view(action->label) : UploadPresenter::MenuTitles::pause);
        return action.has_value();
    }
    if (name == "retryFailed:") {
        // A selected row that offers a retry wins over the panel's retry of all failed files.
        // `perform()` decides in the same order, so the title given here names what will run.
        if (const auto* row = selectedRow();
            row && row->status->action && row->status->action->id == UploadPresenter::RowActionID::retry) {
            title(row->status->action->label);
            return true;
        }
        const auto action = panelAction({ActionID::retryFailed});
        title(action ? std::string_view(action->label) : UploadPresenter::MenuTitles::retry);
        return action.has_value();
    }
    if (name == "clearHistory:") {
        return !source_->state().earlier.empty();
    }
    if (name == "focusSearch:") {
        return page_->showsListTools();
    }
    // The screen claims this name but offers nothing for it; `perform()` ignores it as well.
    if (name == "refresh:") {
        return false;
    }
    // Reached by the two add commands, which need no condition.
    return true;
}

// Looks up the action again instead of relying on an earlier `validate()`, as the page may have
// changed since; if the action is gone, nothing happens.
void UploadsView::perform(const Command& command) {
    GuiThread::assertIsolated("UploadsView");
    coalescer_->runPending();
    const auto& name = command.name;
    // Handled before the test for editable text because `clearEarlier()` makes that test itself,
    // for the header's button as well.
    if (name == "clearHistory:") {
        clearEarlier();
        return;
    }
    if (name == "refresh:" || guarded()) {
        return;
    }
    if (name == "addFiles:") {
        performAction(ActionID::addFiles);
    } else if (name == "addFolder:") {
        performAction(ActionID::addFolder);
    } else if (name == "startUpload:") {
        if (auto action = panelAction({ActionID::start})) {
            performAction(action->id);
        }
    } else if (name == "pauseOrResume:") {
        if (auto action = panelAction({ActionID::pause, ActionID::resume})) {
            performAction(action->id);
        }
    } else if (name == "retryFailed:") {
        if (const auto* row = selectedRow();
            row && row->status->action && row->status->action->id == UploadPresenter::RowActionID::retry) {
            commands_->run([item = row->item](UploadCommands& commands) {
                return commands.perform(UploadPresenter::Commands::RowCommand::retry, *item);
            });
        } else if (auto action = panelAction({ActionID::retryFailed})) {
            performAction(action->id);
        }
    } else if (name == "focusSearch:") {
        header_->focusSearch();
    }
}

// Shared by the menu command and the header's button. With no earlier uploads it stops before a
// command is started.
void UploadsView::clearEarlier() {
    if (guarded()) {
        return;
    }
    if (source_->state().earlier.empty()) {
        return;
    }
    commands_->run([](UploadCommands& commands) { return commands.clearHistory(); });
}

// The shell's own way of asking comes first if it has one; otherwise a warning is shown over the
// window. The prompt is taken by value because the coroutine is suspended while the user decides.
Async<bool> UploadsView::confirm(UploadPresenter::Commands::Prompt prompt) {
    if (shell_.confirm) {
        co_return co_await shell_.confirm(std::move(prompt));
    }
    AlertOptions options;
    options.style = AlertOptions::Style::warning;
    options.message = QString::fromStdString(prompt.title);
    options.informativeText = QString::fromStdString(prompt.detail);
    // The order counts: 0 is the confirming button, marked as destructive, and 1 cancels. Only the
    // answer 0 is a yes, so any other result leaves things as they are.
    options.buttons = {QString::fromStdString(prompt.confirm), QString::fromStdString(prompt.cancel)};
    options.firstIsDestructive = true;
    options.cancelIndex = 1;
    const int answer = co_await runAlert(std::move(options), window());
    co_return answer == 0;
}

// Does nothing without details or while a sheet is open, so a second click does not stack another
// one.
void UploadsView::showDetails() {
    const auto& presentation = page_->presentation;
    if (!presentation.details || details_) {
        return;
    }
    auto* sheet = new UploadDetailsSheet(
        presentation.headline, *presentation.details,
        [shell = shell_](std::string text) { return shell.copy ? shell.copy(std::move(text)) : false; },
        [shell = shell_] {
            if (shell.report) {
                shell.report(nullptr, std::string(UploadPresenter::Page::copyFailed));
            }
        },
        this);
    // The sheet deletes itself when it closes, so the code here only has to let go of its pointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    details_ = sheet;
    // Ended with the screen's lifetime: the sheet, its child, goes only after the screen's members.
    const auto finished = QObject::connect(sheet, &QDialog::finished, this, [this, sheet] {
        // Compared first so that the end of an older sheet does not clear the pointer to a newer
        // one.
        if (details_ == sheet) {
            details_ = nullptr;
        }
    });
    lifetime_.add([finished] { QObject::disconnect(finished); });
    // `open()` returns at once and the sheet stays up; its end is reported by the `finished`
    // signal connected above.
    sheet->open();
}

} // namespace korvane
