#pragma once

#include <QList>
#include <QUrl>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QMimeData;

namespace korvane {

// Files that reach the application from outside the main window: files opened with it (also
// before start-up finished) and the desktop's "send to" actions forwarded by a second launch.
// Keeps the usable ones, refuses batches that are too large, holds batches back while the
// application is not ready, and hands each batch to the uploads or the assistant. It knows
// nothing of either: its owner gives it the hooks. GUI thread only.
class IncomingFiles {
public:
    enum class Destination { upload, askTobrin };

    struct Hooks {
        std::function<bool()> isReady;
        std::function<void(QList<QUrl>)> upload;
        std::function<void(QList<QUrl>)> askTobrin;
        std::function<void(std::string)> refuse;
    };

    // More than this many files at once is refused; a folder of them can be dropped instead.
    static constexpr qsizetype maximumBatch = 5000;

    explicit IncomingFiles(Hooks hooks);

    // Filters one batch, then hands it on now, holds it until the application is ready, or
    // refuses it when it is too large (refused batches are never held).
    void receive(const QList<QUrl>& urls, Destination destination);
    // Hands on every held batch, oldest first, once the application is ready.
    void flush();

    // The file URLs, in order; for the assistant only images (by content, else by extension).
    static QList<QUrl> filterFiles(const QList<QUrl>& urls, Destination destination);
    // The file URLs a forwarded request carries, in order.
    static QList<QUrl> readFileURLs(const QMimeData& data);

private:
    void handOn(Destination destination, QList<QUrl> urls);

    Hooks hooks_;
    std::vector<std::pair<Destination, QList<QUrl>>> waiting_;
};

} // namespace korvane
