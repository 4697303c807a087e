/*
 * Checks the chat data source on top of a real NetworkService, with a scripted server giving the
 * GraphQL answers. Each test queues a response, runs one operation through the ChatDataSource
 * interface, and compares both the operation that went out and the value mapped from the answer.
 * The response has to be queued before the operation runs. The later tests send the same failures
 * through every operation and check on which executor a caller resumes.
 */
#include "Concurrency/ThreadPool.h"
#include "GraphQLTestSupport.h"
#include "KorvaneClients/assistant/NetworkServiceChatDataSource.h"
#include "KorvaneClients/cache/GraphQLCacheGate.h"
#include "KorvaneClients/graphql/GraphQLResponseError.h"
#include "KorvaneClients/service/NetworkError.h"
#include "KorvaneClients/service/NetworkService.h"

#include <chrono>
#include <functional>
#include <limits>
#include <ostream>

using namespace korvane;
using namespace korvane::graphqltest;
using korvane::testing::ScriptedResponse;

namespace {

// What one request put on the wire.
struct Sent {
    std::string operationName;
    std::string query;
    std::optional<JSONValue> variables; // none when the request has no "variables"

    // An absent "variables" and an empty object are different values here, so the comparison also
    // catches a request that sends variables it should leave out.
    bool operator==(const Sent&) const = default;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as Sent. Without it a failed comparison would not print the operation in readable
// form.
void PrintTo(const Sent& s, std::ostream* os) {
    *os << s.operationName << " | " << s.query << " | "
        << (s.variables ? s.variables->compactJSONString() : std::string("(no variables)"));
}

// The server's times are seconds with a fraction, and the expected ones are whole milliseconds:
// 1700000000.5 becomes at(1700000000500).
std::chrono::system_clock::time_point at(std::int64_t milliseconds) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(milliseconds));
}

struct ChatDataSourceTest : GraphQLServiceTest {
    // Kept beside the data source because the mutation test also looks at the service's cache
    // gate.
    std::shared_ptr<NetworkService> service;
    // The chat models see the service only as their data source.
    std::shared_ptr<ChatDataSource> chatSource;
    // Points into chatSource without owning it, so it has to be set anew whenever that is
    // replaced.
    ChatDataSource* source = nullptr;

    // The service reads the client configuration as it is made.
    void SetUp() override {
        // The base class has to be set up first, since the service built on the next line reads
        // the configuration.
        GraphQLServiceTest::SetUp();
        use(NetworkService::CacheLocation::memory());
    }
    // Replaces the service and its data source together. A pointer copied from source earlier is
    // no longer valid after this.
    void use(NetworkService::CacheLocation location) {
        // The old data source was given the old service, so it is let go first. Otherwise it could
        // keep that service, and its cache, alive past the assignment below.
        chatSource.reset();
        service = std::make_shared<NetworkService>(std::move(location));
        chatSource = std::make_shared<NetworkServiceChatDataSource>(service);
        source = chatSource.get();
    }

    // Both arguments are raw JSON text, the contents of "data" and, if given, of "errors". A full
    // envelope, or a status other than 200, is queued on the server directly instead.
    void answerNext(const std::string& data, const std::string& errors = "") {
        server.enqueue(path, ScriptedResponse::json(200, answer(data, errors)));
    }

    Sent lastSent() const {
        auto requests = server.requests(path);
        // With no request recorded, an empty Sent is returned. The comparison then fails with a
        // readable message, where back() on an empty list would be undefined.
        if (requests.empty()) {
            return {};
        }
        // A body that is not JSON becomes a default value, and the fields looked up in it stay
        // empty.
        auto body = JSONValue::fromJSONString(requests.back().body).value_or(JSONValue());
        Sent s;
        // The lookup gives a pointer that is null when the key is missing, and the second
        // condition passes over values that are not strings.
        if (const JSONValue* name = body["operationName"]; name && name->stringValue()) {
            s.operationName = *name->stringValue();
        }
        if (const JSONValue* query = body["query"]; query && query->stringValue()) {
            s.query = *query->stringValue();
        }
        // Copied whole and without a check of its type, so that a request without the key remains
        // distinct from one with an empty object.
        if (const JSONValue* variables = body["variables"]) {
            s.variables = *variables;
        }
        return s;
    }
};

