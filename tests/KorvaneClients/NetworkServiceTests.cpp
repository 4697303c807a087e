/*
 * Drives the network service and its GraphQL client against a scripted server and checks what is
 * sent, what the caller gets back and what becomes of the cache. A test sets answers on path, runs
 * the asynchronous call to its end with run or failure, then looks at the result and the recorded
 * requests. An answer given with route stays in force until replaced, while those given with
 * enqueue are used up one by one ahead of it. The server's request count grows through a whole
 * test, so later expectations include the earlier sends.
 */
#include "Concurrency/CancellationError.h"
#include "GraphQLTestSupport.h"
#include "KorvaneClients/cache/GraphQLCacheGate.h"
#include "KorvaneClients/cache/InMemoryNormalizedCache.h"
#include "KorvaneClients/graphql/GraphQLClient.h"
#include "KorvaneClients/graphql/GraphQLInterceptorProvider.h"
#include "KorvaneClients/graphql/GraphQLResponseError.h"
#include "KorvaneClients/graphql/GraphQLStore.h"
#include "KorvaneClients/service/NetworkError.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/client/NotificationCenter.h"
#include "KorvaneGraphQL/operations/mutations/DesktopDeleteSftpCredentialMutation.h"
#include "KorvaneGraphQL/operations/queries/DesktopFirstRunQuery.h"
#include "Networking/URLError.h"
#include "testing/PeakMemory.h"

#include <chrono>
#include <limits>
#include <regex>

using namespace korvane;
using namespace korvane::graphqltest;
using korvane::KorvaneAPI::DesktopDeleteSftpCredentialMutation;
using korvane::KorvaneAPI::DesktopFirstRunQuery;
using korvane::testing::ScriptedResponse;

namespace {

using NetworkServiceTest = GraphQLServiceTest;

// A stage that notes the idle limit of every request it passes on.
struct IdleLimitRecorder final : GraphQLHTTPInterceptor {
    std::vector<std::optional<std::chrono::milliseconds>> limits;

    Async<HTTPResponse> intercept(HTTPRequest request, GraphQLHTTPChain next) override {
        // Noted before the request is moved into the next step, after which its fields can't be
        // relied on. A send that fails later is still recorded.
        limits.push_back(request.idleTimeout);
        co_return co_await next.proceed(std::move(request));
    }
};

// A chain of that one stage and the standard cache step.
struct RecordingProvider final : GraphQLInterceptorProvider {
    // One recorder for the provider's whole life, so the limits of all clients built on it gather
    // in a single list that the test can read.
    std::shared_ptr<IdleLimitRecorder> recorder = std::make_shared<IdleLimitRecorder>();

    std::vector<std::shared_ptr<GraphQLHTTPInterceptor>>
    httpInterceptors(const GraphQLOperation&) const override {
        return {recorder};
    }
    std::shared_ptr<GraphQLCacheInterceptor> cacheInterceptor(const GraphQLOperation&) const override {
        // Nothing is read back from this stage, so each call can have a new one, unlike the shared
        // recorder.
        return std::make_shared<DefaultCacheInterceptor>();
    }
};

// The whole text is compared as one string, so field order, spacing and the __typename selections
// all count. The three literals are joined without a separator; the space at the end of the first
// two belongs to the document.
constexpr const char* firstRunDocument = "query DesktopFirstRun { me { __typename id email "
                                         "emailVerificationRequired } images(pagination: { page: 1, "
                                         "pageSize: 1 }) { __typename pageInfo { __typename totalCount } } }";

} // namespace

