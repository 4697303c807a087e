/*
 * Runs the upload services against local HTTP servers and checks both what they send and how they
 * read the answers. A test first scripts answers by path, then runs an upload to its end, and last
 * inspects the recorded requests, so the scripting has to come before the upload. One server plays
 * the service and a second one plays the storage that article pictures are put into. A 401 from
 * the service leads through the fixture's recovery object, which counts refreshes and can be told
 * to refuse them. Requests carry the old token before a refresh and the new one after it.
 */
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/uploads/ArticleImageUploadService.h"
#include "KorvaneClients/uploads/EditedImageMultipart.h"
#include "KorvaneClients/uploads/EditedImageUploadService.h"
#include "KorvaneClients/uploads/EditedUploadService.h"
#include "KorvaneClients/uploads/ProfileUploadService.h"
#include "KorvaneCore/client/MultipartFormDataBuilder.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <filesystem>
#include <mutex>
#include <regex>

using namespace korvane;
using korvane::testing::HTTPTestServer;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;

namespace {

// Bytes that look like a boundary line must still travel untouched.
const std::string jpeg = "\xFF\xD8\xFF\xE0 picture \r\n--not a boundary\r\n\xFF\xD9";

struct UploadServiceTest : korvane::testing::SignedInServiceTest {
    // A server of its own keeps storage requests apart from the service's, so a test can count and
    // inspect either side alone.
    HTTPTestServer storage;

    // Runs the work and answers the error of type E it ended with.
    template <class E, class T> std::optional<E> errorOf(Async<T> work) {
        try {
            // A null pointer means the work succeeded. That case and an error of another type both
            // end in nullopt, so a test that asserts an error fails for either.
            if (std::exception_ptr error = failure(std::move(work))) {
                std::rethrow_exception(error);
            }
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }

    // The boundary of a multipart request's Content-Type, when it has the expected form.
    static std::optional<std::string> boundaryOf(const RecordedRequest& sent, const std::string& pattern) {
        std::smatch found;
        // The match results point into this string, so it has to be a named variable that outlives
        // them. A missing header becomes an empty string, which does not match.
        std::string contentType = sent.header("Content-Type").value_or("");
        // regex_match has to cover the whole header, so quotes around the boundary, a further
        // parameter or an unexpected prefix all give nullopt.
        if (!std::regex_match(contentType, found,
                              std::regex("multipart/form-data; boundary=(" + pattern + ")"))) {
            return std::nullopt;
        }
        return found[1].str();
    }
    // The repeat after a refresh is the first request with the new token: same body, boundary
    // and trace identifier.
    static void expectSentAgain(const RecordedRequest& first, const RecordedRequest& again) {
        EXPECT_EQ(first.header("Authorization"), "Bearer old-token");
        EXPECT_EQ(again.header("Authorization"), "Bearer new-token");
        EXPECT_EQ(first.body, again.body);
        EXPECT_EQ(first.header("Content-Type"), again.header("Content-Type"));
        EXPECT_EQ(first.header("X-Trace-ID"), again.header("X-Trace-ID"));
    }
    // Upper-case hex digits only. The pattern holds no groups of its own, so group 1 in boundaryOf
    // stays the whole boundary, prefix included.
    static constexpr const char* uuid = "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}";

    void refuseRefreshWithAuthError() {
        // The return type is spelled out because a lambda that only throws would otherwise be
        // deduced to return void.
        recovery->onRefresh = []() -> std::string { throw AuthError::unauthorized(); };
    }

    // Storage hears nothing of the service's session: no token, no identity, no trace.
    static void expectBareStorageRequest(const RecordedRequest& r) {
        EXPECT_FALSE(r.hasHeader("Authorization"));
        EXPECT_FALSE(r.hasHeader("X-Korvane-Client-Source"));
        EXPECT_FALSE(r.hasHeader("X-Korvane-Client-Version"));
        EXPECT_FALSE(r.hasHeader("X-Trace-ID"));
    }
};

// The data is pasted in as raw JSON, while msg is put between quotes without escaping and so must
// hold no quote or backslash. For example, {"x":1} with 422 and "no" gives
// {"code":422,"msg":"no","data":{"x":1}}. The code is independent of the HTTP status, which the
// scripted response sets separately.
std::string envelope(const std::string& data, int code = 200, const std::string& msg = "ok") {
    return R"({"code":)" + std::to_string(code) + R"(,"msg":")" + msg + R"(","data":)" + data + "}";
}

} // namespace

// ---- Article images ----

struct ArticleUploadTest : UploadServiceTest {
    const std::string presign = "/api/v1/upload/journeys/42/article-images";
    const std::string confirm = "/api/v1/upload/journeys/42/article-images/confirm";