// The operation texts are compared with the sent query as whole strings, so a different field,
// order or space fails the test. Adjacent literals join with nothing between them, which is why a
// piece ends in a space where the query has one.
constexpr const char* chatListDocument =
    "query AssistantChatList($pagination: InputPagination!) { me { __typename id assistantChats(pagination: "
    "$pagination) { __typename edges { __typename id title updatedAt } pageInfo { __typename page pageSize "
    "totalCount totalPages hasNextPage hasPreviousPage } } } }";
constexpr const char* chatDocument = "query AssistantChat($id: String!) { me { __typename id "
                                     "assistantChat(id: $id) { __typename id title model "
                                     "lastPath messages createdAt updatedAt } } }";
constexpr const char* renameDocument = "mutation RenameAssistantChat($id: String!, $title: String!) { "
                                       "renameAssistantChat(id: $id, title: $title) { "
                                       "__typename id title updatedAt } }";
constexpr const char* deleteDocument =
    "mutation DeleteAssistantChat($id: String!) { deleteAssistantChat(id: $id) }";
// This operation takes no variables, and the tests expect the key to be missing from the request
// altogether.
constexpr const char* modelsDocument = "query AssistantModels { assistantModels { __typename id label "
                                       "provider isDefault efforts { __typename level "
                                       "isDefault } } }";
constexpr const char* skillsDocument = "query AssistantAiSkills { myAiSkills { __typename enabled sort skill "
                                       "{ __typename id slug name description } "
                                       "} }";
constexpr const char* creditsDocument = "query AssistantCredits { me { __typename id creditBalance } }";
constexpr const char* imageModelsDocument =
    "query AssistantImageModels { assistantImageModels { __typename id label provider isDefault } }";
// The id is a GraphQL Int, which is limited to 32 signed bits, while photoCard takes a 64-bit id.
// The photo card test covers both ends of that range.
constexpr const char* photoCardDocument =
    "query AssistantPhotoCard($id: Int!) { image(id: $id) { __typename id filename extension displayName "
    "aiTitle "
    "url fullsizeUrl thumbnailUrl width height blurhash rotation originalRotation editedImages { __typename "
    "url "
    "thumbnailUrl width height blurhash createdAt } capturedAt city country cameraMake cameraModel lensModel "
    "focalLength aperture exposureTime iso rate sizeBytes } }";

} // namespace

