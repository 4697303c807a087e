/*
 * Checks the store of items attached to a chat as context: at most six distinct ones, told apart
 * by kind and id. Adding, toggling, removing and replacing differ in what they return, whether
 * they record a rejection and when observers are told. The cases capture the last of these with
 * `tells`, which wraps a read and a change and reports whether the change notified.
 */
#include "KorvaneAppCore/assistant/ChatContextStore.h"
#include "Observation/ObservationTracking.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace korvane;

namespace {

AssistantContextRefData photo(std::int64_t id, std::string label = "photo") {
    return {AssistantEntityKind::photo, id, std::move(label), std::nullopt};
}

// Both ends are included, so `photos(1, 6)` fills a store exactly.
std::vector<AssistantContextRefData> photos(std::int64_t from, std::int64_t to) {
    std::vector<AssistantContextRefData> refs;
    for (auto id = from; id <= to; ++id) {
        refs.push_back(photo(id));
    }
    return refs;
}

// Whether `change` told an observer of what `read` reads.
bool tells(const std::function<void()>& read, const std::function<void()>& change) {
    // The flag is shared because the callback may stay registered after this function returns when
    // the change tells nobody. It is read right after the change, so only immediate notifications
    // count.
    auto told = std::make_shared<bool>(false);
    withObservationTracking(read, [told] { *told = true; });
    change();
    return *told;
}

TEST(ChatContextStore, ASeventhDistinctItemIsRefusedAndTheSixStay) {
    ChatContextStore store(photos(1, 6));
    ASSERT_TRUE(store.isFull());
    const auto six = store.refs();

    // Starts as true so that the check below can only pass if `add` really returned false.
    bool attached = true;
    EXPECT_TRUE(tells([&] { store.lastRejection(); }, [&] { attached = store.add(photo(7)); }));
    EXPECT_FALSE(attached);
    EXPECT_EQ(store.refs(), six);
    EXPECT_EQ(store.lastRejection(), ChatContextStore::Rejection::full);

    // A second refusal records nothing new.
    EXPECT_FALSE(tells([&] { store.lastRejection(); }, [&] { attached = store.add(photo(8)); }));
    EXPECT_FALSE(attached);
    EXPECT_FALSE(store.contains("photo:8"));
}

TEST(ChatContextStore, AnAttachedItemOnAFullStoreIsAcceptedAndKeepsItsFirstLabel) {
    ChatContextStore store(photos(1, 6));
    EXPECT_FALSE(store.add(photo(7)));
    // Reads both properties, so a notification from either one would be caught.
    EXPECT_FALSE(tells([&] { store.refs(), store.lastRejection(); },
                       [&] { EXPECT_TRUE(store.add(photo(3, "renamed"))); }));
    EXPECT_EQ(store.refs()[2].label, "photo");
    // The earlier refusal stays: accepting an attached item is no change of the references.
    EXPECT_EQ(store.lastRejection(), ChatContextStore::Rejection::full);
}

TEST(ChatContextStore, RemovingAnyKeyClearsTheRejection) {
    // The first key is attached and the second matches nothing; the rejection goes in both cases.
    for (const char* key : {"photo:2", "album:99"}) {
        SCOPED_TRACE(key);
        ChatContextStore store(photos(1, 6));
        EXPECT_FALSE(store.add(photo(7)));
        // Removing tells of the references even when nothing matched.
        EXPECT_TRUE(tells([&] { store.refs(); }, [&] { store.remove(key); }));
        EXPECT_EQ(store.lastRejection(), std::nullopt);
    }
    ChatContextStore store(photos(1, 6));
    EXPECT_FALSE(store.add(photo(7)));
    store.remove("photo:2");
    // The removal made room, so the item refused before now goes in at the end.
    EXPECT_TRUE(store.add(photo(7)));
    EXPECT_EQ(store.refs().back(), photo(7));
    EXPECT_EQ(store.refs().size(), 6u);
}

TEST(ChatContextStore, ToggleDetachesAnAttachedItemAndRefusesANewOneWhenFull) {
    ChatContextStore store(photos(1, 6));
    // The result says whether the item is attached afterwards. It is false both for a detached
    // item and for a refused one; only `lastRejection()` tells these apart.
    EXPECT_FALSE(store.toggle(photo(4)));
    EXPECT_FALSE(store.contains("photo:4"));
    EXPECT_TRUE(store.toggle(photo(4)));
    EXPECT_FALSE(store.toggle(photo(9)));
    EXPECT_EQ(store.lastRejection(), ChatContextStore::Rejection::full);
    EXPECT_FALSE(store.contains("photo:9"));
}

TEST(ChatContextStore, ReplacingCapsSilentlyAndKeepsFirstOccurrences) {
    ChatContextStore store;
    EXPECT_TRUE(store.isEmpty());
    EXPECT_EQ(store.lastRejection(), std::nullopt);

    // Items 7 and 8 are dropped without a rejection, unlike with `add`.
    store.setRefs(photos(1, 8));
    EXPECT_EQ(store.refs(), photos(1, 6));
    EXPECT_EQ(store.lastRejection(), std::nullopt);

    // The repeat of photo 1 is dropped together with its new label, so the first occurrence
    // decides both place and label.
    store.setRefs({photo(1), photo(2), photo(1, "again"), photo(3)});
    EXPECT_EQ(store.refs(), (std::vector{photo(1), photo(2), photo(3)}));
    // An equal list tells nobody; a cleared empty store still tells.
    EXPECT_FALSE(tells([&] { store.refs(); }, [&] { store.setRefs({photo(1), photo(2), photo(3)}); }));
    // Empties the store beforehand, so the clear observed next has nothing left to remove.
    store.clear();
    EXPECT_TRUE(tells([&] { store.refs(); }, [&] { store.clear(); }));

    // The same item of another kind is another item.
    ChatContextStore mixed({photo(5), {AssistantEntityKind::album, 5, "album", std::nullopt}});
    EXPECT_EQ(mixed.refs().size(), 2u);
}

} // namespace