    // The identifier is text so that a test can write a number too large for the field it is
    // decoded into.
    std::string target(const std::string& uploadUrl, const std::string& id = "9") {
        return envelope(R"({"articleImageId":)" + id + R"(,"uploadUrl":")" + uploadUrl +
                        R"(","s3Key":"articles/9.jpg","contentType":"image/jpeg","expiresAt":"soon"})");
    }
    // Answers the confirmation with a fixed record. It leaves out width, height and blurhash,
    // which must then come back empty, and its sizeBytes of 33 is simply the server's figure: it
    // is not worked out from the picture.
    void routeSummary() {
        server.route(
            confirm,
            ScriptedResponse::json(
                200,
                envelope(
                    R"({"id":9,"filename":"a.jpg","url":"https://cdn/9.jpg","sizeBytes":33,"createdAt":1700000000})")));
    }
    Async<ArticleImageSummaryResponse> upload(std::optional<std::int64_t> width = std::nullopt,
                                              std::optional<std::int64_t> height = std::nullopt,
                                              std::optional<std::string> blurhash = std::nullopt) {
        return ArticleImageUploadService::shared().uploadArticleImage(42, jpeg, width, height, blurhash,
                                                                      "a.jpg");
    }
};

TEST_F(ArticleUploadTest, PresignsStoresAndConfirms) {
    // The presign answer points the upload at the storage server. Its query string is not part of
    // the route below, yet must arrive with the PUT.
    server.route(presign, ScriptedResponse::json(200, target(storage.url("/bucket/9.jpg?sig=x"))));
    storage.route("/bucket/9.jpg", ScriptedResponse::text(200, ""));
    routeSummary();
    ArticleImageSummaryResponse summary = run(upload());
    EXPECT_EQ(summary,
              (ArticleImageSummaryResponse{9, "a.jpg", "https://cdn/9.jpg", {}, {}, {}, 33, 1700000000}));

    RecordedRequest asked = server.requests(presign).at(0);
    EXPECT_EQ(asked.method, "POST");
    EXPECT_EQ(asked.header("Content-Type"), "application/json");
    EXPECT_EQ(asked.header("Authorization"), "Bearer old-token");
    EXPECT_EQ(asked.header("X-Korvane-Client-Source"), "desktop");
    EXPECT_NE(asked.header("Accept"), "application/json");
    // The size counts bytes, not characters: 4 for the opening marker, 9 for " picture ", 2 for
    // the line break, 16 for the dashed text, 2 for the second line break and 2 for the end, 35 in
    // all.
    EXPECT_EQ(JSONValue::fromJSONData(asked.body),
              JSONValue::object({{"filename", "a.jpg"}, {"mimeType", "image/jpeg"}, {"sizeBytes", 35}}));

    RecordedRequest stored = storage.requests("/bucket/9.jpg").at(0);
    EXPECT_EQ(stored.method, "PUT");
    EXPECT_EQ(stored.target, "/bucket/9.jpg?sig=x");
    EXPECT_EQ(stored.body, jpeg);
    EXPECT_EQ(stored.header("Content-Type"), "image/jpeg");
    expectBareStorageRequest(stored);

    // Without size or BlurHash the confirmation names only the picture.
    EXPECT_EQ(JSONValue::fromJSONData(server.requests(confirm).at(0).body),
              JSONValue::object({{"articleImageId", 9}, {"s3Key", "articles/9.jpg"}}));
    // The routes keep answering, so a second upload needs no new script, and its confirmation is
    // the second one recorded.
    run(upload(640, 480, std::string("LEHV6nWB2yk8pyo0adR*.7kCMdnj")));
    EXPECT_EQ(JSONValue::fromJSONData(server.requests(confirm).at(1).body),
              JSONValue::object({{"articleImageId", 9},
                                 {"s3Key", "articles/9.jpg"},
                                 {"width", 640},
                                 {"height", 480},
                                 {"blurhash", "LEHV6nWB2yk8pyo0adR*.7kCMdnj"}}));
}

TEST_F(ArticleUploadTest, ARefusedPutIsNotConfirmed) {
    server.route(presign, ScriptedResponse::json(200, target(storage.url("/bucket/9.jpg"))));
    storage.route("/bucket/9.jpg", ScriptedResponse::text(403, "<Error>AccessDenied</Error>"));
    // The confirmation is ready to succeed, so the error below can only stem from the refused PUT.
    routeSummary();
    auto error = errorOf<ArticleImageUploadError>(upload());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ArticleImageUploadError::Case::serverError);
    EXPECT_STREQ(error->what(), "Upload failed with status 403");
    // Confirming would announce a picture that storage does not hold, so the PUT's status has to
    // be judged first.
    EXPECT_TRUE(server.requests(confirm).empty());
}

// The server's msg becomes the error text when data is null or absent. A body that is no envelope,
// or a refusal that carries a record in data, gives a text made from the HTTP status instead: the
// 422 with "bad field" reads "Request failed with status 422". An unusable upload URL in an
// otherwise good answer is an error too, raised before anything goes to storage.
TEST_F(ArticleUploadTest, JudgesThePresignAnswer) {
    struct Case {
        const char* name;
        std::vector<ScriptedResponse> answers;
        std::string message;
    } cases[] = {
        {"data null",
         {ScriptedResponse::json(200, R"({"code":200,"msg":"journey locked","data":null})")},
         "journey locked"},
        {"error page", {ScriptedResponse::text(500, "<html>oops</html>")}, "Request failed with status 500"},
        {"record as refusal data",
         {ScriptedResponse::json(422, envelope(R"({"field":"x"})", 422, "bad field"))},
         "Request failed with status 422"},
        {"refusal without data", {ScriptedResponse::json(422, R"({"code":422,"msg":"too big"})")}, "too big"},
        {"refused again after refresh",
         {ScriptedResponse::json(401, R"({"code":401,"msg":"expired"})"),
          ScriptedResponse::json(401, R"({"code":401,"msg":"still expired"})")},
         "still expired"},
        {"upload URL that is no URL",
         {ScriptedResponse::json(200, target("not a url"))},
         "Invalid server response"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued answers are used up one per request. The case with two 401 answers needs both,
        // one for the first request and one for the repeat after the refresh.
        for (const auto& answer : c.answers) {
            server.enqueue(presign, answer);
        }
        auto error = errorOf<ArticleImageUploadError>(upload());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->what(), c.message);
    }
    EXPECT_EQ(storage.requestCount(), 0u);
    // Just one case starts with a 401, and its second 401 must not set off another refresh.
    EXPECT_EQ(recovery->refreshes, 1);
    EXPECT_TRUE(server.requests(confirm).empty());

    // An identifier beyond 32 bits does not decode.
    server.enqueue(presign, ScriptedResponse::json(200, target(storage.url("/b"), "2147483648")));
    EXPECT_TRUE(errorOf<JSONValue::DecodingError>(upload()));
}

TEST_F(ArticleUploadTest, ASessionThatCannotBeRefreshedIsUnauthorized) {
    refuseRefreshWithAuthError();
    server.route(presign, ScriptedResponse::json(401, R"({"code":401,"msg":"expired"})"));
    auto error = errorOf<ArticleImageUploadError>(upload());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ArticleImageUploadError::Case::unauthorized);
    EXPECT_STREQ(error->what(), "Please sign in again");
    // Without a new token there is nothing to repeat the request with, so the first one stays the
    // only one.
    EXPECT_EQ(server.requests(presign).size(), 1u);
}

