/*
 * Asks a file manager over D-Bus to show the given files and falls back to opening a folder with a
 * spawned process. The D-Bus call blocks its caller until a reply or the timeout, and only a
 * failed call leads to the fallback.
 */
#include "Desktop/FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace korvane::Desktop {

namespace {

constexpr int kCallTimeoutMilliseconds = 3000;

bool showItemsOverDBus(const std::vector<std::string>& paths) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QStringList uris;
    for (const std::string& path : paths) {
        uris << QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded);
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    call << uris << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool openFolder(const std::string& folder) {
    std::string program = "xdg-open";
    std::vector<char*> argv{program.data(), const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    // Reaped in the background: xdg-open hands the folder on and ends.
    std::thread([pid] {
        // Without this wait the ended child would stay a zombie; the thread holds only a copy of
        // the pid.
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    // True means the process started, not that a folder opened.
    return true;
}

} // namespace

bool showInFileManager(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return false;
    }
    if (showItemsOverDBus(paths)) {
        return true;
    }
    std::string folder = std::filesystem::path(paths.front()).parent_path().string();
    // A bare name such as "x.txt" has no parent path, so the current directory is opened.
    if (folder.empty()) {
        folder = ".";
    }
    return openFolder(folder);
}

} // namespace korvane::Desktop
