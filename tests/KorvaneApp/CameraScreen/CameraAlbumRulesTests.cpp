/*
 * Checks the album rules as plain values, with no camera behind them. A CameraAlbumState holds the
 * search, the cards, the folders and the page; the key, the offered folders and the message are
 * worked out from it when asked. The navigation calls leave the state alone and return a new
 * search, while beginPageRead changes it: it stores the current key in pageKey and drops a page
 * and a selection that belong to another key. The caller fills in the page after that call.
 */
#include "KorvaneApp/CameraScreen/CameraAlbumRules.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using F = CameraAlbumFilter;

// The name is the part of the id after its last slash, so "CRM/100_0101" is named "100_0101" and
// "100A" keeps its whole id. The name is built before the id is moved into the result, because the
// id can't be read after that.
CameraAlbumDirectory folder(std::string id, bool reel = false) {
    const auto slash = id.rfind('/');
    std::string name = slash == std::string::npos ? id : id.substr(slash + 1);
    return {.id = std::move(id), .name = std::move(name), .movieReel = reel};
}

// A card1 with the folders 100A and 101A and the movie reel CRM/100_0101, read.
CameraAlbumState readCard(CameraAlbumSearch search = {}) {
    // The search is left as the caller gives it, so unset fields stay unset and the tests see the
    // defaults being filled in. The folders stand in neither sorted nor offered order, which makes
    // the sorting visible.
    return {.search = std::move(search),
            .storages = std::vector<std::string>{"card1", "card2"},
            .directories = std::vector{folder("100A"), folder("CRM/100_0101", true), folder("101A")},
            .directoriesStorage = "card1"};
}

// Hidden files are only counted: pageOf({}, 2) is a page with no items that still reports two
// files.
CameraAlbumPage pageOf(std::vector<std::string> ids, int hidden = 0) {
    CameraAlbumPage page{.page = 1, .totalPages = 1, .hiddenCount = hidden};
    for (auto& id : ids) {
        page.items.push_back({.contentId = id, .name = id, .kind = CameraMediaKind::photo});
    }
    return page;
}

TEST(CameraAlbumRulesTest, CardLabelsNameNumberedCardsOnly) {
    // A label changes only when the whole name is "card" in any case followed by digits. "card"
    // has no digits, "mycard1" has text before and "card1x" text after, so all three come back as
    // they are.
    const std::pair<std::string, std::string> cases[] = {
        {"card1", "Card 1"}, {"CARD12", "Card 12"}, {"Card2", "Card 2"},    {"SD", "SD"},
        {"card", "card"},    {"cardA", "cardA"},    {"mycard1", "mycard1"}, {"card1x", "card1x"},
    };
    for (const auto& [name, label] : cases) {
        EXPECT_EQ(CameraAlbumRules::cardLabel(name), label) << name;
    }
}

TEST(CameraAlbumRulesTest, KeyTakesTheFirstCardAndTheFirstOfferedFolder) {
    // Folders that are not reels come first, names descending: 101A, 100A, then the reel.
    EXPECT_EQ(readCard().currentPageKey(), "card1/101A/1/photos");
    EXPECT_EQ(readCard({.directory = "100A"}).currentPageKey(), "card1/100A/1/photos");
    // A folder that is not offered under the filter falls back to the first offered one.
    EXPECT_EQ(readCard({.directory = "CRM/100_0101"}).currentPageKey(), "card1/101A/1/photos");
    // The folder id goes into the key whole, so a reel adds a slash of its own to the key.
    EXPECT_EQ(readCard({.directory = "CRM/100_0101", .filter = F::movies}).currentPageKey(),
              "card1/CRM/100_0101/1/movies");
    // With the filter set to all the reel is offered too, but 101A still wins because reels come
    // last.
    EXPECT_EQ(readCard({.storage = "card2", .page = 3, .filter = F::all}).currentPageKey(),
              "card2/101A/3/all");
    EXPECT_EQ(readCard({.directory = "gone"}).chosenFolder()->id, "101A");

    CameraAlbumState unread;
    EXPECT_EQ(unread.currentPageKey(), std::nullopt);
    // Knowing the cards is enough to pick a card but not to make a key, which also needs a folder.
    unread.storages = std::vector<std::string>{"card1"};
    EXPECT_EQ(unread.currentStorage(), "card1");
    EXPECT_EQ(unread.currentPageKey(), std::nullopt);
}

