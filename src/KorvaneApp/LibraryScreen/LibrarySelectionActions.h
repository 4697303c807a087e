#pragma once

#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Library/JourneyPickerModel.h"
#include "KorvaneApp/LibraryScreen/LibrarySelectionBar.h"
#include "KorvaneApp/Runtime/TobrinHandoff.h"
#include "Text/Locale.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QMenu;

namespace korvane {

class ErrorReporter;
class LibraryModel;

enum class LibrarySelectionCommand {
    open,
    askTobrin,
    addToJourney,
    downloadOriginals,
    archive,
    putBack,
    deselectAll
};

// One row of a selection menu: a command with its title and symbol (empty: none), or a separator
// (no command).
struct LibrarySelectionMenuItem {
    std::string title;
    std::optional<LibrarySelectionCommand> command;
    std::string symbol;
    bool operator==(const LibrarySelectionMenuItem&) const = default;
};

// The selection's menu for `selected` photos: the full one (the grid's context menu) opens,
// asks, adds, downloads and then archives or, under the Archived filter, puts back; the short
// one (the bar's "more") is the archive row, a separator and "Deselect All".
std::vector<LibrarySelectionMenuItem> librarySelectionMenu(std::size_t selected, bool archivedFilter,
                                                           bool full);
// "Archive this photo?" or "Archive 1,234 photos?" (the count in the locale's digit grouping).
std::string libraryArchiveQuestion(std::size_t count, const Text::Locale& locale);

// What the selection's actions need beyond the model: the screen's and the application's parts.
struct LibrarySelectionHooks {
    // Opens a photo in the viewer.
    std::function<void(std::int64_t id)> open;
    // Set while the viewer is shown: the viewer's current photo, if any.
    std::function<std::optional<std::int64_t>()> viewerPhoto;
    // For hooks made once for the screen's life: whether the viewer is shown now (`viewerPhoto`
    // counts only then); without it, `viewerPhoto` being set says so.
    std::function<bool()> viewerShown;
    // The application controller's hand-off to the assistant, then a new chat.
    std::function<void(TobrinHandoff)> setTobrinHandoff;
    std::function<void()> openChat;
    // The picker the add-to-journey sheet works on.
    std::function<std::shared_ptr<JourneyPickerModel>()> makePicker;
    // Makes the add-to-journey sheet (of the journeys screen, handed in by the shell) over the
    // picker and the photo ids; `done` runs after a successful add.
    std::function<QDialog*(std::shared_ptr<JourneyPickerModel> picker, std::vector<std::int64_t> ids,
                           std::function<void(const JourneyAddResult&)> done)>
        makeAddToJourneySheet;
    ErrorReporter* errors = nullptr;
    // Defaults: the accessibility announcement (medium priority), the file manager with the files
    // selected, and the system beep.
    std::function<void(const std::string& text)> announce;
    std::function<void(const std::vector<std::string>& paths)> showFiles;
    std::function<void()> beep;
    // Where the share menu's "Open in Browser" goes; the desktop's browser when none.
    std::function<void(const std::string& url)> openURL;
};

// The library screen's actions on the selected photos: the selection menus, asking the assistant,
// adding to a journey, downloading the originals into a folder, archiving (after a confirmation)
// and putting archived photos back. Alerts, sheets and the folder chooser are window-modal on
// `view`'s window. Work it starts holds it weakly and ends without effect once it is gone. Main
// actor only.
class LibrarySelectionActions : public QObject {
public:
    LibrarySelectionActions(std::shared_ptr<LibraryModel> model, LibrarySelectionHooks hooks, QWidget* view);
    ~LibrarySelectionActions() override;

    // The bar's commands, each holding this object weakly.
    LibrarySelectionBar::Actions barActions();
    // The bar the notes and the spinner go to; may be set after the bar was made with `barActions`.
    void setSelectionBar(LibrarySelectionBar* bar) { bar_ = bar; }

    // A new menu (the caller owns it) whose items run the commands.
    QMenu* makeMenu(bool full);
    // Pops up the full menu at a global point, the short one 6 points above `anchor`.
    void popup(QPoint globalPosition);
    void popupAbove(QWidget* anchor);
    // The share menu over the links of the selected photos that have one, above `anchor`;
    // nothing without any.
    void share(QWidget* anchor);
    // The menu popped up last, while it is open; tests read its entries.
    QMenu* shownMenu() const;

    void run(LibrarySelectionCommand command);
    void askTobrin();
    void addToJourney();
    void downloadOriginals();
    void archive();
    void putBack();

    bool downloading() const { return downloading_; }

private:
    std::vector<std::int64_t> orderedSelection() const;
    bool inWindow() const;
    void report(std::exception_ptr error, std::string_view fallback);
    void showNote(const std::string& text);
    void setBusy(bool busy);

    std::shared_ptr<LibraryModel> model_;
    LibrarySelectionHooks hooks_;
    QPointer<QWidget> view_;
    QPointer<LibrarySelectionBar> bar_;
    QPointer<QMenu> shownMenu_;
    bool downloading_ = false;
    Task<void> downloadTask_;
    Lifetime lifetime_;
};

} // namespace korvane
