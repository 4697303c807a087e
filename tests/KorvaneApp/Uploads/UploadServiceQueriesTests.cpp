/*
 * Runs the upload queries against a local HTTP server whose GraphQL route each test scripts, and
 * checks both the requests sent and the results made from the answers. Identity lookups are split
 * into batches with a limit on how many run at once, and the preflight joins such a lookup with a
 * question about account storage. Other tests cover which failures are passed on, translated or
 * turned into a flag. The network service is made after the client is configured, so a test that
 * changes the address needs a new one.
 */
#include "Concurrency/Task.h"
#include "KorvaneApp/Uploads/UploadServiceQueries.h"
#include "KorvaneClients/service/NetworkError.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "KorvaneTransfer/errors/NodeStyleError.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
#include "Networking/URLError.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

using namespace korvane;
using korvane::testing::isOperation;
using korvane::testing::RecordedRequest;
using korvane::testing::ScriptedResponse;

namespace {

constexpr const char* graphQLPath = "/api/v2/graphql";

// The client keys a GraphQL request asks about.
std::vector<std::string> askedKeys(const RecordedRequest& request) {
    // Stays empty when the body has no variables or no list of identities, so the helper can be
    // used on requests of other operations too.
    std::vector<std::string> keys;
    const OrderedJSON body = OrderedJSON::parse(std::string_view(request.body));
    const OrderedJSON* variables = body.member("variables");
    const OrderedJSON* identities = variables ? variables->member("identities") : nullptr;
    if (identities && identities->arrayValue()) {
        for (const OrderedJSON& identity : *identities->arrayValue()) {
            keys.push_back(*identity.member("clientKey")->stringValue());
        }
    }
    return keys;
}

// Builds the service's answer from pairs of client key and image id. A comma goes before each
// entry but the first, and an empty list gives a valid answer with no matches. Keys are put in
// without escaping, so they must be plain text.
std::string identityAnswer(const std::vector<std::pair<std::string, int>>& found) {
    std::string list;
    for (const auto& [key, id] : found) {
        list += std::string(list.empty() ? "" : ",") +
                R"({"__typename":"ExistingUploadIdentity","clientKey":")" + key + R"(","imageId":)" +
                std::to_string(id) + "}";
    }
    return R"({"data":{"existingUploadIdentities":[)" + list + "]}}";
}

// The used bytes have a fraction and the quota is too large for 32 bits, so the tests can tell a
// whole number from the raw value and notice a narrowed one.
constexpr const char* meAnswer =
    R"({"data":{"me":{"__typename":"User","id":42,"storageUsedBytes":1234.9,"storageQuotaBytes":5e9}}})";

// The keys run from k0 to k(count - 1), so a handler can get the number back by dropping the first
// letter.
std::vector<UploadIdentityQuery> identities(int count) {
    std::vector<UploadIdentityQuery> list;
    for (int i = 0; i < count; ++i) {
        list.push_back(
            {"k" + std::to_string(i), "IMG_" + std::to_string(i) + ".jpg", "2024-01-01T00:00:00Z"});
    }
    return list;
}

struct UploadServiceQueriesTest : korvane::testing::SignedInServiceTest {
    std::shared_ptr<NetworkService> network;

