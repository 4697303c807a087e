/*
 * Tests the views that show the entities in an assistant's answer: a photo grid, made images and
 * lists of cards. Sizes and counts are checked first as plain calculations, then on live widgets
 * built from small made-up entities. Clicks are run by calling a view's handler, and a recording
 * host collects the screens and pages they ask for. The remaining tests cover how lists are
 * shortened and expanded, and when a view is kept or rebuilt as its entities change.
 */
#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneApp/AssistantScreen/TobrinCardsTesting.h"
#include "KorvaneApp/AssistantScreen/TobrinEntityViews.h"
#include "UI/ImageView.h"
#include "UI/Label.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

PhotoEntity photo(std::int64_t id, std::string name = {}) {
    PhotoEntity p;
    p.id = id;
    p.name = std::move(name);
    return p;
}

// Ids count from 1 while tiles count from 0, so the tile at index 3 shows photo 4. The tests below
// rely on this shift.
std::vector<PhotoEntity> photos(int count) {
    std::vector<PhotoEntity> list;
    for (int i = 1; i <= count; ++i) {
        list.push_back(photo(i, "Photo " + std::to_string(i)));
    }
    return list;
}

// Owned by default because a card opens only an album of one's own; the test of the other case
// clears the flag itself.
AlbumEntity album(std::int64_t id) {
    AlbumEntity a;
    a.id = id;
    a.name = "Journey " + std::to_string(id);
    a.owned = true;
    return a;
}

PersonEntity person(std::int64_t id) {
    PersonEntity p;
    p.id = id;
    p.name = "Person " + std::to_string(id);
    return p;
}

VideoEntity video(std::int64_t id) {
    VideoEntity v;
    v.id = id;
    v.title = "Video " + std::to_string(id);
    return v;
}

// Searches all descendants and returns the text of the first label found. A tile without a label
// and one with an empty label both give an empty string, so callers cannot tell the two apart.
std::string overlayText(QWidget* tile) {
    for (QWidget* child : tile->findChildren<QWidget*>()) {
        if (auto* label = dynamic_cast<Label*>(child)) {
            return label->text();
        }
    }
    return {};
}

// The loop comes before the executor that refers to it. Views made inside a test body are
// destroyed before these members, so their pointer to the host stays valid for as long as they
// live.
struct TobrinEntities : ::testing::Test {
    TestLoop loop;
    ScopedMainExecutor main{loop};
    korvane::testing::RecordingTobrinHost host;
};

TEST(TobrinPhotoGridGeometry, TilesAreASixthOfTheWidthLeftAfterTheGaps) {
    // Six tiles have five gaps of 6 between them, so 790 leaves 760. A sixth of that, rounded
    // down, is 126, and the step adds the gap again: 132. Index 7 is the second tile of the second
    // row, one step across and one down.
    EXPECT_EQ(TobrinPhotoGridGeometry::availableWidth(790), 760);
    EXPECT_EQ(TobrinPhotoGridGeometry::side(790), 126);
    EXPECT_EQ(TobrinPhotoGridGeometry::step(790), 132);
    EXPECT_EQ(TobrinPhotoGridGeometry::origin(7, 790), QPointF(132, 132));
    // At 100 only 70 is left, which would give 11, so the minimum of 24 applies. The step is then
    // 30, and the sixth tile starts at 150, beyond the width.
    EXPECT_EQ(TobrinPhotoGridGeometry::side(100), 24) << "never below the minimum";
    EXPECT_EQ(TobrinPhotoGridGeometry::origin(5, 100), QPointF(150, 0)) << "tiles overflow the width";
    EXPECT_EQ(TobrinPhotoGridGeometry::side(0), 121) << "no width yet: 730 left";
    // Eleven tiles need two rows and one gap; six fill a single row exactly and add no gap.
    EXPECT_EQ(TobrinPhotoGridGeometry::height(11, 790), 126 * 2 + 6);
    EXPECT_EQ(TobrinPhotoGridGeometry::height(6, 790), 126);
}

