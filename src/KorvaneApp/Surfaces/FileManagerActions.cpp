/*
 * Sorts a launch's arguments into one destination and a list of file URLs, and hands such a batch
 * to the incoming files or answers it with a warning text. The warning goes out through the
 * injected callback, and showWarning offers an awaited alert box for it that runs under the
 * caller's lifetime.
 */
#include "KorvaneApp/Surfaces/FileManagerActions.h"

#include "UI/Alerts.h"

#include <QFileInfo>

namespace korvane {

FileManagerActions::FileManagerActions(IncomingFiles& incoming, std::function<void(std::string)> warn)
    : incoming_(incoming)
    , warn_(std::move(warn)) {}

std::optional<std::string> FileManagerActions::receive(Destination destination, const QList<QUrl>& files) {
    // The filter only decides whether anything usable is left; the unfiltered list is what gets
    // handed on below. With no warn callback set, the text is still returned to the caller.
    if (IncomingFiles::filterFiles(files, destination).isEmpty()) {
        std::string text(emptySelectionText(destination));
        if (warn_) {
            warn_(text);
        }
        return text;
    }
    // The incoming files filter again and refuse batches that are too large.
    incoming_.receive(files, destination);
    return std::nullopt;
}

std::string_view FileManagerActions::emptySelectionText(Destination destination) {
    return destination == Destination::askTobrin ? "Choose a photo to ask Tobrin about."
                                                 : "Choose files or folders to upload.";
}

std::optional<FileManagerActions::Destination> FileManagerActions::destination(std::string_view argument) {
    if (argument == uploadArgument) {
        return Destination::upload;
    }
    if (argument == askTobrinArgument) {
        return Destination::askTobrin;
    }
    return std::nullopt;
}

std::optional<std::pair<FileManagerActions::Destination, QList<QUrl>>>
FileManagerActions::parseArguments(const QStringList& arguments) {
    std::optional<Destination> chosen;
    QList<QUrl> files;
    for (const QString& argument : arguments) {
        // Every destination argument is skipped as a file, even when it comes too late to count:
        // "--upload a.txt --ask-tobrin" gives upload with a.txt alone.
        if (auto d = destination(argument.toStdString())) {
            if (!chosen) {
                chosen = d;
            }
            continue;
        }
        const QUrl url(argument);
        // Paths are taken as given (relative ones against the launch's folder, which the
        // forwarding side resolves); only file URLs are kept of URLs.
        files.append(url.scheme() == QLatin1String("file")
                         ? url
                         : QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath()));
    }
    // Files without a destination are dropped, while a destination without files still yields a
    // pair with an empty list, which receive answers with its warning.
    if (!chosen) {
        return std::nullopt;
    }
    return std::pair{*chosen, files};
}

void FileManagerActions::showWarning(Lifetime& lifetime, std::string text) {
    lifetime.spawn([text = std::move(text)]() -> Async<void> {
        AlertOptions options;
        options.style = AlertOptions::Style::warning;
        options.message = QString::fromStdString(text);
        options.cancelIndex = 0;
        co_await runAlert(options, nullptr);
    });
}

} // namespace korvane
