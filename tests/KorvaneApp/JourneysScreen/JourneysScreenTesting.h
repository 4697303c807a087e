/*
 * Builds GraphQL answers as JSON text and serves them to journey screens through a loopback
 * server. A test fills the answers map, usually through answer(), before the screen sends its
 * request; the route handler then reads the operation name from the request body and runs the
 * matching entry. Afterwards count() and requestsOf() read the same recorded requests back by
 * operation name. Work moves only while the loop and Qt's events are pumped, so a test settles
 * between acting and checking.
 */
#pragma once

#include "Concurrency/ManualClock.h"
#include "KorvaneApp/Widgets/ApplicationPalette.h"
#include "KorvaneApp/Widgets/Brand.h"
#include "KorvaneApp/Widgets/KitTesting.h"
#include "KorvaneApp/Widgets/RemoteImagePipeline.h"
#include "KorvaneApp/Widgets/ScreenChrome.h"
#include "KorvaneApp/Widgets/ScreenTesting.h"
#include "KorvaneClients/service/NetworkService.h"
#include "UI/Appearance.h"
#include "testing/client/SignedInServiceTest.h"

#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvane::testing {

// Operations share this one path, so the handler has to tell them apart by the request body.
inline constexpr const char* journeysGraphQLPath = "/api/v2/graphql";

// Keeps the order of the items, so a test can compare a toolbar's layout as well as its contents.
// The pointers must not be null.
inline QStringList identifiers(const std::vector<ToolbarItem*>& items) {
    QStringList out;
    for (const ToolbarItem* item : items) {
        out << item->identifier();
    }
    return out;
}

// Searches the raw text instead of parsing it, so it relies on compact JSON with no space after
// the colon. A body holding "operationName":"JourneysQuery" gives JourneysQuery; a body without
// the key gives an empty string.
inline std::string operationOf(const RecordedRequest& request) {
    const std::string key = "\"operationName\":\"";
    const auto at = request.body.find(key);
    if (at == std::string::npos) {
        return {};
    }
    const auto from = at + key.size();
    return request.body.substr(from, request.body.find('"', from) - from);
}

// The value of a string variable in a request, "" when it carries none.
inline std::string stringVariable(const RecordedRequest& request, const std::string& name) {
    // The key includes the value's opening quote, so a variable sent as null or as a number is not
    // found and also reads as "". The first match anywhere in the body wins, and escapes are left
    // undecoded.
    const std::string key = "\"" + name + "\":\"";
    const auto at = request.body.find(key);
    if (at == std::string::npos) {
        return "";
    }
    const auto from = at + key.size();
    return request.body.substr(from, request.body.find('"', from) - from);
}

// The name is pasted in unescaped, so it must not hold quotes or backslashes. The permission,
// dates, place and missing cover are the same for each card; tests vary only what the parameters
// cover.
inline std::string journeyCard(int id, const std::string& name, bool secret = false, bool collecting = false,
                               int photos = 3, int videos = 0) {
    return R"({"__typename":"Journey","id":)" + std::to_string(id) + R"(,"name":")" + name +
           R"(","description":"","permission":"private","status":")" + (collecting ? "collecting" : "ready") +
           R"(","isSecret":)" + (secret ? "true" : "false") + R"(,"isOwner":true,"imageCount":)" +
           std::to_string(photos) + R"(,"videoCount":)" + std::to_string(videos) +
           R"(,"dateFrom":1710000000,"dateTo":1710300000,"timezone":"Europe/Berlin",
      "coverImage":null,"aiCoverImage":null,"previewImages":[],
      "places":{"__typename":"JourneyPlaceConnection","edges":[{"__typename":"JourneyPlace","id":1,"city":"Lisbon","state":"","country":"Portugal"}]}})";
}

// The total is independent of the number of cards, so a page can report more journeys than it
// carries. Only hasNext announces a further page; page and totalPages stay 1.
inline std::string journeysPage(const std::vector<std::string>& cards, int total, bool hasNext = false) {
    std::string edges;
    for (const auto& card : cards) {
        // The text is empty only before the first card, so commas fall between cards and never
        // lead or trail.
        edges += (edges.empty() ? "" : ",") + card;
    }
    return R"({"data":{"me":{"__typename":"User","id":1,"journeys":{"__typename":"JourneyConnection","edges":[)" +
           edges + R"(],"pageInfo":{"__typename":"PageInfo","page":1,"totalCount":)" + std::to_string(total) +
           R"(,"totalPages":1,"hasNextPage":)" + (hasNext ? "true" : "false") + "}}}}}";
}

