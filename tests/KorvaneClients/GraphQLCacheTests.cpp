/*
 * Tests the GraphQL cache from its files on disk up to the network service that reads and writes
 * through it. Stored records belong to one declared account, and a gate shared by the caches
 * stands between them and the callers. Changing the account or resetting closes the gate, raises
 * its generation and starts a wipe, and the gate opens again when the wipe is done. Work carries
 * the generation it began in, so a late write or wipe can be told from a current one. Wipes run as
 * tasks, so most tests drive the loop until the gate is ready before they look further.
 */
#include "GraphQLTestSupport.h"
#include "KorvaneClients/cache/GatedNormalizedCache.h"
#include "KorvaneClients/cache/GraphQLCacheGate.h"
#include "KorvaneClients/cache/InMemoryNormalizedCache.h"
#include "KorvaneClients/graphql/GraphQLStore.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/cache/GraphQLCacheFiles.h"
#include "KorvaneGraphQL/ResponseObject.h"
#include "KorvaneGraphQL/operations/queries/DesktopFirstRunQuery.h"

#include <fstream>
#include <limits>

using namespace korvane;
using namespace korvane::graphqltest;
using korvane::KorvaneAPI::DesktopFirstRunQuery;
using korvane::testing::ScriptedResponse;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the next step already
    // finds the complete file. An existing file is truncated.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string firstRunFor(int account) {
    std::string data = firstRunData;
    // Swaps the six characters of "id":7 for the given account, at the first match only. Should
    // the sample data lose that text, find returns npos and replace throws, so the tests cannot go
    // on with the wrong account unnoticed.
    data.replace(data.find("\"id\":7"), 6, "\"id\":" + std::to_string(account));
    return answer(data);
}

struct GraphQLCacheTest : GraphQLServiceTest {
    TemporaryFolder folder;

    // Version 2 with a limit of 67,108,864 bytes. A new object is made on each call; what carries
    // over from one call to the next is the content of the folder.
    GraphQLCacheFiles files() const { return {folder.path, 2, 67'108'864}; }
    bool waitUntil(const std::function<bool()>& done) { return loop.runUntil(done); }
};

// A cache that cannot be emptied, as a database on a disk that went read-only.
struct UnclearableCache final : NormalizedCache {
    GraphQLRecordSet loadRecords(const std::vector<std::string>&) override { return {}; }
    std::set<std::string> merge(const GraphQLRecordSet&, std::optional<std::uint64_t>) override { return {}; }
    void removeRecord(const std::string&) override {}
    void removeRecords(const std::string&) override {}
    // The one operation here that fails. The others succeed without doing anything, so an
    // exception seen by the test must come from clearing.
    void clear() override { throw std::runtime_error("read-only"); }
};

} // namespace

TEST_F(GraphQLCacheTest, PreparingKeepsOnlyTheCurrentVersionOfAnOwnedDatabase) {
    const fs::path dir = folder.path;
    // A mix of an older version, a name whose version is no number, an unrelated file, the current
    // name without an extension, and the current database.
    for (const char* name : {"graphql-cache-v1.sqlite", "graphql-cache-v1.owner", "graphql-cache-vX.sqlite",
                             "notes.txt", "graphql-cache-v2", "graphql-cache-v2.sqlite"}) {
        writeFile(dir / name, "x");
    }
    // The owner is read without the surrounding white space: "  account-7\n" gives "account-7".
    writeFile(dir / "graphql-cache-v2.owner", "  account-7\n");
    EXPECT_EQ(files().prepare(), "account-7");
    for (const char* gone : {"graphql-cache-v1.sqlite", "graphql-cache-v1.owner"}) {
        EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    }
    // Removal goes by the exact form of the name: a number after the v and a known extension.
    // Whatever does not fit that form is left alone, even in the same folder.
    for (const char* kept :
         {"graphql-cache-vX.sqlite", "notes.txt", "graphql-cache-v2", "graphql-cache-v2.sqlite"}) {
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    }

    // Exactly at the limit it stays; one byte more and it goes, while the owner is still answered.
    fs::resize_file(dir / "graphql-cache-v2.sqlite", 67'108'864);
    EXPECT_EQ(files().prepare(), "account-7");
    EXPECT_TRUE(fs::exists(dir / "graphql-cache-v2.sqlite"));
    fs::resize_file(dir / "graphql-cache-v2.sqlite", 67'108'865);
    // SQLite keeps a write-ahead log beside its database, and the log has to go with it so that it
    // is not found next to a new database later.
    writeFile(dir / "graphql-cache-v2.sqlite-wal", "x");
    EXPECT_EQ(files().prepare(), "account-7");
    EXPECT_FALSE(fs::exists(dir / "graphql-cache-v2.sqlite"));
    EXPECT_FALSE(fs::exists(dir / "graphql-cache-v2.sqlite-wal"));

    // A marker of white space belongs to nobody, and neither does the database.
    writeFile(dir / "graphql-cache-v2.sqlite", "x");
    writeFile(dir / "graphql-cache-v2.owner", " \n\t ");
    EXPECT_EQ(files().prepare(), std::nullopt);
    EXPECT_FALSE(fs::exists(dir / "graphql-cache-v2.sqlite"));
}

