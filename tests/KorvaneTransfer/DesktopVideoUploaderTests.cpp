/*
 * Runs a DesktopVideoUploader against a local HTTP test server that plays the video service, and
 * checks the requests sent, the bytes that reach storage and the failures raised. The fixture's
 * reader logs each range it is asked for and its progress callback logs each report, so a test
 * calls serve, drives an upload to success or failure, then compares those logs with what the
 * server recorded. The last test replaces HTTP with in-memory functions that hold every PUT, which
 * lets it release one answer at a time and count the parts that are read and still alive.
 */
#include "Concurrency/Continuation.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "KorvaneTransfer/errors/UploadFailureClassifier.h"
#include "KorvaneTransfer/video/DesktopVideoUploader.h"
#include "KorvaneUploadText/UploadNoteText.h"
#include "VideoServiceFake.h"
#include "VideoUploadTestSupport.h"
#include "testing/client/SignedInServiceTest.h"

#include <cmath>
#include <gtest/gtest.h>
#include <mutex>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

// The period of 26 does not line up with ten-byte parts, so the parts of a 25-byte file differ:
// "abcdefghij", "klmnopqrst" and "uvwxy". A swapped or repeated part therefore shows when the
// stored bytes are compared with the pattern.
std::string pattern(std::int64_t size) {
    std::string bytes;
    for (std::int64_t i = 0; i < size; ++i) {
        bytes += static_cast<char>('a' + i % 26);
    }
    return bytes;
}

struct Read {
    // A half-open range: end is the first byte not read, so {3, 20, 25} covers five bytes.
    std::int64_t part, start, end;
    bool operator==(const Read&) const = default;
};

struct DesktopVideoUploaderTest : fixtures::SignedInServiceTest {
    // Null until serve is called, so a test must call serve before it uses this pointer.
    std::unique_ptr<fixtures::VideoServiceFake> service;
    // With these arguments a part gets three attempts and up to three parts are in flight; the
    // request counts expected below depend on both.
    DesktopVideoUploader uploader{fixtures::rawVideoAPI(), 3, 3, uploadWording()};
    // Guards reads while reader coroutines append to it; tests look at reads only after the upload
    // has ended.
    std::mutex mutex;
    // Holds the ranges in the order the reader was called, which need not be the order of the
    // parts. It is not cleared between uploads of one test.
    std::vector<Read> reads;
    std::vector<DesktopVideoPartProgress> progress;

    void serve(fixtures::VideoServiceFake::Options options = {}) {
        service = std::make_unique<fixtures::VideoServiceFake>(server, options);
    }

    // Reads the ranges of a file of `size` pattern bytes (the pattern only as long as `real`).
    DesktopVideoPartReader reader(std::string file) {
        // The file is captured by value, so the reader owns its bytes, while the fixture is
        // captured by pointer and must outlive it. Captures live in the lambda and not in the
        // coroutine's frame, so the reader must also stay alive until the coroutines it started
        // have finished.
        return [this, file](std::int64_t part, std::int64_t start, std::int64_t end) -> Async<std::string> {
            {
                std::lock_guard lock(mutex);
                reads.push_back({part, start, end});
            }
            // A range that starts past the pattern yields a single "x", and substr cuts a range
            // that runs over the end. A file can thus claim a huge size without its bytes being in
            // memory.
            co_return start < static_cast<std::int64_t>(file.size()) ? file.substr(start, end - start)
                                                                     : std::string("x");
        };
    }

    DesktopVideoUploadOptions options() {
        DesktopVideoUploadOptions out;
        out.onProgress = [this](const DesktopVideoPartProgress& p) { progress.push_back(p); };
        return out;
    }

    Async<std::int64_t> upload(std::int64_t size, DesktopVideoUploadOptions with) {
        // The plan is asked for with the full size, but at most 1 << 20 = 1048576 pattern bytes
        // are built, so even the upload at the size limit needs little memory.
        return uploader.upload(fixtures::measuredInit(size),
                               reader(pattern(std::min<std::int64_t>(size, 1 << 20))), std::move(with));
    }
    Async<std::int64_t> upload(std::int64_t size) { return upload(size, options()); }
};

