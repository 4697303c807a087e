#include "KorvaneHome/files/POSIX.h"
#include "KorvaneTransfer/errors/UploadErrorMessage.h"
#include "KorvaneTransfer/status/UploadStatePredicates.h"
#include "KorvaneUploadText/UploadCommandTexts.h"
#include "KorvaneUploadText/UploadPresenterErrorCause.h"
#include "testing/TemporaryDirectory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::UploadPresenter;

namespace {

// The local calls an upload makes on its file before and while sending it, and the text the
// upload's failure then carries; empty when the file reads.
std::string failureOfReading(const std::string& path) {
    try {
        const auto size = POSIX::fileStatus(path, true).size;
        const auto handle = POSIX::openForReading(path);
        POSIX::readBytes(handle, 0, std::max<std::int64_t>(size, 1));
        return {};
    } catch (...) {
        return uploadErrorMessage(std::current_exception(), "Upload failed");
    }
}

// Root reads any file whatever its mode, so the reading runs in a child that has given root up,
// and sends its text back through a pipe.
std::string failureOfReadingWithoutRoot(const std::string& path) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        const std::string text = failureOfReading(path);
        const bool written = ::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
    return text;
}

UploadItem failedPhoto(std::string error) {
    UploadItem item;
    item.id = "p";
    item.name = "IMG_0001.JPG";
    item.status = UploadItemStatus::failed;
    item.error = std::move(error);
    return item;
}

bool offersShowInFiles(const UploadItem& item) {
    for (const auto& entry : Commands::rowMenu(item, RowStatus{}, false, false, std::nullopt, std::nullopt)) {
        if (entry.command == Commands::RowCommand::reveal) {
            return true;
        }
    }
    return false;
}

} // namespace

// What a user meets when a photo's file changes under a waiting upload: each failure names the
// failing call's error code, so that the row tells a file that went away from any other trouble.
TEST(FileFailureCause, TheFileErrorsAUserMeetsReadAsTheirCause) {
    korvane::testing::TemporaryDirectory folder;
    ::chmod(folder.path().c_str(), 0755);
    const std::string gone = folder / "gone.jpg";
    const std::string unreadable = folder / "unreadable.jpg";
    POSIX::writeFile(unreadable, std::string_view("jpeg"), 0000);
    const std::string aFolder = folder / "folder.jpg";
    ::mkdir(aFolder.c_str(), 0755);
    const std::string aDevice = folder / "device.jpg";
    ASSERT_EQ(::symlink("/dev/null", aDevice.c_str()), 0);
    const std::string locked = folder / "locked";
    ::mkdir(locked.c_str(), 0700);
    POSIX::writeFile(locked + "/photo.jpg", std::string_view("jpeg"), 0644);
    ::chmod(locked.c_str(), 0000);

    struct Case {
        const char* name;
        std::string path;
        std::string text;
        ErrorCause cause;
    } cases[] = {
        {"gone", gone, "ENOENT: no such file or directory, stat '" + gone + "'", ErrorCause::missing},
        {"unreadable", unreadable, "EACCES: permission denied, open '" + unreadable + "'", ErrorCause::other},
        {"a folder", aFolder, "EISDIR: illegal operation on a directory, open '" + aFolder + "'",
         ErrorCause::other},
        {"a device", aDevice,
         "E" + std::to_string(ENXIO) + ": no such device or address, open '" + aDevice + "'",
         ErrorCause::other},
        {"permission", locked + "/photo.jpg", "EACCES: permission denied, stat '" + locked + "/photo.jpg'",
         ErrorCause::other},
    };
    for (const Case& c : cases) {
        const std::string text = failureOfReadingWithoutRoot(c.path);
        EXPECT_EQ(text, c.text) << c.name;
        const UploadItem item = failedPhoto(text);
        EXPECT_EQ(errorCause(item), c.cause) << c.name << ": " << text;
        // A file that is gone has nothing to show in the file manager; any other still does.
        EXPECT_EQ(offersShowInFiles(item), c.cause != ErrorCause::missing) << c.name;
    }
    EXPECT_EQ(FriendlyError(failureOfReading(gone)).text,
              "No longer on the card or disk — reconnect it, then retry");
    ::chmod(locked.c_str(), 0700);
}