TEST_F(GraphQLCacheTest, DeclaringAnAccountOpensOnlyOnItsOwnRecords) {
    auto base = std::make_shared<InMemoryNormalizedCache>();
    // The wipes start on the test loop, so that the gate can be seen between closing and the wipe.
    auto gate = std::make_shared<GraphQLCacheGate>(files(), "A", &loop);
    auto store = std::make_shared<GraphQLStore>(
        std::make_shared<GatedNormalizedCache>(base, GatedNormalizedCache::Base::memory, gate));
    // Written straight to the base, and read back from it below, so the records can be counted
    // even while the gate is closed.
    base->merge({{"QUERY_ROOT.x", JSONValue::object({{"a", 1}})}}, std::nullopt);
    auto records = [&] { return base->loadRecords({"QUERY_ROOT.x"}).size(); };

    gate->declare("A", store); // the records are A's: open at once, nothing cleared
    EXPECT_TRUE(gate->isReady());
    EXPECT_EQ(gate->generation(), 0u);
    EXPECT_EQ(records(), 1u);

    gate->declare("B", store);
    EXPECT_FALSE(gate->isReady()); // closed at once, before the wipe has run
    EXPECT_EQ(records(), 1u);
    // The marker goes before the records do. If the program ended between the two steps, the
    // remaining records would not be taken for A's at the next start.
    EXPECT_EQ(files().readOwner(), std::nullopt); // A's records are no longer marked as anyone's
    // Driving the loop is what lets the wipe run; until here it was merely queued.
    ASSERT_TRUE(waitUntil([&] { return gate->isReady(); }));
    EXPECT_EQ(records(), 0u);
    // The new owner is bound in the gate and in the marker file once the old records are gone.
    EXPECT_EQ(gate->owner(), "B");
    EXPECT_EQ(files().readOwner(), "B");

    gate->declare("B", store); // no change, nothing happens
    EXPECT_EQ(gate->generation(), 1u);

    // Having no account is a state of its own: leaving B wipes again, raises the generation from 1
    // to 2 and leaves no marker.
    gate->declare(std::nullopt, store);
    ASSERT_TRUE(waitUntil([&] { return gate->isReady(); }));
    EXPECT_EQ(gate->owner(), std::nullopt);
    EXPECT_EQ(files().readOwner(), std::nullopt);
    EXPECT_EQ(gate->generation(), 2u);
}