TEST_F(DesktopVideoUploaderTest, SendsThePartsOfThePlanAndCompletesWithTheirETagsAsStored) {
    serve();
    EXPECT_EQ(run(upload(25)), 7);
    // Parts are read by concurrent workers, so the log is put in part order before it is compared.
    std::sort(reads.begin(), reads.end(), [](const Read& a, const Read& b) { return a.part < b.part; });
    // 25 bytes in parts of ten need three parts, the last holding the remaining five bytes.
    EXPECT_EQ(reads, (std::vector<Read>{{1, 0, 10}, {2, 10, 20}, {3, 20, 25}}));
    EXPECT_EQ(service->reassembled(), pattern(25));
    // The quotes around each ETag belong to its value and are sent back, escaped for JSON. The
    // list runs by part number, whichever PUT finished first.
    EXPECT_EQ(service->completionBody(), R"({"parts":[{"etag":"\"etag-1\"","partNumber":1},)"
                                         R"({"etag":"\"etag-2\"","partNumber":2},)"
                                         R"({"etag":"\"etag-3\"","partNumber":3}]})");
    EXPECT_EQ(service->initBody(), R"({"containerFormat":"mp4","durationSeconds":2.5,"filename":"clip.mp4",)"
                                   R"("hasAudio":false,"height":32,"mimeType":"video/mp4","sizeBytes":25,)"
                                   R"("videoCodec":"avc1","width":64})");
    // An assertion that ends the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (DesktopVideoPartProgress{25, 25, 100}));
    // Each report must exceed the one before, so a repeated byte count fails as well as a falling
    // one.
    for (std::size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GT(progress[i].uploadedBytes, progress[i - 1].uploadedBytes);
    }
    for (const fixtures::RecordedRequest& request : server.requests("/api/v1/upload/videos/7/parts")) {
        EXPECT_EQ(request.header("Authorization"), "Bearer old-token");
    }
    fixtures::expectNothingOfTheUserReachedStorage(server);
}

TEST_F(DesktopVideoUploaderTest, RefusesAPlanThatDoesNotFitTheFile) {
    struct Case {
        std::int64_t size;
        std::int64_t partSize;
        // A double, so that a case can plan a fractional number of parts.
        std::optional<double> partCount;
        std::string message;
    };
    // The needed count is the size divided by the part size, rounded up: 25 / 10 gives 3. A part
    // size of zero makes it Infinity, or NaN for an empty file, and still gets the count message,
    // while a negative part size is refused as a malformed plan. A count of 2.5 is printed as it
    // came.
    const Case cases[] = {
        {25, 10, 2, "Server planned 2 parts but the file needs 3"},
        {25, 0, 3, "Server planned 3 parts but the file needs Infinity"},
        {0, 0, 1, "Server planned 1 parts but the file needs NaN"},
        {25, -10, 1, "Korvane returned an unexpected upload plan"},
        {25, 10, 2.5, "Server planned 2.5 parts but the file needs 3"},
    };
    for (const Case& c : cases) {
        // Each case gets its own server, so its request log starts empty and only this case's plan
        // is served from it.
        fixtures::HTTPTestServer own;
        configure(own.baseURL(), "http://127.0.0.1:1");
        fixtures::VideoServiceFake fake(own, {.partSizeBytes = c.partSize, .partCount = c.partCount});
        EXPECT_EQ(fixtures::messageOf(failure(upload(c.size))), c.message) << c.size << " " << c.partSize;
        // The plan is judged before the first part URL is requested.
        EXPECT_TRUE(own.requests("/api/v1/upload/videos/7/parts").empty());
    }
}

TEST_F(DesktopVideoUploaderTest, JudgesAnswersThatAreNoUsableEnvelope) {
    struct Case {
        fixtures::ScriptedResponse answer;
        std::string message;
    };
    const std::string url = server.url("/api/v1/upload/videos");
    // A body that is not JSON is reported as such whatever the status, unless it is empty: then
    // 503 gives the status message and 200 gives "no data". In a JSON answer a non-empty msg wins
    // over the status, and with data null it is used even at status 200. Data that lacks the part
    // fields counts as an unexpected plan.
    const Case cases[] = {
        {fixtures::ScriptedResponse::text(502, "<html><body>Bad gateway</body></html>"),
         "Expected a JSON response from " + url},
        {fixtures::ScriptedResponse::text(200, "<html></html>"), "Expected a JSON response from " + url},
        {fixtures::ScriptedResponse::json(403, R"({"code":1,"msg":"Storage is full"})"), "Storage is full"},
        {fixtures::ScriptedResponse::json(500, R"({"code":1,"msg":""})"),
         "HTTP request failed with status 500"},
        {fixtures::ScriptedResponse::text(503, ""), "HTTP request failed with status 503"},
        {fixtures::ScriptedResponse::text(200, ""), "Korvane returned no data"},
        {fixtures::ScriptedResponse::json(200, R"({"code":0,"msg":"Not now","data":null})"), "Not now"},
        {fixtures::ScriptedResponse::json(200, R"({"code":0,"msg":"ok","data":{"videoId":7}})"),
         "Korvane returned an unexpected upload plan"},
    };
    serve();
    for (const Case& c : cases) {
        // A queued answer is used once, ahead of the fake's own. Were the plan request repeated
        // after a 502, the fake would answer the second one and the upload would succeed, so this
        // also shows that it is sent once.
        server.enqueue("/api/v1/upload/videos", c.answer);
        EXPECT_EQ(fixtures::messageOf(failure(upload(25))), c.message) << c.answer.body;
    }
}

