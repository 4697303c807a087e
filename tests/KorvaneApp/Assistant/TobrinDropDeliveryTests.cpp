/*
 * Delivers drop payloads of references, pictures and file URLs to a real chat session and checks
 * what arrives in its context and attachments. The fixture builds the session over a service whose
 * upload route is answered by a loopback server, and the tests drive each delivery on the loop.
 * Accepted attachments start uploading in the background, so TearDown waits for them before it
 * takes the session and service apart. One test runs a delivery after its session has been
 * released.
 */
#include "Defaults/PreferenceStore.h"
#include "KorvaneApp/Assistant/TobrinDropDelivery.h"
#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace korvane;
namespace fixtures = korvane::testing;
using namespace std::chrono_literals;
using Limits = AssistantAttachmentLimits::Rejection;

namespace {

// Builds the percent-encoded form a dropped file has, so a space in the path becomes %20.
std::string fileURL(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

AssistantContextRefData photo(std::int64_t id) {
    return {AssistantEntityKind::photo, id, "Photo " + std::to_string(id), std::nullopt};
}

std::vector<std::string> filenames(const ChatAttachmentStore& store) {
    std::vector<std::string> names;
    for (const auto& item : store.items()) {
        names.push_back(item.filename);
    }
    return names;
}

// A real chat session whose attachments upload to a loopback server.
struct TobrinDropDeliveryTest : fixtures::SignedInServiceTest {
    fixtures::TemporaryDirectory folder;
    // The session is given a plain pointer to this store. It is declared before the session, so it
    // is destroyed after it.
    PreferenceStore defaults{"drop", folder.path()};
    std::shared_ptr<AssistantAPIService> service;
    std::shared_ptr<ChatSessionModel> session;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        // Each upload gets this same answer, naming a.png. The tests expect the names given at
        // delivery, so a list showing a.png would mean the answer had replaced them.
        server.route(std::string(AssistantAttachmentLimits::uploadPath),
                     fixtures::ScriptedResponse::json(
                         200, R"({"code":200,"msg":"ok","data":{"id":"att","url":"https://files/att",)"
                              R"("media_type":"image/png","filename":"a.png"}})"));
        service = AssistantAPIService::make();
        ChatSessionModel::Dependencies d;
        d.service = service;
        d.aiEnabledOverride = [] { return true; };
        d.prepare = ChatAttachmentStore::passThroughPrepare();
        d.defaults = &defaults;
        session = ChatSessionModel::make(std::move(d));
    }
    // Every upload the drop started has ended before the loop goes.
    void TearDown() override {
        // The order matters: running and stopping uploads end first, then the session shuts down
        // and its tasks finish, and after that the service they use is disposed. The session is
        // released once the loop has nothing left to run for it.
        EXPECT_TRUE(loop.runUntil(
            [&] {
                return session->attachments().runningCount() == 0 &&
                       session->attachments().stoppingCount() == 0;
            },
            10s));
        session->shutdown();
        loop.run(session->waitForTasks(), 10s);
        loop.run(service->dispose(), 10s);
        loop.runUntilIdle();
        session.reset();
        SignedInServiceTest::TearDown();
    }
};

// The first argument counts from zero and the name from one, so (1, 2) gives "Pasted image 2.png".
// A count of 1 drops the number altogether.
TEST(TobrinDropDelivery, ALonePictureIsPastedImageAndSeveralAreNumberedFromOne) {
    EXPECT_EQ(TobrinDropDelivery::pictureName(0, 1), "Pasted image.png");
    EXPECT_EQ(TobrinDropDelivery::pictureName(0, 2), "Pasted image 1.png");
    EXPECT_EQ(TobrinDropDelivery::pictureName(1, 2), "Pasted image 2.png");
}

TEST_F(TobrinDropDeliveryTest, ReferencesJoinTheContextUntilItIsFullAndTheRefusalStays) {
    TobrinDropPayload payload;
    // The second 2 is passed over without using a place or ending the delivery. Ids 1 to 6 then
    // fill the context, and 7 is the one refused as full.
    for (std::int64_t id : {1, 2, 2, 3, 4, 5, 6, 7}) {
        payload.refs.push_back(photo(id));
    }
    loop.run(TobrinDropDelivery::deliver(payload, *session), 10s);

    std::vector<std::string> keys;
    for (const auto& ref : session->contextRefs().refs()) {
        keys.push_back(ref.key());
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"photo:1", "photo:2", "photo:3", "photo:4", "photo:5", "photo:6"}));
    EXPECT_EQ(session->contextRefs().lastRejection(), ChatContextStore::Rejection::full);
    // References are not uploaded, so the attachment list stays empty.
    EXPECT_TRUE(session->attachments().items().empty());
}