TEST(InMemoryNormalizedCacheTest, ARecordReadsBackAsItWasWrittenAndMergesFieldByField) {
    InMemoryNormalizedCache cache;
    // Each kind of value, and those whose text reads back as another kind or not at all.
    const std::vector<JSONValue> values{
        JSONValue::object(
            {{"__typename", "ExistingUploadIdentity"}, {"clientKey", "a/b\"c\u00e9"}, {"imageId", 7}}),
        JSONValue::object({{"whole", 1.0}, {"zero", -0.0}, {"fraction", 0.1}, {"large", 9007199254740993.0}}),
        JSONValue::object(
            {{"list", JSONValue::array({1, 2.0, nullptr, true, "x"})}, {"nested", JSONValue::object({})}}),
        JSONValue::object({{"infinite", std::numeric_limits<double>::infinity()}}),
        JSONValue::array({JSONValue::object({{"k", false}})}),
        JSONValue("text"),
    };
    GraphQLRecordSet written;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The keys are r0 to r5, in the order of the values above; r0 and r1 are used again
        // further down.
        written.emplace("r" + std::to_string(i), values[i]);
    }
    // The merge answers with the keys it changed, and in an empty cache that is all six.
    EXPECT_EQ(cache.merge(written, std::nullopt).size(), values.size());
    std::vector<std::string> keys;
    for (const auto& [key, value] : written) {
        keys.push_back(key);
    }
    const GraphQLRecordSet read = cache.loadRecords(keys);
    // Stops the test on a difference, since the lookups with at() below would throw for a missing
    // key.
    ASSERT_EQ(read.size(), written.size());
    for (const auto& [key, value] : written) {
        SCOPED_TRACE(key);
        EXPECT_EQ(read.at(key), value);
        // The kind is checked apart from equality, so that a 1.0 coming back as a whole number is
        // noticed even where the two compare equal.
        EXPECT_EQ(read.at(key).kind(), value.kind());
        // Goes one level deep: the direct members of an object are checked for their kind, while
        // the elements inside "list" are covered by equality alone.
        if (const auto* object = value.objectValue()) {
            for (const auto& [name, member] : *object) {
                EXPECT_EQ((*read.at(key)[name]).kind(), member.kind()) << name;
            }
        }
    }

    // A merge keeps the fields it does not name and tells only the records it changed.
    EXPECT_EQ(cache.merge({{"r0", JSONValue::object({{"imageId", 8}, {"added", 2.0}})},
                           {"r1", JSONValue::object({{"whole", 1.0}})}},
                          std::nullopt),
              std::set<std::string>{"r0"});
    // Of r0, imageId went from 7 to 8 and "added" is new, while the two unnamed fields stayed. The
    // merge into r1 wrote the 1.0 it already held, so r1 was not reported as changed.
    EXPECT_EQ(cache.loadRecords({"r0"}).at("r0"), JSONValue::object({{"__typename", "ExistingUploadIdentity"},
                                                                     {"clientKey", "a/b\"c\u00e9"},
                                                                     {"imageId", 8},
                                                                     {"added", 2.0}}));
    cache.removeRecord("r0");
    // An unknown key is simply absent from the result; it is no error and yields no empty record.
    EXPECT_TRUE(cache.loadRecords({"r0", "missing"}).empty());
}

