/*
 * Filters incoming batches of URLs and routes each to one of two hooks. A batch passes the filter,
 * the size limit and the readiness check in that order, and is then handed on or queued. Queued
 * batches leave only through flush, so the owner has to call it once the application is ready.
 */
#include "KorvaneApp/Uploads/IncomingFiles.h"

#include <QMimeData>
#include <QMimeDatabase>

namespace korvane {

namespace {

constexpr const char* tooManyItems =
    "Too many items — Drop the folder instead — up to 5,000 items at a time.";

bool isImageType(const QMimeType& type) {
    if (!type.isValid()) {
        return false;
    }
    if (type.name().startsWith(QLatin1String("image/"))) {
        return true;
    }
    // A type can be an image by descent although its own name has another prefix.
    const auto ancestors = type.allAncestors();
    for (const auto& ancestor : ancestors) {
        if (ancestor.startsWith(QLatin1String("image/"))) {
            return true;
        }
    }
    return false;
}

// The file's type by its content where it can be read (a JPEG without an extension is still a
// JPEG), else by its name.
bool isImage(const QUrl& url) {
    static const QMimeDatabase types;
    const QString path = url.toLocalFile();
    QMimeType type = types.mimeTypeForFile(path, QMimeDatabase::MatchDefault);
    // The default type means that neither content nor name gave a match, so the name alone is
    // tried.
    if (!type.isValid() || type.isDefault()) {
        type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    }
    return isImageType(type);
}

} // namespace

IncomingFiles::IncomingFiles(Hooks hooks)
    : hooks_(std::move(hooks)) {}

void IncomingFiles::receive(const QList<QUrl>& urls, Destination destination) {
    auto kept = filterFiles(urls, destination);
    if (kept.isEmpty()) {
        return;
    }
    // Counts only what the filter kept: 5,001 URLs with one web link among them leave 5,000 and
    // pass. Checked before readiness, so a refusal is reported at once even during start-up.
    if (kept.size() > maximumBatch) {
        hooks_.refuse(tooManyItems);
        return;
    }
    if (!hooks_.isReady()) {
        waiting_.emplace_back(destination, std::move(kept));
        return;
    }
    handOn(destination, std::move(kept));
}

void IncomingFiles::flush() {
    if (!hooks_.isReady() || waiting_.empty()) {
        return;
    }
    // Emptied before any hook runs: a hook that leads back into receive may append to the queue,
    // which would invalidate the iteration if it ran over the member itself.
    auto batches = std::exchange(waiting_, {});
    for (auto& [destination, urls] : batches) {
        handOn(destination, std::move(urls));
    }
}

void IncomingFiles::handOn(Destination destination, QList<QUrl> urls) {
    if (destination == Destination::askTobrin) {
        hooks_.askTobrin(std::move(urls));
    } else {
        hooks_.upload(std::move(urls));
    }
}

QList<QUrl> IncomingFiles::filterFiles(const QList<QUrl>& urls, Destination destination) {
    QList<QUrl> files;
    for (const auto& url : urls) {
        if (!url.isLocalFile()) {
            continue;
        }
        // The uploads take folders and decide for themselves what of a batch they can use.
        if (destination == Destination::askTobrin && !isImage(url)) {
            continue;
        }
        files.append(url);
    }
    return files;
}

QList<QUrl> IncomingFiles::readFileURLs(const QMimeData& data) {
    QList<QUrl> files;
    if (!data.hasUrls()) {
        return files;
    }
    const auto urls = data.urls();
    for (const auto& url : urls) {
        if (url.isLocalFile()) {
            files.append(url);
        }
    }
    return files;
}

} // namespace korvane
