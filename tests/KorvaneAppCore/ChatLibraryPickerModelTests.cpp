/*
 * Checks the picker with which a chat user chooses library photos, albums, videos and articles as
 * context for a message. The plain tests drive the selection in memory: how typed text becomes a
 * search term, and how references are merged, capped and toggled. The fixture tests set a kind and
 * a search text, run a load on the test loop through a real network service, and then compare the
 * picker's items with the requests the local service wrote down. Pages belong to a kind and a
 * term, so much of the checking is about when a request must not be sent.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneAppCore/assistant/ChatLibraryPickerModel.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "Observation/ObservationTracking.h"
#include "testing/LocalService/LocalService.h"
#include "testing/TemporaryDirectory.h"
#include "testing/client/FakeAuthRecovery.h"
#include "testing/client/FakeSessionStore.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::LocalService;
using korvane::testing::LocalServiceEntry;

namespace {

// Name and thumbnail follow the same pattern as ref(), so photoEntity(7) and ref(7) describe the
// same photo, the one through the entity and the other through a finished reference.
PhotoEntity photoEntity(std::int64_t id) {
    PhotoEntity photo;
    photo.id = id;
    photo.name = "IMG_" + std::to_string(id) + ".JPG";
    photo.thumbnail.url = "https://x/" + std::to_string(id);
    return photo;
}

// An empty label falls back to the file name, so ref(1) is labelled IMG_1.JPG. Passing a label
// gives a second reference to the same photo that differs in nothing but its label, which is what
// the duplicate check needs.
AssistantContextRefData ref(std::int64_t id, std::string label = "") {
    return {AssistantEntityKind::photo, id, label.empty() ? "IMG_" + std::to_string(id) + ".JPG" : label,
            AssistantEntityImage{"https://x/" + std::to_string(id), {}, {}, {}, {}}};
}

TEST(ChatLibraryKind, RawValuesAndSearchTerms) {
    for (const auto kind : allChatLibraryKinds) {
        EXPECT_EQ(chatLibraryKind(rawValue(kind)), kind);
    }
    // The match is exact: a capital letter is refused, and so is "journey", even though albums are
    // fetched with JourneysQuery.
    EXPECT_EQ(chatLibraryKind("Photo"), std::nullopt);
    EXPECT_EQ(chatLibraryKind("journey"), std::nullopt);

    struct Case {
        ChatLibraryKind kind;
        const char* typed;
        std::optional<std::string> term;
    };
    // Text is trimmed before its length is judged, and photos need two characters where an album
    // search takes one. The accented letter is two bytes in UTF-8 but one character, so it gives
    // no photo term; counting bytes would let it through. Letter case is kept, as " Ab " gives
    // "Ab".
    const Case cases[] = {
        {ChatLibraryKind::photo, "  \n ", std::nullopt},
        {ChatLibraryKind::photo, " a ", std::nullopt},
        {ChatLibraryKind::photo, "\u00E9", std::nullopt},
        {ChatLibraryKind::photo, " Ab ", "Ab"},
        {ChatLibraryKind::album, " a ", "a"},
        {ChatLibraryKind::video, "\t", std::nullopt},
        {ChatLibraryKind::article, "Tram", "Tram"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchTerm(c.kind, c.typed), c.term) << rawValue(c.kind) << " '" << c.typed << "'";
    }
}

// Of the nine references given, the second 1 and the second 2 are dropped as repeats and the first
// label stays. That leaves 1 to 7 in their order of arrival, and the cap of six cuts off 7.
TEST(ChatLibraryPickerModel, StartsWithTheFirstSixDistinctReferencesAndRefusesASeventh) {
    const std::vector<AssistantContextRefData> given{ref(1),          ref(2), ref(1, "again"), ref(3), ref(4),
                                                     ref(2, "again"), ref(5), ref(6),          ref(7)};
    auto picker = std::make_shared<ChatLibraryPickerModel>(given);
    EXPECT_EQ(picker->selected(), (std::vector{ref(1), ref(2), ref(3), ref(4), ref(5), ref(6)}));
    // Cutting the list at construction does not raise the flag, even with six picks held. It takes
    // a refused toggle to raise it.
    EXPECT_FALSE(picker->isFull());

    // The seventh: only `isFull` changes.
    bool selectionTold = false;
    // What the first function reads is what gets watched; the second runs when that changes. The
    // selection is read here for that reason alone and its value thrown away.
    withObservationTracking([&] { (void)picker->selected(); }, [&] { selectionTold = true; });
    picker->toggle(photoEntity(7));
    EXPECT_TRUE(picker->isFull());
    EXPECT_FALSE(selectionTold);
    EXPECT_EQ(picker->selected().size(), 6u);
    EXPECT_FALSE(picker->isSelected(photoEntity(7)));

    // Toggling a picked one takes it out and lowers the flag; the seventh then fits.
    EXPECT_TRUE(picker->isSelected(photoEntity(3)));
    picker->toggle(photoEntity(3));
    EXPECT_FALSE(picker->isFull());
    EXPECT_FALSE(picker->isSelected(photoEntity(3)));
    picker->toggle(photoEntity(7));
    // Taking out 3 left five picks, so 7 now fits and goes to the end of the list instead of into
    // the gap.
    EXPECT_EQ(picker->selected().back().key(), "photo:7");

    // Removing by key, whatever the label; an album the user does not own is no pick.
    picker->remove(ref(1, "another label"));
    EXPECT_FALSE(picker->isSelected(photoEntity(1)));
    AlbumEntity shared;
    shared.id = 8;
    shared.name = "Shared";
    picker->toggle(AssistantEntity(shared));
    // Six picks, less 3, plus 7, less 1, makes five: the album added nothing.
    EXPECT_EQ(picker->selected().size(), 5u);
}

// The picker against the local service in this process: a signed-in network service, the service's
// journal for what was sent.
struct LibraryPickerRoadTest : ::testing::Test {
    // Members are destroyed in reverse order, so the loop declared first outlives the executor
    // bound to it and the service, network and picker below.
    TestLoop loop;
    ScopedMainExecutor main{loop};
    korvane::testing::TemporaryDirectory folder;
    std::unique_ptr<LocalService> service;
    std::shared_ptr<NetworkService> network;
    std::shared_ptr<ChatLibraryPickerModel> picker = std::make_shared<ChatLibraryPickerModel>();
    // Whether the service can be taken away and brought back (`stop`, `start`).
    bool gates = false;

    // The steps depend on one another: the service must exist before its URLs and sign-in can be
    // read, and the client is configured before the network service is built. The configuration is
    // set through a static call, so it outlasts this object until TearDown replaces it.
    void SetUp() override {
        // Skipping here returns from SetUp and the test body does not run, but TearDown still
        // does, with service and network both null.
        if (auto reason = LocalService::unavailableReason()) {
            GTEST_SKIP() << *reason;
        }
        service = std::make_unique<LocalService>(
            LocalService::Options{.folder = folder.path(), .gates = gates, .pickerLibrary = true});
        KorvaneClientConfiguration c;
        c.source = "desktop";
        c.version = "1.2.3";
        c.userAgent = "korvane-desktop/1.2.3";
        c.endpoints = KorvaneEndpoints(service->apiURL(), service->webURL(), std::nullopt);
        c.session = std::make_shared<korvane::testing::FakeSessionStore>(service->issueSignIn().first);
        c.recovery = std::make_shared<korvane::testing::FakeAuthRecovery>();
        KorvaneClient::configure(c);
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
    }
    void TearDown() override {
        // The network service is let go first and the loop then finishes what is still queued,
        // while the client settings are in place. Blanking them earlier would pull them from under
        // that work, and leaving them would carry them into the next test.
        network.reset();
        loop.runUntilIdle();
        KorvaneClient::configure({});
    }

    // Runs the loop until the load ends, for at most 20 seconds. With refresh the first page is
    // asked for again; load(false) fetches the page after those already held.
    void load(bool refresh = true) { loop.run(picker->load(network, refresh), 20s); }

    // The variables of every request of the operation, as sent.
    std::vector<std::string> sent(const std::string& operation) const {
        // Tests take back() of this as the latest request, so the operation must have been sent at
        // least once: back() on an empty vector is undefined.
        return service->variablesSent(operation);
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const auto& entity : picker->items()) {
            // An entity without a context reference is listed by its id, so it shows up as a
            // mismatch in a comparison instead of vanishing from it.
            out.push_back(entity.contextRef() ? entity.contextRef()->label : entity.id());
        }
        return out;
    }
};

// The variables as the journal keeps them, members in code-point order.
constexpr const char* firstPage = R"("pagination":{"page":1,"pageSize":48})";

// One picker goes through the whole test and its search text survives a change of kind: the "
// Lisbon " typed for photos is also what the videos request carries, trimmed.
TEST_F(LibraryPickerRoadTest, WhatEachKindSendsForItsSearch) {
    // Blank, or one character on photos: no search at all, filter and order null.
    for (const char* typed : {"", "   ", "a", " \u00E9 "}) {
        picker->setSearchText(typed);
        load();
        EXPECT_EQ(sent("ImagesQuery").back(),
                  std::string(R"({"filter":null,"orderBy":null,)") + firstPage + "}")
            << "'" << typed << "'";
        EXPECT_EQ(picker->error(), std::nullopt);
    }
    picker->setSearchText(" Lisbon ");
    load();
    EXPECT_EQ(sent("ImagesQuery").back(),
              std::string(R"({"filter":{"search":"Lisbon"},"orderBy":"RELEVANCE",)") + firstPage + "}");

    // Videos use the same filter as photos but leave the order null, where photos ask for
    // relevance. Albums and articles, further down, send a bare keyword with neither filter nor
    // order.
    picker->setKind(ChatLibraryKind::video);
    load();
    EXPECT_EQ(sent("VideosQuery").back(),
              std::string(R"({"filter":{"search":"Lisbon"},"orderBy":null,)") + firstPage + "}");

    // One character is a search on journeys.
    picker->setKind(ChatLibraryKind::album);
    picker->setSearchText("L");
    load();
    EXPECT_EQ(sent("JourneysQuery").back(), std::string(R"({"keyword":"L",)") + firstPage + "}");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Lisbon Light"}));

    picker->setKind(ChatLibraryKind::article);
    picker->setSearchText(" ");
    load();
    EXPECT_EQ(sent("LibraryArticlesQuery").back(), std::string(R"({"keyword":null,)") + firstPage + "}");

    // The pages answer the term: nothing more is asked until the term changes.
    const auto before = service->entries(LocalServiceEntry::Kind::request).size();
    loop.run(picker->loadIfNeeded(network), 20s);
    EXPECT_TRUE(picker->hasLoadedCurrentSearch());
    // Albums were last loaded for "L", so coming back with the same term finds those pages current
    // and the request count stands still. "Bergen" is a new term for albums and does send a
    // request.
    picker->setKind(ChatLibraryKind::album);
    picker->setSearchText("L");
    loop.run(picker->loadIfNeeded(network), 20s);
    EXPECT_EQ(service->entries(LocalServiceEntry::Kind::request).size(), before);
    picker->setSearchText("Bergen");
    loop.run(picker->loadIfNeeded(network), 20s);
    EXPECT_EQ(sent("JourneysQuery").back(), std::string(R"({"keyword":"Bergen",)") + firstPage + "}");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Bergen Rain"}));
}

// Both kinds are loaded for the same term, so their pages stay current through the three switches
// and the count remains what the first two loads made it.
TEST_F(LibraryPickerRoadTest, EachKindKeepsItsPagesSoSwitchingBackReloadsNothing) {
    picker->setSearchText("Harbour");
    loop.run(picker->loadIfNeeded(network), 20s);
    picker->setKind(ChatLibraryKind::video);
    loop.run(picker->loadIfNeeded(network), 20s);
    const auto asked = service->entries(LocalServiceEntry::Kind::request).size();
    for (const auto kind : {ChatLibraryKind::photo, ChatLibraryKind::video, ChatLibraryKind::photo}) {
        picker->setKind(kind);
        loop.run(picker->loadIfNeeded(network), 20s);
        EXPECT_TRUE(picker->hasLoadedCurrentSearch());
    }
    EXPECT_EQ(service->entries(LocalServiceEntry::Kind::request).size(), asked);
    // A kind never loaded holds no page, whatever the term.
    picker->setKind(ChatLibraryKind::article);
    EXPECT_FALSE(picker->hasLoadedCurrentSearch());
    EXPECT_EQ(picker->loadedPageCount(), 0u);
}

// The list runs newest first with 48 to a page, so page 1 holds ids[48] down to ids[1] and leaves
// ids[0] for page 2. The new photo shifts this by one, and page 2 then brings ids[1] again along
// with ids[0]. Dropping the repeat gives 48 + 1 = 49 items. The new photo itself is not among
// them, since page 1 was not fetched again.
TEST_F(LibraryPickerRoadTest, APhotoPushedOntoThePageAfterIsListedOnce) {
    std::vector<std::int64_t> ids;
    for (int n = 0; n < 49; ++n) {
        ids.push_back(service->addLibraryPhoto("IMG_" + std::to_string(n) + ".JPG"));
    }
    load();
    ASSERT_EQ(picker->items().size(), 48u);
    ASSERT_TRUE(picker->hasNextPage());
    // A newer photo pushes the last of page 1 onto page 2.
    service->addLibraryPhoto("IMG_new.JPG");
    loop.run(picker->loadMore(network), 20s);
    EXPECT_EQ(sent("ImagesQuery").back(),
              R"({"filter":null,"orderBy":null,"pagination":{"page":2,"pageSize":48}})");
    EXPECT_EQ(picker->loadedPageCount(), 2u);
    const auto items = picker->items();
    EXPECT_EQ(items.size(), 49u);
    const auto pushed = "photo:" + std::to_string(ids[1]);
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [&](const AssistantEntity& e) { return e.id() == pushed; }),
        1);
    EXPECT_EQ(items.back().id(), "photo:" + std::to_string(ids[0]));
    // The service now has 50 photos, which two pages of 48 cover.
    EXPECT_FALSE(picker->hasNextPage());
}

TEST_F(LibraryPickerRoadTest, ASecretJourneyAndItsArticlesNeverShow) {
    picker->setKind(ChatLibraryKind::album);
    load();
    EXPECT_EQ(labels(), (std::vector<std::string>{"Bergen Rain", "Lisbon Light"}));
    picker->setKind(ChatLibraryKind::article);
    load();
    EXPECT_EQ(labels(), (std::vector<std::string>{"Fjord days", "Tram 28 at dawn"}));
    const auto items = picker->items();
    // An article in two languages is one item that lists both, not two items.
    EXPECT_EQ(items[0].as<ArticleEntity>()->languages, (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(items[1].as<ArticleEntity>()->languages, (std::vector<std::string>{"en"}));
    EXPECT_EQ(items[1].as<ArticleEntity>()->albumName, "Lisbon Light");
    // The service listed the secret ones: the picker left them out.
    EXPECT_EQ(service->entries(LocalServiceEntry::Kind::unexpected).size(), 0u);
}

TEST_F(LibraryPickerRoadTest, TheSeventhPickSetsOnlyIsFull) {
    for (int n = 0; n < 7; ++n) {
        service->addLibraryPhoto("IMG_" + std::to_string(n) + ".JPG");
    }
    load();
    const auto items = picker->items();
    ASSERT_EQ(items.size(), 7u);
    for (std::size_t n = 0; n < 6; ++n) {
        picker->toggle(items[n]);
    }
    // This is a copy of the selection, so the comparison after the seventh toggle is made against
    // the list as it was before.
    const auto six = picker->selected();
    bool selectionTold = false;
    withObservationTracking([&] { (void)picker->selected(); }, [&] { selectionTold = true; });
    picker->toggle(items[6]);
    EXPECT_TRUE(picker->isFull());
    EXPECT_FALSE(selectionTold);
    EXPECT_EQ(picker->selected(), six);
    // A pick made from a loaded photo takes the thumbnail along into its reference.
    EXPECT_TRUE(six.front().thumbnail.has_value());
}

struct LibraryPickerGatedRoadTest : LibraryPickerRoadTest {
    // The flag must be set in the constructor because SetUp, which hands it to the service, runs
    // right after construction.
    LibraryPickerGatedRoadTest() { gates = true; }
};

// Sixty photos make two pages, 48 and 12. The failed refresh reports an error but leaves all 60
// items in place. Once the service is back, loadMore asks for page 1 and not page 3, and that
// answer replaces both old pages, so the page count drops to 1 and the error clears.
TEST_F(LibraryPickerGatedRoadTest, AFailedRefreshKeepsThePagesAndTheNextPageStartsOver) {
    for (int n = 0; n < 60; ++n) {
        service->addLibraryPhoto("IMG_" + std::to_string(n) + ".JPG");
    }
    load();
    load(false);
    ASSERT_EQ(picker->loadedPageCount(), 2u);
    service->stop();
    load();
    EXPECT_TRUE(picker->error().has_value());
    EXPECT_EQ(picker->items().size(), 60u);
    service->start();
    loop.run(picker->loadMore(network), 20s);
    EXPECT_EQ(sent("ImagesQuery").back(), std::string(R"({"filter":null,"orderBy":null,)") + firstPage + "}");
    EXPECT_EQ(picker->loadedPageCount(), 1u);
    EXPECT_EQ(picker->error(), std::nullopt);
}

} // namespace
