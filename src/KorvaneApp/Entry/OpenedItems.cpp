/*
 * Sorts opened URLs into files and at most one link per call, then passes them to the hooks, files
 * before the link. Until launchFinished runs, open only stores them; that call empties the store,
 * and later ones to open go straight through.
 */
#include "KorvaneApp/Entry/OpenedItems.h"

#include <utility>

namespace korvane {

OpenedItems::OpenedItems(Hooks hooks)
    : hooks_(std::move(hooks)) {}

void OpenedItems::open(const QList<QUrl>& urls) {
    std::optional<AppLink> lastLink;
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        if (std::optional<AppLink> link = AppLink::parse(url)) {
            lastLink = link;
        } else if (url.isLocalFile()) {
            files.append(url);
        }
    }
    if (!launched_) {
        openedEarly_.append(files);
        if (lastLink) {
            linkedEarly_ = lastLink;
        }
        return;
    }
    if (!files.isEmpty() && hooks_.upload) {
        hooks_.upload(files);
    }
    if (lastLink) {
        act(*lastLink);
    }
}

void OpenedItems::launchFinished() {
    if (launched_) {
        return;
    }
    // Set before the hooks run, so that an open made from within one is handed on, not stored
    // after the only flush.
    launched_ = true;
    if (!openedEarly_.isEmpty() && hooks_.upload) {
        hooks_.upload(std::exchange(openedEarly_, {}));
    }
    if (std::optional<AppLink> link = std::exchange(linkedEarly_, std::nullopt)) {
        act(*link);
    }
}

void OpenedItems::act(const AppLink& link) {
    if (link.kind == AppLink::Kind::upload) {
        if (hooks_.showUploads) {
            hooks_.showUploads();
        }
    } else if (hooks_.showMainWindow) {
        hooks_.showMainWindow();
    }
}

} // namespace korvane
