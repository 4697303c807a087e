/*
 * Checks how a handoff to the assistant becomes a tray of references, files or a spot, and how the
 * tray's files are read and offered to a chat's attachments. Constructing a tray does the parsing,
 * so the first tests just inspect its fields. Files go through two steps: reading gives a name,
 * type and either bytes or an unread size, and offering passes those results to the attachment
 * store, which accepts or refuses each. The fixture at the end supplies a real store with a
 * loopback server for its uploads.
 */
#include "KorvaneApp/Assistant/TobrinEntityTarget.h"
#include "KorvaneApp/Assistant/TobrinHandoffTray.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;
namespace fixtures = korvane::testing;
using namespace std::chrono_literals;
using Tray = TobrinHandoffTray;
using Limits = AssistantAttachmentLimits::Rejection;

namespace {

// Makes an encoded file URL, the form the reading functions are given here; a bare path is not
// one.
std::string fileURL(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

std::vector<std::int64_t> idsOf(const std::vector<AssistantContextRefData>& refs) {
    std::vector<std::int64_t> ids;
    for (const auto& ref : refs) {
        ids.push_back(ref.id);
    }
    return ids;
}

// The head takes 9 bytes and the rest is filled with x, so pdf(16) is the head and seven of them.
// A size below 9 would cut the head itself.
std::string pdf(std::size_t size = 2048) {
    std::string bytes = "%PDF-1.4\n";
    bytes.resize(size, 'x');
    return bytes;
}

// " 12 " gives 12 and the plain "12" repeats it, "+7" gives 7 and "\t-3" gives -3. Words, a double
// sign, a fraction and an empty text are dropped, as is the number of twenty nines, which does not
// fit in 64 bits.
TEST(TobrinHandoffTray, PhotoIDsAreTrimmedOfSpacesAndTabsAndReadAsDecimalIntegers) {
    const Tray tray(TobrinHandoff::photos(
        {" 12 ", "sunset", "12", "+7", "\t-3", "12\n", "+-4", "1.5", "", "99999999999999999999"}));
    EXPECT_EQ(idsOf(tray.refs), (std::vector<std::int64_t>{12, 7, -3}));
    for (const auto& ref : tray.refs) {
        EXPECT_EQ(ref.kind, AssistantEntityKind::photo);
        // A photo handoff carries ids alone, so the references have neither label nor thumbnail
        // yet.
        EXPECT_EQ(ref.label, "");
        EXPECT_FALSE(ref.thumbnail);
    }
    EXPECT_TRUE(tray.files.empty());
    EXPECT_FALSE(tray.spotID);

    const Tray eight(TobrinHandoff::photos({"1", "2", "3", "4", "5", "6", "7", "8"}));
    // The tray stops at six references; 7 and 8 are left out without an error.
    EXPECT_EQ(idsOf(eight.refs), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
}

TEST(TobrinHandoffTray, EachHandoffGivesItsKindOfReferenceFilesOrSpot) {
    const Tray journey(TobrinHandoff::journey("42"));
    ASSERT_EQ(journey.refs.size(), 1u);
    // A journey is referred to as an album, so its key begins with "album".
    EXPECT_EQ(journey.refs[0].key(), "album:42");
    EXPECT_EQ(Tray(TobrinHandoff::video(" 9")).refs.at(0).key(), "video:9");

    // A spot's id is kept as text and need not be a number.
    const Tray spot(TobrinHandoff::spot("abc-18"));
    EXPECT_EQ(spot.spotID, "abc-18");
    EXPECT_TRUE(spot.refs.empty());
    EXPECT_TRUE(spot.files.empty());

    // A web address and a bare path are both left out: what counts is the file scheme, even though
    // /tmp/c.jpg names a local file.
    const Tray files(TobrinHandoff::files({"https://korvane.com/a.jpg", "file:///tmp/b.jpg", "/tmp/c.jpg"}));
    EXPECT_EQ(files.files, (std::vector<std::string>{"file:///tmp/b.jpg"}));
    EXPECT_TRUE(files.refs.empty());
}

TEST(TobrinHandoffTray, SpotPromptNamesTheTrimmedSpotOrThisSpot) {
    EXPECT_EQ(Tray::spotPrompt(std::string("  Belém Tower\n")), "Help me plan a shoot at Belém Tower.");
    // A name of spaces counts as no name, so it reads the same as a missing one.
    EXPECT_EQ(Tray::spotPrompt(std::string("   ")), "Help me plan a shoot at this spot.");
    EXPECT_EQ(Tray::spotPrompt(std::nullopt), "Help me plan a shoot at this spot.");
}

TEST(TobrinHandoffTray, ReplacingARefKeepsTheOrderAndPhotoRefsTakeTheFirstNameThatIsText) {
    // A photo and an album share the id 1 on purpose: replacing by id alone would change the wrong
    // entry.
    const std::vector<AssistantContextRefData> refs{{AssistantEntityKind::photo, 1, "", std::nullopt},
                                                    {AssistantEntityKind::album, 1, "", std::nullopt},
                                                    {AssistantEntityKind::photo, 2, "", std::nullopt}};
    const AssistantContextRefData named{AssistantEntityKind::album, 1, "Lisbon", std::nullopt};
    const auto replaced = Tray::replacingRef(named, refs);
    ASSERT_EQ(replaced.size(), 3u);
    EXPECT_EQ(replaced[1], named);
    EXPECT_EQ(replaced[0], refs[0]);
    // A reference that matches nothing is not appended; the list comes back as it was.
    EXPECT_EQ(Tray::replacingRef({AssistantEntityKind::video, 5, "x", std::nullopt}, refs), refs);

    // The first name is white space, so the second is used, trimmed. When both hold text, as
    // below, the first wins.
    EXPECT_EQ(Tray::photoRef(3, std::string(" \n"), std::string(" Dusk "), std::nullopt).label, "Dusk");
    EXPECT_EQ(Tray::photoRef(3, std::string("IMG_1.jpg"), std::string("Dusk"), std::nullopt).label,
              "IMG_1.jpg");
    EXPECT_EQ(Tray::photoRef(3, std::nullopt, std::nullopt, std::nullopt).label, "");
    // Labels are cut at 200: 300 letters go in and 200 come out.
    EXPECT_EQ(Tray::photoRef(3, std::string(300, 'a'), std::nullopt, std::nullopt).label.size(), 200u);
}

TEST(TobrinHandoffTray, ReadingSkipsFoldersPipesAndMissingFilesWithoutWaiting) {
    fixtures::TemporaryDirectory folder;
    fixtures::writeText(folder / "first.pdf", pdf());
    std::filesystem::create_directory(folder / "folder");
    fixtures::writeText(folder / "third.txt", "notes");
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);

    // Nobody ever writes the pipe: read as a file, it would never end.
    const auto read = Tray::readFilesNow({fileURL(folder / "first.pdf"), fileURL(folder / "folder"),
                                          fileURL(folder / "pipe"), fileURL(folder / "missing.png"),
                                          fileURL(folder / "third.txt")});
    // Two of the five are read, in the order given. The folder, the pipe and the missing file
    // leave no empty entry behind.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].filename, "first.pdf");
    EXPECT_EQ(read[0].data, pdf());
    EXPECT_EQ(read[0].contentType, "application/pdf");
    // A file that was read whole has no unread size; the two tell the cases apart.
    EXPECT_FALSE(read[0].unreadSize);
    EXPECT_EQ(read[1].filename, "third.txt");
    EXPECT_EQ(read[1].contentType, "text/plain");
}

TEST(TobrinHandoffTray, AContentTypeComesFromTheBytesBeforeTheName) {
    fixtures::TemporaryDirectory folder;
    fixtures::writeText(folder / "scan.png", pdf());
    const auto read = Tray::readFilesNow({fileURL(folder / "scan.png")});
    ASSERT_EQ(read.size(), 1u);
    // The name says PNG, but the bytes start with a PDF's head, and the bytes decide.
    EXPECT_EQ(read[0].contentType, "application/pdf");
}

TEST(TobrinEntityWeb, AnAddressIsTheHostWithoutTrailingSlashesThenThePath) {
    EXPECT_EQ(webURL(std::string("/ann/journeys/4"), "https://example.com///"),
              "https://example.com/ann/journeys/4");
    // The scheme is recognised in capitals and written back as it was given, port included.
    EXPECT_EQ(webURL(std::string("/p/1"), "HTTP://127.0.0.1:8080"), "HTTP://127.0.0.1:8080/p/1");
    // A host needs an http or https scheme; neither ftp nor a bare name gives an address.
    EXPECT_FALSE(webURL(std::string("/p/1"), "ftp://example.com"));
    EXPECT_FALSE(webURL(std::string("/p/1"), "example.com"));
    EXPECT_FALSE(webURL(std::nullopt, "https://example.com"));
    const auto production = webURL(std::string("/p/1"), "");
    ASSERT_TRUE(production);
    EXPECT_TRUE(production->starts_with("https://")) << *production;
    EXPECT_TRUE(production->ends_with("/p/1"));
}

// Offering files to a chat's attachments, which upload what they take to a loopback server.
struct TobrinHandoffFilesTest : fixtures::SignedInServiceTest {
    fixtures::TemporaryDirectory folder;
    // Shared by the uploads and the test; TearDown lets go of it once nothing is running or
    // stopping.
    std::shared_ptr<ChatAttachmentStore> store;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        server.route(std::string(AssistantAttachmentLimits::uploadPath),
                     fixtures::ScriptedResponse::json(
                         200, R"({"code":200,"msg":"ok","data":{"id":"att","url":"https://files/att",)"
                              R"("media_type":"application/pdf","filename":"middle.pdf"}})"));
        store = std::make_shared<ChatAttachmentStore>(AssistantAPIService::make(),
                                                      ChatAttachmentStore::passThroughPrepare());
    }
    // The upload it took has ended before the loop it returns to goes.
    void TearDown() override {
        EXPECT_TRUE(
            loop.runUntil([&] { return store->runningCount() == 0 && store->stoppingCount() == 0; }, 10s));
        store.reset();
        SignedInServiceTest::TearDown();
    }
};

TEST_F(TobrinHandoffFilesTest, AFileAboveEveryLimitIsRefusedForItsSizeWithoutBeingRead) {
    fixtures::writeText(folder / "notes.txt", "hello");
    fixtures::writeText(folder / "middle.pdf", pdf());
    // 21 MiB that take no room on the disk: a PDF's head, then a hole.
    const std::string large = folder / "large.pdf";
    fixtures::writeText(large, pdf(16));
    // Truncating to a larger size extends the file, so it reports 22,020,096 bytes while its head
    // still reads as a PDF.
    ASSERT_EQ(::truncate(large.c_str(), 21 * 1024 * 1024), 0);

    const auto read = loop.run(
        Tray::readFiles({fileURL(folder / "notes.txt"), fileURL(folder / "middle.pdf"), fileURL(large)}),
        10s);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(read[2].data.empty()) << "never read whole";
    // The size stands in for the missing bytes, so the store can still refuse the file for being
    // too large.
    EXPECT_EQ(read[2].unreadSize, 21u * 1024 * 1024);
    EXPECT_EQ(read[2].contentType, "application/pdf");

    // Every file is offered; the first refusal is answered, the middle one taken.
    const auto refused = Tray::offer(read, *store);
    ASSERT_TRUE(refused);
    // The call answers with the first refusal, while the store keeps the last. That is why this
    // names notes.txt and lastRejection() below names large.pdf.
    EXPECT_EQ(*refused, (ChatAttachmentStore::Rejection{Limits::type(), "notes.txt"}));
    ASSERT_EQ(store->items().size(), 1u);
    EXPECT_EQ(store->items()[0].filename, "middle.pdf");
    // The refusal quotes the limit for PDFs, so the type has to be known even for a file that was
    // not read.
    EXPECT_EQ(
        store->lastRejection(),
        (ChatAttachmentStore::Rejection{Limits::size(AssistantAttachmentLimits::maxPDFBytes), "large.pdf"}));
    EXPECT_TRUE(loop.runUntil([&] { return store->runningCount() == 0; }, 10s));

    EXPECT_FALSE(Tray::offer({}, *store)) << "nothing offered, nothing refused";
}

} // namespace
