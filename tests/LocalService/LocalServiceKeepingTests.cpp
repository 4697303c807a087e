// The local service started again on the folder of the one before: the account, its sign-ins,
// library, journeys, chats, profile pictures, preferences, SFTP credential and host key are those
// the first one held, on the same ports; what landed after the state was last written (a kill
// between the two writes) is in the library all the same; a write cut off by a kill leaves the
// state before it; and a fresh start forgets it all.
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Networking/HTTPClient.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalService.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::testing;

namespace {

namespace fs = std::filesystem;

struct LocalServiceKeepingTest : ::testing::Test {
    TemporaryDirectory folder;
    TemporaryDirectory media;
    std::unique_ptr<LocalService> service;
    TestLoop loop;
    HTTPClient http;

    void SetUp() override {
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        start();
    }

    void start(bool fresh = false) {
        service.reset();
        service =
            std::make_unique<LocalService>(LocalService::Options{.folder = folder.path(), .fresh = fresh});
    }

    HTTPData send(const std::string& method, const std::string& url, const std::string& token = {},
                  const std::string& body = {}) {
        HTTPRequest request;
        request.method = method;
        request.url = url;
        if (!token.empty()) {
            request.headers.add("Authorization", "Bearer " + token);
        }
        if (!body.empty()) {
            request.headers.add("Content-Type", "application/json");
            request.body = body;
        }
        return loop.run(http.data(std::move(request)));
    }

    // The `data` of a GraphQL answer, or null (and a failure) when there is none.
    OrderedJSON graphQL(const std::string& token, const std::string& operation, const std::string& document,
                        OrderedJSON variables = OrderedJSON::Object{}) {
        const OrderedJSON::Object body{
            {"operationName", operation}, {"query", document}, {"variables", std::move(variables)}};
        const HTTPData answer =
            send("POST", service->apiURL() + "/api/v2/graphql", token, OrderedJSON::text(body, 0));
        try {
            const OrderedJSON parsed = OrderedJSON::parse(std::string_view(answer.body));
            if (const OrderedJSON* data = parsed.member("data")) {
                return *data;
            }
        } catch (const OrderedJSON::ParseError&) {
        }
        ADD_FAILURE() << operation << ": " << answer.head.status << " " << answer.body;
        return nullptr;
    }

    static std::string text(const OrderedJSON& from, std::initializer_list<std::string_view> path) {
        const OrderedJSON* at = &from;
        for (std::string_view key : path) {
            if (!(at = at->member(key))) {
                return "(none)";
            }
        }
        if (const std::string* found = at->stringValue()) {
            return *found;
        }
        return OrderedJSON::text(*at, 0);
    }

    std::string photoCount(const std::string& token) {
        return text(graphQL(token, "DesktopFirstRun", "query DesktopFirstRun { me { id } }"),
                    {"images", "pageInfo", "totalCount"});
    }

    std::string newCredentialPassword(const std::string& token) {
        return text(graphQL(token, "DesktopCreateSftpCredential", "mutation DesktopCreateSftpCredential",
                            OrderedJSON::Object{{"name", "Korvane for Linux"}}),
                    {"createSFTPCredential", "password"});
    }

    // A photo whose GPS position is in Lisbon (38°42′20″ N, 9°8′21″ W).
    std::string photoTakenInLisbon(const std::string& name) {
        const std::string photo = makeNoiseJPEG(media.path(), name, 64, "2024:03:09 10:11:12");
        setExifTags(photo, {{"Exif.GPSInfo.GPSLatitude", "Rational", "38/1 42/1 2000/100"},
                            {"Exif.GPSInfo.GPSLatitudeRef", "Ascii", "N"},
                            {"Exif.GPSInfo.GPSLongitude", "Rational", "9/1 8/1 2100/100"},
                            {"Exif.GPSInfo.GPSLongitudeRef", "Ascii", "W"}});
        return photo;
    }

    // Whether the uploads' identity check knows a photo of this name and capture time.
    bool held(const std::string& token, const std::string& name, const std::string& capturedAt) {
        const OrderedJSON::Array identities{
            OrderedJSON::Object{{"clientKey", "k1"}, {"originalFilename", name}, {"capturedAt", capturedAt}}};
        return text(graphQL(token, "ExistingUploadIdentities", "query ExistingUploadIdentities",
                            OrderedJSON::Object{{"identities", identities}}),
                    {"existingUploadIdentities"}) != "[]";
    }