    // The service reads the client's configuration when it is made.
    void SetUp() override {
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
    }
};

TEST_F(UploadServiceQueriesTest, LooksUpInBatchesOf500AndIgnoresKeysNotAsked) {
    server.route(graphQLPath, [](const RecordedRequest& request) {
        const auto keys = askedKeys(request);
        // Every tenth key is known, plus one the request never asked about.
        std::vector<std::pair<std::string, int>> found{{"stranger", 1}};
        // Over all batches this knows k0, k10 and so on up to k1000, which is 101 keys. An image
        // id is 1000 plus the key's number.
        for (const std::string& key : keys) {
            if (std::stoi(key.substr(1)) % 10 == 0) {
                found.emplace_back(key, 1000 + std::stoi(key.substr(1)));
            }
        }
        return ScriptedResponse::json(200, identityAnswer(found));
    });
    std::vector<int> progress;
    const auto matches = run(UploadServiceQueries::lookupUploadIdentities(
        identities(1001), [&](int processed) { progress.push_back(processed); }, network));

    std::vector<std::size_t> sizes;
    for (const RecordedRequest& request : server.requests(graphQLPath)) {
        EXPECT_TRUE(isOperation(request, "ExistingUploadIdentities"));
        sizes.push_back(askedKeys(request).size());
    }
    // Batches may be under way together, so their order of arrival is not fixed. Sorted, 1001 keys
    // give 1, 500 and 500.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 500, 500}));
    EXPECT_EQ(matches.size(), 101u);
    EXPECT_EQ(matches.count("stranger"), 0u);
    // This key is alone in the last batch, so it also shows that the short batch is not lost: 1000
    // + 1000 = 2000.
    EXPECT_EQ(matches.at("k1000"), 2000);
    ASSERT_FALSE(progress.empty());
    // Only the last report is fixed, as the steps before it depend on which batch ends first.
    EXPECT_EQ(progress.back(), 1001);

    // Repeated keys fail before anything is sent.
    auto twice = identities(2);
    twice[1].clientKey = twice[0].clientKey;
    const std::size_t before = server.requestCount();
    const auto failure = this->failure(UploadServiceQueries::lookupUploadIdentities(twice, {}, network));
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Upload identity client keys must be unique");
    }
    EXPECT_EQ(server.requestCount(), before);
}

TEST_F(UploadServiceQueriesTest, AFifthBatchWaitsForOneOfFourHeldAnswers) {
    std::atomic<int> arrived{0};
    std::atomic<bool> released{false};
    std::atomic<bool> fifthCameEarly{false};
    server.route(graphQLPath, [&](const RecordedRequest& request) {
        // Counts requests in order of arrival. The first four each wait at their own gate, held0
        // to held3, and the fifth is answered at once.
        const int index = arrived++;
        if (index >= 4 && !released) {
            fifthCameEarly = true;
        }
        ScriptedResponse response = ScriptedResponse::json(200, identityAnswer({}));
        if (index < 4) {
            response.gate = "held" + std::to_string(index);
        }
        (void)request;
        return response;
    });
    auto lookup = spawn(loop, [&]() -> Async<UploadServiceQueries::Matches> {
        // 2500 identities in batches of 500 make five requests, one more than may be under way at
        // a time.
        co_return co_await UploadServiceQueries::lookupUploadIdentities(identities(2500), {}, network);
    });
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() >= 4; }));
    // Four requests have arrived. Running the loop until it has nothing left to do gives a fifth
    // the chance to go out if the limit did not hold.
    loop.runUntilIdle();
    EXPECT_EQ(server.requestCount(), 4u);
    // Set before the gate opens, or the handler could see the rightful fifth request while the
    // flag is still false and report it as early.
    released = true;
    // Opens the third gate and not the first: whichever batch ends must make room, and a lookup
    // that waited for its oldest batch would stop here.
    server.openGate("held2");
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() >= 5; }));
    // The other three answers are still held, and the lookup cannot end without them.
    for (const char* gate : {"held0", "held1", "held3"}) {
        server.openGate(gate);
    }
    EXPECT_TRUE(loop.run(lookup).empty());
    EXPECT_FALSE(fifthCameEarly);
    EXPECT_EQ(server.requestCount(), 5u);
}