TEST_F(ChatDataSourceTest, ListsAndOpensStoredChats) {
    answerNext(
        R"({"me":{"__typename":"User","id":7,"assistantChats":{"__typename":"AssistantChatConnection","edges":[
        {"__typename":"AssistantChat","id":"chat_2","title":"Where to shoot","updatedAt":1700000000.5},
        {"__typename":"AssistantChat","id":"chat_1","title":"","updatedAt":1699000000}],
        "pageInfo":{"__typename":"PageInfo","page":2,"pageSize":20,"totalCount":60,"totalPages":3,
                    "hasNextPage":true,"hasPreviousPage":true}}}})");
    auto page = run(source->chats(2, 20));
    // The two arguments of chats travel together in one pagination object, the page first and its
    // size second.
    EXPECT_EQ(
        lastSent(),
        (Sent{"AssistantChatList", chatListDocument,
              JSONValue::object({{"pagination", JSONValue::object({{"page", 2}, {"pageSize", 20}})}})}));
    EXPECT_EQ(page.chats, (std::vector<AssistantChatSummary>{{"chat_2", "Where to shoot", at(1700000000500)},
                                                             {"chat_1", "", at(1699000000000)}}));
    EXPECT_TRUE(page.hasNextPage);

    answerNext(
        R"({"me":{"__typename":"User","id":7,"assistantChats":{"__typename":"AssistantChatConnection","edges":[],
        "pageInfo":{"__typename":"PageInfo","page":4,"pageSize":20,"totalCount":60,"totalPages":3,
                    "hasNextPage":false,"hasPreviousPage":true}}}})");
    // Page 4 lies beyond the three that exist. The answer is an empty page without a next one, and
    // not an error.
    page = run(source->chats(4, 20));
    EXPECT_TRUE(page.chats.empty());
    EXPECT_FALSE(page.hasNextPage);

    // The stored messages are handed on as the service's text, escapes resolved and nothing parsed.
    answerNext(
        R"({"me":{"__typename":"User","id":7,"assistantChat":{"__typename":"AssistantChat","id":"chat_1",
        "title":"Iceland “plans”","model":"gpt-5.5","lastPath":"/spots","messages":"[{\"id\":\"m1\",\"role\":\"user\"}]",
        "createdAt":1690000000,"updatedAt":1700000000.25}}})");
    auto opened = run(source->chat("chat_1"));
    EXPECT_EQ(lastSent(), (Sent{"AssistantChat", chatDocument, JSONValue::object({{"id", "chat_1"}})}));
    // The time in the result is updatedAt, 1700000000.25 seconds, and not createdAt, which is
    // 1690000000.
    EXPECT_EQ(opened.chat, (AssistantChatDetail{"chat_1", "Iceland “plans”", "gpt-5.5",
                                                R"([{"id":"m1","role":"user"}])", at(1700000000250)}));
    EXPECT_EQ(opened.credits, std::nullopt); // this query does not ask for the balance

    // An id the user has no chat under is an answer, not a failure.
    answerNext(R"({"me":{"__typename":"User","id":7,"assistantChat":null}})");
    // The optional chat inside the result is empty, while the call itself succeeds.
    EXPECT_EQ(run(source->chat("gone")).chat, std::nullopt);
    // Two lists and two openings make four requests, one for each call.
    EXPECT_EQ(server.requests(path).size(), 4u);
}

TEST_F(ChatDataSourceTest, RenamesAndDeletesThroughMutations) {
    // Declared before the disk cache is opened, so it is removed at the end of the test. The
    // service has to leave it before then, which the last line sees to.
    TemporaryFolder folder;
    use(NetworkService::CacheLocation::disk(folder.path));
    // The gate is read through this pointer below, so the test stops here if there is none.
    ASSERT_TRUE(service->cacheGate());

    answerNext(
        R"({"renameAssistantChat":{"__typename":"AssistantChat","id":"chat_1","title":"Iceland “plans”",
        "updatedAt":1700000001.5}})");
    auto renamed = run(source->renameChat("chat_1", "Iceland “plans”"));
    EXPECT_EQ(lastSent(), (Sent{"RenameAssistantChat", renameDocument,
                                JSONValue::object({{"id", "chat_1"}, {"title", "Iceland “plans”"}})}));
    // The summary is built from the answer to the mutation, whose time is 1700000001.5 seconds. No
    // second query is needed to learn it.
    EXPECT_EQ(renamed, (AssistantChatSummary{"chat_1", "Iceland “plans”", at(1700000001500)}));
    EXPECT_EQ(service->cacheGate()->generation(), 0u); // a rename leaves the cache as it is

    answerNext(R"({"deleteAssistantChat":true})");
    run(source->deleteChat("chat_1"));
    EXPECT_EQ(lastSent(),
              (Sent{"DeleteAssistantChat", deleteDocument, JSONValue::object({{"id", "chat_1"}})}));
    // A deletion the service confirms moves the generation on by one, from 0 to 1, whereas the
    // rename above left it alone.
    EXPECT_EQ(service->cacheGate()->generation(), 1u);

    // The service answered, but did not delete: that is no success.
    answerNext(R"({"deleteAssistantChat":false})");
    // A plain false carries no error list, so the data source itself has to turn it into a
    // failure. It uses the same kind as for an answer without data.
    auto refused = as<NetworkError>(failure(source->deleteChat("chat_1")));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), NetworkError::Case::noData);

    use(NetworkService::CacheLocation::memory()); // close the cache files before their folder goes
}

