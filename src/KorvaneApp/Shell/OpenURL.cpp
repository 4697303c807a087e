/*
 * Hands a URL to the function kept by setDesktopOpener, or to QDesktopServices while that function
 * is empty; setting an empty function restores the desktop.
 */
#include "KorvaneApp/Shell/OpenURL.h"

#include <QDesktopServices>

namespace korvane {

namespace {

std::function<bool(const QUrl&)>& opener() {
    static std::function<bool(const QUrl&)> current;
    return current;
}

} // namespace

bool openWithDesktop(const QUrl& url) {
    if (opener()) {
        return opener()(url);
    }
    return QDesktopServices::openUrl(url);
}

void setDesktopOpener(std::function<bool(const QUrl&)> opener_) {
    opener() = std::move(opener_);
}

} // namespace korvane