TEST(TobrinPhotoGridPlan, TwelveTilesAtMostTheLastOfThemOfferingTheRest) {
    struct Case {
        int photos;
        bool expanded;
        std::int64_t shown;
        std::optional<std::int64_t> more;
    };
    for (const Case& c :
         {Case{11, false, 11, std::nullopt}, Case{12, false, 12, std::nullopt}, Case{13, false, 12, 2},
          Case{13, true, 13, std::nullopt}, Case{40, false, 12, 29}}) {
        // The twelfth tile counts its own photo among the rest, since the overlay stands for it:
        // 13 photos leave 13 - 11 = 2, and 40 leave 29. At exactly 12 nothing is hidden, so no
        // count is offered.
        const auto plan = TobrinPhotoGridPlan::of(c.photos, c.expanded);
        EXPECT_EQ(plan.shown, c.shown) << c.photos;
        EXPECT_EQ(plan.more, c.more) << c.photos;
    }
    EXPECT_EQ(TobrinPhotoGridPlan::of(13, false).moreText(), "+2");
    EXPECT_EQ(TobrinPhotoGridPlan::of(13, false).moreLabel(), "Show 2 more photos");
}

TEST_F(TobrinEntities, ThirteenPhotosShowTwelveTilesUntilTheMoreTileIsPressed) {
    TobrinPhotoGridView grid(photos(13), &host);
    grid.resize(790, grid.heightForWidth(790));
    grid.show(); // a hidden widget is told of its size only once shown
    ASSERT_EQ(grid.tiles().size(), 12u);
    EXPECT_EQ(grid.accessibleName().toStdString(), "13 photos");
    EXPECT_EQ(grid.tiles()[7]->geometry(), QRect(132, 132, 126, 126));
    TobrinClickableView* more = grid.tiles()[11];
    EXPECT_EQ(more->accessibleName().toStdString(), "Show 2 more photos");
    EXPECT_EQ(overlayText(more), "+2");
    EXPECT_EQ(grid.tiles()[0]->accessibleName().toStdString(), "Photo 1");

    // onClick() returns the handler and the second pair of parentheses runs it, so no mouse event
    // is needed.
    grid.tiles()[3]->onClick()();
    ASSERT_EQ(host.screens.size(), 1u);
    EXPECT_EQ(host.screens[0], ScreenRoute::photo("4"));

    more->onClick()();
    ASSERT_EQ(grid.tiles().size(), 13u);
    EXPECT_TRUE(grid.expanded());
    // The tiles are asked for again after expanding, because the earlier pointer need not belong
    // to the grid any longer. Thirteen tiles make three rows and two gaps: 378 + 12 = 390.
    EXPECT_EQ(overlayText(grid.tiles()[11]), "") << "no overlay once expanded";
    EXPECT_EQ(grid.heightForWidth(790), 126 * 3 + 12);
}

TEST_F(TobrinEntities, CardsShowAFewOfEachKindUntilShowMore) {
    std::vector<AssistantEntity> entities;
    for (int i = 1; i <= 5; ++i) {
        entities.emplace_back(album(i));
    }
    for (int i = 1; i <= 8; ++i) {
        entities.emplace_back(person(i));
    }
    for (int i = 1; i <= 2; ++i) {
        entities.emplace_back(video(i));
    }
    const auto plan = TobrinCardListPlan::of(entities, false);
    // Four albums and six people are shown at first, so one album and two people are hidden; the
    // two videos are within their limit. That leaves 12 of 15 cards.
    EXPECT_EQ(plan.hidden, 3);
    EXPECT_EQ(plan.showMoreTitle(), "Show 3 more");

    TobrinCardListView list(entities, &host);
    const auto cards = list.cards();
    ASSERT_EQ(cards.size(), 12u);
    // Each made-up name begins with a word of its own kind, so the prefix shows where one group
    // ends and the next begins.
    auto kindsFrom = [&](std::size_t from, std::size_t count, const std::string& kind) {
        for (std::size_t i = from; i < from + count; ++i) {
            EXPECT_TRUE(cards[i]->accessibleName().startsWith(QString::fromStdString(kind))) << i;
        }
    };
    kindsFrom(0, 4, "Journey");
    kindsFrom(4, 6, "Person");
    kindsFrom(10, 2, "Video");
    ASSERT_TRUE(list.showMoreButton());
    EXPECT_EQ(list.showMoreButton()->text().toStdString(), "Show 3 more");

    list.showMoreButton()->click();
    // The loop runs until it has nothing left to do before the cards are counted, so work the
    // click put off is finished by then.
    loop.runUntilIdle();
    EXPECT_EQ(list.cards().size(), 15u);
    EXPECT_FALSE(list.showMoreButton());
}