TEST(ArticleImageRecords, DecodeByTheirKeys) {
    auto summary = JSONValue::fromJSONData(
                       R"({"id":1,"filename":"f","url":"u","sizeBytes":2,"createdAt":3,"width":null})")
                       .decode<ArticleImageSummaryResponse>();
    // An optional field may be null, as width is here, or missing, as height and blurhash are;
    // both decode to empty.
    EXPECT_FALSE(summary.width);
    EXPECT_FALSE(summary.height);
    EXPECT_FALSE(summary.blurhash);
    // createdAt is missing here, and a required field has no fallback.
    EXPECT_THROW(JSONValue::fromJSONData(R"({"id":1,"filename":"f","url":"u","sizeBytes":2})")
                     .decode<ArticleImageSummaryResponse>(),
                 JSONValue::DecodingError);
    // The empty height must survive the round trip as empty, next to a width and a hash that are
    // set.
    ArticleImageConfirmRequest request{5, "k", 10, std::nullopt, std::string("hash")};
    EXPECT_EQ(JSONValue::encoding(request).decode<ArticleImageConfirmRequest>(), request);
}

// ---- Edited images ----

struct EditedImageTest : UploadServiceTest {
    const std::string path = "/api/v1/upload/images/77/edited";
};

TEST_F(EditedImageTest, SendsOneJPEGPartAndReturnsTheRecord) {
    // This answer uses snake_case keys; the next tests answer in camelCase, and the service has to
    // read both.
    server.route(
        path, ScriptedResponse::json(
                  200, envelope(R"({"edited_image_id":5,"image_id":77,"s3_key":"e/5.jpg","success":true})")));
    EditedImageUploadResponse answer = run(EditedImageUploadService::shared().uploadEditedImage(77, jpeg));
    EXPECT_EQ(answer, (EditedImageUploadResponse{5, 77, std::string("e/5.jpg"), true, std::nullopt}));

    RecordedRequest sent = server.requests(path).at(0);
    auto boundary = boundaryOf(sent, std::string("Korvane-") + uuid);
    ASSERT_TRUE(boundary) << sent.header("Content-Type").value_or("");
    // The boundary differs per upload, so the expected body is built with the one read from the
    // header. That also proves that header and body name the same boundary.
    EXPECT_EQ(sent.body, EditedImageMultipart::makeBody(jpeg, *boundary, "file", "edited.jpg"));
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(sent.header("Authorization"), "Bearer old-token");

    // An identifier below 1 sends nothing.
    auto invalid =
        errorOf<EditedImageUploadError>(EditedImageUploadService::shared().uploadEditedImage(0, jpeg));
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->kind(), EditedImageUploadError::Case::invalidImageID);
    // The one request counted is the successful upload above.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(EditedImageTest, RefreshesOnceAndResendsTheSameRequest) {
    // A route repeats its answer, so the request sent after the refresh meets a 401 as well. The
    // service must then give up with that status: one refresh, two requests, no loop.
    server.route(path, ScriptedResponse::json(401, R"({"code":401,"msg":"expired"})"));
    auto error =
        errorOf<EditedImageUploadError>(EditedImageUploadService::shared().uploadEditedImage(77, jpeg));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), EditedImageUploadError::Case::server);
    EXPECT_EQ(error->statusCode(), 401);
    EXPECT_EQ(recovery->refreshes, 1);
    auto sent = server.requests(path);
    ASSERT_EQ(sent.size(), 2u);
    expectSentAgain(sent[0], sent[1]);
}