TEST_F(ChatDataSourceTest, ReadsTheAssistantsChoicesAndCredits) {
    // The first model lists four efforts. "max" is not a known level and "Low" is spelled with a
    // capital, so both are dropped without failing the model, and high and low remain. The default
    // flag of "max" goes with it.
    answerNext(R"({"assistantModels":[
        {"__typename":"AssistantModel","id":"gpt-5.5","label":"GPT 5.5","provider":"openai","isDefault":true,
         "efforts":[{"__typename":"AssistantEffort","level":"high","isDefault":false},
                    {"__typename":"AssistantEffort","level":"max","isDefault":true},
                    {"__typename":"AssistantEffort","level":"Low","isDefault":false},
                    {"__typename":"AssistantEffort","level":"low","isDefault":true}]},
        {"__typename":"AssistantModel","id":"claude","label":"Claude","provider":"anthropic","isDefault":false,
         "efforts":[]}]})");
    auto models = run(source->models());
    EXPECT_EQ(lastSent(), (Sent{"AssistantModels", modelsDocument, std::nullopt}));
    using E = AssistantEffort;
    // A model without efforts keeps an empty list and is still offered.
    EXPECT_EQ(models, (std::vector<AssistantModelOption>{
                          {"gpt-5.5", "GPT 5.5", true, {{E::high, false}, {E::low, true}}, "openai"},
                          {"claude", "Claude", false, {}, "anthropic"}}));

    // The sort values arrive as 3, 0, 1, 2, 1. The skill with 0 is disabled and is left out,
    // though it would otherwise come first. The others are put in ascending order.
    answerNext(R"({"myAiSkills":[
        {"__typename":"UserAiSkill","enabled":true,"sort":3,"skill":{"__typename":"AiSkill","id":30,"slug":"c","name":"C","description":"third"}},
        {"__typename":"UserAiSkill","enabled":false,"sort":0,"skill":{"__typename":"AiSkill","id":99,"slug":"off","name":"Off","description":""}},
        {"__typename":"UserAiSkill","enabled":true,"sort":1,"skill":{"__typename":"AiSkill","id":10,"slug":"a","name":"A","description":"first"}},
        {"__typename":"UserAiSkill","enabled":true,"sort":2,"skill":{"__typename":"AiSkill","id":20,"slug":"b","name":"B","description":"second"}},
        {"__typename":"UserAiSkill","enabled":true,"sort":1,"skill":{"__typename":"AiSkill","id":11,"slug":"a2","name":"A2","description":"tie"}}]})");
    auto skills = run(source->skills());
    EXPECT_EQ(lastSent(), (Sent{"AssistantAiSkills", skillsDocument, std::nullopt}));
    // The ids come out as 10, 11, 20, 30. Ids 10 and 11 share sort 1, so the sorting has to be
    // stable to keep them in this order.
    EXPECT_EQ(skills, (std::vector<AssistantSkillOption>{
                          {10, "a", "A", "first"},
                          {11, "a2", "A2", "tie"}, // equal sorts keep the server's order
                          {20, "b", "B", "second"},
                          {30, "c", "C", "third"}}));

    answerNext(R"({"assistantImageModels":[
        {"__typename":"AssistantImageModel","id":"gpt","label":"GPT Image","provider":"openai","isDefault":false},
        {"__typename":"AssistantImageModel","id":"gemini-nano-banana-3","label":"Nano","provider":"google","isDefault":true}]})");
    auto imageModels = run(source->imageModels());
    EXPECT_EQ(lastSent(), (Sent{"AssistantImageModels", imageModelsDocument, std::nullopt}));
    // The image models stay in the server's order: the default one is second and is not moved to
    // the front.
    EXPECT_EQ(imageModels,
              (std::vector<AssistantImageModelOption>{{"gpt", "GPT Image", "openai", false},
                                                      {"gemini-nano-banana-3", "Nano", "google", true}}));

    answerNext(R"({"me":{"__typename":"User","id":7,"creditBalance":1250}})");
    EXPECT_EQ(run(source->credits()), 1250);
    EXPECT_EQ(lastSent(), (Sent{"AssistantCredits", creditsDocument, std::nullopt}));
}