TEST_F(NetworkServiceTest, SendsQueriesAndMutationsAsTheServiceExpects) {
    // One handler serves both operations and tells them apart by the operation name in the body,
    // so the answer fits whichever call is made.
    server.route(path, [](const korvane::testing::RecordedRequest& r) {
        if (r.body.find("DesktopFirstRun") != std::string::npos) {
            return ScriptedResponse::json(200, answer(firstRunData));
        }
        return ScriptedResponse::json(200, answer(R"({"deleteSFTPCredential":true})"));
    });
    NetworkService service(NetworkService::CacheLocation::memory());
    // networkOnly makes the query go to the server; the last argument refuses partial data, which
    // does not matter here as the answer has no errors.
    auto data = run(service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, false));
    EXPECT_EQ(data.me().id(), 7);
    EXPECT_EQ(data.images().pageInfo().totalCount(), 3);
    EXPECT_TRUE(run(service.perform(DesktopDeleteSftpCredentialMutation(5))).deleteSFTPCredential());

    auto requests = server.requests(path);
    // Stops the test on a wrong count, since both entries are indexed below. The query is the
    // first one because its run ended before the mutation began.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, path);
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        EXPECT_EQ(r.header("Accept"),
                  "multipart/mixed;deferSpec=20220824,application/graphql-response+json,application/json");
        EXPECT_EQ(r.header("X-Korvane-Client-Source"), "desktop");
        EXPECT_EQ(r.header("X-Korvane-Client-Version"), "1.2.3");
        EXPECT_EQ(r.header("User-Agent"), "korvane-desktop/1.2.3");
        EXPECT_EQ(r.header("Authorization"), "Bearer old-token");
        // regex_match needs the whole value to fit: exactly 32 lower-case hexadecimal digits. An
        // absent header becomes the empty text and fails.
        EXPECT_TRUE(std::regex_match(r.header("X-Trace-ID").value_or(""), std::regex("[0-9a-f]{32}")));
        for (const auto& [name, value] : r.headers) {
            EXPECT_EQ(name.find("client-name"), std::string::npos) << name;
        }
    }

    // Indexing a JSON value gives a pointer that is null for an absent key. That is how the check
    // on "variables" tells a key left out from one sent with an empty object.
    auto query = JSONValue::fromJSONString(requests[0].body);
    ASSERT_TRUE(query);
    EXPECT_EQ(*(*query)["operationName"], JSONValue("DesktopFirstRun"));
    EXPECT_EQ(*(*query)["query"], JSONValue(firstRunDocument));
    EXPECT_EQ((*query)["variables"], nullptr); // the operation declares none
    const JSONValue* library = (*(*query)["extensions"])["clientLibrary"];
    ASSERT_TRUE(library);
    // Name and version need only be strings; their values are not fixed here.
    EXPECT_TRUE((*library)["name"]->stringValue());
    EXPECT_TRUE((*library)["version"]->stringValue());
    EXPECT_EQ((*(*query)["extensions"]).objectValue()->size(), 1u); // no persisted-query hash

    auto mutation = JSONValue::fromJSONString(requests[1].body);
    ASSERT_TRUE(mutation);
    EXPECT_EQ(*(*mutation)["operationName"], JSONValue("DesktopDeleteSftpCredential"));
    // The identifier travels as the number 5, not as text, to match the Int! in the mutation's
    // document.
    EXPECT_EQ(*(*mutation)["variables"], JSONValue::object({{"id", 5}}));
    EXPECT_EQ(*(*mutation)["query"],
              JSONValue("mutation DesktopDeleteSftpCredential($id: Int!) { deleteSFTPCredential(id: $id) }"));
}

