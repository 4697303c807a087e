/*
 * Tests the way from a chosen folder to upload tasks. A depth-first walk turns a folder into
 * ScanEntry values, each a path with an optional problem, and classification turns each entry into
 * a stored task that is ready or skipped with a reason. The fixtures build real files, links and
 * modes in a temporary folder, because the outcome depends on what the file system reports. Name
 * sorting, the shared progress counter and the reuse of resolved folders are tested beside them.
 */
#include "Concurrency/ManualClock.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/text/ISO8601Timestamp.h"
#include "KorvaneTransfer/progress/ReviewProgressReporter.h"
#include "KorvaneTransfer/scanning/FolderScan.h"
#include "KorvaneTransfer/scanning/ScannedTask.h"
#include "KorvaneTransfer/scanning/SortLocalized.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "Text/ASCIICase.h"
#include "Text/Collator.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
using korvane::testing::TemporaryDirectory;
using korvane::testing::writeText;

namespace {

// A temporary folder others may walk through (the unreadable-folder case runs as another user).
class ScanFolder : public ::testing::Test {
protected:
    // Sets the mode outright, so that another user can list and enter the root whatever mode it
    // was created with.
    ScanFolder() { ::chmod(root.path().c_str(), 0755); }
    // Creates one level only, so a parent has to be made before its child, as the tests do with
    // real and then real/deeper.
    std::string dir(const std::string& relative) {
        const std::string path = root / relative;
        ::mkdir(path.c_str(), 0755);
        return path;
    }
    std::string file(const std::string& relative, const std::string& text = "x") {
        writeText(root / relative, text);
        return root / relative;
    }
    std::vector<ScanEntry> scan(const std::string& folder) {
        std::vector<ScanEntry> entries;
        // Entries are appended to the caller's vector, and the wording supplies the text of any
        // problem. A folder that cannot be read thus shows up as an entry with a problem.
        collectFolderEntries(folder, entries, uploadWording());
        return entries;
    }
    TemporaryDirectory root;
};

TEST_F(ScanFolder, HiddenNamesAndLinksAreLeftOutAtEveryDepth) {
    const std::string top = dir("shoot");
    file("shoot/.DS_Store");
    dir("shoot/.cache");
    file("shoot/.cache/hidden.jpg");
    file("shoot/IMG_0001.JPG");
    ::symlink((root / "shoot/IMG_0001.JPG").c_str(), (root / "shoot/link-to-photo.jpg").c_str());
    ::symlink((root / "shoot/.cache").c_str(), (root / "shoot/link-to-folder").c_str());
    ::symlink((root / "nowhere").c_str(), (root / "shoot/dangling.jpg").c_str());
    ::mkfifo((root / "shoot/pipe.jpg").c_str(), 0600);
    // The hidden names, the links and the pipe leave no entry at all, not even one with a problem.
    // The pipe and the links end in .jpg or lead to real content, so the name alone cannot be what
    // excludes them.
    EXPECT_EQ(scan(top), (std::vector<ScanEntry>{{top + "/IMG_0001.JPG", std::nullopt}}));
}

TEST_F(ScanFolder, FoldersAreWalkedDepthFirstInTheLocalesNameOrder) {
    const std::string top = dir("cards");
    dir("cards/b");
    file("cards/b/IMG_9.jpg");
    file("cards/b/IMG_10.jpg");
    file("cards/a.jpg");
    file("cards/c.jpg");
    // Not numeric: IMG_10 sorts before IMG_9. A folder's entries come before its later siblings.
    EXPECT_EQ(scan(top + "/"), (std::vector<ScanEntry>{{top + "/a.jpg", std::nullopt},
                                                       {top + "/b/IMG_10.jpg", std::nullopt},
                                                       {top + "/b/IMG_9.jpg", std::nullopt},
                                                       {top + "/c.jpg", std::nullopt}}));
}

// Root reads every folder, so the walk runs in a child that has become another user.
std::vector<ScanEntry> scanAsAnotherUser(const std::string& folder) {
    // For an ordinary user the folder's mode already applies, so no child process is needed.
    if (::geteuid() != 0) {
        std::vector<ScanEntry> entries;
        collectFolderEntries(folder, entries, uploadWording());
        return entries;
    }
    // The child has its own memory after the fork, so its entries can come back only as text
    // through this pipe.
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        // The group is changed first: once the process has given up root, it may no longer be
        // allowed to change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        std::vector<ScanEntry> entries;
        collectFolderEntries(folder, entries, uploadWording());
        // One line per entry: path, tab, problem, newline, with an empty problem for none. This
        // holds only for paths without tabs or newlines, which the test's own names satisfy.
        std::string out;
        for (auto& e : entries) {
            out += e.path + "\t" + e.problem.value_or("") + "\n";
        }
        // The child then leaves through _exit, so it never returns into the test and runs none of
        // the exit handlers it inherited from the parent.
        [[maybe_unused]] auto written = ::write(pipe[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    // The read returns 0 only when no write end is open any more, which is why the parent closed
    // its own copy before this loop. Output longer than the buffer arrives over several rounds.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, std::size_t(n));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<ScanEntry> entries;
    // Undoes the child's format. A line holding a path, a tab and nothing more gives an empty
    // problem, which becomes nullopt again. If the child could not change its user it wrote
    // nothing, and the result is empty.
    for (std::size_t at = 0; at < text.size();) {
        const auto tab = text.find('\t', at);
        const auto end = text.find('\n', tab);
        std::string problem = text.substr(tab + 1, end - tab - 1);
        entries.push_back(
            {text.substr(at, tab - at), problem.empty() ? std::nullopt : std::optional(problem)});
        at = end + 1;
    }
    return entries;
}

TEST(SortLocalized, ALargeFolderSortsAsOneComparisonSortDoes) {
    // A large folder is keyed and sorted in stretches side by side and the stretches merged: its
    // order must be the collator's, and names that compare equal (the same name, or an accent
    // written precomposed and as a combining mark) keep the order they were listed in.
    const std::vector<std::string> pieces = {"a", "B", "\xC3\xA9", "e\xCC\x81", "_",
                                             "1", "9", "Z",        "\xC3\xA4",  "img"};
    std::vector<POSIX::DirectoryEntry> entries;
    // A fixed seed gives the same names on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition.
    std::uint32_t seed = 7;
    for (int i = 0; i < 40000; ++i) {
        std::string name;
        // Lengths cycle through 2, 3 and 4 pieces. Two pieces out of ten allow only 100
        // combinations for over 13,000 of the names, so there are plenty of equal names to test
        // stability with.
        for (int length = 2 + i % 3; length > 0; --length) {
            seed = seed * 1103515245u + 12345u;
            // The upper bits are used because the low bits of a generator like this repeat in
            // short cycles.
            name += pieces[(seed >> 16) % pieces.size()];
        }
        // The kind tells entries of one name apart.
        entries.push_back({name, i % 2 == 0 ? POSIX::EntryKind::regularFile : POSIX::EntryKind::directory});
    }
    auto expected = entries;
    const Text::Collator collator = Text::Collator::processLocale();
    // A stable sort with the collator's own comparison is the reference, since it keeps equal
    // names in listing order.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const auto& a, const auto& b) { return collator.ordersBefore(a.name, b.name); });
    auto sorted = entries;
    sortLocalized(sorted);
    ASSERT_EQ(sorted.size(), expected.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        ASSERT_EQ(sorted[i].name, expected[i].name) << "at " << i;
        // Names alone cannot show two equal entries swapped; the alternating kind can.
        ASSERT_EQ(sorted[i].kind, expected[i].kind) << "at " << i << ": equal names out of their order";
    }
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.name);
    }
    // Plain strings go through the same call, and must come out in the same order as the entries'
    // names.
    sortLocalized(names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(names[i], expected[i].name) << "at " << i;
    }
}

TEST_F(ScanFolder, AFolderThatCannotBeListedIsOneEntryAndItsSiblingsAreStillScanned) {
    const std::string top = dir("trip");
    dir("trip/locked");
    file("trip/locked/inside.jpg");
    dir("trip/open");
    file("trip/open/photo.jpg");
    ::chmod((root / "trip/locked").c_str(), 0311); // may be passed through, not listed
    // The locked folder is reported once under its own path, inside.jpg does not appear, and the
    // walk goes on to the next sibling.
    EXPECT_EQ(scanAsAnotherUser(top),
              (std::vector<ScanEntry>{{top + "/locked", "The folder could not be read"},
                                      {top + "/open/photo.jpg", std::nullopt}}));
    ::chmod((root / "trip/locked").c_str(), 0755);
    // A starting folder that does not exist is reported like an unreadable one, so the caller does
    // not mistake it for an empty folder.
    EXPECT_EQ(scan(root / "absent"),
              (std::vector<ScanEntry>{{root / "absent", "The folder could not be read"}}));
}

// Runs one piece of asynchronous work to its end on the loop. The shared holder keeps the lambda
// copyable even where the work can only be moved. The work is moved out when awaited, so the
// lambda is good for one call.
template <class T> T run(TestLoop& loop, Async<T> work) {
    auto holder = std::make_shared<Async<T>>(std::move(work));
    return loop.run([holder]() -> Async<T> { co_return co_await std::move(*holder); });
}

class ScannedTasks : public ScanFolder {
protected:
    // Classifies one entry and checks that it advanced the progress exactly once, whether it ends
    // up ready or skipped. The callback may refer to the local counter because the work has
    // finished before this returns.
    StoredUploadTask classify(ScanEntry entry) {
        int ticks = 0;
        auto task = run(loop, makeScannedTask(
                                  std::move(entry), "batch-1", "acct-9", [&](int count) { ticks += count; },
                                  uploadWording()));
        EXPECT_EQ(ticks, 1);
        return task;
    }
    TestLoop loop;
};

TEST_F(ScannedTasks, PhotoExtensionsInAnyCaseAreReadyAndEverythingElseIsSkipped) {
    // Only the last extension counts, in upper, lower or mixed case.
    for (const std::string name : {"IMG_0001.JPG", "a.b.CR3", "x.Tiff"}) {
        auto task = classify({file(name), std::nullopt});
        EXPECT_EQ(task.status(), UploadItemStatus::ready) << name;
        EXPECT_EQ(task.name(), name);
        EXPECT_FALSE(task.error());
        EXPECT_FALSE(task.finishedAt());
    }
    // No extension, a name that is nothing but a dot and letters, and a video: each exists as a
    // file, so the skip is due to the name alone.
    for (const std::string name : {"photo", ".jpg", "clip.mov"}) {
        auto task = classify({file(name), std::nullopt});
        EXPECT_EQ(task.status(), UploadItemStatus::skipped) << name;
        EXPECT_EQ(task.error(), "Unsupported file format") << name;
    }
}

TEST_F(ScannedTasks, AReadyTaskCarriesTheFilesFactsAndItsResolvedPath) {
    dir("real");
    file("real/IMG_7.dng", std::string(1234, 'r'));
    ::symlink((root / "real").c_str(), (root / "linked").c_str());
    // The file is reached through a linked folder, so the path as given and the resolved path
    // differ and cannot be mixed up unnoticed.
    const std::string path = root / "linked/IMG_7.dng";
    struct stat st {};
    ::stat(path.c_str(), &st);
    const auto before = std::chrono::system_clock::now();
    auto task = classify({path, std::nullopt});
    EXPECT_EQ(task.path(), path);
    char resolved[PATH_MAX];
    ASSERT_TRUE(::realpath((root / "real/IMG_7.dng").c_str(), resolved));
    EXPECT_EQ(task.canonicalPath(), std::string(resolved));
    EXPECT_EQ(task.size(), 1234);
    // Milliseconds with the fraction kept: 2 s and 500,000 ns give 2000.5. The comparison is
    // exact, so rounding to whole milliseconds would fail for most files.
    EXPECT_EQ(task.mtimeMs(), double(st.st_mtim.tv_sec) * 1000 + double(st.st_mtim.tv_nsec) / 1e6);
    EXPECT_EQ(task.batchId(), "batch-1");
    EXPECT_EQ(task.accountId(), "acct-9");
    EXPECT_EQ(task.id().size(), 36u);
    EXPECT_EQ(task.id(), Text::asciiLowercased(task.id()));
    const std::string added = task.addedAt();
    // Stops the test if the length is wrong, before the fixed position below is read.
    ASSERT_EQ(added.size(), 24u);
    EXPECT_EQ(added[10], 'T');
    EXPECT_EQ(added.back(), 'Z');
    EXPECT_GE(added, ISO8601Timestamp::string(before)); // same form: text order is time order
    // The keys in the order the command-line tool writes them.
    EXPECT_EQ(task.keys(), (std::vector<std::string>{"id", "batchId", "accountId", "path", "canonicalPath",
                                                     "mtimeMs", "name", "size", "status", "progress",
                                                     "transferredBytes", "addedAt"}));
    // Classifying the same path again gives another id, so ids do not derive from the path.
    EXPECT_NE(classify({path, std::nullopt}).id(), task.id());
}

TEST_F(ScannedTasks, SkippedTasksAreFinishedAtOnceWithTheirReason) {
    // The entry already carries a problem, so its text becomes the task's error. Size and time
    // stay 0, and the path as given stands in for the resolved one.
    auto problem = classify({root / "gone", "The selected path no longer exists"});
    EXPECT_EQ(problem.status(), UploadItemStatus::skipped);
    EXPECT_EQ(problem.error(), "The selected path no longer exists");
    EXPECT_EQ(problem.size(), 0);
    EXPECT_EQ(problem.mtimeMs(), 0);
    EXPECT_EQ(problem.canonicalPath(), root / "gone");
    EXPECT_EQ(problem.name(), "gone");
    EXPECT_EQ(problem.finishedAt(), problem.addedAt());
    // No file name at all: the whole path stands in.
    EXPECT_EQ(classify({"/", "This path is not a regular file or folder"}).name(), "/");
    // Listed by the walk, gone before its classification.
    auto vanished = classify({root / "vanished.jpg", std::nullopt});
    EXPECT_EQ(vanished.error(), "The file could not be read");
    EXPECT_EQ(vanished.status(), UploadItemStatus::skipped);
}

TEST_F(ScannedTasks, EveryClassificationAdvancesTheSharedCounterOnce) {
    // Time moves only when the test advances this clock, so the 100 ms reporting interval cannot
    // run out by chance.
    ManualClock clock{loop.settler()};
    auto reporter =
        ReviewProgressReporter::make(UploadMediaKind::photo, std::chrono::milliseconds(100), clock, loop);
    std::vector<int> reported;
    reporter->setListener([&](const std::optional<UploadReviewProgress>& p) {
        if (p) {
            reported.push_back(p->completed);
        }
    });
    auto counter = std::make_shared<ScanCounter>();
    // The tick joins the counter and the reporter, and all three classifications below share it.
    // The skipped ones count as well, so progress can reach the full number of entries.
    auto tick = scanTick(counter, reporter);
    run(loop, makeScannedTask({file("one.jpg"), std::nullopt}, "b", "a", tick, uploadWording()));
    run(loop, makeScannedTask({root / "two.jpg", "The selected path no longer exists"}, "b", "a", tick,
                              uploadWording()));
    run(loop, makeScannedTask({file("three.txt"), std::nullopt}, "b", "a", tick, uploadWording()));
    EXPECT_EQ(counter->value(), 3);
    // Goes well past the interval, so that a report held back during it is delivered. Only the
    // first and last values are checked, not how many came between.
    clock.advance(std::chrono::milliseconds(200));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.front(), 1); // the first report of the stage at once
    EXPECT_EQ(reported.back(), 3);  // the newest held-back one at the end of the interval
}