TEST(CameraAlbumRulesTest, ReelsAreOfferedOnlyOutsidePhotosAndNamedAsMovies) {
    // The filter is unset here and acts as photos. The reel is then not offered, and the card gets
    // the same message as one with no folders.
    CameraAlbumState onlyReel{.storages = std::vector<std::string>{"card1"},
                              .directories = std::vector{folder("CRM/100_0101", true)}};
    EXPECT_TRUE(onlyReel.visibleFolders().empty());
    EXPECT_EQ(onlyReel.message(), "No folders on this card.");
    EXPECT_EQ(onlyReel.currentPageKey(), std::nullopt);

    onlyReel.search.filter = F::movies;
    ASSERT_EQ(onlyReel.visibleFolders().size(), 1u);
    EXPECT_EQ(onlyReel.folderTitle("CRM/100_0101"), "100_0101 (movies)");
    EXPECT_EQ(readCard().folderTitle("100A"), "100A");
    // An id that isn't in the folder list serves as its own title.
    EXPECT_EQ(readCard().folderTitle("elsewhere"), "elsewhere");
}

TEST(CameraAlbumRulesTest, MessageTakesTheFirstRuleThatApplies) {
    CameraAlbumState nothing;
    EXPECT_EQ(nothing.message(), "Reading the card\u2026");
    // A failed read silences the reading text.
    nothing.failed = true;
    EXPECT_EQ(nothing.message(), std::nullopt);

    // The failure and the filled page are both set on purpose: either would give no message, so
    // the text proves that the empty folder list is judged first.
    CameraAlbumState noFolders{.directories = std::vector<CameraAlbumDirectory>{}, .failed = true};
    noFolders.page = pageOf({"a"});
    EXPECT_EQ(noFolders.message(), "No folders on this card.");

    CameraAlbumState shown = readCard();
    shown.page = pageOf({"a"});
    EXPECT_EQ(shown.message(), std::nullopt);
    // The page has no items left, so the text names the filter and adds the count of files it
    // hides.
    shown.page = pageOf({}, 2);
    shown.search.filter = F::movies;
    EXPECT_EQ(shown.message(), "No movies in this folder. (2 other files on this page)");
}

TEST(CameraAlbumRulesTest, SelectionLivesWithThePageKey) {
    CameraAlbumState state = readCard();
    ASSERT_TRUE(state.beginPageRead(false));
    EXPECT_EQ(state.pageKey, "card1/101A/1/photos");
    state.page = pageOf({"a", "b"});
    // The selection is set after the first call, since a call that meets a new key would clear it.
    state.selected = {"a"};

    // The same key with its page: nothing to read unless forced, and both stay.
    EXPECT_FALSE(state.beginPageRead(false));
    EXPECT_TRUE(state.beginPageRead(true));
    EXPECT_EQ(state.selected, (std::set<std::string>{"a"}));
    EXPECT_TRUE(state.page.has_value());

    // Another key drops both.
    state.search.page = 2;
    // Not forced: the changed key alone, page 2 instead of 1, is reason enough to read.
    EXPECT_TRUE(state.beginPageRead(false));
    EXPECT_EQ(state.pageKey, "card1/101A/2/photos");
    EXPECT_TRUE(state.selected.empty());
    EXPECT_FALSE(state.page.has_value());

    // No folder: no read, no page.
    state.directories = std::vector<CameraAlbumDirectory>{};
    // A page is put back so that its removal can be seen. Forcing doesn't help without a folder,
    // as there is no key to read for.
    state.page = pageOf({"c"});
    EXPECT_FALSE(state.beginPageRead(true));
    EXPECT_FALSE(state.page.has_value());
}

TEST(CameraAlbumRulesTest, NavigationsMakeTheirSearches) {
    const CameraAlbumState state = readCard({.directory = "100A", .page = 2, .filter = F::all});
    EXPECT_EQ(state.choosingCard(0), std::nullopt); // the card shown
    EXPECT_EQ(state.choosingCard(5), std::nullopt);
    EXPECT_EQ(state.choosingCard(-1), std::nullopt);
    // Changing the card starts afresh: folder 100A, page 2 and the filter all are not carried
    // over.
    EXPECT_EQ(state.choosingCard(1), (CameraAlbumSearch{.storage = "card2"}));

    // The folder shown stays while the new filter offers it, else the first offered one.
    EXPECT_EQ(state.choosingFilter(1),
              (CameraAlbumSearch{.storage = "card1", .directory = "100A", .filter = F::movies}));
    const CameraAlbumState reel = readCard({.directory = "CRM/100_0101", .filter = F::movies});
    EXPECT_EQ(reel.choosingFilter(-1).directory, "CRM/100_0101");
    EXPECT_EQ(reel.choosingFilter(-1).filter, F::photos);
    EXPECT_EQ(reel.choosingFilter(2).filter, F::all);

    // The search started without a card or filter, and the result spells out the ones in effect,
    // card1 and photos.
    EXPECT_EQ(readCard().choosingFolder("100A"),
              (CameraAlbumSearch{.storage = "card1", .directory = "100A", .filter = F::photos}));
    // Paging moves by one from page 2 and keeps the folder. An unset page counts as 1, so the next
    // older one is 2.
    EXPECT_EQ(state.showingNewer().page, 1);
    EXPECT_EQ(state.showingOlder().page, 3);
    EXPECT_EQ(readCard().showingOlder().page, 2);
    EXPECT_EQ(state.showingOlder().directory, "100A");
}