// Identifiers run from 1 to count, and totalCount equals count. A count of 0 gives a valid page
// with no edges.
inline std::string libraryPhotos(int count, bool hasNext = false) {
    std::string edges;
    for (int id = 1; id <= count; ++id) {
        // The std::string wrapper is needed because two plain character pointers cannot be joined
        // with +.
        edges += std::string(edges.empty() ? "" : ",") + R"({"__typename":"Image","id":)" +
                 std::to_string(id) +
                 R"(,"filename":"a.jpg","thumbnailUrl":null,"url":"u","blurhash":null,"width":40,"height":30,
                 "capturedAt":null,"cameraMake":null,"cameraModel":null,"status":"READY","rotation":0,
                 "originalRotation":0,"editedImages":[]})";
    }
    return R"({"data":{"images":{"__typename":"ImageConnection","edges":[)" + edges +
           R"(],"pageInfo":{"__typename":"PageInfo","page":1,"totalCount":)" + std::to_string(count) +
           R"(,"totalPages":1,"hasNextPage":)" + (hasNext ? "true" : "false") + "}}}}";
}

inline std::string noVideos() {
    return R"({"data":{"videos":{"__typename":"VideoConnection","edges":[],
            "pageInfo":{"__typename":"PageInfo","page":1,"pageSize":30,"totalCount":0,"totalPages":0,"hasNextPage":false,
            "hasPreviousPage":false}}}})";
}

// The loopback service answering journey operations by name, a manual clock, and the loop the
// screens' work runs on; every load a test starts ends before the fixture goes.
struct JourneysScreenTest : SignedInServiceTest {
    // The inherited loop is constructed before this member, which lets the initialiser use it.
    ManualClock clock{loop.settler()};
    std::shared_ptr<NetworkService> network;
    // Keyed by operation name. An entry receives the request, so it can answer according to the
    // variables, and it is looked up again for each request, so replacing it changes the next
    // response.
    std::map<std::string, std::function<ScriptedResponse(const RecordedRequest&)>> answers;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        Brand::registerFonts(brandFontsFolder());
        // Sets the system appearance and clears the application's own choice, so a case starts
        // light whatever ran before it.
        Appearance::setSystem(AppearanceName::light);
        Appearance::setApplication(std::nullopt);
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        // The handler captures the fixture and reads answers when a request arrives, so entries
        // may be added after SetUp.
        server.route(journeysGraphQLPath, [this](const RecordedRequest& request) {
            const auto found = answers.find(operationOf(request));
            if (found == answers.end()) {
                // An operation with no entry still gets status 200 with a GraphQL error, so the
                // screen sees a refused operation and not a failed connection.
                return ScriptedResponse::json(200, R"({"errors":[{"message":"Not answered here"}]})");
            }
            return found->second(request);
        });
    }
    void TearDown() override {
        settle();
        // A picture load a closed page gave up runs on until its download hands back, and the
        // pictures' pipeline is the process's: none may outlive the case's loop.
        EXPECT_TRUE(loop.runUntil([] {
            // The loop does not stand in for Qt's event processing, so each check pumps Qt's
            // events before looking at the number of running loads.
            QApplication::processEvents();
            return RemoteImagePipeline::shared().runningLoads() == 0;
        })) << "a picture load outlived the case";
        // The base teardown comes last because the waits above still use the loop.
        SignedInServiceTest::TearDown();
    }
    // Replaces an earlier answer to the same operation. The lambda keeps its own copy of the text,
    // so the caller's string may go.
    void answer(const std::string& operation, std::string json) {
        answers[operation] = [json](const RecordedRequest&) { return ScriptedResponse::json(200, json); };
    }
    std::size_t count(const std::string& operation) {
        std::size_t n = 0;
        for (const auto& request : server.requests()) {
            // The comparison adds 1 for a match and 0 otherwise.
            n += operationOf(request) == operation;
        }
        return n;
    }
    // Returns copies in the order the server recorded them, so later requests do not disturb a
    // result already taken.
    std::vector<RecordedRequest> requestsOf(const std::string& operation) {
        std::vector<RecordedRequest> out;
        for (const auto& request : server.requests()) {
            if (operationOf(request) == operation) {
                out.push_back(request);
            }
        }
        return out;
    }
    void settle() { settleLoopAndQt(loop); }
    // Until the condition holds, letting the loopback server answer.
    bool settleUntil(const std::function<bool()>& done) { return settleLoopAndQtUntil(loop, done); }
    void shoot(QWidget* widget, const std::string& name) {
        // The folder is joined at compile time, so KORVANE_TEST_BINARY_DIR must be a string
        // literal defined by the build.
        shootInBothAppearances(widget, QStringLiteral(KORVANE_TEST_BINARY_DIR "/shots"), name,
                               [this] { settle(); });
    }
};

} // namespace korvane::testing
