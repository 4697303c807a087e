/*
 * Drives CameraVoiceAPIService against a local HTTP service on loopback and checks what goes out
 * and how each answer is judged. The fixture starts the service, signs in with a token it issued
 * and points the client configuration at it. A test scripts the next answer where it needs one,
 * runs the coroutine on the test loop, and then reads two records: the requests the client's
 * session hook saw, and the service's journal with the statuses it gave. Scripting has to come
 * before the call it is meant for. Both records grow through a whole test, so later checks index
 * into them or remember where they began.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneClients/auth/AuthError.h"
#include "KorvaneClients/camera/CameraVoiceAPIService.h"
#include "KorvaneClients/rest/RequestTimeLimit.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "Networking/URLError.h"
#include "testing/LocalService/LocalService.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/SignedInServiceTest.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

using namespace korvane;
using korvane::testing::FakeAuthRecovery;
using korvane::testing::FakeSessionStore;
using korvane::testing::LocalService;
using korvane::testing::LocalServiceAnswer;
using korvane::testing::LocalServiceEntry;
using korvane::testing::TemporaryDirectory;

namespace {

// Each current value is also among the offered ones below.
const CameraVoiceSettings current{"1/250", "f/4.0", "800"};
const CameraVoiceOptions offered{{"1/125", "1/250", "1/500"}, {"f/2.8", "f/4.0"}, {"400", "800", "1600"}};

// This is the inner data object alone. The tests wrap it in an envelope of their own, which lets
// one of them leave out "msg". The iso stays at the current 800 and is therefore not listed as
// changed.
const std::string chosenData =
    R"({"shutter":"1/125","aperture":"f/2.8","iso":"800","changed":["shutter",)"
    R"("aperture"],"explanation":"Opened up for the shade.","transcript":"brighter"})";

// The voice client against the local service on loopback, signed in with a token the service
// issued; every request it sends is recorded on its way out.
struct CameraVoiceTest : ::testing::Test {
    // Members are destroyed in reverse order, so the folder outlives the service that works in it.
    TemporaryDirectory folder;
    std::unique_ptr<LocalService> service;
    TestLoop loop;
    // Declared after the loop it refers to, and so gone before it.
    ScopedMainExecutor main{loop};
    std::shared_ptr<FakeSessionStore> session;
    std::shared_ptr<FakeAuthRecovery> recovery = std::make_shared<FakeAuthRecovery>();
    // Guards the list while the session hook appends. The tests read the list without the lock,
    // after the run has ended.
    std::mutex sentMutex;
    std::vector<HTTPRequest> sent;
    // Comes after the mutex and the list because its hook uses both, which must still exist while
    // the client does.
    CameraVoiceAPIService voice{{.session = [this](HTTPRequest request) {
        {
            // The inner block releases the lock before the request is handed on. The copy is taken
            // here because the request is moved from afterwards.
            std::lock_guard lock(sentMutex);
            sent.push_back(request);
        }
        return RequestTimeLimit::sharedLoader(std::move(request));
    }}};

    void SetUp() override {
        // A skip in SetUp leaves the test body out, but GoogleTest still calls TearDown, which for
        // that reason must not touch the service or the session.
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        service = std::make_unique<LocalService>(LocalService::Options{.folder = folder.path()});
        session = std::make_shared<FakeSessionStore>(service->issueSignIn().first);
        // Needs the service and the session to exist already: the web address comes from the one,
        // and the other is passed along.
        configure(service->apiURL());
    }
    // The configuration is shared by the whole process, so it is emptied to keep this test's
    // endpoints and session out of the next test.
    void TearDown() override { KorvaneClient::configure({}); }

    // Can be called again in the middle of a test to move the client to another base, while the
    // session and the recovery stay the same.
    void configure(const std::string& api) {
        korvane::testing::configureTestClient(api, service->webURL(), session, recovery);
    }

    Async<CameraVoiceResponse> interpret() { return voice.interpret("brighter", current, offered); }

    // The voice commands the service heard, as it journalled them.
    std::vector<LocalServiceEntry> voiceRequests() const {
        std::vector<LocalServiceEntry> out;
        for (const LocalServiceEntry& entry : service->journal()) {
            // Matching the end of the path also catches "//api/v1/ai/camera/voice", which the path
            // test relies on.
            if (entry.path.ends_with("/api/v1/ai/camera/voice")) {
                out.push_back(entry);
            }
        }
        return out;
    }
    std::vector<int> voiceStatuses() const {
        std::vector<int> out;
        for (const LocalServiceEntry& entry : voiceRequests()) {
            out.push_back(entry.status);
        }
        return out;
    }

    // Runs the work and answers the error of type E it ended with.
    template <class E, class T> std::optional<E> errorOf(Async<T> work) {
        try {
            // An empty pointer means that the work succeeded. An error of another type also ends
            // in nullopt, so an empty result says no more than that E was not thrown.
            if (std::exception_ptr error = loop.failure(std::move(work))) {
                std::rethrow_exception(error);
            }
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

TEST_F(CameraVoiceTest, SendsTheCommandWithTheCameraValuesAndReturnsTheChosenSettings) {
    service->scriptCameraVoice({{200, R"({"code":200,"msg":"ok","data":)" + chosenData + "}"}});
    EXPECT_EQ(loop.run(interpret()),
              (CameraVoiceResponse{
                  "1/125", "f/2.8", "800", {"shutter", "aperture"}, "Opened up for the shade.", "brighter"}));

    const std::vector<LocalServiceEntry> heard = voiceRequests();
    // Stops the test here if nothing was heard, since the checks below index the first entry.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, LocalServiceEntry::Kind::request);
    EXPECT_EQ(heard[0].method, "POST");
    EXPECT_EQ(heard[0].status, 200);
    ASSERT_TRUE(heard[0].body);
    // Parsed values are compared and not the text, so spacing in the body does not matter.
    EXPECT_EQ(
        JSONValue::fromJSONData(*heard[0].body),
        JSONValue::object(
            {{"text", "brighter"},
             {"current", JSONValue::object({{"shutter", "1/250"}, {"aperture", "f/4.0"}, {"iso", "800"}})},
             {"options", JSONValue::object({{"shutter", JSONValue::array({"1/125", "1/250", "1/500"})},
                                            {"aperture", JSONValue::array({"f/2.8", "f/4.0"})},
                                            {"iso", JSONValue::array({"400", "800", "1600"})}})}}));

    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, service->apiURL() + "/api/v1/ai/camera/voice");
    EXPECT_EQ(sent[0].headers.value("Content-Type"), "application/json");
    EXPECT_EQ(sent[0].headers.value("X-Korvane-Client-Source"), "desktop");
    // Presence is enough here, as the value changes from request to request.
    EXPECT_TRUE(sent[0].headers.value("X-Trace-ID"));
    EXPECT_EQ(sent[0].idleTimeout, RequestTimeLimit::idleLimit);

    // Empty lists of offered values still go out, as empty lists.
    loop.run(voice.interpret("", current, {}));
    // The journal holds both commands by now, so the second is at index 1.
    ASSERT_TRUE(voiceRequests().at(1).body);
    // An explicit empty array, which a null or a missing list would not equal.
    const JSONValue none{JSONValue::Array{}};
    EXPECT_EQ(*JSONValue::fromJSONData(*voiceRequests().at(1).body)["options"],
              JSONValue::object({{"shutter", none}, {"aperture", none}, {"iso", none}}));
}

TEST_F(CameraVoiceTest, ARefusedBearerIsRefreshedOnceAndTheCommandSentAgainWithTheNewOne) {
    // The service never issued this token and therefore answers it with 401 on its own. That is
    // why a single scripted answer is enough for the two requests.
    session->setAccessToken("expired-token");
    const std::string fresh = service->issueSignIn().first;
    // Captured by value, so the callback holds its own copy of the token.
    recovery->onRefresh = [fresh] { return fresh; };
    service->scriptCameraVoice({{200, R"({"code":200,"msg":"ok","data":)" + chosenData + "}"}});

    EXPECT_EQ(loop.run(interpret()).transcript, "brighter");
    // The service took the second bearer only: it is the one it issued.
    EXPECT_EQ(voiceStatuses(), (std::vector<int>{401, 200}));
    EXPECT_EQ(recovery->refreshes, 1);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].headers.value("Authorization"), "Bearer expired-token");
    EXPECT_EQ(sent[1].headers.value("Authorization"), "Bearer " + fresh);
    // The repeated request carries the same body, but a trace id of its own.
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_NE(sent[0].headers.value("X-Trace-ID"), sent[1].headers.value("X-Trace-ID"));
}

TEST_F(CameraVoiceTest, ASessionThatCannotBeRenewedEndsAfterOneRefresh) {
    // One way for the renewal to go wrong: what the refresh does, the statuses the service then
    // gives, and a check on the final error. The check rethrows and catches the type it expects,
    // so another type escapes from it and fails the EXPECT_NO_THROW below.
    struct Case {
        const char* name;
        std::function<std::string()> refresh;
        std::vector<int> statuses;
        std::function<void(std::exception_ptr)> expect;
    } cases[] = {
        {"the new token is refused too: the second 401 is judged like any refusal",
         [] { return std::string("unknown-token"); },
         {401, 401},
         [](std::exception_ptr error) {
             try {
                 std::rethrow_exception(error);
             } catch (const CameraVoiceAPIError& e) {
                 // The text equals that of the next case, so the kind is what tells a refused new
                 // token from a lost session.
                 EXPECT_EQ(e.kind(), CameraVoiceAPIError::Case::serverError);
                 EXPECT_STREQ(e.what(), "Unauthorized");
             }
         }},
        {"the session is gone",
         []() -> std::string { throw AuthError::unauthorized(); },
         {401},
         [](std::exception_ptr error) {
             try {
                 std::rethrow_exception(error);
             } catch (const CameraVoiceAPIError& e) {
                 EXPECT_EQ(e.kind(), CameraVoiceAPIError::Case::unauthorized);
                 EXPECT_STREQ(e.what(), "Unauthorized");
             }
         }},
        {"the refresh fails otherwise: its error passes unchanged",
         []() -> std::string { throw Error("refresh refused"); },
         {401},
         [](std::exception_ptr error) {
             // The voice error has a handler of its own ahead of Error, so a wrapped failure is
             // reported even if it would match Error as well.
             try {
                 std::rethrow_exception(error);
             } catch (const CameraVoiceAPIError&) {
                 ADD_FAILURE() << "turned into a voice error";
             } catch (const Error& e) {
                 EXPECT_STREQ(e.what(), "refresh refused");
             }
         }},
    };
    // Setting it once is enough: no case obtains a bearer the service accepts, so each one begins
    // with a 401.
    session->setAccessToken("expired-token");
    int refreshes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recovery->onRefresh = c.refresh;
        // The journal keeps the entries of earlier cases. The first case adds two, so the second
        // starts reading at index 2 and the third at index 3.
        const std::size_t before = voiceRequests().size();
        std::exception_ptr error = loop.failure(interpret());
        ASSERT_TRUE(error);
        EXPECT_NO_THROW(c.expect(error));
        std::vector<int> statuses;
        for (std::size_t i = before; i < voiceRequests().size(); ++i) {
            statuses.push_back(voiceRequests()[i].status);
        }
        EXPECT_EQ(statuses, c.statuses);
        // The count runs on across the cases, so it must rise by exactly one each time: 1, 2, 3.
        EXPECT_EQ(recovery->refreshes, ++refreshes);
    }
}

TEST_F(CameraVoiceTest, JudgesTheServiceAnswer) {
    // An answer and the message expected from it. A success status without data is still an error
    // and speaks through its "msg". A refusal uses "msg" when it is not empty and the data is a
    // string, and falls back to the status when the data is an object or the body is not JSON.
    struct Case {
        const char* name;
        LocalServiceAnswer answer;
        std::string message;
    } cases[] = {
        {"data null", {200, R"({"code":200,"msg":"No command heard","data":null})"}, "No command heard"},
        {"data missing", {201, R"({"code":200,"msg":"Nothing to do"})"}, "Nothing to do"},
        {"refusal with a message",
         {400, R"({"code":400,"msg":"Say a setting","data":"detail"})"},
         "Say a setting"},
        {"refusal with an empty message",
         {422, R"({"code":422,"msg":""})"},
         "Request failed with status 422"},
        {"refusal whose data is a record",
         {400, R"({"code":400,"msg":"bad","data":{"x":1}})"},
         "Request failed with status 400"},
        {"error page", {500, "<html>oops</html>"}, "Request failed with status 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->scriptCameraVoice({c.answer});
        auto error = errorOf<CameraVoiceAPIError>(interpret());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), CameraVoiceAPIError::Case::serverError);
        EXPECT_EQ(error->what(), c.message);
    }

    // Answers with status 200 that do not decode: no transcript, a number among the changed names,
    // no "msg", and no JSON at all. Missing data is a server error above, while a missing "msg" is
    // a decoding error here.
    const std::string lacking[] = {
        R"({"code":200,"msg":"ok","data":{"shutter":"1/125","aperture":"f/2.8","iso":"800","changed":[],)"
        R"("explanation":"Fine."}})",
        R"({"code":200,"msg":"ok","data":{"shutter":"1/125","aperture":"f/2.8","iso":"800","changed":[1],)"
        R"("explanation":"Fine.","transcript":"t"}})",
        R"({"code":200,"data":)" + chosenData + "}",
        "not json",
    };
    for (const std::string& body : lacking) {
        SCOPED_TRACE(body);
        service->scriptCameraVoice({{200, body}});
        EXPECT_TRUE(errorOf<JSONValue::DecodingError>(interpret()));
    }
    // Every answer was taken as it came: nothing was sent twice, nothing refreshed.
    EXPECT_EQ(voiceRequests().size(), std::size(cases) + std::size(lacking));
    // None of the refusals above is a 401, so 400, 422 and 500 must not set off a renewal.
    EXPECT_EQ(recovery->refreshes, 0);
}

TEST_F(CameraVoiceTest, ThePathIsAppendedToTheBaseAsItIsAndTheEndpointsAreReadAtEachCall) {
    // The base now ends in a slash and the path begins with one. Neither is trimmed, so the
    // service sees two and has no such route.
    configure(service->apiURL() + "/");
    auto error = errorOf<CameraVoiceAPIError>(interpret());
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "Request failed with status 404");
    ASSERT_EQ(voiceRequests().size(), 1u);
    EXPECT_EQ(voiceRequests()[0].kind, LocalServiceEntry::Kind::unexpected);
    EXPECT_EQ(voiceRequests()[0].path, "//api/v1/ai/camera/voice");

    // The same client object is used again. It finds the new base because it reads the
    // configuration at the call and keeps no copy from its construction.
    configure(service->apiURL());
    loop.run(interpret());
    EXPECT_EQ(voiceRequests().at(1).path, "/api/v1/ai/camera/voice");
}

TEST_F(CameraVoiceTest, ATransportFailurePassesUnchanged) {
    // Nothing listens on port 1 of the loopback address: the connection is refused.
    configure("http://127.0.0.1:1");
    // errorOf gives nothing for any other type, so a transport error wrapped in a voice error
    // would fail the assertion below.
    auto error = errorOf<URLError>(interpret());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), URLError::Code::cannotConnectToHost);
}

} // namespace
