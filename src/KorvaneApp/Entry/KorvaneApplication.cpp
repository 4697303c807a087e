#include "KorvaneApp/Entry/KorvaneApplication.h"

#include "Concurrency/GuiThread.h"
#include "ConcurrencyQt/QtMainExecutor.h"
#include "Desktop/SingleInstance.h"
#include "KorvaneApp/App/AppController.h"
#include "KorvaneApp/App/TransfersAssembly.h"
#include "KorvaneApp/Entry/DesktopApplication.h"
#include "KorvaneApp/Runtime/AppearanceApplier.h"
#include "KorvaneApp/UploadsScreen/UploadPanels.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/MediaBackend.h"
#include "KorvaneHome/files/POSIX.h"
#include "Text/ByteCountText.h"
#include "Text/Locale.h"
#include "UI/ApplicationStyle.h"
#include "UI/FileChooser.h"
#include "UI/InAppText.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace korvane::KorvaneApplication {

namespace {

// A launch's request, this launch's own or a later one's: links and files opened with the
// application go the way of opened items; files chosen in the file manager's entries go to
// their destination (where an unusable choice is answered with a warning), any link among them
// the way of opened items. A request without anything to open shows the main window again when
// `reopen`.
void hand(DesktopApplication& desktop, const Desktop::InstanceRequest& request, bool reopen) {
    using Destination = Desktop::InstanceRequest::Destination;
    QList<QUrl> all;
    QList<QUrl> links;
    QList<QUrl> files;
    for (const std::string& text : request.urls) {
        const QUrl url(QString::fromStdString(text));
        all.append(url);
        (url.isLocalFile() ? files : links).append(url);
    }
    if (request.destination == Destination::open) {
        if (!all.isEmpty()) {
            desktop.openURLs(all);
        } else if (reopen) {
            desktop.reopen();
        }
        return;
    }
    desktop.receiveFiles(request.destination == Destination::askTobrin ? IncomingFiles::Destination::askTobrin
                                                                       : IncomingFiles::Destination::upload,
                         files);
    if (!links.isEmpty()) {
        desktop.openURLs(links);
    }
}

// SIGTERM and SIGINT become quits on the event loop, without the uploads' question: the handler
// only writes a byte.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1);
}

void watchSignals(DesktopApplication& desktop, QObject* context) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [&desktop] {
        char byte = 0;
        (void)!::read(signalPipe[0], &byte, 1);
        (void)desktop.demandQuit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace

std::string usage() {
    return "Usage: korvane [--upload | --ask-tobrin] [--] [FILE | LINK]...\n"
           "Starts Korvane, or hands the files and links to the Korvane already running.\n"
           "\n"
           "  FILE           a photo, a video or a folder of them, to upload\n"
           "  LINK           a korvane-desktop: link, such as korvane-desktop://upload\n"
           "  --upload       the files go to the uploads\n"
           "  --ask-tobrin   the files go to a new chat with Tobrin\n"
           "  --             every argument after it is a file or a link\n"
           "  -h, --help     print this help and exit\n"
           "\n"
           "Qt's own options, such as -platform NAME, are passed on to Qt.\n";
}

namespace {

// Qt's options as QGuiApplication, QApplication and the X11 platform take them, and whether a
// value follows as the next argument.
struct QtOption {
    std::string_view name;
    bool takesValue;
};
constexpr QtOption qtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"name", true},
    {"title", true},
    {"visual", true},
    {"style", true},
    {"stylesheet", true},
    {"reverse", false},
    {"widgetcount", false},
    {"testability", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
    {"qmljsdebugger", false},
};

// The option an argument names, one dash or two and any "=value" taken off.
std::string_view optionName(std::string_view argument) {
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

} // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool onlyOperands = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (onlyOperands || !argument.starts_with('-')) {
            line.own.push_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyOperands = true;
            line.own.push_back(argument);
            continue;
        }
        if (argument == "--upload" || argument == "--ask-tobrin" || argument == "-h" ||
            argument == "--help") {
            line.own.push_back(argument);
            continue;
        }
        const std::string_view name = optionName(argument);
        const auto qt = std::ranges::find(qtOptions, name, &QtOption::name);
        if (argument.size() < 2 || name.empty() || qt == std::end(qtOptions)) {
            if (!line.refused) {
                line.refused = argument;
            }
            continue;
        }
        // Its value follows unless given with "=".
        if (qt->takesValue && argument.find('=') == std::string::npos && i + 1 < arguments.size()) {
            ++i;
        }
    }
    return line;
}

bool asksForUsage(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            return false;
        }
        if (argument == "-h" || argument == "--help") {
            return true;
        }
    }
    return false;
}

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Before anything starts: the usage needs no display, no instance and no home.
    if (asksForUsage(arguments)) {
        std::fputs(usage().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const CommandLine line = readCommandLine(arguments);
    if (line.refused) {
        std::fprintf(stderr, "korvane: unknown option '%s'\n\n%s", line.refused->c_str(), usage().c_str());
        return 2;
    }
    const std::string workingDirectory = POSIX::currentDirectory().value_or("");
    Desktop::InstanceRequest request = Desktop::InstanceRequest::parse(line.own, workingDirectory);
    // A second launch: the first one takes its links and files (or, with none, shows itself).
    if (Desktop::SingleInstance::forward(request)) {
        return 0;
    }

    chooseMediaBackend();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Korvane"));
    QApplication::setDesktopFileName(QStringLiteral("korvane"));
    // Every window's, the title bar's and the task switcher's, where the desktop reads no entry.
    QApplication::setWindowIcon(Brand::applicationIcon());
    // Closing the last window never quits.
    QApplication::setQuitOnLastWindowClosed(false);

    installApplicationStyle();
    // The preferred appearance reaches the whole application from the moment it is applied.
    installAppearanceApplier();
    // What the program drags for its own text fields reads as text there.
    InAppText::install();
    installApplicationPalette();
    followDesktopAppearance();
    // The file chooser writes sizes as the library's screens do: in steps of 1,024, in the user's
    // locale.
    FileChooser::setSizeText([](qint64 bytes) {
        return QString::fromStdString(
            Text::localeByteCount(static_cast<double>(bytes), Text::Locale::current()));
    });

    QtMainExecutor executor;
    ScopedMainExecutor guiThread(executor);

    int exitCode = 0;
    {
        // Each run's transfer model opens the uploads screen's panels.
        DesktopApplication desktop(AppController::make(
            {.runtime = {.makeTransfers = makeRuntimeTransfers({.makePanels = UploadPanels::make})}}));
        CommandRouting::setApplicationResponder(&desktop);

        std::unique_ptr<Desktop::SingleInstance> instance = Desktop::SingleInstance::listen(
            [&desktop](Desktop::InstanceRequest forwarded) { hand(desktop, forwarded, true); });
        // Another launch took the socket between our attempt to reach it and our own listening.
        if (!instance && Desktop::SingleInstance::forward(request)) {
            return 0;
        }

        watchSignals(desktop, &application);
        // The session ending asks like any quit; while the user is being asked it is held off.
        QObject::connect(&application, &QGuiApplication::commitDataRequest, &application,
                         [&desktop](QSessionManager& manager) {
                             if (desktop.requestQuit() != QuitRequests::Answer::terminating) {
                                 manager.cancel();
                             }
                         });

        desktop.prepareLaunch();
        hand(desktop, request, false);
        QTimer::singleShot(0, &application, [&desktop] { desktop.finishLaunch(); });

        exitCode = QApplication::exec();
        CommandRouting::setApplicationResponder(nullptr);
    }
    return exitCode;
}

} // namespace korvane::KorvaneApplication