TEST_F(EditedImageTest, UsesItsOwnBaseAndTokens) {
    HTTPTestServer own;
    // The record has neither an edited image identifier nor a storage key, and must decode without
    // them.
    own.route(path, ScriptedResponse::json(200, envelope(R"({"imageId":77,"success":true})")));
    // The options replace the shared base address and both token sources, so nothing may reach the
    // fixture's server or carry its token.
    EditedImageUploadService service(
        {.fixedBaseURL = own.baseURL(),
         .tokenProvider = [] { return std::optional<std::string>("own-token"); },
         .tokenRefresher = []() -> Async<std::string> { co_return "own-fresh"; }});
    EXPECT_EQ(run(service.uploadEditedImage(77, jpeg)).imageId, 77);
    EXPECT_EQ(own.requests(path).at(0).header("Authorization"), "Bearer own-token");
    EXPECT_EQ(server.requestCount(), 0u);
}

// Decodes ready-made answers without a server. Success needs a 2xx HTTP status, a 2xx code in the
// envelope, and a record that says success. The error's status is the HTTP one, so code 500 inside
// a 200 answer reports 200, and it is 0 for the kinds that are not refusals. A refused record
// gives its own error text first and the envelope's msg when it has none, while the 400 and 404
// cases expect fixed texts.
TEST(EditedImageUploadService, DecodesAnswers) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        EditedImageUploadError::Case kind;
        int errorStatus;
        std::string message;
    } cases[] = {
        {"code outside 2xx", 200, envelope(R"({"imageId":1,"success":true})", 500, "broken"),
         EditedImageUploadError::Case::server, 200, "broken"},
        {"error page", 404, "<html/>", EditedImageUploadError::Case::server, 404, "not found"},
        {"2xx that is no JSON", 200, "<html/>", EditedImageUploadError::Case::invalidResponse, 0,
         "Invalid server response"},
        {"no data", 200, R"({"code":200,"msg":"ok"})", EditedImageUploadError::Case::noData, 0,
         "No data returned"},
        {"text as data", 400, envelope(R"("nope")", 400, "bad"), EditedImageUploadError::Case::server, 400,
         "bad request"},
        {"refused record", 200, envelope(R"({"imageId":1,"success":false,"error":"too dark"})"),
         EditedImageUploadError::Case::server, 200, "too dark"},
        {"refused without reason", 200, envelope(R"({"imageId":1,"success":false})", 200, "not stored"),
         EditedImageUploadError::Case::server, 200, "not stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HTTPData answer{{c.status, {}, ""}, c.body};
        try {
            EditedImageUploadService::decodeUploadResponse(answer);
            // Without this line, an answer that decodes when it should not would pass unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const EditedImageUploadError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.statusCode(), c.errorStatus);
            EXPECT_EQ(error.what(), c.message);
        }
    }
    HTTPData camel{{200, {}, ""}, envelope(R"({"editedImageId":3,"imageId":1,"s3Key":"k","success":true})")};
    HTTPData snake{{200, {}, ""},
                   envelope(R"({"edited_image_id":3,"image_id":1,"s3_key":"k","success":true})")};
    EXPECT_EQ(EditedImageUploadService::decodeUploadResponse(camel),
              EditedImageUploadService::decodeUploadResponse(snake));
}