TEST_F(UploadServiceQueriesTest, PreflightKeepsStorageWhenOnlyTheLookupFails) {
    const struct {
        const char* name;
        bool lookupFails;
        bool withCaptureTimes;
        bool expectUnavailable;
        std::size_t expectedLookups;
    } cases[] = {
        {"lookup answers", false, true, false, 1},
        {"lookup fails", true, true, true, 1},
        {"no capture times", false, false, false, 0},
    };
    // The storage question is answered in each round, so its figures must come through whatever
    // happens to the lookup. Having nothing to look up is not a failure, so the last case sends no
    // lookup and leaves duplicateCheckUnavailable false.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Routed anew in each round because the answers depend on the case. The handler holds c by
        // reference, so its requests must end within the round.
        server.route(graphQLPath, [&](const RecordedRequest& request) {
            if (isOperation(request, "DesktopUploadPreflight")) {
                return ScriptedResponse::json(200, meAnswer);
            }
            if (c.lookupFails) {
                // A GraphQL failure arrives with status 200 and an errors list, so the status
                // alone does not show it.
                return ScriptedResponse::json(200, R"({"errors":[{"message":"boom"}]})");
            }
            return ScriptedResponse::json(200, identityAnswer({{"c0", 7}}));
        });
        // The server keeps the requests of earlier rounds. This count serves below as the index of
        // this round's first request, which holds as long as all requests go to the GraphQL path.
        const std::size_t before = server.requestCount();
        // Two candidates of four have a capture time.
        std::vector<UploadPreflightCandidate> candidates;
        for (int i = 0; i < 4; ++i) {
            std::optional<std::string> captured;
            if (c.withCaptureTimes && i % 2 == 0) {
                captured = "2024-01-01T00:00:00Z";
            }
            candidates.push_back({"c" + std::to_string(i), "IMG_" + std::to_string(i) + ".jpg", captured});
        }
        std::vector<std::pair<int, int>> progress;
        const UploadPreflightResult result = run(UploadServiceQueries::preflightPhotoUploads(
            candidates, [&](int done, int total) { progress.emplace_back(done, total); }, network));

        EXPECT_EQ(result.accountId, "42");
        // The answer's 1234.9 is cut down to whole bytes, not rounded up to 1235.
        EXPECT_EQ(result.storageUsedBytes, 1234);
        EXPECT_EQ(result.storageQuotaBytes, 5'000'000'000);
        EXPECT_EQ(result.duplicateCheckUnavailable, c.expectUnavailable);
        EXPECT_TRUE(result.existingFilenames.empty());
        if (!c.expectUnavailable && c.withCaptureTimes) {
            EXPECT_EQ(result.existingCandidateIds, std::vector<std::string>{"c0"});
            EXPECT_EQ(result.existingImageIds, (UploadServiceQueries::Matches{{"c0", 7}}));
        } else {
            EXPECT_TRUE(result.existingImageIds.empty());
        }
        // Half of the candidates were looked up: never more than half done before the end.
        ASSERT_FALSE(progress.empty());
        // The end is reported as 4 of 4 even when the lookup failed or was not needed.
        EXPECT_EQ(progress.back(), std::make_pair(4, 4));
        for (std::size_t i = 0; i + 1 < progress.size(); ++i) {
            EXPECT_LE(progress[i].first, 2);
            EXPECT_EQ(progress[i].second, 4);
        }
        std::size_t lookups = 0;
        const auto requests = server.requests(graphQLPath);
        for (std::size_t i = before; i < requests.size(); ++i) {
            lookups += isOperation(requests[i], "ExistingUploadIdentities") ? 1 : 0;
        }
        EXPECT_EQ(lookups, c.expectedLookups);
    }
}

TEST_F(UploadServiceQueriesTest, PreflightFailsWithItsStorageQuestion) {
    server.route(graphQLPath, [](const RecordedRequest& request) {
        if (isOperation(request, "DesktopUploadPreflight")) {
            return ScriptedResponse::json(200, R"({"errors":[{"message":"no account"}]})");
        }
        return ScriptedResponse::json(200, identityAnswer({}));
    });
    // The reverse of the case above: the lookup would answer, but without the storage figures
    // there is no result, so the whole preflight fails.
    const auto failure = this->failure(UploadServiceQueries::preflightPhotoUploads(
        {{"c0", "a.jpg", std::string("2024-01-01T00:00:00Z")}}, {}, network));
    ASSERT_TRUE(failure);
    // An error given inside an answer stays a NetworkError, unlike a failed connection, which is
    // translated.
    EXPECT_THROW(std::rethrow_exception(failure), NetworkError);
}

