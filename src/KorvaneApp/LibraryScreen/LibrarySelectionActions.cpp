/*
 * Builds the menus for the selected photos and carries out what their rows and the bar's buttons
 * ask for. Menu rows go through `run`, which dispatches to the same methods that the closures from
 * `barActions` call. Those methods read the selection from the model when they are called, so a
 * menu holds commands and no photo ids. Sheets, alerts, downloads and archive requests run as
 * coroutines spawned on `lifetime_`, working on a list taken before the first wait. Progress goes
 * to the bar, failures to the error reporter, and the results of archiving and putting back to the
 * accessibility announcement. Notes and the busy state have no effect until `setSelectionBar` has
 * supplied a bar.
 */
#include "KorvaneApp/LibraryScreen/LibrarySelectionActions.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Desktop/FileManager.h"
#include "KorvaneApp/Library/LibraryActions.h"
#include "KorvaneApp/Library/LibraryModel.h"
#include "KorvaneApp/LibraryScreen/PhotoViewerWindowRules.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"
#include "KorvaneApp/Widgets/ChromeLabels.h"
#include "KorvaneApp/Widgets/ShareMenu.h"
#include "UI/Alerts.h"
#include "UI/RunFileChooser.h"
#include "UI/Sheets.h"
#include "UI/SymbolImage.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

namespace korvane {

namespace {

// Only a count of exactly 1 takes the singular, so 0 gives "0 photos".
std::string photos(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " photo" : " photos");
}

// A URL the downloader can fetch: present, not empty and with a scheme and a host.
bool parsesAsURL(const std::optional<std::string>& url) {
    if (!url || url->empty()) {
        return false;
    }
    const QUrl parsed(QString::fromStdString(*url), QUrl::StrictMode);
    return parsed.isValid() && !parsed.scheme().isEmpty() && !parsed.host().isEmpty();
}

} // namespace

// Rows are in display order, and a row without a command marks a separator. For 3 photos, no
// Archived filter and the short form, the result is "Archive 3 Photos…", a separator, "Deselect
// All". With the full form and the filter on, the four general rows and a separator come first,
// then "Put 3 Back in Library". The count appears in the archive and put-back titles only when it
// is not 1.
std::vector<LibrarySelectionMenuItem> librarySelectionMenu(std::size_t selected, bool archivedFilter,
                                                           bool full) {
    using C = LibrarySelectionCommand;
    const bool one = selected == 1;
    const std::string n = std::to_string(selected);
    std::vector<LibrarySelectionMenuItem> items;
    if (full) {
        items.push_back({"Open", C::open, "arrow.up.left.and.arrow.down.right"});
        items.push_back({"Ask Tobrin", C::askTobrin, "sparkles"});
        items.push_back({"Add to Journey…", C::addToJourney, "rectangle.stack.badge.plus"});
        items.push_back(
            {one ? "Download Original…" : "Download Originals…", C::downloadOriginals, "arrow.down.circle"});
        items.push_back({"", std::nullopt, ""});
    }
    if (archivedFilter) {
        items.push_back(
            {one ? "Put Back in Library" : "Put " + n + " Back in Library", C::putBack, "tray.and.arrow.up"});
    } else {
        items.push_back({one ? "Archive…" : "Archive " + n + " Photos…", C::archive, "archivebox"});
    }
    if (!full) {
        items.push_back({"", std::nullopt, ""});
        items.push_back({"Deselect All", C::deselectAll, ""});
    }
    return items;
}

std::string libraryArchiveQuestion(std::size_t count, const Text::Locale& locale) {
    if (count == 1) {
        return "Archive this photo?";
    }
    return "Archive " + locale.groupedInteger(static_cast<std::int64_t>(count)) + " photos?";
}

// The view is the QObject parent, so destroying the view destroys this object too. The three hooks
// given defaults here are called later without a check; the other optional hooks are tested where
// they are used or passed on.
LibrarySelectionActions::LibrarySelectionActions(std::shared_ptr<LibraryModel> model,
                                                 LibrarySelectionHooks hooks, QWidget* view)
    : QObject(view)
    , model_(std::move(model))
    , hooks_(std::move(hooks))
    , view_(view) {
    if (!hooks_.announce) {
        hooks_.announce = [](const std::string& text) { postAccessibilityAnnouncement(text, false); };
    }
    if (!hooks_.showFiles) {
        hooks_.showFiles = [](const std::vector<std::string>& paths) {
            (void)Desktop::showInFileManager(paths);
        };
    }
    if (!hooks_.beep) {
        hooks_.beep = [] { QApplication::beep(); };
    }
}