TEST_F(DesktopVideoUploaderTest, TakesFilesUpToOneHundredGibibytes) {
    // 100 × 1024 × 1024 × 1024 bytes; the limit itself is still accepted.
    const std::int64_t limit = 107374182400;
    // One part spans the whole file; with ten-byte parts this size would need more than ten
    // billion of them.
    serve({.partSizeBytes = limit});
    EXPECT_EQ(fixtures::messageOf(failure(upload(limit + 1))), "Video exceeds the 107374182400 byte limit");
    // One byte too many is refused before anything is sent, not even the plan request.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(run(upload(limit)), 7);
    EXPECT_EQ(reads, (std::vector<Read>{{1, 0, limit}}));
}

TEST_F(DesktopVideoUploaderTest, RetriesAPartWithAFreshURLAndGivesUpAfterThreeAttempts) {
    serve();
    // Two refusals leave the last of the three attempts to succeed.
    service->failPart(2, {500, 500});
    EXPECT_EQ(run(upload(25)), 7);
    EXPECT_EQ(server.requests("/storage/part/2").size(), 3u);
    // Each attempt asks for a new URL: three for part 2 and one each for parts 1 and 3.
    EXPECT_EQ(server.requests("/api/v1/upload/videos/7/parts").size(), 5u);
    EXPECT_EQ(service->reassembled(), pattern(25));
    // Read once, sent three times.
    EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [](const Read& r) { return r.part == 2; }), 1);

    // A third refusal uses up the attempts, and the error carries the last status.
    service->failPart(2, {500, 500, 500});
    EXPECT_EQ(fixtures::messageOf(failure(upload(25))), "Part 2 failed with status 500");
}

// The cause goes with the refusal from where it is raised: a store that refuses or fails a part
// is the network's fault, another status or a part without its tag is not.
TEST_F(DesktopVideoUploaderTest, APartsRefusalCarriesTheCauseItsStatusNames) {
    struct Case {
        int status;
        UploadFailureCause cause;
    };
    // 499 and 599 mark the edges of the 5xx range. Of the 4xx statuses here only 403 counts as a
    // network cause.
    const Case cases[] = {
        {403, UploadFailureCause::network}, {500, UploadFailureCause::network},
        {599, UploadFailureCause::network}, {404, UploadFailureCause::other},
        {499, UploadFailureCause::other},
    };
    serve();
    for (const Case& c : cases) {
        // One refusal per attempt; with fewer, a later attempt would succeed and there would be no
        // failure to classify. Five bytes make a single part, so no other part takes part in the
        // outcome.
        service->failPart(1, {c.status, c.status, c.status});
        // Message and cause are both read from the same exception.
        const std::exception_ptr failed = failure(upload(5));
        EXPECT_EQ(fixtures::messageOf(failed), "Part 1 failed with status " + std::to_string(c.status));
        EXPECT_EQ(classifyFailure(failed), c.cause) << c.status;
    }
    // No status is scripted to fail here, so the refusal comes from the empty tag alone.
    service->etagForPart(1, "");
    EXPECT_EQ(classifyFailure(failure(upload(5))), UploadFailureCause::other);
}

TEST_F(DesktopVideoUploaderTest, AnEmptyOrMissingETagIsNoAcknowledgement) {
    serve();
    service->etagForPart(1, "");
    EXPECT_EQ(fixtures::messageOf(failure(upload(5))), "Part 1 returned no ETag. If this is a browser, the "
                                                       "bucket's CORS config must expose the ETag header.");
}