    std::string hostKey() const { return readText(folder.path() + "/sftp/host_key.pub"); }
};

TEST_F(LocalServiceKeepingTest, aRestartGoesOnWithWhatTheServiceBeforeHeld) {
    const auto [access, refresh] = service->issueSignIn();
    service->addLibraryPhoto("Harbour.jpg");
    const OrderedJSON journey =
        graphQL(access, "CreateJourney",
                "mutation CreateJourney($input: CreateJourneyInput!) { createJourney(input: $input) { id } }",
                OrderedJSON::Object{{"input", OrderedJSON::Object{{"name", "Lisbon in March"}}}});
    const std::string journeyId = text(journey, {"createJourney", "id"});
    service->seedAssistantChat("Best frames from Lisbon", 1'700'000'000);
    service->changeProfilePicture("avatar", "avatar bytes");
    graphQL(access, "UpdatePreferencesMutation", "mutation UpdatePreferencesMutation",
            OrderedJSON::Object{{"input", OrderedJSON::Object{{"aiFeaturesEnabled", true}}}});
    const std::string sftpPassword = newCredentialPassword(access);
    const std::string before = service->apiURL();
    const int sftpPort = service->sftpPort();
    const std::string password = service->password();
    const std::string key = hostKey();
    ASSERT_FALSE(key.empty());
    EXPECT_FALSE(service->resumed());

    start();

    EXPECT_TRUE(service->resumed());
    EXPECT_EQ(service->apiURL(), before) << "the ports were free: the program finds the service where it was";
    EXPECT_EQ(service->sftpPort(), sftpPort);
    EXPECT_EQ(service->password(), password);
    EXPECT_EQ(hostKey(), key) << "a new host key would make the program refuse the host";
    // The sign-in of the run before still holds, and its refresh is still taken.
    const OrderedJSON me = graphQL(access, "DesktopCurrentUser", "query DesktopCurrentUser { me { id } }");
    EXPECT_EQ(photoCount(access), "1");
    const std::string avatar = text(me, {"me", "avatar"});
    ASSERT_TRUE(avatar.starts_with(service->webURL() + "/media/profile/")) << avatar;
    EXPECT_EQ(send("GET", avatar).body, "avatar bytes");
    EXPECT_EQ(
        text(graphQL(access, "DesktopJourneyHero",
                     "query DesktopJourneyHero($journeyId: Int!) { me { journey(journeyId: $journeyId) { "
                     "name } } }",
                     OrderedJSON::Object{{"journeyId", std::stoll(journeyId)}}),
             {"me", "journey", "name"}),
        "Lisbon in March");
    ASSERT_EQ(service->assistantChats().size(), 1u);
    EXPECT_EQ(service->assistantChats()[0].title, "Best frames from Lisbon");
    EXPECT_TRUE(service->aiFeaturesEnabled());
    EXPECT_NE(
        text(graphQL(access, "DesktopSftpCredentials", "query DesktopSftpCredentials"), {"sftpCredentials"}),
        "[]");
    EXPECT_EQ(newCredentialPassword(access), sftpPassword)
        << "the SFTP host takes the password it gave before";
    EXPECT_EQ(send("POST", service->apiURL() + "/api/v1/auth/refresh", {},
                   OrderedJSON::text(OrderedJSON::Object{{"refreshToken", refresh}}, 0))
                  .head.status,
              200);
    // The journal of the run before is part of this one's.
    EXPECT_FALSE(service->variablesSent("CreateJourney").empty());

    start(true);

    EXPECT_FALSE(service->resumed());
    EXPECT_NE(hostKey(), key);
    EXPECT_TRUE(service->journal().empty());
    EXPECT_EQ(send("POST", service->apiURL() + "/api/v2/graphql", access,
                   R"({"operationName":"DesktopFirstRun","query":"query DesktopFirstRun { me { id } }"})")
                  .head.status,
              401)
        << "a fresh service knows none of the sign-ins before";
}

// Photos made up for a library of a real size are made once: a restart with the same count adds
// none, a larger one only those lacking. They and a received photo with a GPS position are on the
// photo map, the received one's position read from its file again after the restart.
TEST_F(LocalServiceKeepingTest, madeUpPhotosAreMadeOnceAndAreOnThePhotoMap) {
    const auto startWith = [&](std::size_t count) {
        service.reset();
        service = std::make_unique<LocalService>(
            LocalService::Options{.folder = folder.path(), .seedPhotos = count});
    };
    const auto onTheMap = [&](const std::string& token) {
        return text(graphQL(token, "DesktopPhotoMapSummary", "query DesktopPhotoMapSummary"),
                    {"photoMapSummary", "photoCount"});
    };
    startWith(40);
    const std::string token = service->issueSignIn().first;
    EXPECT_EQ(photoCount(token), "40");
    const std::string placed = photoTakenInLisbon("Placed.jpg");
    service->addLibraryPhotoFile(placed);
    EXPECT_EQ(onTheMap(token), "41");

    startWith(40);
    EXPECT_EQ(photoCount(token), "41");
    EXPECT_EQ(onTheMap(token), "41");
    startWith(60);
    EXPECT_EQ(photoCount(token), "61");
    startWith(0);
    EXPECT_EQ(photoCount(token), "61");
    EXPECT_EQ(onTheMap(token), "61");
}

// A received photo with a GPS position is named the city it was taken in, as the seeded photos
// are; one without a position has no place. The name is kept over a restart.
TEST_F(LocalServiceKeepingTest, aReceivedPhotoWithAPositionIsNamedItsCity) {
    const std::string token = service->issueSignIn().first;
    const std::string placed = photoTakenInLisbon("Placed.jpg");
    service->addLibraryPhotoFile(placed);
    service->addLibraryPhotoFile(makeNoiseJPEG(media.path(), "Nowhere.jpg", 64, "2024:03:09 10:11:13"));
    const auto placeOf = [&](const std::string& name) {
        const OrderedJSON data = graphQL(
            token, "DesktopLibrary",
            "query DesktopLibrary($pagination: InputPagination!) { images(pagination: $pagination) { edges "
            "{ filename city country place { name displayName } } } }",
            OrderedJSON::Object{{"pagination", OrderedJSON::Object{{"page", 1}, {"pageSize", 100}}}});
        const OrderedJSON* edges = data.member("images") ? data.member("images")->member("edges") : nullptr;
        for (const auto& node : edges && edges->arrayValue() ? *edges->arrayValue() : OrderedJSON::Array{}) {
            if (text(node, {"filename"}) == name) {
                const OrderedJSON* place = node.member("place");
                return text(node, {"city"}) + " | " + text(node, {"country"}) + " | " +
                       (place && !place->isNull() ? text(*place, {"displayName"}) : "no place");
            }
        }
        return std::string("(not in the library)");
    };
    EXPECT_EQ(placeOf("Placed.jpg"), "Lisbon | Portugal | Lisbon, Portugal");
    EXPECT_EQ(placeOf("Nowhere.jpg"), "null | null | no place");
    start();
    EXPECT_EQ(placeOf("Placed.jpg"), "Lisbon | Portugal | Lisbon, Portugal");
}

// Two things a kill can leave: a landing in the journal that the kept state does not count yet,
// known after the restart once; and the bytes of a photo whose landing never reached the journal,
// which the host never answered for (its sender sends it again), so it is not in the library and
// its name is never given again. A journal line and a state file cut off by the kill are left
// behind.
TEST_F(LocalServiceKeepingTest, whatAKillLeftHalfDoneIsTakenUpWhole) {
    const std::string token = service->issueSignIn().first;
    const std::string first = makeNoiseJPEG(media.path(), "First.jpg", 64, "2024:03:09 10:11:12");
    const std::string second = makeNoiseJPEG(media.path(), "Second.jpg", 64, "2024:03:10 08:00:00");
    service.reset();

    // The first one's bytes were written, its landing not; the second's reached the journal only.
    const std::string unanswered = folder.path() + "/received/photos/000042-First.jpg";
    fs::copy_file(first, unanswered);
    const std::string stored = folder.path() + "/received/photos/000041-Second.jpg";
    fs::copy_file(second, stored);
    {
        std::ofstream journal(folder.path() + "/journal.jsonl", std::ios::app);
        journal << OrderedJSON::text(
                       OrderedJSON::Object{{"kind", "photo"},
                                           {"name", "Second.jpg"},
                                           {"size", static_cast<std::int64_t>(fs::file_size(stored))},
                                           {"storedPath", stored},
                                           {"complete", true}},
                       0)
                << "\n"
                << R"({"kind":"request","method":"POST","pa)";
    }
    const std::string kept = readText(folder.path() + "/state.json");
    writeText(folder.path() + "/state.json.part", kept.substr(0, kept.size() / 2));

    start();

    EXPECT_EQ(photoCount(token), "1");
    EXPECT_FALSE(held(token, "First.jpg", "2024-03-09T10:11:12.000000Z"));
    EXPECT_TRUE(held(token, "Second.jpg", "2024-03-10T08:00:00.000000Z"));
    EXPECT_EQ(service->landingsByName(LocalServiceEntry::Kind::photo),
              (std::map<std::string, int>{{"Second.jpg", 1}}));

    // Once taken up, it is not taken again, and the journal reads whole.
    start();

    EXPECT_EQ(photoCount(token), "1");
    EXPECT_EQ(service->landingsByName(LocalServiceEntry::Kind::photo),
              (std::map<std::string, int>{{"Second.jpg", 1}}));
    EXPECT_EQ(readText(unanswered), readText(first))
        << "the unanswered landing's bytes are left as they were";
    const std::string journal = readText(folder.path() + "/journal.jsonl");
    std::size_t lines = 0;
    for (std::size_t at = 0; at < journal.size(); at = journal.find('\n', at) + 1) {
        const std::size_t end = journal.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "the journal ends inside a line";
        EXPECT_NO_THROW(OrderedJSON::parse(std::string_view(journal).substr(at, end - at)));
        ++lines;
    }
    EXPECT_EQ(lines, service->journal().size());
}

TEST_F(LocalServiceKeepingTest, aStateThatCannotBeReadIsSaidAndNotStartedOver) {
    service.reset();
    writeText(folder.path() + "/state.json", "{\"password\":");
    try {
        start();
        ADD_FAILURE() << "the service started over a state it could not read";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("--fresh"), std::string::npos) << error.what();
    }
    start(true);
    EXPECT_FALSE(service->resumed());
}

} // namespace