// The first two rows share one body with both data and an error, so only acceptPartialData
// decides: true gives the data, false gives graphQL with "Oops". A suspension is an error even
// where partial data is welcome. With null data the errors decide: a code gives status, an empty
// list gives noData.
TEST_F(NetworkServiceTest, TurnsAnswersIntoDataOrTheirError) {
    const std::string plain = R"([{"message":"Oops","path":["me"]}])";
    const std::string suspended = R"([{"message":"Suspended.","extensions":{"reason":"account_suspended"}}])";
    const std::string coded = R"([{"message":"Nope","extensions":{"code":403,"reason":"forbidden"}}])";
    struct Case {
        std::string body;
        bool acceptPartialData;
        std::optional<NetworkError::Case> error; // none: the data
        std::string message;
    } cases[] = {
        {answer(firstRunData, plain), true, std::nullopt, ""},
        {answer(firstRunData, plain), false, NetworkError::Case::graphQL, "Oops"},
        {answer(firstRunData, suspended), true, NetworkError::Case::accountSuspended, "Suspended."},
        {answer("null"), true, NetworkError::Case::noData, "No data returned"},
        {answer("null", coded), true, NetworkError::Case::status, "Nope"},
        {R"({"data":null,"errors":[]})", true, NetworkError::Case::noData, "No data returned"},
    };
    std::vector<std::string> suspensions;
    // Registered before the first fetch, so that a notice posted by any row is caught.
    auto observer = NotificationCenter::defaultCenter().addObserver(
        "korvane.accountSuspended",
        [&](const Notification& n) { suspensions.push_back(n.userInfo.at("message")); });
    NetworkService service(NetworkService::CacheLocation::memory());
    for (const Case& c : cases) {
        // One answer is queued for each row and used up by its fetch. With networkOnly, the data
        // that the first row may have left in the cache cannot stand in for a later answer.
        server.enqueue(path, ScriptedResponse::json(200, c.body));
        auto error = failure(
            service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, c.acceptPartialData));
        SCOPED_TRACE(c.body);
        // A row without an expected kind has to succeed, and then there is no error to examine
        // further.
        if (!c.error) {
            EXPECT_FALSE(error);
            continue;
        }
        auto networkError = as<NetworkError>(error);
        ASSERT_TRUE(networkError);
        EXPECT_EQ(networkError->kind(), *c.error);
        EXPECT_STREQ(networkError->what(), c.message.c_str());
    }
    // Lets queued notices arrive before the observer goes. Only the third row holds a suspension,
    // so one message is expected.
    loop.runUntilIdle();
    NotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_EQ(suspensions, std::vector<std::string>{"Suspended."});

    // A mutation takes partial data; only a missing one is an error.
    server.enqueue(path, ScriptedResponse::json(200, answer(R"({"deleteSFTPCredential":true})", plain)));
    // Here the same kind of error that failed the query in the second row above is passed over,
    // because the mutation's data came with it.
    EXPECT_TRUE(run(service.perform(DesktopDeleteSftpCredentialMutation(1))).deleteSFTPCredential());
    server.enqueue(path, ScriptedResponse::json(200, answer("null", plain)));
    EXPECT_EQ(as<NetworkError>(failure(service.perform(DesktopDeleteSftpCredentialMutation(1))))->kind(),
              NetworkError::Case::graphQL);
}

// A status outside success and an unreadable body under status 200 are different kinds of error,
// and the first keeps the facts needed to trace it.
TEST_F(NetworkServiceTest, HTTPFailuresKeepTheirStatusAndTraceIdentifier) {
    server.route(path, ScriptedResponse{
                           .status = 502, .headers = {{"X-Trace-ID", "trace-502"}}, .body = "Bad gateway"});
    NetworkService service(NetworkService::CacheLocation::memory());
    auto error = as<GraphQLResponseError>(
        failure(service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), GraphQLResponseError::Kind::invalidResponseCode);
    // The facts are the status, the trace identifier from the answer's own header, the path asked
    // for and the body as received.
    EXPECT_EQ(error->response(), (HTTPResponseFacts{502, "trace-502", path, "Bad gateway"}));
    EXPECT_NE(std::string(error->what()).find("(Trace ID: trace-502)"), std::string::npos);
    EXPECT_EQ(server.requests(path).size(), 1u); // an answer is never retried

    // Replaces the 502 route. The status is now fine, so the failure has to come from the body not
    // being JSON.
    server.route(path, ScriptedResponse::json(200, "<html>portal</html>"));
    auto unreadable = as<GraphQLResponseError>(
        failure(service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true)));
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->kind(), GraphQLResponseError::Kind::invalidResponse);
}