TEST_F(DesktopVideoUploaderTest, APartThatGivesUpStopsThePartsStillGoingAndStartsNoOther) {
    // Part 2 is refused every time while parts 1 and 3 are held in flight: once part 2 has used
    // its attempts nothing can make the upload succeed, so nothing more is sent.
    serve();
    service->alwaysFailPart(2, 500);
    service->holdPart(1);
    service->holdPart(3);
    // 95 bytes make ten parts. Three are in flight at once, so parts 4 to 10 are still waiting
    // when part 2 gives up.
    EXPECT_EQ(fixtures::messageOf(failure(upload(95))), "Part 2 failed with status 500");
    for (std::int64_t part : service->partsPut()) {
        EXPECT_LE(part, 3) << "a part was started after another gave up";
    }
    EXPECT_EQ(server.requests("/storage/part/2").size(), 3u);
    EXPECT_TRUE(server.requests("/api/v1/upload/videos/7/complete").empty());
    // The held PUTs were abandoned: their connections closed.
    for (const char* held : {"/storage/part/1", "/storage/part/3"}) {
        std::vector<fixtures::RecordedRequest> puts = server.requests(held);
        // Ends the test unless there is exactly one PUT, since the next line indexes the first.
        ASSERT_EQ(puts.size(), 1u) << held;
        // The server may notice the closed connection only after the upload has failed, so this
        // waits for it.
        EXPECT_TRUE(server.waitForDisconnect(puts[0].connectionID)) << held;
    }
}

TEST_F(DesktopVideoUploaderTest, APosterThatCannotBePresignedDoesNotStopTheUpload) {
    serve();
    // Queued once: the first upload below meets this refusal, the second gets the fake's normal
    // answer.
    server.enqueue("/api/v1/upload/videos/7/thumbnail",
                   fixtures::ScriptedResponse::json(500, R"({"code":1,"msg":"no thumbnails today"})"));
    DesktopVideoUploadOptions with = options();
    with.thumbnail = DesktopVideoThumbnail{"jpeg-bytes", "image/jpeg", std::string("LEHV6nWB2yk8")};
    // The options are passed as a copy, so the same thumbnail can be used for the second upload.
    EXPECT_EQ(run(upload(25, with)), 7);
    EXPECT_FALSE(service->thumbnail());
    EXPECT_TRUE(server.requests("/api/v1/upload/videos/7/thumbnail/confirm").empty());

    // When it goes through, the confirmation names the target's key and the BlurHash.
    EXPECT_EQ(run(upload(25, with)), 7);
    ASSERT_TRUE(service->thumbnail());
    EXPECT_EQ(service->thumbnail()->body, "jpeg-bytes");
    EXPECT_EQ(service->thumbnail()->contentType, "image/jpeg");
    // The size is the length of "jpeg-bytes", ten. The first upload's refused request is in the
    // log too, hence back().
    EXPECT_EQ(server.requests("/api/v1/upload/videos/7/thumbnail").back().body,
              R"({"mimeType":"image/jpeg","sizeBytes":10})");
    EXPECT_EQ(server.requests("/api/v1/upload/videos/7/thumbnail/confirm").back().body,
              R"({"blurhash":"LEHV6nWB2yk8","s3Key":"thumbnails/7.jpg"})");
}

TEST_F(DesktopVideoUploaderTest, SoundStopsAtTheFirstChunkWithoutATargetAndThePartsStillGo) {
    // Chunk 2 has a target and chunk 1 has none. That chunk 2 is not stored either shows that
    // sending ends at the gap and does not skip over it.
    serve({.audioTargets = std::vector<int>{0, 2}});
    DesktopVideoUploadOptions with = options();
    with.audio = DesktopVideoAudio{
        {{0, "chunk-0", 0, 900}, {1, "chunk-1", 900, 1800}, {2, "chunk-2", 1800, 1900}}, "audio/mp4"};
    EXPECT_EQ(run(upload(25, with)), 7);
    std::map<int, fixtures::VideoServiceFake::Stored> chunks = service->audioChunks();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].body, "chunk-0");
    EXPECT_EQ(chunks[0].contentType, "audio/mp4");
    // Incomplete sound is not confirmed, though the upload of the video succeeds.
    EXPECT_TRUE(server.requests("/api/v1/upload/videos/7/audio/confirm").empty());
    // The request announces all three chunks, each seven bytes long, before it is known which of
    // them get a target.
    EXPECT_EQ(server.requests("/api/v1/upload/videos/7/audio").back().body,
              R"({"chunks":[{"endSeconds":900,"index":0,"sizeBytes":7,"startSeconds":0},)"
              R"({"endSeconds":1800,"index":1,"sizeBytes":7,"startSeconds":900},)"
              R"({"endSeconds":1900,"index":2,"sizeBytes":7,"startSeconds":1800}],"mimeType":"audio/mp4"})");
    EXPECT_EQ(service->reassembled(), pattern(25));
}

