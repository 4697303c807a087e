#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Event.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Runtime/Coalescer.h"
#include "KorvaneApp/Surfaces/SurfaceHooks.h"
#include "KorvaneUploadText/TrayMenuModel.h"
#include "KorvaneUploadText/UploadNotifications.h"
#include "UI/Font.h"

#include <QKeySequence>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;

namespace korvane {

// The tray icon's menu: the upload status lines, the upload commands, "Photos at a Time", the
// add and open commands and quit, built from the menu-bar model of the uploads. Rebuilds at most
// once per menu interval, never while the menu is open (it catches up a moment after closing,
// or once it has been open longer than the open limit without a close), and only when the
// entries changed. GUI thread only.
class TrayMenu {
public:
    struct Hooks {
        UploadsLookup source;
        std::function<void()> openUploads;
        // An error notice under the uploads scope; the title is the fallback text.
        std::function<void(std::exception_ptr, std::string title)> report;
        std::function<void()> quit;
        // Asked before pausing a video mid-transfer; true to go on.
        std::function<Async<bool>(UploadPresenter::PauseNowPrompt)> confirm;
    };

    static std::shared_ptr<TrayMenu> make(Hooks hooks, Clock& clock,
                                          Clock::Duration menuInterval = TrayMenuModel::menuInterval,
                                          Clock::Duration openLimit = TrayMenuModel::menuOpenLimit);
    TrayMenu(Hooks hooks, Clock& clock, Clock::Duration menuInterval, Clock::Duration openLimit);
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    QMenu& menu() const { return *menu_; }
    // Told the title beside the icon and the tooltip whenever either changes.
    Event<const std::string& /*title*/, const std::string& /*tooltip*/> onStatus;
    // Told once the items have been remade.
    Event<> onBuilt;

    // A coalesced rebuild.
    void refresh();
    void rebuild();
    void menuAboutToShow();
    void menuClosed();

    void perform(TrayMenuModel::CommandID id);
    void pickConcurrency(int value);

    const std::optional<TrayMenuModel::Model>& model() const { return model_; }
    bool menuOpen() const { return menuOpen_; }
    // How many times the items were remade since creation.
    int rebuilds() const { return rebuilds_; }

    // "Ctrl+Alt+P" as the key sequence a shortcut takes; an empty text gives none.
    static QKeySequence keySequence(const std::string& accelerator);
    // The pause-now question as an awaited warning alert (the confirm button first, destructive,
    // Escape for the other); never a nested event loop.
    static Async<bool> confirmPauseNow(UploadPresenter::PauseNowPrompt prompt);

private:
    void build(const std::vector<TrayMenuModel::Entry>& entries);
    // Gives the items made for `before` the words of `after`, where the two differ only in their
    // status lines' words; false, having changed nothing, where they differ in more.
    bool retext(const std::vector<TrayMenuModel::Entry>& before,
                const std::vector<TrayMenuModel::Entry>& after);
    static Font lineFont(int lineIndex, const std::string& text);
    void closing();
    void run(std::function<Async<void>(UploadsSource&)> operation, std::string title);

    Hooks hooks_;
    Clock& clock_;
    std::unique_ptr<QMenu> menu_;
    std::optional<TrayMenuModel::Model> model_;
    int rebuilds_ = 0;
    Coalescer coalescer_;
    Clock::Duration menuInterval_;
    Clock::Duration menuOpenLimit_;
    std::optional<std::vector<TrayMenuModel::Entry>> builtMenu_;
    bool menuOpen_ = false;
    std::optional<Task<void>> openLimit_;
    std::optional<Task<void>> catchUp_;
    Lifetime lifetime_;
};

} // namespace korvane