TEST(EditedImageMultipart, WritesOneJPEGPart) {
    EXPECT_EQ(EditedImageMultipart::makeBody("JPEG", "B", "file", "edited.jpg"),
              "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"edited.jpg\"\r\n"
              "Content-Type: image/jpeg\r\n\r\nJPEG\r\n--B--\r\n");
    // A name cannot end its header line early.
    EXPECT_EQ(EditedImageMultipart::makeBody("", "B", "f\"ile", "a\r\nX-Evil: 1.jpg"),
              "--B\r\nContent-Disposition: form-data; name=\"f_ile\"; filename=\"a__X-Evil: 1.jpg\"\r\n"
              "Content-Type: image/jpeg\r\n\r\n\r\n--B--\r\n");
}

// ---- Edited uploads through the shared REST client ----

struct EditedUploadTest : EditedImageTest {
    korvane::testing::TemporaryDirectory folder;
    // Members are initialised in the order they are declared, so folder has to stay above this
    // line.
    std::string file = folder / "edit.jpg";

    void SetUp() override {
        // The override hides the base fixture's set-up, which therefore has to be called here.
        EditedImageTest::SetUp();
        korvane::testing::writeText(file, jpeg);
    }
    // The path parameter hides the fixture's member of the same name, which is the server's route.
    // Left empty, it selects the picture written in SetUp.
    EditedUploadOutcome upload(std::int64_t imageID = 77, std::string path = {}) {
        EditedUploadRequest request{"asset-1", imageID, path.empty() ? file : path, "my edit.jpg",
                                    "image/jpeg"};
        return run(EditedUploadService::shared().upload(request));
    }
};