TEST_F(ChatDataSourceTest, PhotoCardsMapEveryFieldAndStayWithinTheServicesIdRange) {
    // 2147483647 is 2³¹ - 1, the largest id the argument can carry. Every field has a value here,
    // and the second edit has nulls for its thumbnail and blurhash.
    answerNext(R"({"image":{"__typename":"Image","id":2147483647,"filename":"IMG_0001.CR3","extension":"cr3",
        "displayName":"Sunrise","aiTitle":"Dawn over the fjord","url":"https://cdn.example/o.cr3",
        "fullsizeUrl":"https://cdn.example/f.jpg","thumbnailUrl":"https://cdn.example/t.jpg","width":6000,
        "height":4000,"blurhash":"LEHV6nWB2yk8","rotation":90,"originalRotation":270,"editedImages":[
          {"__typename":"EditedImage","url":"https://cdn.example/e1.jpg","thumbnailUrl":"https://cdn.example/e1t.jpg",
           "width":3000,"height":2000,"blurhash":"L1","createdAt":1700000100.5},
          {"__typename":"EditedImage","url":"https://cdn.example/e2.jpg","thumbnailUrl":null,"width":10,"height":20,
           "blurhash":null,"createdAt":1700000000}],
        "capturedAt":1699990000.25,"city":"Tromsø","country":"Norway","cameraMake":"Canon","cameraModel":"EOS R5",
        "lensModel":"RF 24-70mm F2.8","focalLength":35.5,"aperture":2.8,"exposureTime":"1/250","iso":400,
        "rate":4.5,"sizeBytes":52428800}})");
    auto card = run(source->photoCard(2147483647));
    EXPECT_EQ(lastSent(),
              (Sent{"AssistantPhotoCard", photoCardDocument, JSONValue::object({{"id", 2147483647}})}));
    // Designated initialisers must follow the order in which the members are declared, so a new
    // field belongs at its declared place. The times stay plain seconds here, unlike the time
    // points of the chats.
    PhotoCardDetails full{
        .id = 2147483647,
        .filename = "IMG_0001.CR3",
        .fileExtension = "cr3",
        .displayName = "Sunrise",
        .aiTitle = "Dawn over the fjord",
        .url = "https://cdn.example/o.cr3",
        .fullsizeUrl = "https://cdn.example/f.jpg",
        .thumbnailUrl = "https://cdn.example/t.jpg",
        .width = 6000,
        .height = 4000,
        .blurhash = "LEHV6nWB2yk8",
        .rotation = 90,
        .originalRotation = 270,
        .edits = {{"https://cdn.example/e1.jpg", "https://cdn.example/e1t.jpg", 3000, 2000, "L1",
                   1700000100.5},
                  {"https://cdn.example/e2.jpg", std::nullopt, 10, 20, std::nullopt, 1700000000.0}},
        .capturedAt = 1699990000.25,
        .city = "Tromsø",
        .country = "Norway",
        .cameraMake = "Canon",
        .cameraModel = "EOS R5",
        .lensModel = "RF 24-70mm F2.8",
        .focalLength = 35.5,
        .aperture = 2.8,
        .exposureTime = "1/250",
        .iso = 400,
        .rate = 4.5,
        .sizeBytes = 52428800.0,
    };
    EXPECT_EQ(card, full);

    // The opposite case: whatever may be null is null, and the remaining texts are empty or short.
    answerNext(R"({"image":{"__typename":"Image","id":-5,"filename":"a.jpg","extension":"","displayName":"",
        "aiTitle":null,"url":"https://cdn.example/a.jpg","fullsizeUrl":null,"thumbnailUrl":null,"width":null,
        "height":null,"blurhash":null,"rotation":0,"originalRotation":0,"editedImages":[],"capturedAt":null,
        "city":null,"country":null,"cameraMake":null,"cameraModel":null,"lensModel":null,"focalLength":null,
        "aperture":null,"exposureTime":null,"iso":null,"rate":null,"sizeBytes":0}})");
    card = run(source->photoCard(-2147483648));
    // The smallest 32-bit value still goes out. It is written as a 64-bit integer because
    // 2147483648, before the minus sign, does not fit in an int.
    EXPECT_EQ(lastSent().variables, JSONValue::object({{"id", std::int64_t(-2147483648)}}));
    // The id is -5, taken from the answer and not from the argument. Members not named keep their
    // defaults, so a null from the server has to match an untouched member, while empty strings
    // stay empty strings.
    EXPECT_EQ(card, (PhotoCardDetails{.id = -5,
                                      .filename = "a.jpg",
                                      .fileExtension = "",
                                      .displayName = "",
                                      .url = "https://cdn.example/a.jpg",
                                      .sizeBytes = 0.0}));

    answerNext(R"({"image":null})");
    EXPECT_EQ(run(source->photoCard(12)), std::nullopt);
    // Remembers how many requests have gone out, as the ids below must add none.
    ASSERT_EQ(server.requests(path).size(), 3u);

    // Ids the service's 32-bit argument cannot carry are answered at once.
    for (std::int64_t id :
         {std::int64_t(2147483648), std::int64_t(-2147483649), std::numeric_limits<std::int64_t>::max()}) {
        // The first two ids lie one step outside the range on either side. No answer is queued for
        // them, and the result is the same empty card as for an unknown image.
        EXPECT_EQ(run(source->photoCard(id)), std::nullopt) << id;
    }
    EXPECT_EQ(server.requests(path).size(), 3u);
}