LibrarySelectionActions::~LibrarySelectionActions() = default;

LibrarySelectionBar::Actions LibrarySelectionActions::barActions() {
    // The closures are handed to the bar, so each one checks the weak pointer first and does
    // nothing once this object has been destroyed.
    QPointer<LibrarySelectionActions> self = this;
    LibrarySelectionBar::Actions actions;
    actions.askTobrin = [self] {
        if (self) {
            self->askTobrin();
        }
    };
    actions.addToJourney = [self] {
        if (self) {
            self->addToJourney();
        }
    };
    actions.share = [self](QWidget* anchor) {
        if (self) {
            self->share(anchor);
        }
    };
    actions.download = [self] {
        if (self) {
            self->downloadOriginals();
        }
    };
    actions.more = [self](QWidget* anchor) {
        if (self) {
            self->popupAbove(anchor);
        }
    };
    actions.clear = [self] {
        if (self) {
            self->model_->clearSelection();
        }
    };
    return actions;
}

// Titles and the choice between archiving and putting back are fixed from the model's state at
// this moment, while a triggered row acts on the selection as it is then. The menu is a child of
// the view, and nothing here deletes it on close; `popup` and `popupAbove` add that themselves.
QMenu* LibrarySelectionActions::makeMenu(bool full) {
    auto* menu = new QMenu(view_);
    const auto selected = model_->selection().ids.size();
    for (const auto& item : librarySelectionMenu(selected, model_->filter().archived, full)) {
        if (!item.command) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.title));
        if (const auto image = item.symbol.empty() ? std::nullopt : SymbolImage::named(item.symbol, 13)) {
            // The symbol is rendered at scale 2 and the pixmap marked with the same ratio, so it
            // keeps its logical size and stays sharp on high-density displays. Without the ratio
            // it would count as twice as large.
            QPixmap pixmap = QPixmap::fromImage(image->render(2, menu->palette().color(QPalette::Text)));
            pixmap.setDevicePixelRatio(2);
            action->setIcon(QIcon(pixmap));
        }
        // The command is copied into the closure because the row list lives only as long as this
        // loop. Passing `this` as the context object makes Qt drop the connection when this object
        // is destroyed.
        QObject::connect(action, &QAction::triggered, this,
                         [this, command = *item.command] { run(command); });
    }
    return menu;
}

void LibrarySelectionActions::popup(QPoint globalPosition) {
    QMenu* menu = makeMenu(true);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu deletes itself on close, and the QPointer then turns null, which is how `shownMenu`
    // stops returning it.
    shownMenu_ = menu;
    menu->popup(globalPosition);
}

void LibrarySelectionActions::popupAbove(QWidget* anchor) {
    if (!anchor) {
        return;
    }
    QMenu* menu = makeMenu(false);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    shownMenu_ = menu;
    // The menu has not been laid out on screen yet, so its height comes from the size hint. With a
    // hint of 80 the menu's top goes 86 above the anchor's top edge, leaving a gap of 6.
    const int height = menu->sizeHint().height();
    menu->popup(anchor->mapToGlobal(QPoint(0, -(height + 6))));
}

QMenu* LibrarySelectionActions::shownMenu() const {
    return shownMenu_;
}

void LibrarySelectionActions::share(QWidget* anchor) {
    std::vector<std::string> links;
    for (const PhotoSummary& photo : model_->selectedPhotos()) {
        if (auto link = viewerShareLink(photo)) {
            links.push_back(std::move(*link));
        }
    }
    QPointer<LibrarySelectionActions> self(this);
    auto copied = [self](std::size_t count) {
        if (self) {
            self->showNote(copiedLinksText(count));
        }
    };
    // A null result means no menu was opened, and `shownMenu_` then keeps its earlier value.
    if (QMenu* menu = popUpShareMenu(links, anchor, hooks_.openURL, copied)) {
        shownMenu_ = menu;
    }
}

void LibrarySelectionActions::run(LibrarySelectionCommand command) {
    switch (command) {
    case LibrarySelectionCommand::open: {
        // The viewer takes a single photo, so with several selected the first in the ordered list
        // is opened.
        const auto ids = orderedSelection();
        if (!ids.empty() && hooks_.open) {
            hooks_.open(ids.front());
        }
        return;
    }
    case LibrarySelectionCommand::askTobrin:
        return askTobrin();
    case LibrarySelectionCommand::addToJourney:
        return addToJourney();
    case LibrarySelectionCommand::downloadOriginals:
        return downloadOriginals();
    case LibrarySelectionCommand::archive:
        return archive();
    case LibrarySelectionCommand::putBack:
        return putBack();
    case LibrarySelectionCommand::deselectAll:
        return model_->clearSelection();
    }
}