TEST(InMemoryNormalizedCacheTest, RecordsPastTheLimitGoLeastRecentlyUsedFirst) {
    const auto answer = [](std::size_t length) {
        return JSONValue::object({{"v", std::string(length, 'x')}});
    };
    // The cost of one record is measured and not written down as a number, so the test does not
    // depend on how the cache counts its overhead. It holds for r1 to r5 alike because their keys
    // have the same length.
    std::size_t one = 0;
    {
        InMemoryNormalizedCache measure;
        measure.merge({{"r1", answer(100)}}, std::nullopt);
        one = measure.storedBytes();
    }
    // Room for exactly three records of the measured size.
    InMemoryNormalizedCache cache(3 * one);
    // Looks at the contents through loadRecords and so changes the order of use: the records found
    // become the most recent, in the order of the keys asked for. The evictions below depend on
    // this.
    const auto kept = [&] {
        std::set<std::string> keys;
        for (const auto& [key, value] : cache.loadRecords({"r1", "r2", "r3", "r4", "r5", "big"})) {
            keys.insert(key);
        }
        return keys;
    };
    const auto write = [&](const std::string& key, std::size_t length = 100) {
        cache.merge({{key, answer(length)}}, std::nullopt);
    };

    write("r1");
    write("r2");
    write("r3");
    EXPECT_EQ(cache.storedBytes(), 3 * one);
    (void)cache.loadRecords({"r1"}); // a read counts as a use
    // With r1 just read, r2 is the oldest and makes way.
    write("r4");
    EXPECT_EQ(kept(), (std::set<std::string>{"r1", "r3", "r4"})); // reading touches all three again
    write("r3");                                                  // unchanged: still a use
    (void)cache.loadRecords({"r4"});
    // Since the last look r3 was written and r4 read, so r1 is now the oldest and is the one to
    // go.
    write("r5");
    EXPECT_EQ(kept(), (std::set<std::string>{"r3", "r4", "r5"}));

    // A record grown by a merge makes room for itself.
    cache.merge({{"r5", JSONValue::object({{"w", std::string(100, 'y')}})}}, std::nullopt);
    // The look before touched r3, r4 and r5 in that order. The second field roughly doubles r5,
    // which needs the room of one more record, and r3 gives it up.
    EXPECT_EQ(kept(), (std::set<std::string>{"r4", "r5"}));
    EXPECT_LE(cache.storedBytes(), 3 * one);

    // A record larger than the whole limit is not kept, nor is the version it replaces.
    write("big", 4 * one);
    // r4 is already stored here, and growing it past the whole limit removes it altogether. That
    // r5 survives shows that a record too large to keep does not push out the others first.
    write("r4", 4 * one);
    EXPECT_EQ(kept(), (std::set<std::string>{"r5"}));

    // Removals give their room back: three records fit again after them, and after a clear.
    cache.removeRecords("r");
    // The argument is a pattern and not a full key: "r" removed r5. The byte count must come back
    // to zero, or later records would be evicted too early.
    EXPECT_EQ(cache.storedBytes(), 0u);
    write("r1");
    write("r2");
    write("r3");
    EXPECT_EQ(kept(), (std::set<std::string>{"r1", "r2", "r3"}));
    cache.removeRecord("r2");
    EXPECT_EQ(cache.storedBytes(), 2 * one);
    cache.clear();
    // A clear that left the count at two records would leave room for one more, and these three
    // writes would then evict something.
    write("r1");
    write("r2");
    write("r3");
    EXPECT_EQ(kept(), (std::set<std::string>{"r1", "r2", "r3"}));
}

TEST_F(GraphQLCacheTest, WorkOfAnOlderGenerationIsDropped) {
    auto base = std::make_shared<InMemoryNormalizedCache>();
    // Without files and without a known owner, the gate works on memory alone.
    auto gate = std::make_shared<GraphQLCacheGate>(std::nullopt, std::nullopt);
    // This cache and the one inside the store share the same base and the same gate, so a reset
    // through the store also affects merges made here.
    GatedNormalizedCache cache(base, GatedNormalizedCache::Base::memory, gate);
    auto store = std::make_shared<GraphQLStore>(
        std::make_shared<GatedNormalizedCache>(base, GatedNormalizedCache::Base::memory, gate));
    gate->declare("A", store);
    ASSERT_TRUE(waitUntil([&] { return gate->isReady(); }));
    // Remembers the generation before the reset, as a request under way at that time would.
    const std::uint64_t stale = gate->generation();
    gate->resetAndRebind(store);
    ASSERT_TRUE(waitUntil([&] { return gate->isReady(); }));

    // A merge from before the reset changes nothing; one of the current generation lands.
    EXPECT_TRUE(cache.merge({{"k", JSONValue::object({{"v", 1}})}}, stale).empty());
    // Asks the base directly: an empty answer from the gated cache could also mean that the record
    // is there but hidden.
    EXPECT_TRUE(base->loadRecords({"k"}).empty());
    EXPECT_EQ(cache.merge({{"k", JSONValue::object({{"v", 1}})}}, gate->generation()),
              std::set<std::string>{"k"});

    // A wipe that ends after a newer reset leaves the gate closed.
    gate->resetAndRebind(store);
    const std::uint64_t current = gate->generation();
    // Moves the generation on, so the value held in current is outdated before the wipe below uses
    // it.
    gate->declare("B", store);
    loop.run([&]() -> Async<void> { co_await gate->wipeAndBind(store, current, DeclaredAccount::of("A")); });
    // The late wipe asked to bind account A and must not succeed, since B was declared after it.
    EXPECT_NE(gate->owner(), std::optional<std::string>("A"));

    // An operation is read outside cache-and-network only once it was answered in this generation.
    ASSERT_TRUE(waitUntil([&] { return gate->isReady(); }));
    auto operation = GraphQLOperation::of(DesktopFirstRunQuery());
    auto cacheFirst = GraphQLFetchBehaviour::of(GraphQLCachePolicy::cacheFirst);
    // Cache-and-network may read at once, as its answer from the server follows anyway.
    // Cache-first could stop at what the cache holds and therefore needs the mark.
    EXPECT_TRUE(gate->canRead(operation, GraphQLFetchBehaviour::cacheAndNetwork(), gate->generation()));
    EXPECT_FALSE(gate->canRead(operation, cacheFirst, gate->generation()));
    gate->markAnswered(operation, gate->generation());
    EXPECT_TRUE(gate->canRead(operation, cacheFirst, gate->generation()));
    // The mark counts for its own generation, so the same operation is refused for the one before.
    EXPECT_FALSE(gate->canRead(operation, cacheFirst, gate->generation() - 1));
}