TEST_F(UploadServiceQueriesTest, AClosedPortReadsAsFetchFailedWithItsCode) {
    std::string closed;
    {
        // The server takes a port and gives it up at the end of the block, which leaves an address
        // where nothing listens.
        korvane::testing::HTTPTestServer gone;
        closed = gone.baseURL();
    }
    configure(closed, "http://127.0.0.1:1");
    // The service made in SetUp() still has the old address, so a new one must follow configure().
    network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
    // Checks the two layers of a translated failure. The outer error is a TypeError without a
    // code, and ECONNREFUSED is found only on its cause, so code that looks for it has to go one
    // level down.
    auto expectFetchFailed = [](const std::exception_ptr& failure) {
        // An ASSERT inside a lambda leaves only the lambda, so the queries after a failed one are
        // still checked.
        ASSERT_TRUE(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const NodeStyleError& error) {
            EXPECT_EQ(error.name(), "TypeError");
            EXPECT_EQ(error.message(), "fetch failed");
            EXPECT_EQ(error.code(), std::nullopt);
            ASSERT_TRUE(error.cause());
            try {
                std::rethrow_exception(error.cause());
            } catch (const NodeStyleError& cause) {
                EXPECT_EQ(cause.name(), "Error");
                EXPECT_EQ(cause.code(), "ECONNREFUSED");
                EXPECT_EQ(cause.message(), "Could not connect to the server.");
            }
        } catch (const std::exception& other) {
            ADD_FAILURE() << "not translated: " << other.what();
        }
    };
    expectFetchFailed(failure(UploadServiceQueries::lookupExistingUploads({{"c0", "a.jpg", "t"}}, network)));
    expectFetchFailed(failure(UploadServiceQueries::fetchAccountStorage(network)));
    // Even with no candidates the preflight asks for the storage, so it meets the closed port as
    // well.
    expectFetchFailed(failure(UploadServiceQueries::preflightPhotoUploads({}, {}, network)));
    // The video review keeps the transport's own error.
    const auto videoFailure =
        failure(UploadServiceQueries::fetchExistingVideoUploads({{"v", "a.mov", 3}}, network));
    ASSERT_TRUE(videoFailure);
    EXPECT_THROW(std::rethrow_exception(videoFailure), URLError);
}

TEST_F(UploadServiceQueriesTest, VideoQueriesAnswerInTheServicesOrder) {
    server.route(graphQLPath, [](const RecordedRequest& request) {
        if (isOperation(request, "DesktopUploadPreflight")) {
            return ScriptedResponse::json(200, meAnswer);
        }
        return ScriptedResponse::json(
            200,
            R"({"data":{"existingVideoUploads":[{"__typename":"ExistingVideoUpload","clientKey":"v2","videoId":9},)"
            R"({"__typename":"ExistingVideoUpload","clientKey":"v1","videoId":8}]}})");
    });
    // Asked for v1 and then v2, but answered the other way round. The result is a list of pairs
    // that keeps the answer's order, so callers must match by key and not by position.
    const auto found = run(UploadServiceQueries::fetchExistingVideoUploads(
        {{"v1", "a.mov", 3}, {"v2", "b.mov", 5'000'000'000}}, network));
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::int64_t>>{{"v2", 9}, {"v1", 8}}));
    const auto requests = server.requests(graphQLPath);
    // Checked before the preflight below adds its own request, so requests[0] is the video query.
    ASSERT_EQ(requests.size(), 1u);
    const OrderedJSON body = OrderedJSON::parse(std::string_view(requests[0].body));
    // Comparing the text fixes the order of the fields and shows that a size above 32 bits is sent
    // as a plain whole number.
    EXPECT_EQ(OrderedJSON::text(*body.member("variables"), 0),
              R"({"identities":[{"clientKey":"v1","filename":"a.mov","sizeBytes":3},)"
              R"({"clientKey":"v2","filename":"b.mov","sizeBytes":5000000000}]})");

    const auto [used, quota] = run(UploadServiceQueries::fetchUploadPreflight(network));
    // This query hands the service's number on with its fraction, while preflightPhotoUploads
    // gives 1234 for the same answer.
    EXPECT_EQ(used.numberValue(), 1234.9);
    EXPECT_EQ(quota.numberValue(), 5e9);
}

} // namespace