TEST(CameraAlbumRulesTest, PagerShowsFromTwoPages) {
    const auto page = [](int number, int total, bool next) {
        return CameraAlbumPage{.page = number, .totalPages = total, .hasNextPage = next};
    };
    using Pager = CameraAlbumRules::Pager;
    EXPECT_EQ(CameraAlbumRules::pager({}, std::nullopt), Pager{});
    EXPECT_FALSE(CameraAlbumRules::pager({}, page(1, 1, false)).shown);
    // On page 1 of 3 only older pages can be reached, on page 3 of 3 only newer ones.
    EXPECT_EQ(CameraAlbumRules::pager({}, page(1, 3, true)),
              (Pager{.shown = true, .newerEnabled = false, .olderEnabled = true, .label = "Page 1 of 3"}));
    EXPECT_EQ(CameraAlbumRules::pager({.page = 1}, page(1, 3, true)).newerEnabled, false);
    EXPECT_EQ(CameraAlbumRules::pager({.page = 3}, page(3, 3, false)),
              (Pager{.shown = true, .newerEnabled = true, .olderEnabled = false, .label = "Page 3 of 3"}));
}

TEST(CameraAlbumRulesTest, FilterSegmentsFollowTheTable) {
    // An unset filter shows as photos. The segment numbers match the ones choosingFilter takes: 1
    // is movies and 2 is all.
    EXPECT_EQ(CameraAlbumRules::filterSegment(std::nullopt), 0);
    EXPECT_EQ(CameraAlbumRules::filterSegment(F::photos), 0);
    EXPECT_EQ(CameraAlbumRules::filterSegment(F::movies), 1);
    EXPECT_EQ(CameraAlbumRules::filterSegment(F::all), 2);
}

TEST(CameraAlbumRulesTest, BadgesAndThumbnailRequests) {
    // The badge is the text after the last dot in capitals, so "a.b.mov" gives "MOV" and a name
    // without a dot gives none. Among these names only the CRM ones ask for no thumbnail, in
    // either case of letters; MP4 movies do ask.
    const struct {
        std::string name;
        CameraMediaKind kind;
        std::string badge;
        bool requests;
    } cases[] = {
        {"MVI_0001.CRM", CameraMediaKind::movie, "CRM", false},
        {"mvi_0001.crm", CameraMediaKind::movie, "CRM", false},
        {"MVI_0002.MP4", CameraMediaKind::movie, "MP4", true},
        {"IMG_0001.jpg", CameraMediaKind::photo, "JPG", true},
        {"a.b.mov", CameraMediaKind::movie, "MOV", true},
        {"README", CameraMediaKind::photo, "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CameraAlbumRules::badgeText(c.name), c.badge) << c.name;
        EXPECT_EQ(CameraAlbumRules::requestsThumbnail({.contentId = c.name, .name = c.name, .kind = c.kind}),
                  c.requests)
            << c.name;
    }
}

TEST(CameraAlbumRulesTest, OnlyContentEventsReload) {
    CameraEventNotice settings;
    settings.changedKeys = {"av"};
    EXPECT_FALSE(CameraAlbumState::eventReloads(settings));
    CameraEventNotice added, deleted, formatted;
    added.addedContents = {"x"};
    deleted.deletedContents = {"x"};
    formatted.cardFormatted = true;
    // Each notice has a single field set, so each of the three causes a reload by itself.
    for (const auto* notice : {&added, &deleted, &formatted}) {
        EXPECT_TRUE(CameraAlbumState::eventReloads(*notice));
    }
}

TEST(CameraAlbumRulesTest, Texts) {
    EXPECT_EQ(CameraAlbumRules::saveTitle(3), "Save 3");
    EXPECT_EQ(CameraAlbumRules::deleteSelectedDescription(2),
              "Remove 2 photo(s) permanently from the camera card?");
    // The wording doesn't bend with the number: one photo still reads "1 photo(s)".
    EXPECT_EQ(CameraAlbumRules::undeletedText(1),
              "1 photo(s) could not be deleted. They may be protected. Unprotect them before retrying.");
    EXPECT_EQ(CameraAlbumRules::deleteFolderTitle("100A"), "Delete folder 100A?");
    EXPECT_EQ(CameraAlbumRules::deleteFolderDescription("100A"),
              "Everything in 100A is removed from the card, except protected files. This cannot be undone.");
}

} // namespace
} // namespace korvane