TEST_F(TobrinDropDeliveryTest, PicturesAreAttachedAsPNGAndFilesAfterBeingRead) {
    TobrinDropPayload pictures;
    pictures.pictures = {"\x89PNG one", "\x89PNG two"};
    loop.run(TobrinDropDelivery::deliver(pictures, *session), 10s);
    // Names are looked at right after the delivery, whether or not the uploads have ended: an item
    // is listed as soon as the store takes it.
    EXPECT_EQ(filenames(session->attachments()),
              (std::vector<std::string>{"Pasted image 1.png", "Pasted image 2.png"}));
    EXPECT_EQ(session->attachments().items()[0].mediaType, "image/png");

    // A file that cannot be read is left out; a text file is refused by the store, which keeps
    // the refusal.
    fixtures::writeText(folder / "scan.pdf", "%PDF-1.4\nbody");
    fixtures::writeText(folder / "notes.txt", "hello");
    TobrinDropPayload files;
    // The unreadable file comes first, to show that it does not stop those after it.
    files.files = {fileURL(folder / "missing.png"), fileURL(folder / "scan.pdf"),
                   fileURL(folder / "notes.txt")};
    loop.run(TobrinDropDelivery::deliver(files, *session), 10s);
    // The two pictures are still there from the first delivery: a delivery adds to the attachments
    // and does not replace them.
    EXPECT_EQ(filenames(session->attachments()),
              (std::vector<std::string>{"Pasted image 1.png", "Pasted image 2.png", "scan.pdf"}));
    // The kept refusal names notes.txt.
    EXPECT_EQ(session->attachments().lastRejection(),
              (ChatAttachmentStore::Rejection{Limits::type(), "notes.txt"}));
}

TEST_F(TobrinDropDeliveryTest, ADeliveryThatFirstRunsAfterItsSessionHasGoneHandsNothing) {
    // A delivery starts when it is awaited: its session may be gone by then.
    fixtures::writeText(folder / "scan.pdf", "%PDF-1.4\nbody");
    TobrinDropPayload payload;
    payload.refs = {photo(1)};
    payload.pictures = {"\x89PNG one"};
    payload.files = {fileURL(folder / "scan.pdf")};
    // A session of its own, so that releasing it leaves the fixture's session for the second half
    // of the test.
    auto gone = ChatSessionModel::make({.service = service,
                                        .aiEnabledOverride = [] { return true; },
                                        .prepare = ChatAttachmentStore::passThroughPrepare(),
                                        .defaults = &defaults});
    // Calling deliver() makes the task without running it. The payload stays alive until the end
    // of the test, so the session is the one thing missing when the task runs.
    auto delivery = TobrinDropDelivery::deliver(payload, *gone);
    gone.reset();
    // The run is itself the check: it has to finish within 10 seconds without using the released
    // session.
    loop.run(std::move(delivery), 10s);

    // The same payload reaches a live session whole.
    loop.run(TobrinDropDelivery::deliver(payload, *session), 10s);
    EXPECT_EQ(session->contextRefs().refs().size(), 1u);
    // A single picture takes the unnumbered name, and pictures are attached before files.
    EXPECT_EQ(filenames(session->attachments()), (std::vector<std::string>{"Pasted image.png", "scan.pdf"}));
}

} // namespace
