/*
 * Checks the message shown after adding photos, the cleaning and numbering of file names, and the
 * download of originals into a folder. The first two are plain string calls. The downloads go
 * through a fixture that gives each test its own temporary folder and a local HTTP server with
 * scripted answers, and runs the work on a test loop until an outcome comes back. Outcomes are
 * checked against both the returned lists and the files on disk, since a list alone would not show
 * a stray partial file or an overwritten one.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/Library/LibraryActions.h"
#include "testing/HTTPTestServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace korvane;
using korvane::testing::HTTPTestServer;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;

namespace {

// The numbers are the photos asked for and the ones that failed, so 5 and 2 give 5 - 2 = 3 added.
// When every photo failed the sentence changes altogether, and for a single photo it drops the
// number.
TEST(LibraryActions, AddOutcomeTexts) {
    EXPECT_EQ(addResultMessage("Trip", 1, 0), "Added 1 photo to Trip");
    EXPECT_EQ(addResultMessage("Trip", 4, 0), "Added 4 photos to Trip");
    EXPECT_EQ(addResultMessage("Trip", 5, 2), "Added 3 of 5 photos to Trip; 2 couldn't be added");
    EXPECT_EQ(addResultMessage("Trip", 1, 1), "Couldn't add the photo to Trip");
    EXPECT_EQ(addResultMessage("Trip", 4, 4), "Couldn't add these 4 photos to Trip");
}

TEST(LibraryActions, SafeAndUniqueFileNames) {
    const struct {
        const char* name;
        const char* sanitized;
    } names[] = {{"../.hidden:file", "hidden-file"},
                 {"...", "Photo"},
                 {"   ", "Photo"},
                 {"a/b/IMG_2.JPG", "IMG_2.JPG"},
                 {" x.jpg\n", "x.jpg"}};
    // In the first case the directory part goes, then the leading dot, and the colon becomes a
    // hyphen: "../.hidden:file" ends as "hidden-file". Names with nothing left after cleaning,
    // such as "..." or blanks, fall back to "Photo".
    for (const auto& c : names) {
        EXPECT_EQ(sanitizedFileName(c.name), c.sanitized) << c.name;
    }

    // Numbering starts at 2 and goes before the extension, so the file keeps its type.
    EXPECT_EQ(uniqueFileName("img_1.jpg", {"img_1.jpg"}), "img_1 2.jpg");
    // Taken numbers are skipped: "notes 2" exists already, so the next free one is 3.
    EXPECT_EQ(uniqueFileName("notes", {"notes", "notes 2"}), "notes 3");
    EXPECT_EQ(uniqueFileName("new.jpg", {"img_1.jpg"}), "new.jpg");
}

// Binary mode keeps the bytes as they are on disk, without newline translation.
std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

struct DownloadTest : ::testing::Test {
    TestLoop loop;
    // Declared after the loop it refers to, so it is destroyed before the loop is.
    ScopedMainExecutor main{loop};
    HTTPTestServer server;
    std::filesystem::path folder;

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvane-downloads-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer itself, so the pattern must be a writable
        // string, and it holds the real folder name only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the next step reads the folder.
    void write(const std::string& name, const std::string& bytes) { std::ofstream(folder / name) << bytes; }
    // A set makes the comparison independent of the order in which the directory is listed, which
    // is unspecified.
    std::set<std::string> names() {
        std::set<std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            all.insert(entry.path().filename().string());
        }
        return all;
    }
    DownloadOutcome download(std::vector<DownloadItem> items) {
        return loop.run(downloadOriginals(std::move(items), folder.string()));
    }
};

TEST_F(DownloadTest, SavesUnderSafeNamesBesideWhatIsThere) {
    // Differs from the requested img_1.jpg only in case and still counts as taken, so the first
    // download becomes "img_1 2.jpg" on any file system.
    write("IMG_1.JPG", "mine");
    server.route("/one", ScriptedResponse::text(200, "first original"));
    server.route("/two", ScriptedResponse::text(200, "second original"));
    server.route("/gone", ScriptedResponse::text(404, "not here"));
    // The fourth item repeats the first one's name. By then "img_1 2.jpg" has been taken within
    // the same run, so it gets number 3. The 404 in between fails only its own item.
    const auto outcome = download({{"img_1.jpg", server.url("/one")},
                                   {"lost.jpg", server.url("/gone")},
                                   {"../.hidden:file", server.url("/two")},
                                   {"img_1.jpg", server.url("/two")}});
    // Failures are reported by the name asked for, while saved files are reported by full path, in
    // the order of the items.
    EXPECT_EQ(outcome.failed, (std::vector<std::string>{"lost.jpg"}));
    EXPECT_EQ(outcome.saved,
              (std::vector<std::string>{(folder / "img_1 2.jpg").string(), (folder / "hidden-file").string(),
                                        (folder / "img_1 3.jpg").string()}));
    // Nothing else is left in the folder: no partial download, nothing of the 404.
    EXPECT_EQ(names(), (std::set<std::string>{"IMG_1.JPG", "img_1 2.jpg", "hidden-file", "img_1 3.jpg"}));
    EXPECT_EQ(contents(folder / "IMG_1.JPG"), "mine");
    EXPECT_EQ(contents(folder / "img_1 2.jpg"), "first original");
    EXPECT_EQ(contents(folder / "img_1 3.jpg"), "second original");
    EXPECT_EQ(contents(folder / "hidden-file"), "second original");
}

TEST_F(DownloadTest, AFileMadeAfterTheListingIsNeverReplaced) {
    // The user saves a file of that name while the original is on its way.
    server.route("/late", [this](const RecordedRequest&) {
        // Written inside the request handler, so the name is still free when the download begins
        // and taken when its bytes arrive. A name chosen up front and not checked again on saving
        // would overwrite this file.
        write("late.jpg", "made meanwhile");
        return ScriptedResponse::text(200, "the original");
    });
    const auto outcome = download({{"late.jpg", server.url("/late")}});
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_EQ(outcome.saved, (std::vector<std::string>{(folder / "late 2.jpg").string()}));
    EXPECT_EQ(contents(folder / "late.jpg"), "made meanwhile");
    EXPECT_EQ(contents(folder / "late 2.jpg"), "the original");
    EXPECT_EQ(names(), (std::set<std::string>{"late.jpg", "late 2.jpg"}));

    // A name with NUL is refused before anything is fetched.
    const auto refused = download({{std::string("a\0b.jpg", 7), server.url("/late")}});
    EXPECT_EQ(refused.failed.size(), 1u);
    // The one request is from the first download above; the refused item added none.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(DownloadTest, ACancelledRunStopsBeforeTheNextItem) {
    ScriptedResponse silent;
    silent.behaviour = ScriptedResponse::Behaviour::neverAnswer;
    server.route("/slow", silent);
    server.route("/next", ScriptedResponse::text(200, "never asked"));
    auto run = spawn(GuiThread::executor(), [this] {
        return downloadOriginals({{"a.jpg", server.url("/slow")}, {"b.jpg", server.url("/next")}},
                                 folder.string());
    });
    // Cancelling only once the first request has reached the server makes sure that the run is
    // stopped in the middle of an item, not before it started.
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() == 1; }));
    run.cancel();
    // A cancelled run still returns an outcome instead of throwing. The item in flight counts as
    // failed, and b.jpg, never started, is in neither list.
    const auto outcome = loop.run(run);
    EXPECT_TRUE(outcome.saved.empty());
    EXPECT_EQ(outcome.failed, (std::vector<std::string>{"a.jpg"}));
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(names().empty());
}

} // namespace