// Counts sends over three calls that share one server: 4 for the query that fails, 1 for the
// mutation, 3 for the query that gets through, 8 in all.
TEST_F(NetworkServiceTest, RepeatsOnlyQueriesAndOnlyAfterTheConnectionFailed) {
    NetworkService service(NetworkService::CacheLocation::memory());
    // Closes the connection without an answer, so the client cannot know whether the request was
    // carried out.
    ScriptedResponse dropped{.behaviour = ScriptedResponse::Behaviour::closeAtOnce};

    // Every connection the server drops is a fresh one, so that the transport has no reused
    // connection of its own to try again on.
    server.route(path, dropped);
    auto lost =
        as<URLError>(failure(service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true)));
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->code(), URLError::Code::networkConnectionLost);
    EXPECT_EQ(server.requests(path).size(), 4u); // the first send and at most three repeats

    // The server may have applied a mutation before the connection went: it is sent once.
    EXPECT_TRUE(as<URLError>(failure(service.perform(DesktopDeleteSftpCredentialMutation(9)))));
    // The 4 sends of the query above and a single one of the mutation.
    EXPECT_EQ(server.requests(path).size(), 5u);

    // Two lost connections, then an answer: the query gets through on its third send.
    server.enqueue(path, dropped);
    // The queued drops are served before the route set next, so the first two sends fail and the
    // third is answered.
    server.enqueue(path, dropped);
    server.route(path, ScriptedResponse::json(200, answer(firstRunData)));
    EXPECT_EQ(run(service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true)).me().id(), 7);
    // 5 sends so far and the 3 of this query. It stops at the first answer, although one more
    // repeat was allowed.
    EXPECT_EQ(server.requests(path).size(), 8u);
}

// The gate's generation is the measure of a reset: it has to go up by one when a mutation changed
// something or may have done so, and to stay put otherwise.
TEST_F(NetworkServiceTest, MutationsResetAGatedCacheUnlessExempt) {
    // Declared before the service so that it is destroyed after it; the folder outlives whatever
    // the service keeps on disk.
    TemporaryFolder folder;
    NetworkService service(NetworkService::CacheLocation::disk(folder.path));
    ASSERT_TRUE(service.cacheGate());
    // Asks the service again on every call, so each check sees the present number and not one
    // remembered from the start.
    auto generation = [&] { return service.cacheGate()->generation(); };

    server.route(path, ScriptedResponse::json(200, answer(R"({"deleteSFTPCredential":true})")));
    run(service.perform(DesktopDeleteSftpCredentialMutation(1)));
    EXPECT_EQ(generation(), 1u);

    // The same answer under an exempt name leaves the cache alone.
    GraphQLOperation exempt = GraphQLOperation::of(DesktopDeleteSftpCredentialMutation(1));
    // Only the name is changed; document, variables and answer stay those of the delete above. The
    // exemption therefore has to depend on the operation name.
    exempt.operationName = "ToggleReaction";
    run(service.performData(exempt));
    EXPECT_EQ(generation(), 1u);

    // No data, nothing changed on the server: nothing to invalidate.
    server.route(path, ScriptedResponse::json(200, answer("null", R"([{"message":"no"}])")));
    // The error itself is not of interest here, only that the generation stays at 1.
    failure(service.perform(DesktopDeleteSftpCredentialMutation(1)));
    EXPECT_EQ(generation(), 1u);

    // A failed transfer may have been applied: invalidated before the error reaches the caller.
    server.route(path, ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::closeAtOnce});
    EXPECT_TRUE(as<URLError>(failure(service.perform(DesktopDeleteSftpCredentialMutation(1)))));
    // The delete with data made it 1, the exempt and the refused mutation added nothing, and the
    // lost one makes it 2.
    EXPECT_EQ(generation(), 2u);

    // The gate comes with the disk location; a service that caches in memory has none, which is
    // the case the next test covers.
    EXPECT_FALSE(NetworkService(NetworkService::CacheLocation::memory()).cacheGate());
}