TEST_F(TobrinEntities, ACardOpensWhereItsEntityLives) {
    PlaceEntity place;
    place.id = 3;
    place.city = "Lisbon";
    place.country = "Portugal";
    AlbumEntity shared = album(9);
    shared.owned = false;
    TobrinEntityCard web(place, &host);
    TobrinEntityCard screen(album(4), &host);
    TobrinEntityCard nowhere(shared, &host);
    // Finds the mark at a card's end by its object name, so renaming that object breaks this
    // lookup.
    auto glyph = [](QWidget* card) { return card->findChild<QWidget*>("trailingGlyph"); };
    ASSERT_TRUE(glyph(&web) && glyph(&nowhere));

    // The place goes to the host as a page link and the owned album as a screen route. The two are
    // recorded in separate lists, so a card that took the wrong way would fail both counts.
    web.onClick()();
    screen.onClick()();
    ASSERT_EQ(host.pages.size(), 1u);
    EXPECT_EQ(host.pages[0], ChatLink(ChatLink::Place{3, "Lisbon", "Portugal"}));
    ASSERT_EQ(host.screens.size(), 1u);
    EXPECT_EQ(host.screens[0], ScreenRoute::journey("4"));
    // The handler itself is empty here, so it must be tested before being called. The menu agrees
    // with it and offers no entry to open the album.
    EXPECT_FALSE(nowhere.onClick()) << "an album of someone else opens nowhere";
    for (TobrinMenuItem* item : nowhere.menuItems()()) {
        EXPECT_NE(item->text().toStdString(), "Open");
    }
}

TEST_F(TobrinEntities, AnEqualListKeepsTheGridExpandedAndANewOneCollapsesIt) {
    TobrinEntitiesView view(&host);
    std::vector<AssistantEntity> entities;
    for (const auto& p : photos(13)) {
        entities.emplace_back(p);
    }
    GeneratedImageEntity picture;
    picture.id = 5;
    entities.emplace_back(picture);
    entities.emplace_back(video(1));
    // Thirteen photos, one made image and one video give three views, one for each way of showing
    // them, in the order of the entities.
    view.setEntities(entities);
    auto arranged = view.arrangedSubviews();
    ASSERT_EQ(arranged.size(), 3u);
    auto* grid = dynamic_cast<TobrinPhotoGridView*>(arranged[0]);
    ASSERT_TRUE(grid);
    EXPECT_TRUE(dynamic_cast<TobrinMadeImageView*>(arranged[1]));
    EXPECT_TRUE(dynamic_cast<TobrinCardListView*>(arranged[2]));
    grid->tiles()[11]->onClick()();

    view.setEntities(entities);
    // The same pointer proves that the grid was kept and not rebuilt, which is what preserves its
    // expanded state when an unchanged answer is set again.
    EXPECT_EQ(view.arrangedSubviews()[0], grid);
    EXPECT_TRUE(grid->expanded());

    // Only the video goes, and the photos stay the same, yet the grid starts collapsed again: the
    // whole list is compared, not each group.
    entities.pop_back();
    view.setEntities(entities);
    ASSERT_EQ(view.arrangedSubviews().size(), 2u);
    auto* fresh = dynamic_cast<TobrinPhotoGridView*>(view.arrangedSubviews()[0]);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->expanded());
}

TEST(TobrinMadeImageView, PicturesKeepTheirShapeWithinLimits) {
    auto image = [](std::optional<double> w, std::optional<double> h) {
        AssistantEntityImage i;
        i.width = w;
        i.height = h;
        return i;
    };
    // The ratio is width over height, held between 0.4 and 2.5: 4000 / 1000 = 4 becomes 2.5, and
    // 500 / 2000 = 0.25 becomes 0.4. With the width missing the picture counts as square, and 1.5
    // lies within the limits and passes unchanged.
    EXPECT_EQ(TobrinMadeImageView::ratio(image(4000, 1000)), 2.5);
    EXPECT_EQ(TobrinMadeImageView::ratio(image(500, 2000)), 0.4);
    EXPECT_EQ(TobrinMadeImageView::ratio(image(std::nullopt, 1000)), 1);
    EXPECT_EQ(TobrinMadeImageView::ratio(image(1500, 1000)), 1.5);
}

} // namespace