TEST_F(EditedUploadTest, SendsTheFileAndReportsTheStoredEdit) {
    server.route(path,
                 ScriptedResponse::json(200, envelope(R"({"editedImageId":5,"imageId":77,"success":true})")));
    std::vector<double> fractions;
    // Progress may be reported from another thread than the test's, so both the callback and the
    // final check take the lock.
    std::mutex lock;
    EditedUploadRequest request{"asset-1", 77, file, "my edit.jpg", "image/jpeg"};
    EditedUploadOutcome outcome = run(EditedUploadService::shared().upload(request, [&](double f) {
        std::lock_guard guard(lock);
        fractions.push_back(f);
    }));
    // The outcome carries the identifier of the stored edit, 5, and not that of the photo it
    // belongs to, 77.
    EXPECT_EQ(outcome, EditedUploadOutcome::uploaded(5));
    RecordedRequest sent = server.requests(path).at(0);
    // The prefix differs from the one EditedImageUploadService writes, though both post to the
    // same path.
    auto boundary = boundaryOf(sent, std::string("KorvaneBoundary-") + uuid);
    ASSERT_TRUE(boundary) << sent.header("Content-Type").value_or("");
    EXPECT_EQ(sent.body,
              MultipartFormDataBuilder::build({{"file", "my edit.jpg", "image/jpeg", jpeg}}, *boundary));
    std::lock_guard guard(lock);
    ASSERT_FALSE(fractions.empty());
    // How many steps are reported is left open, but the last one must be exactly 1.
    EXPECT_EQ(fractions.back(), 1.0);
}

// Here a refusal comes back as a value and not as an exception. A duplicate is recognised by its
// text, whatever the case of the letters, both in a refused record under status 200 and in the msg
// of a 400; any other 400 is a rejection with the server's words. A refused record without a
// reason gives an empty text: unlike in EditedImageUploadService, the envelope's msg does not
// stand in for it.
TEST_F(EditedUploadTest, EveryAnswerBecomesAnOutcome) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        EditedUploadOutcome outcome;
    } cases[] = {
        {"duplicate in a refused record",
         ScriptedResponse::json(
             200,
             envelope(R"({"imageId":77,"success":false,"error":"This is a DUPLICATE EDITED IMAGE, sorry"})")),
         EditedUploadOutcome::alreadyExists()},
        {"refused record without reason",
         ScriptedResponse::json(200, envelope(R"({"imageId":77,"success":false})")),
         EditedUploadOutcome::failed("")},
        {"refused record",
         ScriptedResponse::json(200, envelope(R"({"imageId":77,"success":false,"error":"too dark"})")),
         EditedUploadOutcome::failed("too dark")},
        {"quota", ScriptedResponse::json(402, R"({"code":402,"msg":"quota"})"),
         EditedUploadOutcome::quotaExceeded()},
        {"missing photo", ScriptedResponse::json(404, R"({"code":404,"msg":"no such image"})"),
         EditedUploadOutcome::imageMissing()},
        {"bad request", ScriptedResponse::json(400, R"({"code":400,"msg":"not a JPEG"})"),
         EditedUploadOutcome::rejected("not a JPEG")},
        {"duplicate refusal", ScriptedResponse::json(400, R"({"code":400,"msg":"Duplicate edited image"})"),
         EditedUploadOutcome::alreadyExists()},
        {"server error", ScriptedResponse::json(500, R"({"code":500,"msg":"disk full"})"),
         EditedUploadOutcome::failed("disk full")},
        {"no data", ScriptedResponse::json(200, R"({"code":200,"msg":"ok"})"),
         EditedUploadOutcome::failed("No data returned")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One answer is queued per upload, so a case that sent more or fewer requests than one
        // would upset the script of the cases after it.
        server.enqueue(path, c.answer);
        EXPECT_EQ(upload(), c.outcome);
    }
}