TEST_F(DesktopVideoUploaderTest, ASecondRefusalAfterTheRefreshFailsWithItsOwnMessage) {
    serve();
    // The first 401 leads to a token refresh and a second request, which meets the second 401.
    // That one is final, and its message is the one reported.
    server.enqueue("/api/v1/upload/videos",
                   fixtures::ScriptedResponse::json(401, R"({"code":1,"msg":"first"})"));
    server.enqueue("/api/v1/upload/videos",
                   fixtures::ScriptedResponse::json(401, R"({"code":1,"msg":"Session expired"})"));
    EXPECT_EQ(fixtures::messageOf(failure(upload(25))), "Session expired");
    EXPECT_EQ(recovery->refreshes, 1);
    std::vector<fixtures::RecordedRequest> plans = server.requests("/api/v1/upload/videos");
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[1].header("Authorization"), "Bearer new-token");
}

TEST_F(DesktopVideoUploaderTest, BodiesLeaveOutOptionalFieldsWithoutValue) {
    DesktopVideoInit init = fixtures::measuredInit(25);
    // An empty string, a zero bitrate and a NaN frame rate all count as no value, so their keys
    // are left out. The language is set to show that a neighbouring field stays.
    init.metadata.audioCodec = "";
    init.metadata.audioLanguage = "eng";
    init.metadata.bitrateBps = 0;
    init.metadata.frameRate = std::nan("");
    // sys_days counts in UTC, so the time is written with a Z and no shift.
    init.metadata.recordedAt = std::chrono::sys_days(std::chrono::May / 6 / 2024) + std::chrono::hours(7) +
                               std::chrono::minutes(8) + std::chrono::seconds(9);
    EXPECT_EQ(OrderedJSON::text(DesktopVideoUploader::initBody(init), 0),
              R"({"containerFormat":"mp4","durationSeconds":2.5,"filename":"clip.mp4","hasAudio":false,)"
              R"("height":32,"mimeType":"video/mp4","sizeBytes":25,"videoCodec":"avc1","width":64,)"
              R"("audioLanguage":"eng","recordedAt":"2024-05-06T07:08:09Z"})");
    // The reverse of the case above: codec, bitrate and frame rate now have values and appear,
    // while the cleared date goes. Optional fields follow the required ones in a fixed order.
    init.metadata.audioCodec = "mp4a";
    init.metadata.bitrateBps = 800000;
    init.metadata.frameRate = 29.97;
    init.metadata.recordedAt.reset();
    EXPECT_EQ(OrderedJSON::text(DesktopVideoUploader::initBody(init), 0),
              R"({"containerFormat":"mp4","durationSeconds":2.5,"filename":"clip.mp4","hasAudio":false,)"
              R"("height":32,"mimeType":"video/mp4","sizeBytes":25,"videoCodec":"avc1","width":64,)"
              R"("audioCodec":"mp4a","audioLanguage":"eng","bitrateBps":800000,"frameRate":29.97})");
}

} // namespace

namespace {

// An in-memory service whose storage holds every PUT until the test lets it answer, and a file
// read part by part: what is read and not yet stored is what the uploader holds.
struct HeldStorage {
    std::mutex mutex;
    // PUTs not yet answered, in order of arrival; the test resumes the first one.
    std::vector<Continuation<DesktopVideoStorageResponse>> waiting;
    std::int64_t reads = 0;
    std::int64_t stored = 0;
    // The highest value of reads minus stored seen at any read.
    std::int64_t mostHeld = 0;
    // Every part's bytes as storage was given them: those still alive are held by the uploader.
    std::vector<std::weak_ptr<const std::string>> bodies;

    // A weak pointer locks only while some owner is left, so a part counts until its last shared
    // pointer is gone. No lock is taken here, because the test calls this while it already holds
    // the mutex.
    std::size_t bytesHeld() {
        std::size_t held = 0;
        for (const auto& body : bodies) {
            if (auto alive = body.lock()) {
                held += alive->size();
            }
        }
        return held;
    }

