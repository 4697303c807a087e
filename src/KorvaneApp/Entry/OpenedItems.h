#pragma once

#include "KorvaneApp/Entry/AppLink.h"

#include <QList>
#include <QUrl>
#include <functional>
#include <optional>

namespace korvane {

// The files and links handed to the application, on its command line or forwarded by a second
// launch. Before launch has finished they are kept (every file, the last link); once it has,
// the kept ones are handed on once and later ones at once. GUI thread only.
class OpenedItems {
public:
    struct Hooks {
        // The files, as an upload request of the incoming files.
        std::function<void(QList<QUrl>)> upload;
        // The controller's showMainWindow hook.
        std::function<void()> showMainWindow;
        std::function<void()> showUploads;
    };

    explicit OpenedItems(Hooks hooks);

    // Links are parsed, local files kept, every other URL ignored.
    void open(const QList<QUrl>& urls);
    // Hands on what was kept; from now on everything is handed on when it arrives.
    void launchFinished();

private:
    void act(const AppLink& link);

    Hooks hooks_;
    bool launched_ = false;
    QList<QUrl> openedEarly_;
    std::optional<AppLink> linkedEarly_;
};

} // namespace korvane