TEST_F(ChatDataSourceTest, FailuresOfEveryOperationAreTheAnswersErrors) {
    using Operation = std::function<Async<void>(ChatDataSource&)>;
    // Each operation is wrapped in a coroutine that awaits it and drops the result, which gives
    // all nine one type for the table. The lambdas capture nothing, and the reference they take is
    // to the fixture's data source, which outlives each run.
    const std::pair<const char*, Operation> operations[] = {
        {"chat", [](ChatDataSource& s) -> Async<void> { co_await s.chat("c"); }},
        {"chats", [](ChatDataSource& s) -> Async<void> { co_await s.chats(1, 20); }},
        {"deleteChat", [](ChatDataSource& s) -> Async<void> { co_await s.deleteChat("c"); }},
        {"renameChat", [](ChatDataSource& s) -> Async<void> { co_await s.renameChat("c", "t"); }},
        {"models", [](ChatDataSource& s) -> Async<void> { co_await s.models(); }},
        {"skills", [](ChatDataSource& s) -> Async<void> { co_await s.skills(); }},
        {"credits", [](ChatDataSource& s) -> Async<void> { co_await s.credits(); }},
        {"imageModels", [](ChatDataSource& s) -> Async<void> { co_await s.imageModels(); }},
        {"photoCard", [](ChatDataSource& s) -> Async<void> { co_await s.photoCard(1); }},
    };
    // A complete response body with the error expected from it. In the first case the suspension
    // is the second error in the list, and still decides both the kind and the message. Without
    // any errors, null data is reported as missing. Otherwise the message of the GraphQL error is
    // used.
    struct Case {
        std::string body;
        NetworkError::Case error;
        std::string message;
    } cases[] = {
        {R"({"data":null,"errors":[{"message":"Oops","extensions":{"code":"X"}},)"
         R"({"message":"Suspended.","extensions":{"reason":"account_suspended"}}]})",
         NetworkError::Case::accountSuspended, "Suspended."},
        {R"({"data":null})", NetworkError::Case::noData, "No data returned"},
        {R"({"data":null,"errors":[{"message":"Oops"}]})", NetworkError::Case::graphQL, "Oops"},
    };
    for (const auto& [name, operation] : operations) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.body);
            // The bodies are whole envelopes already, so they are queued without answerNext.
            server.enqueue(path, ScriptedResponse::json(200, c.body));
            auto error = as<NetworkError>(failure(operation(*source)));
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), c.error);
            EXPECT_STREQ(error->what(), c.message.c_str());
        }
    }
    // Nine operations with three bodies each make 27 requests, so no failure was tried again.
    EXPECT_EQ(server.requests(path).size(), std::size(operations) * std::size(cases));

    // A suspension wins over data that came with it.
    const std::string suspended = R"([{"message":"Suspended.","extensions":{"reason":"account_suspended"}}])";
    answerNext(R"({"me":{"__typename":"User","id":7,"creditBalance":3}})", suspended);
    EXPECT_EQ(as<NetworkError>(failure(source->credits()))->kind(), NetworkError::Case::accountSuspended);
    // The deletion reports true here, yet the caller gets the suspension and not a success.
    answerNext(R"({"deleteAssistantChat":true})", suspended);
    EXPECT_EQ(as<NetworkError>(failure(source->deleteChat("c")))->kind(),
              NetworkError::Case::accountSuspended);

    // Data with an unrelated error is still the data.
    const std::string unrelated = R"([{"message":"Partial outage","path":["me","creditBalance"]}])";
    // The error names the very field that was asked for, but the value is there and no suspension
    // is reported, so the value is returned.
    answerNext(R"({"me":{"__typename":"User","id":7,"creditBalance":3}})", unrelated);
    EXPECT_EQ(run(source->credits()), 3);
    answerNext(R"({"assistantImageModels":[]})", unrelated);
    EXPECT_TRUE(run(source->imageModels()).empty());
    answerNext(R"({"renameAssistantChat":{"__typename":"AssistantChat","id":"c","title":"t","updatedAt":1}})",
               unrelated);
    EXPECT_EQ(run(source->renameChat("c", "t")).title, "t");

    // Failures of the exchange itself reach the caller as the client reported them.
    server.enqueue(path,
                   ScriptedResponse{.status = 503, .headers = {{"X-Trace-ID", "trace-503"}}, .body = "busy"});
    // The error is a GraphQLResponseError and not a NetworkError: an HTTP failure is not
    // translated into the kinds checked above.
    auto status = as<GraphQLResponseError>(failure(source->models()));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind(), GraphQLResponseError::Kind::invalidResponseCode);
    // The error keeps the facts of the response: the status, the trace id from its header, the
    // path and the body text.
    EXPECT_EQ(status->response(), (HTTPResponseFacts{503, "trace-503", path, "busy"}));
}

TEST_F(ChatDataSourceTest, CallersOffTheMainExecutorGetTheAnswerWhereTheyAre) {
    answerNext(R"({"me":{"__typename":"User","id":7,"creditBalance":5}})");
    // The coroutine starts on the thread pool, away from the main executor that the other tests
    // run on. Capturing this is sound because the test waits for the task before it ends.
    auto task = spawn(ThreadPool::shared(), [this]() -> Async<std::pair<std::int64_t, bool>> {
        std::int64_t credits = co_await source->credits();
        // Evaluated after the await, so it tells where the coroutine resumed and not where it
        // began. Had it come back on the main executor, the flag would be false.
        co_return std::pair(credits, ThreadPool::shared().isCurrent() && !GuiThread::isCurrent());
    });
    // Running the loop until the task is done also lets any work meant for the main executor
    // proceed in the meantime.
    EXPECT_EQ(loop.run(task), std::pair(std::int64_t(5), true));
}