// Takes the order of ids from the model's photo list, so that the actions work in the order of the
// grid and not in the order of selecting.
std::vector<std::int64_t> LibrarySelectionActions::orderedSelection() const {
    std::vector<std::int64_t> gridOrder;
    for (const auto& photo : model_->photos()) {
        gridOrder.push_back(photo.id);
    }
    return LibrarySelection::ordered(model_->selection(), gridOrder);
}

bool LibrarySelectionActions::inWindow() const {
    return view_ && view_->window() && view_->window()->isVisible();
}

// A null `error` means there is no exception to describe, and the fallback text is reported as it
// stands; `downloadOriginals` uses this for its list of failed names. Without a reporter the
// failure is dropped.
void LibrarySelectionActions::report(std::exception_ptr error, std::string_view fallback) {
    if (hooks_.errors) {
        hooks_.errors->report(error, error ? describeError(error, fallback) : std::string(fallback),
                              ErrorCenterScope::data);
    }
}

void LibrarySelectionActions::showNote(const std::string& text) {
    if (bar_) {
        bar_->showNote(text);
    }
}

void LibrarySelectionActions::setBusy(bool busy) {
    if (bar_) {
        bar_->setBusy(busy);
    }
}

void LibrarySelectionActions::askTobrin() {
    std::vector<std::string> ids;
    // The viewer's photo takes precedence over the selection: with 5 photos selected and the
    // viewer showing photo 12, only "12" is handed over. A viewer without a current photo ends the
    // call silently, whereas an empty selection beeps.
    if (hooks_.viewerPhoto && (!hooks_.viewerShown || hooks_.viewerShown())) {
        const auto current = hooks_.viewerPhoto();
        if (!current) {
            return;
        }
        ids.push_back(std::to_string(*current));
    } else {
        for (const std::int64_t id : orderedSelection()) {
            ids.push_back(std::to_string(id));
        }
        if (ids.empty()) {
            hooks_.beep();
            return;
        }
    }
    // The hand-off is set before the chat opens, so the photos are already in place when
    // `openChat` runs.
    if (hooks_.setTobrinHandoff) {
        hooks_.setTobrinHandoff(TobrinHandoff::photos(std::move(ids)));
    }
    if (hooks_.openChat) {
        hooks_.openChat();
    }
}

// Both the picker and the sheet hook must be set, since the sheet is built over the picker. The
// ids are fixed here, so selecting other photos while the sheet is open doesn't change what is
// added.
void LibrarySelectionActions::addToJourney() {
    const auto ids = orderedSelection();
    if (ids.empty() || !hooks_.makePicker || !hooks_.makeAddToJourneySheet) {
        return;
    }
    QPointer<LibrarySelectionActions> self = this;
    auto details = model_->details();
    QDialog* sheet = hooks_.makeAddToJourneySheet(
        hooks_.makePicker(), ids, [self, ids, details](const JourneyAddResult& result) {
            if (!self) {
                return;
            }
            self->showNote(addResultMessage(result.journeyName, result.requested, result.failed));
            // Their inspectors load the journeys again.
            for (const std::int64_t id : ids) {
                details->remove(id);
            }
        });
    if (!sheet) {
        return;
    }
    // The window is held weakly because the coroutine may outlast it; it is null when the view is
    // already gone.
    lifetime_.spawn([sheet, window = QPointer<QWidget>(view_ ? view_->window() : nullptr)]() -> Async<void> {
        co_await runSheet(sheet, window);
    });
}