TEST_F(EditedUploadTest, FailuresBeforeSendingAreOutcomesToo) {
    EXPECT_EQ(upload(0), EditedUploadOutcome::failed("Invalid server URL"));
    EditedUploadOutcome missing = upload(77, folder / "gone.jpg");
    EXPECT_EQ(missing.kind(), EditedUploadOutcome::Kind::failed);
    // The system's wording for a missing file is searched for, not compared, since the message may
    // say more around it.
    EXPECT_NE(missing.message().find("No such file or directory"), std::string::npos) << missing.message();
    EXPECT_EQ(server.requestCount(), 0u);
}

// ---- Profile pictures ----

struct ProfileUploadTest : UploadServiceTest {
    const std::string avatar = "/api/v1/upload/avatar";

    // The body with its boundary, which differs on every upload, replaced by a fixed one.
    static std::string withFixedBoundary(const RecordedRequest& sent) {
        // The pattern has no prefix, so a boundary with one, as the edited image services use,
        // does not match.
        auto boundary = boundaryOf(sent, uuid);
        if (!boundary) {
            // This text takes the body's place in the comparison, so the failed test shows the
            // header that was really sent.
            return "no bare UUID boundary in " + sent.header("Content-Type").value_or("");
        }
        // The boundary is only hex digits and hyphens, which stand for themselves in a regular
        // expression. Each occurrence is replaced, the opening line's and the closing line's
        // alike, and the golden file must be written with this same fixed value.
        return std::regex_replace(sent.body, std::regex(*boundary), "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    }
    static std::string golden(const char* name) {
        // The macro must be defined by the build and name the folder that holds golden.
        return korvane::testing::readText(
            (std::filesystem::path(KORVANE_TEST_SOURCE_DIR) / "golden" / name).string());
    }
};

TEST_F(ProfileUploadTest, PostsTheCropAsOnePartWithABareUUIDBoundary) {
    server.route(avatar, ScriptedResponse::json(200, envelope(R"({"avatarUrl":"https://cdn/a.jpg"})")));
    EXPECT_EQ(run(ProfileUploadService::shared().uploadAvatar(jpeg)), "https://cdn/a.jpg");
    RecordedRequest sent = server.requests(avatar).at(0);
    EXPECT_EQ(withFixedBoundary(sent), golden("profile-avatar-body.bin"));
    EXPECT_EQ(sent.header("Authorization"), "Bearer old-token");
    EXPECT_EQ(sent.header("X-Korvane-Client-Source"), "desktop");
    // A missing Accept header passes as well; only this exact value is ruled out.
    EXPECT_NE(sent.header("Accept"), "application/json");

    server.route("/api/v1/upload/banner",
                 ScriptedResponse::json(200, envelope(R"({"bannerUrl":"https://cdn/b.jpg"})")));
    EXPECT_EQ(run(ProfileUploadService::shared().uploadBanner(jpeg)), "https://cdn/b.jpg");
}

TEST_F(ProfileUploadTest, ARetryAfterRefreshIsJudgedByItsStatusAlone) {
    // After the refresh, a 500 and a second 401 give the same fixed text, and the msg in the
    // answer is ignored. Each round uses two queued answers and one refresh, which makes the 2
    // counted below.
    for (int second : {500, 401}) {
        SCOPED_TRACE(second);
        server.enqueue(avatar, ScriptedResponse::json(401, R"({"code":401,"msg":"expired"})"));
        server.enqueue(avatar,
                       ScriptedResponse::json(second, R"({"code":500,"msg":"the server's own words"})"));
        auto error = errorOf<ProfileUploadError>(ProfileUploadService::shared().uploadAvatar(jpeg));
        ASSERT_TRUE(error);
        EXPECT_STREQ(error->what(), "Upload failed after retry");
    }
    EXPECT_EQ(recovery->refreshes, 2);

    server.enqueue(avatar, ScriptedResponse::json(401, R"({"code":401,"msg":"expired"})"));
    server.enqueue(avatar, ScriptedResponse::json(200, envelope(R"({"avatarUrl":"https://cdn/new.jpg"})")));
    EXPECT_EQ(run(ProfileUploadService::shared().uploadAvatar(jpeg)), "https://cdn/new.jpg");
    auto sent = server.requests(avatar);
    // The loop sent 2 x 2 requests and the upload above 2 more, so its pair sits at 4 and 5. The
    // pair check expects the old token on the first of them, even after the earlier refreshes.
    ASSERT_EQ(sent.size(), 6u);
    expectSentAgain(sent[4], sent[5]);
}

// With no refresh involved, the server's msg is used when the answer is an envelope whose data is
// null or absent, even under a 413. Plain text, or a refusal with a record in data, falls back to
// a text with the status.
TEST_F(ProfileUploadTest, JudgesTheFirstAnswer) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        std::string message;
    } cases[] = {
        {"data null", ScriptedResponse::json(200, R"({"code":200,"msg":"not saved","data":null})"),
         "not saved"},
        {"too large, no envelope", ScriptedResponse::text(413, "Request Entity Too Large"),
         "Upload failed with status 413"},
        {"too large with envelope",
         ScriptedResponse::json(413, R"({"code":413,"msg":"Pick a smaller picture"})"),
         "Pick a smaller picture"},
        {"record as refusal data", ScriptedResponse::json(422, envelope(R"({"x":1})", 422, "no")),
         "Upload failed with status 422"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(avatar, c.answer);
        auto error = errorOf<ProfileUploadError>(ProfileUploadService::shared().uploadAvatar(jpeg));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ProfileUploadError::Case::serverError);
        EXPECT_EQ(error->what(), c.message);
    }
    // The envelope is good but lacks avatarUrl, so this is a decoding error and not a
    // ProfileUploadError.
    server.enqueue(avatar, ScriptedResponse::json(200, envelope(R"({"bannerUrl":"wrong record"})")));
    EXPECT_TRUE(errorOf<JSONValue::DecodingError>(ProfileUploadService::shared().uploadAvatar(jpeg)));
    // None of these answers was a 401, and no other status may cost a refresh.
    EXPECT_EQ(recovery->refreshes, 0);
}

TEST_F(ProfileUploadTest, ASessionThatCannotBeRefreshedIsUnauthorized) {
    refuseRefreshWithAuthError();
    server.route(avatar, ScriptedResponse::json(401, R"({"code":401,"msg":"expired"})"));
    auto error = errorOf<ProfileUploadError>(ProfileUploadService::shared().uploadAvatar(jpeg));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ProfileUploadError::Case::unauthorized);
    // The text differs from the article service's "Please sign in again" for the same situation.
    EXPECT_STREQ(error->what(), "Unauthorized");
    EXPECT_EQ(server.requests(avatar).size(), 1u);
}
