#pragma once

#include "Concurrency/Lifetime.h"
#include "KorvaneApp/Uploads/IncomingFiles.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Where the file manager's two entries ("Upload with Korvane", "Ask Tobrin about photos")
// arrive in the running instance: a second launch with "--upload" or "--ask-tobrin" and the
// chosen files forwards them here. A selection with nothing usable for its destination is
// answered with a warning; everything else goes to the incoming files, which hold it until the
// application is ready and signed in. GUI thread only.
class FileManagerActions {
public:
    using Destination = IncomingFiles::Destination;

    static constexpr std::string_view uploadArgument = "--upload";
    static constexpr std::string_view askTobrinArgument = "--ask-tobrin";

    // `warn` shows a text in a warning box (`showWarning`, an awaited alert, never a nested loop).
    FileManagerActions(IncomingFiles& incoming, std::function<void(std::string)> warn);

    // What the single-instance receiver calls with a forwarded request. Answers the warning
    // shown, none when the files were handed on.
    std::optional<std::string> receive(Destination destination, const QList<QUrl>& files);

    // The warning when nothing usable was chosen.
    static std::string_view emptySelectionText(Destination destination);
    // The destination a command-line argument names; none for any other argument.
    static std::optional<Destination> destination(std::string_view argument);
    // A launch's arguments (after the program) as a destination and file URLs: the first
    // destination argument counts, the others are paths or file URLs; none without a
    // destination argument.
    static std::optional<std::pair<Destination, QList<QUrl>>> parseArguments(const QStringList& arguments);

    // The warning box, open while `lifetime` lasts.
    static void showWarning(Lifetime& lifetime, std::string text);

private:
    IncomingFiles& incoming_;
    std::function<void(std::string)> warn_;
};

} // namespace korvane