// Many classifications share what they resolved of the folders: every file still gets its own
// real path and the status of what its path names, through linked folders and links to files.
TEST_F(ScannedTasks, FilesOfOneResolvedFolderEachGetTheirOwnRealPath) {
    dir("real");
    dir("real/deeper");
    dir("other");
    file("real/a.jpg", std::string(10, 'a'));
    file("real/b.jpg", std::string(20, 'b'));
    file("real/deeper/c.jpg", std::string(30, 'c'));
    file("other/target.jpg", std::string(40, 't'));
    ::symlink((root / "real").c_str(), (root / "linked").c_str());
    ::symlink((root / "other/target.jpg").c_str(), (root / "real/link.jpg").c_str());
    ::symlink((root / "real/deeper").c_str(), (root / "real/deeper-link").c_str());
    // One cache serves every path in the loop, so later files meet folders resolved earlier. An
    // answer belonging to another file or another folder would show in the path or the size.
    ResolvedFolders folders;
    for (const std::string relative :
         {"real/a.jpg", "linked/a.jpg", "linked/b.jpg", "real/b.jpg", "linked/deeper/c.jpg",
          "real/deeper-link/c.jpg", "real/link.jpg", "linked/link.jpg", "real/deeper/../b.jpg"}) {
        const std::string path = root / relative;
        char resolved[PATH_MAX];
        ASSERT_TRUE(::realpath(path.c_str(), resolved)) << relative;
        struct stat st {};
        // This follows links, so real/link.jpg is expected to have the 40 bytes of its target and
        // not the size of the link.
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << relative;
        const auto task = scannedTask({path, std::nullopt}, "b", "a", folders, uploadWording());
        EXPECT_EQ(task.status(), UploadItemStatus::ready) << relative;
        EXPECT_EQ(task.path(), path) << relative;
        EXPECT_EQ(task.canonicalPath(), std::string(resolved)) << relative;
        EXPECT_EQ(task.size(), double(st.st_size)) << relative;
    }
    // A file that went away after its folder was resolved cannot be read.
    ::unlink((root / "real/a.jpg").c_str());
    // The folder behind linked is still in the cache, but a remembered folder must not vouch for
    // the file in it.
    EXPECT_EQ(scannedTask({root / "linked/a.jpg", std::nullopt}, "b", "a", folders, uploadWording()).error(),
              "The file could not be read");
}

} // namespace