void LibrarySelectionActions::downloadOriginals() {
    if (!inWindow() || downloading_) {
        return;
    }
    std::vector<DownloadItem> items;
    for (const auto& photo : model_->selectedPhotos()) {
        if (!parsesAsURL(photo.url)) {
            continue;
        }
        // The URL holds a value here because `parsesAsURL` returns false for a missing one. The
        // file name falls back to the photo's own when no original name is known.
        items.push_back({photo.details.originalFilename.value_or(photo.filename), *photo.url});
    }
    if (items.empty()) {
        return;
    }
    FileChooserOptions options;
    options.title =
        items.size() == 1
            ? QStringLiteral("Choose a folder for the original.")
            : QStringLiteral("Choose a folder for the %1 originals.").arg(qsizetype(items.size()));
    options.canChooseFiles = false;
    options.canChooseFolders = true;
    options.allowsMultipleSelection = false;
    const QStringList downloads = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty()) {
        options.directory = downloads.front();
    }

    // Set before the folder chooser opens, so a second call while the chooser is showing returns
    // at the top and doesn't open another. Cancelling the chooser clears it again.
    downloading_ = true;
    QPointer<QWidget> window = view_->window();
    downloadTask_ = lifetime_.spawn([this, window, options, items]() -> Async<void> {
        const auto chosen = co_await runFileChooser(options, window);
        if (!chosen || chosen->isEmpty()) {
            downloading_ = false;
            co_return;
        }
        // Counts the photos with a usable URL, not the selection: with 5 selected and 2 lacking
        // one, the notes speak of 3. If one of those 3 then fails, its name is reported and the
        // note reads "Downloaded 2 of 3".
        const std::size_t n = items.size();
        setBusy(true);
        showNote(n == 1 ? std::string("Downloading…") : "Downloading " + std::to_string(n) + " photos…");
        const DownloadOutcome outcome =
            co_await korvane::downloadOriginals(items, chosen->front().toStdString());
        setBusy(false);
        if (!outcome.saved.empty()) {
            hooks_.showFiles(outcome.saved);
        }
        if (!outcome.failed.empty()) {
            std::string names;
            for (const auto& name : outcome.failed) {
                names += (names.empty() ? "" : ", ") + name;
            }
            report(nullptr, "Couldn't download " + names);
            showNote("Downloaded " + std::to_string(outcome.saved.size()) + " of " + std::to_string(n));
        } else {
            showNote("Downloaded " + photos(outcome.saved.size()));
        }
        downloading_ = false;
    });
}

void LibrarySelectionActions::archive() {
    // The ids are taken before the question is asked, so the number in the alert and the photos
    // archived agree even if the selection changes while it is open.
    const auto ids = orderedSelection();
    if (ids.empty() || !inWindow()) {
        return;
    }
    AlertOptions alert;
    alert.style = AlertOptions::Style::warning;
    alert.message = QString::fromStdString(libraryArchiveQuestion(ids.size(), Text::Locale::current()));
    alert.informativeText = QStringLiteral(
        "Archived photos leave your library. The Archived filter shows them, and you can put them back.");
    alert.buttons = {QStringLiteral("Archive"), QStringLiteral("Cancel")};
    alert.cancelIndex = 1;
    auto model = model_;
    lifetime_.spawn([this, model, ids, alert, window = QPointer<QWidget>(view_->window())]() -> Async<void> {
        const int answer = co_await runAlert(alert, window);
        // The answer is an index into `buttons`: 0 is "Archive", and anything else leaves the
        // photos alone. The bar turns busy only after this point.
        if (answer != 0) {
            co_return;
        }
        const std::string done = "Archived " + photos(ids.size());
        setBusy(true);
        std::exception_ptr failure;
        try {
            co_await model->archiveImages(ids);
            co_await model->refreshAfterArchiveChange(ids);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // Whatever the request failed with is reported below.
            failure = std::current_exception();
        }
        if (failure) {
            report(failure, "Couldn't archive the photos");
        } else {
            hooks_.announce(done);
        }
        setBusy(false);
    });
}

// Starts at once without a confirmation, unlike `archive`. The ids and the announcement text are
// fixed before the work begins, because the selection may change while the request runs.
void LibrarySelectionActions::putBack() {
    const auto ids = orderedSelection();
    if (ids.empty()) {
        return;
    }
    auto model = model_;
    const std::string done = "Put " + photos(ids.size()) + " back";
    setBusy(true);
    lifetime_.spawn([this, model, ids, done]() -> Async<void> {
        // The exception is kept for after the handler because C++ doesn't allow `co_await` inside
        // a catch block, and the failure path has to wait for a refetch.
        std::exception_ptr failure;
        try {
            co_await model->unarchiveImages(ids);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // Whatever the request failed with is reported below.
            failure = std::current_exception();
        }
        if (failure) {
            // The photos go back one at a time: those put back before the failure have left the
            // Archived view, and the refetch shows which stayed.
            try {
                co_await model->refreshAfterArchiveChange(ids);
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
                // The failure that matters, the put-back's, is the one reported.
            }
            report(failure, "Couldn't put the photos back");
            setBusy(false);
            co_return;
        }
        std::exception_ptr refreshFailure;
        try {
            co_await model->refreshAfterArchiveChange(ids);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            // Whatever the refetch failed with is reported below.
            refreshFailure = std::current_exception();
        }
        if (refreshFailure) {
            report(refreshFailure, "Couldn't put the photos back");
        } else {
            hooks_.announce(done);
        }
        setBusy(false);
    });
}

} // namespace korvane