TEST_F(GraphQLCacheTest, AClearThatFailsClosesTheGateAndReachesTheCaller) {
    auto gate = std::make_shared<GraphQLCacheGate>(std::nullopt, std::nullopt);
    auto store = std::make_shared<GraphQLStore>(std::make_shared<InMemoryNormalizedCache>());
    gate->declare("A", store);
    ASSERT_TRUE(waitUntil([&] { return gate->isReady(); }));
    // Awaits the whole wipe, so the gate is open again on return without a further wait. The owner
    // stays A, because a reset is not a change of account.
    loop.run([&]() -> Async<void> { co_await gate->resetAndWipe(store); });
    EXPECT_TRUE(gate->isReady());
    EXPECT_EQ(gate->owner(), std::optional<std::string>("A"));

    // The same gate with a store whose cache cannot be emptied, so the failure starts from a gate
    // that was open and bound.
    auto broken = std::make_shared<GraphQLStore>(std::make_shared<UnclearableCache>());
    EXPECT_THROW(loop.run([&]() -> Async<void> { co_await gate->resetAndWipe(broken); }), std::runtime_error);
    // After a failed wipe old records may still be present, so the gate stays closed and reports
    // the failure instead of opening on them.
    EXPECT_TRUE(gate->hasFailed());
    EXPECT_FALSE(gate->isReady());
}

