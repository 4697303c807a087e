/*
 * Drives the attachment store of the chat through adding, preparing, uploading, cancelling,
 * restoring and retrying files. The fixture's cases upload over real HTTP to a scripted local
 * server, while the last two swap in a fake service whose progress and end the test controls.
 * Uploads run asynchronously and their results land only while the test loop is pumped, so a case
 * starts work, runs the loop until a condition holds and then looks at the items. What is checked
 * before pumping is therefore what the store does synchronously.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "Concurrency/TurnSignal.h"
#include "Imaging/ImageSource.h"
#include "KorvaneAppCore/assistant/ChatAttachmentStore.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "KorvaneClients/assistant/AssistantTurnStreaming.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "testing/FileContents.h"
#include "testing/HTTPTestServer.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/FakeAuthRecovery.h"
#include "testing/client/FakeSessionStore.h"

#include <gtest/gtest.h>
#include <random>

using namespace korvane;
namespace fixtures = korvane::testing;
using Store = ChatAttachmentStore;
using Limits = AssistantAttachmentLimits::Rejection;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view uploads = "/api/v1/ai/assistant/attachments";

// The answer to an upload, with a URL built from the id. The values go into the JSON unescaped, so
// they must hold no quotes or backslashes.
fixtures::ScriptedResponse stored(const std::string& id, const std::string& mediaType,
                                  const std::string& name) {
    return fixtures::ScriptedResponse::json(
        200, R"({"code":200,"msg":"ok","data":{"id":")" + id + R"(","url":"https://files/)" + id +
                 R"(","media_type":")" + mediaType + R"(","filename":")" + name + R"("}})");
}

// Leaves the request unanswered, so an upload stays running until the store itself stops it.
fixtures::ScriptedResponse silent() {
    fixtures::ScriptedResponse response;
    response.behaviour = fixtures::ScriptedResponse::Behaviour::neverAnswer;
    return response;
}

// A PDF header padded with filler to exactly `size` bytes; a size under 9 would cut into the
// header itself.
std::string pdf(std::size_t size = 2048) {
    std::string bytes = "%PDF-1.4\n";
    bytes.resize(size, 'x');
    return bytes;
}

// A PNG of noise of about 15 MB: over the picture limit as it is, well under it as a JPEG.
std::string largePNG() {
    Bitmap bitmap;
    bitmap.width = 2300;
    bitmap.height = 2300;
    bitmap.layout = Bitmap::Layout::rgb;
    // The cast comes first so that the whole product is computed as size_t: 2300 × 2300 × 3 =
    // 15,870,000 bytes.
    bitmap.pixels.resize(std::size_t(bitmap.width) * bitmap.height * 3);
    // A fixed seed gives the same picture on each run, and noise hardly compresses, which keeps
    // the PNG about as large as its raw pixels.
    std::mt19937 random(7);
    for (auto& byte : bitmap.pixels) {
        byte = static_cast<std::uint8_t>(random());
    }
    return *ImageSource::pngData(bitmap);
}

// Members are destroyed in reverse order, so the stores and the service go before the server, and
// the executor goes before the loop it refers to.
struct ChatAttachmentStoreTest : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    fixtures::HTTPTestServer server;
    std::shared_ptr<AssistantAPIService> service;

    void SetUp() override {
        KorvaneClientConfiguration c;
        c.source = "desktop";
        c.version = "1.2.3";
        c.endpoints = KorvaneEndpoints(server.baseURL(), "http://127.0.0.1:1");
        c.session = std::make_shared<fixtures::FakeSessionStore>();
        c.recovery = std::make_shared<fixtures::FakeAuthRecovery>();
        // The service is made without arguments, so the configuration has to be in place before
        // `make()` is called.
        KorvaneClient::configure(c);
        service = AssistantAPIService::make();
    }
    // Every upload a case began or stopped has wound down before the loop it returns to goes.
    void TearDown() override {
        // Both counts matter: a removed file leaves `runningCount()` at once, while its upload may
        // still be winding down under `stoppingCount()`.
        for (const auto& store : stores) {
            EXPECT_TRUE(loop.runUntil(
                [&] { return store->runningCount() == 0 && store->stoppingCount() == 0; }, 10s));
        }
        stores.clear();
        KorvaneClient::configure({});
    }
    // Shares ownership of the stores with the cases, so TearDown can still wait for their uploads
    // after a case's own pointer is gone.
    std::vector<std::shared_ptr<Store>> stores;

    std::shared_ptr<Store> make(Store::Prepare prepare = Store::passThroughPrepare()) {
        stores.push_back(std::make_shared<Store>(service, std::move(prepare)));
        return stores.back();
    }
    // Runs the loop until no upload is running, whether they succeeded or failed. A failed ASSERT
    // here returns from this helper only; the calling case goes on.
    void settle(Store& store, std::chrono::milliseconds timeout = 10s) {
        ASSERT_TRUE(loop.runUntil([&] { return store.runningCount() == 0; }, timeout));
    }
    // Counts requests the server has received since it started, not uploads still open, hence
    // `>=`.
    void waitForUploads(std::size_t count) {
        ASSERT_TRUE(loop.runUntil([&] { return server.requests(uploads).size() >= count; }));
    }
    // An item as it looks after a finished upload; one id serves for the item, the uploaded file,
    // its URL and its name.
    static Store::Item ready(std::string id) {
        return {
            id, id + ".pdf", "application/pdf", std::nullopt,
            Store::Status::ready({id, "https://files/" + id, "application/pdf", id + ".pdf", std::nullopt})};
    }
};

TEST_F(ChatAttachmentStoreTest, AFifthFileIsRefusedForCountAndOthersByTypeAndSize) {
    server.route(std::string(uploads), stored("att", "application/pdf", "a.pdf"));
    auto store = make();
    struct Case {
        std::string name;
        std::string data;
        std::optional<std::string> type;
        Limits reason;
    };
    // An absent type is refused like an unsupported one. Empty files are refused under the size
    // reason, which carries the limit of their kind: 10 × 1024 × 1024 bytes for pictures, 20 ×
    // 1024 × 1024 for PDFs.
    const Case refused[] = {
        {"notes.txt", "hello", "text/plain", Limits::type()},
        {"unknown", "hello", std::nullopt, Limits::type()},
        {"empty.png", "", "image/png", Limits::size(10'485'760)},
        {"empty.pdf", "", "application/pdf", Limits::size(20'971'520)},
        {"empty.bmp", "", "image/bmp", Limits::size(10'485'760)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const auto rejection = store->add(c.data, c.name, c.type);
        EXPECT_EQ(rejection, (Store::Rejection{c.reason, c.name}));
        EXPECT_EQ(store->lastRejection(), rejection);
        EXPECT_TRUE(store->isEmpty());
    }
    // A file too large to read is refused for its type first, else for its size.
    EXPECT_EQ(store->refuseUnread("huge.txt", "text/plain"), (Store::Rejection{Limits::type(), "huge.txt"}));
    EXPECT_EQ(store->refuseUnread("huge.heic", "image/heic"),
              (Store::Rejection{Limits::size(10'485'760), "huge.heic"}));
    EXPECT_EQ(store->refuseUnread("huge.pdf", "application/pdf"),
              (Store::Rejection{Limits::size(20'971'520), "huge.pdf"}));
    EXPECT_EQ(store->lastRejection(), (Store::Rejection{Limits::size(20'971'520), "huge.pdf"}));
    EXPECT_TRUE(store->isEmpty());
    // The media type is matched without regard to case, and an accepted file clears the rejection
    // left by the one before: the first round wipes out "huge.pdf".
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(store->add(pdf(), "file" + std::to_string(i) + ".pdf", "Application/PDF"), std::nullopt);
        EXPECT_EQ(store->lastRejection(), std::nullopt);
        EXPECT_EQ(store->isFull(), i == 4);
    }
    // The snapshot is compared before the loop runs again, so upload progress can't change the
    // items in between.
    const auto four = store->items();
    EXPECT_EQ(store->add(pdf(), "five.pdf", "application/pdf"),
              (Store::Rejection{Limits::count(), "five.pdf"}));
    EXPECT_EQ(store->items(), four);
    // Count is judged before size: the same file was refused for its size above, while the list
    // still had room.
    EXPECT_EQ(store->refuseUnread("huge.pdf", "application/pdf"),
              (Store::Rejection{Limits::count(), "huge.pdf"}));

    settle(*store);
    EXPECT_FALSE(store->isUploading());
    // The route gives the same answer to all four uploads, and equal ids are not merged.
    EXPECT_EQ(store->uploadedIDs(), std::vector<std::string>(4, "att"));
    ASSERT_EQ(store->fileParts().size(), 4u);
    // Name and type come from the server's answer: the file was added as "file1.pdf" but is sent
    // on as "a.pdf".
    EXPECT_EQ(store->fileParts()[0], (AssistantFilePart{"application/pdf", "https://files/att", "a.pdf"}));
}

TEST_F(ChatAttachmentStoreTest, ALargePictureStartsUploadingAndIsSentPrepared) {
    server.route(std::string(uploads), stored("pic", "image/jpeg", "holiday.jpg"));
    auto store = make(Store::standardPrepare());
    const std::string png = largePNG();
    ASSERT_GT(png.size(), 15'000'000u);

    // Accepted although the PNG exceeds the 10,485,760 bytes allowed for pictures, because with
    // this preparation the limit can't be judged until the picture has been re-encoded.
    EXPECT_EQ(store->add(png, "holiday.png", "image/png"), std::nullopt);
    ASSERT_EQ(store->items().size(), 1u);
    // The item is listed at once under its original name; the name and type of the prepared file
    // replace it later.
    EXPECT_EQ(store->items()[0].status, Store::Status::uploading(0));
    EXPECT_EQ(store->items()[0].filename, "holiday.png");

    // The wait has to cover decoding and re-encoding 5.29 million pixels as well as the upload.
    settle(*store, 60s);
    ASSERT_EQ(store->items().size(), 1u);
    const auto& item = store->items()[0];
    ASSERT_EQ(item.status.state, Store::Status::Case::ready) << item.status.reason.value_or("");
    EXPECT_EQ(item.mediaType, "image/jpeg");
    EXPECT_EQ(item.filename, "holiday.jpg");
    ASSERT_TRUE(item.localPreview);
    EXPECT_EQ(std::max(item.localPreview->width, item.localPreview->height), 112);

    const auto requests = server.requests(uploads);
    ASSERT_EQ(requests.size(), 1u);
    // FF D8 are the first two bytes of a JPEG, so finding them right after the part's headers
    // shows that the content was converted too, not merely its name and type.
    EXPECT_NE(requests[0].body.find("filename=\"holiday.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n\xFF\xD8"),
              std::string::npos);
    EXPECT_LT(requests[0].body.size(), 10'485'760u);
}

TEST_F(ChatAttachmentStoreTest, RemovingAFileMidUploadDropsTheConnection) {
    server.route(std::string(uploads), silent());
    auto store = make();
    EXPECT_EQ(store->add(pdf(1 << 20), "big.pdf", "application/pdf"), std::nullopt);
    // Leaves a rejection behind on purpose, to check at the end that removing another file does
    // not touch it.
    store->add("", "empty.pdf", "application/pdf");
    const auto rejection = store->lastRejection();
    waitForUploads(1);
    ASSERT_TRUE(store->isUploading());

    store->remove(store->items()[0].id);
    EXPECT_TRUE(store->isEmpty());
    // The upload stops counting as running within `remove` itself, before the loop has had a turn.
    EXPECT_EQ(store->runningCount(), 0u);
    ASSERT_TRUE(loop.runUntil([&] { return !server.disconnects().empty(); }));
    // Gives the cancelled upload a chance to report back; its outcome must neither relist the file
    // nor alter the rejection.
    loop.runUntilIdle();
    EXPECT_TRUE(store->isEmpty());
    EXPECT_EQ(store->lastRejection(), rejection);
}

TEST_F(ChatAttachmentStoreTest, RestoringCancelsAndReportsTheCurrentFilesItCutsOff) {
    server.route(std::string(uploads), silent());
    auto store = make();
    store->add(pdf(), "kept.pdf", "application/pdf");
    store->add(pdf(), "cut.pdf", "application/pdf");
    waitForUploads(2);
    const auto current = store->items();

    // Restored files go in front of the current ones: three plus two makes five, so with room for
    // four "kept.pdf" moves to index 3 and "cut.pdf" drops off the end.
    store->restore({ready("r1"), ready("r2"), ready("r3")});
    ASSERT_EQ(store->items().size(), 4u);
    EXPECT_EQ(store->items()[3], current[0]);
    EXPECT_EQ(store->lastRejection(), (Store::Rejection{Limits::count(), "cut.pdf"}));
    // The cut file's upload stops: it is not left running for a file nobody sees.
    EXPECT_EQ(store->runningCount(), 1u);
    // Exactly one connection closes, so the upload of the file that was kept is undisturbed.
    ASSERT_TRUE(loop.runUntil([&] { return server.disconnects().size() == 1; }));

    // Restoring what is listed, or what did not upload, adds nothing.
    store->restore(
        {ready("r1"), {"f", "f.pdf", "application/pdf", std::nullopt, Store::Status::failed("no")}});
    EXPECT_EQ(store->items().size(), 4u);
    // Clearing also cancels the upload still open for "kept.pdf" and forgets the rejection.
    store->clear();
    EXPECT_EQ(store->lastRejection(), std::nullopt);
    EXPECT_EQ(store->runningCount(), 0u);
}

TEST_F(ChatAttachmentStoreTest, AFailedUploadIsRetriedWithTheSamePreparedFile) {
    // The queued answer is used up first, so the first attempt fails with 500 and the retry falls
    // through to the route below.
    server.enqueue(std::string(uploads),
                   fixtures::ScriptedResponse::json(500, R"({"code":500,"msg":"down"})"));
    server.route(std::string(uploads), stored("att-2", "application/pdf", "report.pdf"));
    auto store = make();
    store->add(pdf(), "report.pdf", "application/pdf");
    settle(*store);
    ASSERT_TRUE(store->hasFailures());
    const std::string id = store->items()[0].id;

    store->retry(id);
    // The failed status gives way to a fresh upload at zero before the loop runs.
    EXPECT_EQ(store->items()[0].status, Store::Status::uploading(0));
    settle(*store);
    ASSERT_EQ(store->uploadedIDs(), std::vector<std::string>{"att-2"});
    const auto requests = server.requests(uploads);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body.size(), requests[1].body.size());
    // A ready file is not sent again.
    store->retry(id);
    EXPECT_EQ(store->runningCount(), 0u);

    // Taking hands over the items and empties the list in one step.
    const auto taken = store->take();
    EXPECT_EQ(taken.size(), 1u);
    EXPECT_TRUE(store->isEmpty());
    store->close();
    // A closed store ignores the file without a rejection, so a null result alone does not prove
    // that the file was listed.
    EXPECT_EQ(store->add(pdf(), "late.pdf", "application/pdf"), std::nullopt);
    EXPECT_TRUE(store->isEmpty());
}

// Uploads that report the progress the test gives, from another thread, and finish when the
// test lets them; reports may also come after the end.
class ScriptedUploads final : public AssistantTurnStreaming {
public:
    // Empty until the store starts an upload, which is how a test can tell that one has begun.
    std::function<void(double)> progress;
    // Once open it stays open, so uploads begun later pass straight through.
    TurnSignal finish;

    AssistantTurnStream streamTurn(AssistantTurnRequest) override { throw std::logic_error("not asked"); }
    Async<std::optional<std::vector<AssistantUIMessage>>> decodeMessages(std::string) override {
        throw std::logic_error("not asked");
    }
    // The file is taken by value so that it lives in the coroutine's frame and can still be read
    // after the wait. The answer echoes its type and name.
    Async<AssistantAttachmentUpload> uploadAttachment(AssistantAttachmentFile file,
                                                      std::function<void(double)> report) override {
        progress = std::move(report);
        co_await finish.wait();
        co_return AssistantAttachmentUpload{"u", "https://files/u", file.mimeType, file.filename,
                                            std::nullopt};
    }
    void report(double fraction) {
        // The callback is copied into the thread, and the join means the report has been made on
        // return. Its effect on the items still needs a run of the loop.
        std::thread([report = progress, fraction] { report(fraction); }).join();
    }
};

TEST(ChatAttachmentProgress, RisesOnlyAndIsDroppedOnceTheFileIsUploaded) {
    TestLoop loop;
    ScopedMainExecutor main(loop);
    auto uploads = std::make_shared<ScriptedUploads>();
    auto store = std::make_shared<Store>(uploads, Store::passThroughPrepare());
    store->add(pdf(), "a.pdf", "application/pdf");
    ASSERT_TRUE(loop.runUntil([&] { return bool(uploads->progress); }));
    const auto progress = [&] { return store->items().at(0).status.progress; };

    struct Step {
        double report;
        double shown;
    };
    // Lower, negative and NaN reports leave the shown value at 0.5, and 1.7 is capped to 1. The
    // order matters, since each step builds on the value shown before it.
    for (const auto& [report, shown] : {Step{0.5, 0.5}, Step{0.3, 0.5}, Step{-1, 0.5},
                                        Step{std::nan(""), 0.5}, Step{0.8, 0.8}, Step{1.7, 1}}) {
        SCOPED_TRACE(report);
        uploads->report(report);
        loop.runUntilIdle();
        EXPECT_EQ(progress(), shown);
    }
    uploads->finish.open();
    ASSERT_TRUE(loop.runUntil([&] { return store->runningCount() == 0; }));
    const auto uploaded = store->items();
    ASSERT_TRUE(uploaded.at(0).upload());
    // The kept callback outlives the upload; a late 0.2 must not turn the finished item back into
    // one in progress.
    uploads->report(0.2);
    loop.runUntilIdle();
    EXPECT_EQ(store->items(), uploaded);
}

TEST(ChatAttachmentPreview, IsSmallAndUpright) {
    TestLoop loop;
    ScopedMainExecutor main(loop);
    fixtures::TemporaryDirectory folder;
    const std::string path = fixtures::makeHalvesJPEG(folder.path(), "turned.jpg", 400, 200);
    fixtures::setOrientation(path, 6);
    auto uploads = std::make_shared<ScriptedUploads>();
    // Opened before any upload starts, so both rounds finish without further help.
    uploads->finish.open();
    // Upright, the 400 × 200 picture is 200 × 400, so a limit of 112 gives a height of 112. A
    // limit of 0.4 would round to nothing and is raised to one pixel.
    for (const auto& [size, side] : {std::pair{112.0, 112}, std::pair{0.4, 1}}) {
        SCOPED_TRACE(size);
        auto store = std::make_shared<Store>(uploads, Store::passThroughPrepare(), size);
        store->add(fixtures::readText(path), "turned.jpg", "image/jpeg");
        ASSERT_TRUE(loop.runUntil([&] { return store->runningCount() == 0; }));
        const auto& preview = store->items().at(0).localPreview;
        ASSERT_TRUE(preview);
        // Turned a quarter by its tag: taller than wide.
        EXPECT_EQ(preview->height, side);
        EXPECT_LE(preview->width, side);
        // At one pixel high the width is one pixel as well, so "narrower than high" can't hold
        // there.
        if (side > 1) {
            EXPECT_LT(preview->width, preview->height);
        }
    }
}

} // namespace