TEST_F(NetworkServiceTest, MutationsClearAnUngatedCacheBeforeTheyAnswer) {
    // The application's own service: in memory, without a gate.
    NetworkService service(NetworkService::CacheLocation::memory());
    ASSERT_FALSE(service.cacheGate());
    // Reads the store directly and sends no request, so looking at the cache cannot fill it.
    const auto cached = [&] {
        return run(service.graphQLClient()->store()->read(GraphQLOperation::of(DesktopFirstRunQuery())))
            .has_value();
    };
    // Puts the query's data into the cache and proves it is there, as an empty cache would make
    // the later checks meaningless. ASSERT_TRUE needs a function that returns void and leaves only
    // this lambda when it fails.
    const auto fetch = [&] {
        server.route(path, ScriptedResponse::json(200, answer(firstRunData)));
        run(service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, false));
        ASSERT_TRUE(cached());
    };

    // Has to follow fetch(), which sets the same route to the query's answer.
    const auto deleted = [&] {
        server.route(path, ScriptedResponse::json(200, answer(R"({"deleteSFTPCredential":true})")));
    };

    fetch();
    deleted();
    run(service.perform(DesktopDeleteSftpCredentialMutation(1)));
    // Looked at as soon as the mutation returns, without letting the loop run idle first: the
    // clearing has to be done before the caller gets its answer.
    EXPECT_FALSE(cached());

    fetch();
    deleted();
    GraphQLOperation exempt = GraphQLOperation::of(DesktopDeleteSftpCredentialMutation(1));
    exempt.operationName = "ToggleReaction";
    run(service.performData(exempt));
    // This entry stays in use for the refused and the lost mutation below, so no further fetch is
    // needed.
    EXPECT_TRUE(cached());

    // No data, nothing changed on the server; a failed transfer may have been applied.
    server.route(path, ScriptedResponse::json(200, answer("null", R"([{"message":"no"}])")));
    failure(service.perform(DesktopDeleteSftpCredentialMutation(1)));
    EXPECT_TRUE(cached());
    server.route(path, ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::closeAtOnce});
    EXPECT_TRUE(as<URLError>(failure(service.perform(DesktopDeleteSftpCredentialMutation(1)))));
    // The lost mutation clears the entry that survived both the exempt and the refused one.
    EXPECT_FALSE(cached());
}

