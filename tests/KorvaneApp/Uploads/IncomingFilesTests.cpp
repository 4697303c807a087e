/*
 * Tests what happens to URLs between their arrival and the hooks that consume them. A batch is
 * first stripped of what its destination cannot take, then refused if it is still too large, then
 * handed on at once when the ready hook says so or held until a flush finds it ready. Recorder
 * supplies the hooks and keeps what they were given, so the tests compare whole sequences of
 * calls.
 */
#include "KorvaneApp/Uploads/IncomingFiles.h"
#include "testing/FileContents.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <QMimeData>
#include <filesystem>
#include <gtest/gtest.h>

using namespace korvane;
namespace fixtures = korvane::testing;
using Destination = IncomingFiles::Destination;

namespace {

QUrl file(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

// Nothing creates these files; an upload batch passes on its paths alone.
QList<QUrl> files(int count) {
    QList<QUrl> out;
    for (int i = 0; i < count; ++i) {
        out.append(file("/home/ana/Pictures/IMG_" + std::to_string(i) + ".JPG"));
    }
    return out;
}

// What the hooks were asked, in order.
struct Recorder {
    // The ready hook reads this field at each call, so a test can flip it after IncomingFiles has
    // been built.
    bool ready = false;
    // One list for both destinations, so the order between them can be checked as well.
    std::vector<std::pair<std::string, QList<QUrl>>> handed;
    std::vector<std::string> refusals;

    // The hooks capture this, so the recorder must stay in place as long as the IncomingFiles that
    // uses them. They are matched by position: ready, upload, assistant, refusal.
    IncomingFiles::Hooks hooks() {
        return {
            [this] { return ready; },
            [this](QList<QUrl> urls) { handed.emplace_back("upload", std::move(urls)); },
            [this](QList<QUrl> urls) { handed.emplace_back("askTobrin", std::move(urls)); },
            [this](std::string text) { refusals.push_back(std::move(text)); },
        };
    }
};

const std::string tooMany = "Too many items — Drop the folder instead — up to 5,000 items at a time.";

} // namespace

TEST(IncomingFiles, BatchesUpToFiveThousandPassAndLargerOnesAreRefusedReadyOrNot) {
    for (bool ready : {true, false}) {
        Recorder recorder;
        recorder.ready = ready;
        IncomingFiles incoming(recorder.hooks());
        // One over the limit. The refusal is told on receipt, even while not ready, and does not
        // wait for a flush.
        incoming.receive(files(5001), Destination::upload);
        EXPECT_EQ(recorder.refusals, std::vector<std::string>{tooMany}) << ready;
        incoming.receive(files(5000), Destination::upload);
        recorder.ready = true;
        // If ready from the start, the batch was handed over on receipt and this adds nothing;
        // otherwise this delivers it. Both ways must end with one batch.
        incoming.flush();
        // The refused batch was never held: only the 5,000 arrive.
        ASSERT_EQ(recorder.handed.size(), 1u) << ready;
        EXPECT_EQ(recorder.handed[0].second.size(), 5000) << ready;
        EXPECT_EQ(recorder.refusals.size(), 1u) << ready;
    }
    // Web addresses do not count towards the limit: they are dropped first.
    Recorder recorder;
    recorder.ready = true;
    IncomingFiles incoming(recorder.hooks());
    auto batch = files(5000);
    // 5,001 URLs come in, but 5,000 are left once the web address is dropped, so the batch passes.
    batch.append(QUrl("https://example.com/a.jpg"));
    incoming.receive(batch, Destination::upload);
    ASSERT_EQ(recorder.handed.size(), 1u);
    EXPECT_EQ(recorder.handed[0].second, files(5000));
    EXPECT_TRUE(recorder.refusals.empty());
}

TEST(IncomingFiles, OnlyFileURLsGoOnAndForTheAssistantOnlyImages) {
    fixtures::TemporaryDirectory folder;
    const std::string album = folder / "Album";
    std::filesystem::create_directories(album);
    const std::string pdf = folder / "scan.pdf";
    // Real PDF opening bytes, so the file is no image by its content as well as by its name.
    fixtures::writeText(pdf, "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");
    auto jpeg = fixtures::makeHalvesJPEG(folder.path(), "photo.jpg", 16, 8);
    auto bare = fixtures::makeHalvesJPEG(folder.path(), "bare.jpg", 16, 8);
    // Without an extension only the content can show that this is a JPEG.
    std::filesystem::rename(bare, folder / "IMG_0001");
    const QUrl web("https://example.com/photo.jpg");

    struct Case {
        const char* what;
        QList<QUrl> urls;
        Destination destination;
        QList<QUrl> kept;
    };
    // For the assistant, a file that exists is judged by what it holds. For one that is gone only
    // the name is left: gone.heic stays and gone.txt goes.
    const Case cases[] = {
        {"uploads take files and folders, not web addresses",
         {file(album), web, file(pdf), file(jpeg)},
         Destination::upload,
         {file(album), file(pdf), file(jpeg)}},
        {"the assistant takes the JPEG only",
         {file(album), file(pdf), file(jpeg)},
         Destination::askTobrin,
         {file(jpeg)}},
        {"a JPEG without an extension is still one",
         {file(folder / "IMG_0001"), file(jpeg)},
         Destination::askTobrin,
         {file(folder / "IMG_0001"), file(jpeg)}},
        {"a missing file is judged by its name",
         {file(folder / "gone.heic"), file(folder / "gone.txt")},
         Destination::askTobrin,
         {file(folder / "gone.heic")}},
        {"web addresses only", {web}, Destination::upload, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IncomingFiles::filterFiles(c.urls, c.destination), c.kept) << c.what;
    }

    Recorder recorder;
    recorder.ready = true;
    IncomingFiles incoming(recorder.hooks());
    // Each batch is left empty by its own destination's filter: the web address is no file, and
    // the PDF is no image. Even when ready, neither hook may be called with an empty list.
    incoming.receive({web}, Destination::upload);
    incoming.receive({file(pdf)}, Destination::askTobrin);
    EXPECT_TRUE(recorder.handed.empty()) << "nothing usable is ignored without a word";
    EXPECT_TRUE(recorder.refusals.empty());
}

TEST(IncomingFiles, BatchesHeldBeforeSignInArriveInOrderAtTheFirstReadyFlushOnly) {
    Recorder recorder;
    // The recorder starts out not ready, so both batches below are held.
    IncomingFiles incoming(recorder.hooks());
    const QList<QUrl> first{file("/home/ana/a.jpg")}, second{file("/home/ana/b.jpg")};
    incoming.receive(first, Destination::upload);
    incoming.receive(second, Destination::askTobrin);
    incoming.flush(); // still not ready: nothing moves, nothing is lost
    EXPECT_TRUE(recorder.handed.empty());

    recorder.ready = true;
    incoming.flush();
    using Handed = std::vector<std::pair<std::string, QList<QUrl>>>;
    // The held batches keep their own destinations and arrive in the order received, not grouped
    // by destination.
    EXPECT_EQ(recorder.handed, (Handed{{"upload", first}, {"askTobrin", second}}));
    // The first ready flush emptied the queue, so a second one must not deliver the batches again.
    incoming.flush();
    EXPECT_EQ(recorder.handed.size(), 2u);

    // Ready, a batch goes on at once and is never held for a later flush.
    const QList<QUrl> third{file("/home/ana/c.jpg")};
    incoming.receive(third, Destination::upload);
    // Had the third batch been held as well as handed on, this flush would add a fourth entry.
    incoming.flush();
    EXPECT_EQ(recorder.handed, (Handed{{"upload", first}, {"askTobrin", second}, {"upload", third}}));
}

TEST(IncomingFiles, AForwardedRequestGivesItsFileURLsInOrder) {
    QMimeData withFiles;
    // The names are out of alphabetical order on purpose of the check: b.jpg must stay ahead of
    // a.jpg once the web address between them is gone.
    withFiles.setUrls({file("/home/ana/b.jpg"), QUrl("https://example.com/x"), file("/home/ana/a.jpg")});
    EXPECT_EQ(IncomingFiles::readFileURLs(withFiles),
              (QList<QUrl>{file("/home/ana/b.jpg"), file("/home/ana/a.jpg")}));
    QMimeData textOnly;
    // A path sent as plain text is not a URL list and gives nothing.
    textOnly.setText("/home/ana/a.jpg");
    EXPECT_TRUE(IncomingFiles::readFileURLs(textOnly).isEmpty());
    QMimeData webOnly;
    webOnly.setUrls({QUrl("https://example.com/x")});
    EXPECT_TRUE(IncomingFiles::readFileURLs(webOnly).isEmpty());
}
