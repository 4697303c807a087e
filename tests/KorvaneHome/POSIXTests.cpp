/*
 * Exercises the file-system calls in POSIX and the replace-by-rename writes of AtomicFile against
 * real files, folders, links, pipes and child processes. Apart from the path-text cases, each test
 * builds its own TemporaryDirectory, provokes a result there and reads it back through the same
 * wrappers or through raw system calls. Expected errors pass through failureOf, which turns a
 * thrown POSIXFailure into a value whose operation, path and code can be compared. The tests that
 * involve other processes start a HelperProcess and use its process number to build or recognise
 * names of temporary files. The umask and the working directory belong to the whole process and
 * are changed for a moment here, so these tests must not run side by side on threads of one
 * process.
 */
#include "FIFOInPlace.h"
#include "HelperProcess.h"
#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/files/POSIX.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace korvane;
using korvane::testing::FIFOInPlace;
using korvane::testing::readText;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;

namespace {

// Copies by length, so zero bytes survive; the large-file test depends on that.
std::string text(const POSIX::Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Runs the call and hands back a copy of the POSIXFailure it throws. An exception of another type
// passes through and fails the test by itself. When nothing is thrown, the test is marked as
// failed but goes on with a placeholder whose operation is "none", so the caller's comparisons
// still have an object to look at.
POSIXFailure failureOf(auto&& call) {
    try {
        call();
    } catch (const POSIXFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no POSIXFailure thrown";
    return POSIXFailure("none", "", 0);
}

// Follows links, so for a symbolic link this is the mode of its target.
POSIX::Mode modeOf(const std::string& path) {
    return POSIX::fileStatus(path, true).mode;
}

} // namespace

TEST(POSIX, FailureTextNamesCallPathAndPlatformMessage) {
    TemporaryDirectory dir;
    // Rename involves two paths; the failure carries the source, which is the one missing here.
    const auto failure = failureOf([&] { POSIX::rename(dir / "missing", dir / "target"); });
    EXPECT_EQ(failure.operation(), "rename");
    EXPECT_EQ(failure.path(), dir / "missing");
    EXPECT_TRUE(failure.isNotFound());
    EXPECT_FALSE(failure.isAlreadyExists());
    EXPECT_STREQ(failure.what(),
                 ("rename " + dir / "missing" + ": No such file or directory (errno 2)").c_str());
}

TEST(POSIX, DirectoriesAreCreatedRemovedAndListed) {
    TemporaryDirectory dir;
    const std::string nested = dir / "a/b/c";
    // The doubled slash, the "." and the trailing slash must not yield extra folders or errors:
    // the result has to be the plain a/b/c.
    POSIX::createDirectories(dir.path() + "//a/./b/c/", 0750);
    EXPECT_TRUE(POSIX::fileStatus(nested, true).isDirectory);
    // The umask can be read only by setting it, so it is set to 0 and put back at once. With a
    // umask of 027 the expected mode is 0750, with 077 it is 0700.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    EXPECT_EQ(modeOf(dir / "a"), 0750 & ~umask); // the umask applies
    EXPECT_TRUE(POSIX::listDirectory(nested).empty());

    // An existing directory is left exactly as it is.
    POSIX::changeMode(nested, 0711);
    // Asks for 0700 on a folder that has 0711, so a stray chmod would show in the next check.
    POSIX::createDirectories(nested, 0700);
    EXPECT_EQ(modeOf(nested), 0711);

    // Unlike createDirectories, makeDirectory treats an existing folder as an error.
    const auto exists = failureOf([&] { POSIX::makeDirectory(nested, 0700); });
    EXPECT_EQ(exists.operation(), "mkdir");
    EXPECT_TRUE(exists.isAlreadyExists());

    // A plain file on the way is an obstacle reported by the mkdir below it.
    POSIX::writeFile(dir / "file", "x", 0600);
    const auto blocked = failureOf([&] { POSIX::createDirectories(dir / "file/sub", 0700); });
    EXPECT_EQ(blocked.operation(), "mkdir");
    EXPECT_EQ(blocked.path(), dir / "file/sub");

    POSIX::makeDirectory(dir / "a/b/c/d", 0700);
    POSIX::writeFile(dir / "a/b/c/f", "", 0600);
    auto names = POSIX::listDirectory(nested);
    // A directory stream promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"d", "f"}));
    // The folder still holds d and f at this point. Both must go before the later removal of the
    // same folder can succeed.
    EXPECT_EQ(failureOf([&] { POSIX::removeDirectory(nested); }).operation(), "rmdir");
    POSIX::removeDirectory(dir / "a/b/c/d");
    POSIX::removeFile(dir / "a/b/c/f");
    POSIX::removeFile(dir / "a/b/c/f"); // a missing file is no error
    POSIX::removeDirectory(nested);
    EXPECT_FALSE(POSIX::fileStatusIfExists(nested));
    EXPECT_EQ(failureOf([&] { POSIX::listDirectory(nested); }).operation(), "opendir");
}

// The kind of each entry, as the folder tells it: a link is a link whatever it names.
TEST(POSIX, DirectoryEntriesTellTheirKinds) {
    TemporaryDirectory dir;
    POSIX::writeFile(dir / "file", "x", 0600);
    POSIX::makeDirectory(dir / "folder", 0700);
    ASSERT_EQ(::symlink("file", (dir / "to-file").c_str()), 0);
    ASSERT_EQ(::symlink("folder", (dir / "to-folder").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    auto entries = POSIX::listDirectoryEntries(dir.path());
    // Sorted by name to match the order of the expected list, since the folder may hand out its
    // entries in any order.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    using enum POSIX::EntryKind;
    const std::vector<POSIX::DirectoryEntry> expected{{"fifo", other},
                                                      {"file", regularFile},
                                                      {"folder", directory},
                                                      {"to-file", symbolicLink},
                                                      {"to-folder", symbolicLink}};
    // Told by the folder, or read from the entry's status where the file system keeps no kinds.
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(failureOf([&] { POSIX::listDirectoryEntries(dir / "missing"); }).operation(), "opendir");
}

TEST(POSIX, PathStandardization) {
    // Standardizing works on the text alone. In "/ab/../../cd/./e" the first ".." takes back "ab",
    // the second has nothing left above the root and is dropped, and "." vanishes, leaving
    // "/cd/e". A relative path keeps its "..", as "a/../b" shows, though its "." parts still go.
    const std::pair<std::string, std::string> cases[] = {
        {"/a//b/./c/", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/..", "/"},
        {"/a/b/c/../../d", "/a/d"},
        {"/a/../b/..", "/"},
        {"/ab/../../cd/./e", "/cd/e"},
        {"a/../b", "a/../b"},
        {"./a/./b", "a/b"},
        {"", ""},
        {"/", "/"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(POSIX::standardizePath(input), expected) << input;
    }
    // A trailing slash does not count as a component, so "/a/b/" gives "/a" and not "/a/b". The
    // parent of "/a" is the root, while a single relative name has the empty string as its parent.
    const std::pair<std::string, std::string> parents[] = {
        {"/a/b", "/a"}, {"/a", "/"}, {"a", ""}, {"/a/b/", "/a"}, {"a//b", "a"},
    };
    for (const auto& [input, expected] : parents) {
        EXPECT_EQ(POSIX::deletingLastPathComponent(input), expected) << input;
    }
}

TEST(POSIX, ReadingWholeFiles) {
    TemporaryDirectory dir;
    EXPECT_FALSE(POSIX::readFileIfExists(dir / "missing"));
    EXPECT_EQ(failureOf([&] { POSIX::readFile(dir / "missing"); }).operation(), "open");

    // A directory is refused as it is opened.
    const auto isDirectory = failureOf([&] { POSIX::readFileIfExists(dir.path()); });
    EXPECT_EQ(isDirectory.operation(), "open");
    EXPECT_EQ(isDirectory.code(), EISDIR);

    // More than one read buffer's worth comes back whole.
    std::string big(200000, '\0');
    // The pattern repeats every 251 bytes, which is prime and so never lines up with a
    // power-of-two buffer. A chunk of such a size lost, repeated or swapped would therefore change
    // the contents. The bytes include zeros, so text handling that stops at a terminator would
    // show too.
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i % 251);
    }
    POSIX::writeFile(dir / "big", big, 0600);
    EXPECT_EQ(text(POSIX::readFile(dir / "big")), big);
    EXPECT_EQ(text(*POSIX::readFileIfExists(dir / "big")), big);
}

TEST(POSIX, WritingSetsModeAndAppendingKeepsIt) {
    TemporaryDirectory dir;
    const std::string path = dir / "f";
    POSIX::writeFile(path, "old contents", 0644);
    ::chmod(path.c_str(), 0644);
    // The new text is shorter than the old, so leftover bytes would reveal a missing truncation.
    // The file already exists with 0644, so the mode given to open could not tighten it to 0600;
    // it has to be set separately.
    POSIX::writeFile(path, "new", 0600);
    EXPECT_EQ(text(POSIX::readFile(path)), "new");
    EXPECT_EQ(modeOf(path), 0600);

    // A mode wider than the umask allows is still set exactly.
    POSIX::writeFile(dir / "wide", "", 0666);
    EXPECT_EQ(modeOf(dir / "wide"), 0666);

    // The mode passed to appendFile matters when the file is created. Here the file exists with
    // 0600 and must not be widened to 0644; the two appends to "log" below check the same from
    // creation onwards.
    POSIX::appendFile(path, " more", 0644);
    EXPECT_EQ(text(POSIX::readFile(path)), "new more");
    EXPECT_EQ(modeOf(path), 0600);
    POSIX::appendFile(dir / "log", "line\n", 0600);
    POSIX::appendFile(dir / "log", "line\n", 0644);
    EXPECT_EQ(text(POSIX::readFile(dir / "log")), "line\nline\n");
    EXPECT_EQ(modeOf(dir / "log"), 0600);

    // writeFile does not create missing parent folders; AtomicFile::write does.
    EXPECT_EQ(failureOf([&] { POSIX::writeFile(dir / "none/f", "x", 0600); }).operation(), "open");
}

// Only regular files are read. A FIFO would keep its reader waiting for a writer for ever
// (with a lock held, when the reader is a save), and a device is no state file either.
TEST(POSIX, ReadingRefusesEveryFileThatIsNotRegular) {
    TemporaryDirectory dir;
    POSIX::makeDirectory(dir / "directory", 0700);
    // The device is reached through a link, so the refusal has to rest on what the link leads to,
    // not on the link itself.
    ASSERT_EQ(::symlink("/dev/null", (dir / "device").c_str()), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket";
    // The strict comparison leaves room for a terminating zero. The address was zeroed above, so
    // the copied path ends in one.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    FIFOInPlace fifo(dir / "fifo");

    // Each path is paired with the errno expected from every one of the three calls below. The
    // directory has a code of its own; the FIFO, the device and the socket share ENXIO.
    const std::pair<std::string, int> files[] = {
        {fifo.path(), ENXIO},
        {dir / "directory", EISDIR},
        {dir / "device", ENXIO},
        {socketPath, ENXIO},
    };
    const std::pair<const char*, std::function<void(const std::string&)>> calls[] = {
        {"readFile", [](const std::string& path) { POSIX::readFile(path); }},
        {"readFileIfExists", [](const std::string& path) { POSIX::readFileIfExists(path); }},
        {"openForReading", [](const std::string& path) { POSIX::openForReading(path); }},
    };
    for (const auto& [path, code] : files) {
        for (const auto& [name, call] : calls) {
            // failureOf sits outside fifo.run, so the exception has to travel out through run to
            // be seen. All paths go through the same wrapper, not just the FIFO's.
            const auto failure = failureOf([&] { fifo.run([&] { call(path); }); });
            EXPECT_EQ(failure.operation(), "open") << name << " " << path;
            EXPECT_EQ(failure.path(), path) << name;
            EXPECT_EQ(failure.code(), code) << name << " " << path;
        }
    }
    EXPECT_TRUE(fifo.isStillThere());
    ::close(listener);

    // A link to a regular file is read as the file, and what is handed out blocks as usual.
    POSIX::writeFile(dir / "f", "abc", 0600);
    ASSERT_EQ(::symlink("f", (dir / "link").c_str()), 0);
    EXPECT_EQ(text(POSIX::readFile(dir / "link")), "abc");
    const auto handle = POSIX::openForReading(dir / "link");
    // The flag belongs to the open descriptor and would otherwise stay with the caller for every
    // later read.
    EXPECT_EQ(::fcntl(handle.descriptor(), F_GETFL) & O_NONBLOCK, 0);
    // Five bytes are asked for from offset 1 of a three-byte file, so the read stops at the end
    // and returns two.
    EXPECT_EQ(text(POSIX::readBytes(handle, 1, 5)), "bc");
}

TEST(POSIX, ReadHandleReadsRangesAndClosesOnce) {
    TemporaryDirectory dir;
    POSIX::writeFile(dir / "f", "0123456789", 0600);
    // Kept outside the block so that the descriptor's number can still be tested once its handle
    // has been destroyed.
    int descriptor = -1;
    {
        POSIX::ReadHandle handle = POSIX::openForReading(dir / "f");
        EXPECT_EQ(handle.path(), dir / "f");
        EXPECT_EQ(handle.status().size, 10);
        EXPECT_TRUE(handle.status().isRegularFile);
        // Zero and negative lengths give an empty result, not an error, and so does a start past
        // the end. A range running over the end is cut: 100 bytes from offset 7 of 10 give "789".
        EXPECT_TRUE(POSIX::readBytes(handle, 0, 0).empty());
        EXPECT_TRUE(POSIX::readBytes(handle, 3, -1).empty());
        EXPECT_EQ(text(POSIX::readBytes(handle, 2, 3)), "234");
        EXPECT_EQ(text(POSIX::readBytes(handle, 7, 100)), "789");
        EXPECT_TRUE(POSIX::readBytes(handle, 50, 4).empty());
        // The same ranges read straight into text.
        EXPECT_EQ(POSIX::readString(handle, 0, 0), "");
        EXPECT_EQ(POSIX::readString(handle, 3, -1), "");
        EXPECT_EQ(POSIX::readString(handle, 2, 3), "234");
        EXPECT_EQ(POSIX::readString(handle, 7, 100), "789");
        EXPECT_EQ(POSIX::readString(handle, 50, 4), "");

        // Ownership passes to the new handle, which must go on reading through the open
        // descriptor.
        POSIX::ReadHandle moved = std::move(handle);
        EXPECT_EQ(text(POSIX::readBytes(moved, 0, 2)), "01");
        descriptor = moved.descriptor();
        ASSERT_GE(::fcntl(descriptor, F_GETFD), 0);
        EXPECT_TRUE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC);
    }
    // Both handles are gone, so the number must no longer name an open file. Nothing may open a
    // descriptor between the closing brace and this call, as the number could be handed out again.
    // The errno check has to follow directly, because it reads what this call left behind.
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(failureOf([&] { POSIX::openForReading(dir / "missing"); }).operation(), "open");
}

TEST(POSIX, StatusAndModificationTime) {
    TemporaryDirectory dir;
    POSIX::writeFile(dir / "f", "abc", 0640);
    ASSERT_EQ(::symlink((dir / "f").c_str(), (dir / "link").c_str()), 0);

    // A time of 1700000000 seconds plus 123456789 nanoseconds. Building it this way needs a system
    // clock whose tick is no coarser than a nanosecond. A double cannot hold all these digits, so
    // the two floating-point fields are compared with tolerance and the integer field exactly.
    const auto date = std::chrono::system_clock::time_point(std::chrono::nanoseconds(1700000000123456789LL));
    POSIX::setModificationTime(dir / "link", date); // follows the link
    const auto status = POSIX::fileStatus(dir / "f", true);
    EXPECT_EQ(status.mode, 0640);
    EXPECT_EQ(status.size, 3);
    EXPECT_DOUBLE_EQ(status.modified, 1700000000.123456789);
    EXPECT_DOUBLE_EQ(status.modifiedMilliseconds, 1700000000123.456789);
    EXPECT_EQ(status.modifiedNanoseconds, 1700000000123456789LL);
    EXPECT_EQ(POSIX::fileStatus(dir / "link", true), status);

    // Passing false describes the link itself, hence the different inode and no claim to be a
    // regular file.
    const auto link = POSIX::fileStatus(dir / "link", false);
    EXPECT_TRUE(link.isSymbolicLink);
    EXPECT_FALSE(link.isRegularFile);
    EXPECT_NE(link.inode, status.inode);
    EXPECT_EQ(POSIX::realPath(dir / "link"), POSIX::realPath(dir / "f"));

    // Before 1970 the seconds are floored, not truncated towards zero.
    POSIX::setModificationTime(dir / "f",
                               std::chrono::system_clock::time_point(std::chrono::milliseconds(-1500)));
    // -1500 ms is stored as -2 seconds plus 500000000 nanoseconds. Adding the two gives -1.5
    // again, whereas a reader that subtracted the fraction would get -2.5.
    EXPECT_DOUBLE_EQ(POSIX::fileStatus(dir / "f", true).modified, -1.5);
    EXPECT_EQ(POSIX::fileStatus(dir / "f", true).modifiedNanoseconds, -1'500'000'000LL);

    // The operation names are fixed labels: a status read that does not follow links is still
    // reported as "stat".
    EXPECT_EQ(failureOf([&] { POSIX::setModificationTime(dir / "missing", date); }).operation(), "utimes");
    EXPECT_EQ(failureOf([&] { POSIX::fileStatus(dir / "missing", false); }).operation(), "stat");
    EXPECT_EQ(failureOf([&] { POSIX::realPath(dir / "missing"); }).operation(), "realpath");
    EXPECT_EQ(POSIX::processID(), ::getpid());
}

TEST(AtomicFile, CreatesPrivateFileInPrivateFolders) {
    TemporaryDirectory dir;
    const std::string path = dir / "home/.korvane/cameras.json";
    // Neither "home" nor ".korvane" exists yet, so the write has to create both, each with 0700.
    AtomicFile::write("{}\n", path);
    EXPECT_EQ(text(POSIX::readFile(path)), "{}\n");
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(dir / "home/.korvane"), 0700);
    EXPECT_EQ(modeOf(dir / "home"), 0700);

    // Replacing: an existing folder of 0755 is tightened, the old file is replaced whole,
    // and no temporary sibling stays behind.
    POSIX::changeMode(dir / "home/.korvane", 0755);
    POSIX::changeMode(path, 0644);
    AtomicFile::write(std::string(100000, 'y'), path);
    EXPECT_EQ(text(POSIX::readFile(path)), std::string(100000, 'y'));
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(dir / "home/.korvane"), 0700);
    EXPECT_EQ(POSIX::listDirectory(dir / "home/.korvane"), std::vector<std::string>{"cameras.json"});
}

TEST(AtomicFile, FailedRenameLeavesNoTemporaryAndNamesIt) {
    TemporaryDirectory dir;
    // A non-empty directory in the target's place cannot be replaced by a file.
    POSIX::createDirectories(dir / "target/inside", 0700);
    const auto failure = failureOf([&] { AtomicFile::write("data", dir / "target"); });
    EXPECT_EQ(failure.operation(), "rename");
    // The slash operator binds tighter than the plus, so the folder is joined to "target." first
    // and the process number is appended to that path.
    const std::string prefix = dir / "target." + std::to_string(::getpid()) + ".";
    EXPECT_EQ(failure.path().rfind(prefix, 0), 0u) << failure.path();
    EXPECT_TRUE(failure.path().ends_with(".tmp"));
    // After the prefix come a 36-character UUID and the four characters of ".tmp". The path is the
    // temporary's because that is the source of the failed rename.
    EXPECT_EQ(failure.path().size(), prefix.size() + 36 + 4);
    EXPECT_EQ(POSIX::listDirectory(dir.path()), std::vector<std::string>{"target"});
    EXPECT_TRUE(POSIX::fileStatus(dir / "target/inside", true).isDirectory);
}

namespace {

std::vector<std::string> temporariesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : POSIX::listDirectory(folder)) {
        if (name.ends_with(".tmp")) {
            found.push_back(name);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The number of a process that has ended and been reaped.
pid_t endedProcess() {
    korvane::testing::HelperProcess ended({});
    const pid_t pid = ended.pid();
    // Until it is reaped, an ended child still occupies its number and would look like an existing
    // process.
    ended.wait();
    return pid;
}

} // namespace

// Writers killed mid-write leave their temporary file; the next write of that file removes
// those of writers that are gone, and nothing of a writer still at work.
TEST(AtomicFile, NextWriteRemovesTemporariesOfKilledWriters) {
    TemporaryDirectory dir;
    const std::string path = dir / "credentials.json";
    // Tells whether a temporary of the given process is in the folder. The dot after the number
    // keeps process 12 from matching the files of process 123.
    const auto ofWriter = [&](pid_t pid) {
        const std::string mark = "credentials.json." + std::to_string(pid) + ".";
        for (const std::string& name : temporariesIn(dir.path())) {
            if (name.starts_with(mark)) {
                return true;
            }
        }
        return false;
    };
    // Each writer started also clears what the one before it left, so leftovers are counted
    // one kill at a time.
    int caught = 0;
    // A kill may land just after the rename, when no temporary is left, so not every round counts.
    // The loop goes on until three writers were caught and gives up after 200.
    for (int kills = 0; kills < 200 && caught < 3; ++kills) {
        korvane::testing::HelperProcess writer({"write-forever", path, std::to_string(2 * 1024 * 1024)});
        // Killed while one of its temporaries is there, so mostly in the middle of writing it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The deadline keeps a writer that never produces a temporary from hanging the test; that
        // round then simply adds nothing.
        while (!ofWriter(writer.pid()) && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        const pid_t pid = writer.pid();
        writer.kill(SIGKILL);
        // Once the writer is reaped it can no longer rename or remove anything, so the look that
        // follows sees the final state.
        writer.wait();
        caught += ofWriter(pid) ? 1 : 0;
    }
    ASSERT_GE(caught, 3) << "no writer was caught mid-write";
    // The loop ends on the round that raises the count to three, and no writer ran after that one,
    // so its leftover must still be there.
    ASSERT_FALSE(temporariesIn(dir.path()).empty());

    AtomicFile::write("{}\n", path);
    EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(readText(path), "{}\n");
}

TEST(AtomicFile, TemporariesThatMayStillBeWrittenOrAreNotTheFilesStay) {
    TemporaryDirectory dir;
    const std::string path = dir / "state.json";
    const std::string uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const pid_t gone = endedProcess();
    const std::string self = std::to_string(::getpid());
    const std::string dead = std::to_string(gone);

    // The command-line tool takes no lock on its temporary: a running process of its number
    // may still be writing it.
    korvane::testing::HelperProcess running({"hold-lock", dir / "other"},
                                            korvane::testing::HelperProcess::Talk::pipes);
    // Waiting for this line makes sure that the helper is up. It then stays alive until the test
    // ends, so its number belongs to a running process during the write below.
    ASSERT_EQ(running.readLine(), "held");
    const std::string live = std::to_string(running.pid());

    // A leftover is named after the target file, then the writer's number, then a lower-case UUID,
    // then ".tmp". Each entry departs from that or has another reason to stay. The order matters:
    // the entry at index 7 is the one locked below. The link and the directory are picked out by
    // the start of their UUID.
    const std::vector<std::string> kept = {
        "state.json." + self + "." + uuid + ".tmp",      // this process's own
        "state.json." + live + "." + uuid + ".tmp",      // a running process's
        "other.json." + dead + "." + uuid + ".tmp",      // another file's
        "state.json." + dead + ".tmp",                   // another naming pattern
        "state.json." + dead + "." + uuid + ".tmp.keep", // likewise
        "state.json." + dead + ".0F8FAD5B-D9CB-469F-A165-70867728950E.tmp",
        "state.json.x" + dead + "." + uuid + ".tmp",
        "state.json." + dead + ".1f8fad5b-d9cb-469f-a165-70867728950e.tmp", // flocked by a writer
        "state.json." + dead + ".2f8fad5b-d9cb-469f-a165-70867728950e.tmp", // a link
        "state.json." + dead + ".3f8fad5b-d9cb-469f-a165-70867728950e.tmp", // a directory
    };
    // The second entry carries the number of a running process and differs from the kept one by
    // its age alone. Its position matters, since it is back-dated through index 1.
    const std::vector<std::string> removed = {
        "state.json." + dead + "." + uuid + ".tmp",
        // Unchanged for days: its number has long gone to another process.
        "state.json." + live + ".4f8fad5b-d9cb-469f-a165-70867728950e.tmp",
    };
    for (const std::string& name : kept) {
        if (name.find(".2f8fad5b") != std::string::npos) {
            ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / name).c_str()), 0);
        } else if (name.find(".3f8fad5b") != std::string::npos) {
            POSIX::makeDirectory(dir / name, 0700);
        } else {
            writeText(dir / name, "partial");
        }
    }
    writeText(dir / "target", "not to be touched");
    for (const std::string& name : removed) {
        writeText(dir / name, "partial");
    }
    // Has to come after the file is written, because writing would set the modification time to
    // now again.
    POSIX::setModificationTime(dir / removed[1], std::chrono::system_clock::now() - std::chrono::hours(72));
    // The descriptor stays open to the end of the test and keeps the lock during the write. A
    // flock belongs to the open file, not to the process, so a second open of the same file
    // conflicts with it even from within this process.
    POSIX::Descriptor held(::open((dir / kept[7]).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);

    AtomicFile::write("{}\n", path);
    for (const std::string& name : kept) {
        // lstat looks at the entry itself, so the link has to be there in its own right; its
        // target is checked separately at the end.
        struct stat st {};
        EXPECT_EQ(::lstat((dir / name).c_str(), &st), 0) << name;
    }
    for (const std::string& name : removed) {
        EXPECT_FALSE(POSIX::fileStatusIfExists(dir / name)) << name;
    }
    EXPECT_EQ(readText(dir / "target"), "not to be touched");
}

TEST(AtomicFile, ParentThatIsAFileFailsBeforeWriting) {
    TemporaryDirectory dir;
    POSIX::writeFile(dir / "plain", "keep", 0600);
    const auto failure = failureOf([&] { AtomicFile::write("data", dir / "plain/sub/state.json"); });
    EXPECT_EQ(failure.operation(), "mkdir");
    // The failing path is the folder below the plain file, the first one that had to be created,
    // not the state file.
    EXPECT_EQ(failure.path(), dir / "plain/sub");
    EXPECT_EQ(text(POSIX::readFile(dir / "plain")), "keep");
    EXPECT_EQ(modeOf(dir / "plain"), 0600);
}

TEST(POSIX, UniqueDirectoriesAreNewOwnerOnlyAndRemovedWithoutFollowingLinks) {
    TemporaryDirectory dir;
    const std::string prefix = dir.path() + "/work-";
    const std::string first = POSIX::makeUniqueDirectory(prefix);
    const std::string second = POSIX::makeUniqueDirectory(prefix);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.substr(0, prefix.size()), prefix);
    // mkdtemp replaces a six-character template, which is all that may follow the prefix.
    EXPECT_EQ(first.size(), prefix.size() + 6);
    EXPECT_EQ(modeOf(first), 0700);
    EXPECT_TRUE(POSIX::fileStatus(first, false).isDirectory);
    EXPECT_EQ(failureOf([&] { POSIX::makeUniqueDirectory(dir.path() + "/missing/work-"); }).operation(),
              "mkdtemp");

    // What a link inside points to survives the removal of the tree.
    const std::string kept = dir.path() + "/kept";
    POSIX::makeDirectory(kept, 0700);
    POSIX::writeFile(kept + "/precious", std::string_view("keep me"), 0600);
    POSIX::makeDirectory(first + "/inner", 0700);
    POSIX::writeFile(first + "/inner/chunk", std::string_view("x"), 0600);
    ASSERT_EQ(::symlink(kept.c_str(), (first + "/link").c_str()), 0);
    POSIX::removeTree(first);
    EXPECT_FALSE(POSIX::fileStatusIfExists(first));
    EXPECT_EQ(text(POSIX::readFile(kept + "/precious")), "keep me");
    POSIX::removeTree(first); // already gone: no error
}

// Relative paths given on the command line resolve against the working directory, so it must be
// told whole however deep it is: a fixed buffer of PATH_MAX gave up below 4 KB and the paths
// were resolved against "/".
TEST(POSIXCurrentDirectory, IsToldWholeBeyondPathMax) {
    TemporaryDirectory folder;
    // An open descriptor leads back to the starting folder through fchdir without needing its
    // path.
    const int back = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(back, 0);
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    // The working directory is told with links resolved, so the expected path must be resolved too
    // in case the temporary folder lies behind a link. With a null buffer, realpath allocates the
    // result, which has to be released with free.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.path().c_str(), nullptr), &std::free);
    ASSERT_TRUE(real);
    std::string expected = real.get();
    ASSERT_EQ(POSIX::currentDirectory(), std::optional(expected));

    const std::string level(200, 'd');
    int depth = 0;
    // Each level adds 201 characters, the slash included. From a start of 20, 24 levels give 4844
    // and the 25th gives 5045, which ends the loop well past the 4096 of PATH_MAX on Linux. Each
    // step uses a relative name, so no single call sees an overlong path.
    while (expected.size() <= 5000) {
        ASSERT_EQ(::mkdir(level.c_str(), 0700), 0);
        ASSERT_EQ(::chdir(level.c_str()), 0);
        expected += "/" + level;
        ++depth;
    }
    // Asked at the deepest point but compared only after the tree is gone and the old working
    // directory is back, so a mismatch does not skip the clean-up.
    const std::optional<std::string> told = POSIX::currentDirectory();

    // The tree is deeper than a path may name, so it is taken down from inside.
    for (; depth > 0; --depth) {
        ASSERT_EQ(::chdir(".."), 0);
        ASSERT_EQ(::rmdir(level.c_str()), 0);
    }
    ASSERT_EQ(::fchdir(back), 0);
    ::close(back);
    EXPECT_EQ(told, std::optional(expected));
}