    DesktopVideoAPI api() {
        DesktopVideoAPI api;
        api.post = [](std::string path, std::string,
                      std::optional<VideoAccount>) -> Async<DesktopVideoAPIResponse> {
            std::string data;
            // The plan's ten parts of 1000 bytes match the 10'000-byte file of the test. Paths
            // other than the plan and the part URLs get the final id.
            if (path == "/api/v1/upload/videos") {
                data = R"({"videoId":7,"partSizeBytes":1000,"partCount":10})";
            } else if (path.ends_with("/parts")) {
                data = R"({"parts":[{"url":"http://127.0.0.1:1/part"}]})";
            } else {
                data = R"({"id":7})";
            }
            co_return DesktopVideoAPIResponse{200, R"({"data":)" + data + "}", path};
        };
        api.put = [this](std::string, std::shared_ptr<const std::string> body,
                         std::optional<std::string>) -> Async<DesktopVideoStorageResponse> {
            EXPECT_EQ(body->size(), 1000u);
            {
                std::lock_guard lock(mutex);
                bodies.push_back(body);
            }
            // Gives up this coroutine's own reference before it suspends; otherwise its frame
            // would keep the bytes alive and they would be counted as held by the uploader.
            body.reset();
            DesktopVideoStorageResponse answer = co_await withContinuation<DesktopVideoStorageResponse>(
                [this](Continuation<DesktopVideoStorageResponse> resume) {
                    // The lock ends with this callback, so it is not held while the PUT is
                    // suspended.
                    std::lock_guard lock(mutex);
                    waiting.push_back(std::move(resume));
                });
            std::lock_guard lock(mutex);
            // Counted after the PUT is resumed, which is why the test waits for this number to
            // catch up with its releases.
            ++stored;
            co_return answer;
        };
        return api;
    }

    DesktopVideoPartReader reader() {
        return [this](std::int64_t, std::int64_t start, std::int64_t end) -> Async<std::string> {
            {
                std::lock_guard lock(mutex);
                ++reads;
                // With three workers this is 3 - 0 at first, and 4 - 1 when one part is stored and
                // the next is read.
                mostHeld = std::max(mostHeld, reads - stored);
            }
            co_return std::string(static_cast<std::size_t>(end - start), 'v');
        };
    }
};

} // namespace

// A video of gigabytes is read part by part as the parts go: while storage is slow, no more parts
// are read than are in flight, and a part's bytes are let go once it is stored.
TEST(DesktopVideoUploaderWindow, ReadsNoMorePartsThanAreInFlight) {
    TestLoop loop;
    ScopedMainExecutor main(loop);
    HeldStorage storage;
    DesktopVideoUploader uploader{storage.api(), 3, 3, uploadWording()};
    Task<std::int64_t> upload = spawn(loop, [&]() -> Async<std::int64_t> {
        co_return co_await uploader.upload(fixtures::measuredInit(10'000), storage.reader(), {});
    });
    for (std::int64_t released = 0; released < 10; ++released) {
        // Every worker's part is read and waits in storage.
        const std::int64_t inFlight = std::min<std::int64_t>(3, 10 - released);
        ASSERT_TRUE(loop.runUntil([&] {
            std::lock_guard lock(storage.mutex);
            return storage.stored == released &&
                   static_cast<std::int64_t>(storage.waiting.size()) == inFlight;
        }));
        // The worker whose part was stored last goes on once its PUT has answered.
        loop.runUntilIdle();
        std::optional<Continuation<DesktopVideoStorageResponse>> next;
        {
            std::lock_guard lock(storage.mutex);
            // An exact count, so reading ahead fails the test: after four stored parts, seven have
            // been read.
            EXPECT_EQ(storage.reads, released + inFlight) << "after " << released << " parts stored";
            // One copy of each part in flight, and none of the parts already stored.
            EXPECT_EQ(storage.bytesHeld(), static_cast<std::size_t>(inFlight) * 1000) << released;
            // Taken out under the lock but resumed after it is released, because the resumed PUT
            // locks the same mutex.
            next = std::move(storage.waiting.front());
            storage.waiting.erase(storage.waiting.begin());
        }
        next->resume(DesktopVideoStorageResponse{200, "\"etag\""});
    }
    EXPECT_EQ(loop.run(upload), 7);
    EXPECT_EQ(storage.reads, 10);
    EXPECT_EQ(storage.mostHeld, 3);
    EXPECT_EQ(storage.bytesHeld(), 0u);
}