TEST_F(NetworkServiceTest, EverySendEndsWhenTheServerStaysSilentForTheIdleLimit) {
    auto provider = std::make_shared<RecordingProvider>();
    // Builds a client with its own empty store and transport but the shared provider, so that two
    // clients with different limits report to the same recorder.
    auto client = [&](std::optional<std::chrono::milliseconds> idleLimit) {
        GraphQLClient::Configuration configuration;
        configuration.endpointURL = server.url(path);
        configuration.provider = provider;
        configuration.store = std::make_shared<GraphQLStore>(std::make_shared<InMemoryNormalizedCache>());
        configuration.transport = std::make_shared<HTTPClient>();
        // Without a value the configuration is left as it is, so the first client shows the
        // default limit.
        if (idleLimit) {
            configuration.requestIdleLimit = *idleLimit;
        }
        return GraphQLClient(std::move(configuration));
    };

    // By default a request gets the same minute without data as every other request to the service.
    server.route(path, ScriptedResponse::json(200, answer(firstRunData)));
    GraphQLClient standard = client(std::nullopt);
    run(standard.fetch(GraphQLOperation::of(DesktopFirstRunQuery()), GraphQLCachePolicy::networkOnly));
    // Checked before the second client is used, as that one adds its own limits to the same list.
    ASSERT_EQ(provider->recorder->limits.size(), 1u);
    EXPECT_EQ(provider->recorder->limits[0], std::chrono::milliseconds(std::chrono::seconds(60)));

    // A server that takes the request and never answers: each send ends at the limit; the query is
    // sent again as after any timeout, the mutation once.
    server.route(path, ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    // 40 milliseconds keep the test short: the five silent sends below take about 200 milliseconds
    // of waiting, apart from any pause between repeats.
    GraphQLClient quick = client(std::chrono::milliseconds(40));
    auto started = std::chrono::steady_clock::now();
    auto mutation =
        as<URLError>(failure(quick.perform(GraphQLOperation::of(DesktopDeleteSftpCredentialMutation(1)))));
    ASSERT_TRUE(mutation);
    EXPECT_EQ(mutation->code(), URLError::Code::timedOut);
    // One send of the standard client's query and one of the mutation, which is not repeated after
    // its timeout.
    EXPECT_EQ(server.requests(path).size(), 2u);
    auto query = as<URLError>(
        failure(quick.fetch(GraphQLOperation::of(DesktopFirstRunQuery()), GraphQLCachePolicy::networkOnly)));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->code(), URLError::Code::timedOut);
    // The 2 before and 4 of the query: the first send and three repeats, each ended by its own
    // limit.
    EXPECT_EQ(server.requests(path).size(), 6u);
    // The bound is far below the default minute, so it fails if even one send falls back to that.
    // It leaves room for the five limits and the pauses.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST_F(NetworkServiceTest, CancellingTheCallerEndsTheRequest) {
    server.route(path, ScriptedResponse{.behaviour = ScriptedResponse::Behaviour::neverAnswer});
    NetworkService service(NetworkService::CacheLocation::memory());
    auto task = spawn(loop, [&]() -> Async<void> {
        co_await service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true);
    });
    // The request has to reach the server before the cancellation; otherwise there would be no
    // connection to end and the test would show nothing about a running request.
    ASSERT_TRUE(loop.runUntil([&] { return server.requestCount() > 0; }));
    // Kept now, while the request is open, to name the connection whose end is awaited below.
    auto connection = server.requests(path).back().connectionID;
    task.cancel();
    // Running the cancelled task to its end hands its error to the caller, which has to be the
    // cancellation and not a URLError.
    EXPECT_THROW(loop.run(task), CancellationError);
    EXPECT_TRUE(server.waitForDisconnect(connection));
    EXPECT_EQ(server.requests(path).size(), 1u); // a cancelled query is not repeated
}

// The limit has to hold both for a length known from the start and for one that only shows as the
// data arrives. The bodies are generated by size, so the test needs no literal of that length.
TEST_F(NetworkServiceTest, AnAnswerPastItsLimitFailsClearlyAndDropsItsConnection) {
    NetworkService service(NetworkService::CacheLocation::memory());
    // A body without end, its length never announced, and one that announces 512 MB.
    const ScriptedResponse answers[] = {
        {.headers = {{"Content-Type", "application/json"}},
         .generatedBodySize = std::numeric_limits<std::uint64_t>::max(),
         .generatedChunked = true},
        {.headers = {{"Content-Type", "application/json"}}, .generatedBodySize = 512ull * 1024 * 1024},
    };
    for (const ScriptedResponse& answer : answers) {
        SCOPED_TRACE(answer.generatedChunked ? "endless" : "announced");
        server.route(path, answer);
        // The count goes on over both rounds, so each one compares with its own starting point.
        const std::size_t before = server.requests(path).size();
        // Created just before the fetch, so that the growth it reports belongs to this answer.
        korvane::testing::PeakMemoryWatch memory;
        auto error = as<URLError>(
            failure(service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::networkOnly, true)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), URLError::Code::dataLengthExceedsMaximum);
        EXPECT_EQ(error->message(), "The server’s answer was larger than 64 MB.");
        // Refused, not lost: the query is not sent again, and the rest of the answer is not read.
        ASSERT_EQ(server.requests(path).size(), before + 1);
        EXPECT_TRUE(server.waitForDisconnect(server.requests(path).back().connectionID));
        // At most the limit, the string's growth and one paused batch were held.
        if (korvane::testing::PeakMemoryWatch::isMeaningful) {
            // With the 64 MB named in the message, the bound is 192 MB. Holding the whole
            // announced body of 512 MB would go past it.
            EXPECT_LT(memory.grownBytes(), 3 * GraphQLClient::maximumAnswerSize);
        }
    }
}
