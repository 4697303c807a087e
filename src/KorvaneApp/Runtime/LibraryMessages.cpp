#include "KorvaneApp/Runtime/LibraryMessages.h"

#include "Media/MediaLogging.h"

#include <QLoggingCategory>
#include <atomic>
#include <cstring>

namespace korvane {

namespace {

std::atomic<bool> debugging{false};
QLoggingCategory::CategoryFilter qtFilter = nullptr;
bool installed = false;

// Qt's own rules (QT_LOGGING_RULES among them) first; then, unless debugging, no debug messages
// from the libraries' plain qDebug() ("default") nor from Qt Multimedia's categories.
void filterLibraryMessages(QLoggingCategory* category) {
    if (qtFilter) {
        qtFilter(category);
    }
    if (debugging) {
        return;
    }
    const char* name = category->categoryName();
    if (std::strcmp(name, "default") == 0 || std::strncmp(name, "qt.multimedia", 13) == 0) {
        category->setEnabled(QtDebugMsg, false);
    }
}

} // namespace

void applyLibraryMessageLevel(LogLevel level) {
    const bool asked = level == LogLevel::trace || level == LogLevel::debug;
    debugging = asked;
    MediaLogging::showLibraryMessages(asked);
    // Installing the filter again runs it over every category made so far.
    const QLoggingCategory::CategoryFilter previous = QLoggingCategory::installFilter(filterLibraryMessages);
    if (!installed) {
        qtFilter = previous;
        installed = true;
    }
}

} // namespace korvane