TEST_F(GraphQLCacheTest, AnAnswerForOneAccountIsNeverServedToAnother) {
    // Captured by reference in the route's handler, which builds its answer when a request
    // arrives. Assigning a new number here changes who the server answers for from then on.
    int account = 1;
    server.route(path, [&](const korvane::testing::RecordedRequest&) {
        return ScriptedResponse::json(200, firstRunFor(account));
    });
    auto fetchCacheFirst = [&](NetworkService& service) {
        return run(service.fetch(DesktopFirstRunQuery(), GraphQLCachePolicy::cacheFirst, true)).me().id();
    };
    // Reads the stream to its end and lists pairs of account id and whether the value came from
    // the cache. {1, true}, {1, false} means a cached value followed by the server's.
    auto cachedFetchAll = [&](NetworkService& service) {
        return run([&]() -> Async<std::vector<std::pair<std::int64_t, bool>>> {
            auto stream = service.cachedFetch(DesktopFirstRunQuery(), true);
            std::vector<std::pair<std::int64_t, bool>> seen;
            for (;;) {
                auto next = co_await stream.next();
                if (!next) {
                    break;
                }
                seen.emplace_back(next->data.me().id(), next->isFromCache);
            }
            co_return seen;
        }());
    };
    {
        // The service lives in this block and is destroyed at its end, before the next one opens
        // the same folder, as when the program is restarted.
        NetworkService service(NetworkService::CacheLocation::disk(folder.path));
        service.declareAccount("1");
        ASSERT_TRUE(waitUntil([&] { return service.cacheGate()->isReady(); }));
        using Seen = std::vector<std::pair<std::int64_t, bool>>;
        // The first fetch finds nothing stored, so the server's value is the only one; the second
        // fetch gets the stored value ahead of it.
        EXPECT_EQ(cachedFetchAll(service), (Seen{{1, false}}));
        EXPECT_EQ(cachedFetchAll(service), (Seen{{1, true}, {1, false}}));
        const auto sent = server.requestCount();
        EXPECT_EQ(fetchCacheFirst(service), 1);
        EXPECT_EQ(server.requestCount(), sent); // answered from the cache

        account = 2;
        service.declareAccount("2");
        // There is no wait for the gate on purpose: the fetch falls into the account change and
        // must still not see account 1's records.
        EXPECT_EQ(fetchCacheFirst(service), 2); // the gate is closed or wiped: from the server
        EXPECT_EQ(server.requestCount(), sent + 1);
        ASSERT_TRUE(waitUntil([&] { return service.cacheGate()->isReady(); }));
        // The answer fetched during the change is not served from the cache either; the first
        // value comes from the server.
        EXPECT_EQ(cachedFetchAll(service), (Seen{{2, false}}));
    }
    // The next start finds account 2's records on disk: served to 2, never to 1.
    {
        NetworkService service(NetworkService::CacheLocation::disk(folder.path));
        service.declareAccount("2");
        // The owner on disk matches the declared account, so no wipe is needed and the gate is
        // open without running the loop.
        EXPECT_TRUE(service.cacheGate()->isReady());
        EXPECT_EQ(cachedFetchAll(service).front(), std::make_pair(std::int64_t(2), true));
    }
    {
        NetworkService service(NetworkService::CacheLocation::disk(folder.path));
        account = 1;
        service.declareAccount("1");
        ASSERT_TRUE(waitUntil([&] { return service.cacheGate()->isReady(); }));
        using Seen = std::vector<std::pair<std::int64_t, bool>>;
        // The records found on disk were account 2's, so they were wiped and account 1 gets a
        // server value alone.
        EXPECT_EQ(cachedFetchAll(service), (Seen{{1, false}}));
    }
}

TEST_F(GraphQLCacheTest, AWriteBegunBeforeAnAccountChangeIsDropped) {
    NetworkService service(NetworkService::CacheLocation::disk(folder.path));
    service.declareAccount("1");
    ASSERT_TRUE(waitUntil([&] { return service.cacheGate()->isReady(); }));

    // Account 1's answer is held at the server while the account changes.
    ScriptedResponse held = ScriptedResponse::json(200, firstRunFor(1));
    // This gate is the server's means of holding back an answer and has nothing to do with the
    // cache gate.
    held.gate = "answer";
    // The queued answer goes to the first request, and the route below serves those that come
    // after it.
    server.enqueue(path, held);
    server.route(path, ScriptedResponse::json(200, firstRunFor(2)));
    auto first = spawn(loop, [&]() -> Async<std::int64_t> {
        auto stream = service.cachedFetch(DesktopFirstRunQuery(), true);
        auto value = co_await stream.next();
        co_return value->data.me().id();
    });
    // The request has to reach the server before the account changes, otherwise it would not
    // belong to the old generation.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    service.declareAccount("2");
    // The cache is open again when the held answer arrives, so a closed gate is not what keeps the
    // write out; its older generation is.
    ASSERT_TRUE(waitUntil([&] { return service.cacheGate()->isReady(); }));
    server.openGate("answer");
    EXPECT_EQ(loop.run(first), 1); // the caller still gets what it asked for...

    // ...but the cache never holds it for account 2.
    auto second = loop.run([&]() -> Async<bool> {
        auto stream = service.cachedFetch(DesktopFirstRunQuery(), true);
        auto value = co_await stream.next();
        // The first value is enough: had account 1's answer been stored, it would come first and
        // be marked as cached.
        co_return value->isFromCache;
    });
    EXPECT_FALSE(second);
}
