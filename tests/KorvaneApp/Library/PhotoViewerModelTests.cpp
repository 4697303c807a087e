/*
 * Exercises stepping through photos in the viewer and finding the photo a route names. The model
 * gets its list and total from closures and calls a third one when more photos are wanted, so a
 * test changes the shared list or total and the next question to the model already sees it. The
 * current photo is held by identifier, and its last place decides what is shown once it is gone.
 * Route matching is a static function and needs no viewer.
 */
#include "KorvaneApp/Library/PhotoViewerModel.h"

#include <gtest/gtest.h>
#include <memory>

using namespace korvane;

namespace {

// The photo at index i has the identifier first + i, which the tests use to turn places into
// identifiers.
std::vector<PhotoSummary> photosNumbered(int count, int first = 1) {
    std::vector<PhotoSummary> list;
    for (int i = 0; i < count; ++i) {
        PhotoSummary photo;
        photo.id = first + i;
        photo.filename = "p" + std::to_string(first + i);
        list.push_back(photo);
    }
    return list;
}

std::vector<std::int64_t> ids(const std::vector<PhotoSummary>& photos) {
    std::vector<std::int64_t> out;
    for (const auto& p : photos) {
        out.push_back(p.id);
    }
    return out;
}

// A list viewer over a list the test owns, counting the calls for more.
struct Viewer {
    // Held by shared pointers because the closures copy them: both sides then work on the same
    // list, total and counter.
    std::shared_ptr<std::vector<PhotoSummary>> list;
    std::shared_ptr<std::optional<std::int64_t>> total = std::make_shared<std::optional<std::int64_t>>();
    std::shared_ptr<int> nearEnds = std::make_shared<int>(0);
    std::unique_ptr<PhotoViewerModel> model;

    Viewer(int count, std::int64_t current)
        : list(std::make_shared<std::vector<PhotoSummary>>(photosNumbered(count))) {
        // The list closure returns a copy of the list as it is at that moment.
        model = std::make_unique<PhotoViewerModel>(
            current, [l = list] { return *l; }, [t = total] { return *t; }, [n = nearEnds] { ++*n; });
    }
};

TEST(PhotoViewerModel, AsksForMoreAmongTheLastFour) {
    for (int index = 0; index < 10; ++index) {
        Viewer viewer(10, 100); // opened on a photo not in the list: no call
        EXPECT_EQ(*viewer.nearEnds, 0);
        viewer.model->select(index + 1);
        // With ten photos the last four are the indexes 6 to 9.
        EXPECT_EQ(*viewer.nearEnds, index >= 6 ? 1 : 0) << index;
        viewer.model->select(index + 1); // the same photo again: nothing
        EXPECT_EQ(*viewer.nearEnds, index >= 6 ? 1 : 0) << index;
    }
    Viewer small(3, 1);
    // Opening on a listed photo counts as a selection, and in a list of three every photo is among
    // the last four.
    EXPECT_EQ(*small.nearEnds, 1);
    small.model->select(2);
    EXPECT_EQ(*small.nearEnds, 2);
}

TEST(PhotoViewerModel, StepsStopAtTheEnds) {
    Viewer viewer(10, 10);
    EXPECT_FALSE(viewer.model->hasNext());
    viewer.model->step(1);
    EXPECT_EQ(viewer.model->currentID(), 10);
    viewer.model->select(1);
    viewer.model->step(-1);
    EXPECT_EQ(viewer.model->currentID(), 1);
    EXPECT_TRUE(viewer.model->hasNext());
    viewer.model->step(1);
    EXPECT_EQ(viewer.model->currentID(), 2);
}

TEST(PhotoViewerModel, ShowsThePhotoThatTookTheRemovedOnesPlace) {
    Viewer last(10, 10);
    last.list->erase(last.list->begin() + 9);
    // Index 9 no longer exists, so the new last photo is shown.
    EXPECT_EQ(last.model->current()->id, 9); // now at index 8
    Viewer middle(10, 4);
    middle.list->erase(middle.list->begin() + 3);
    EXPECT_EQ(middle.model->current()->id, 5); // now at index 3
    // While the current identifier is missing from the list, the window holds only the
    // replacement, although nine photos remain.
    EXPECT_EQ(ids(middle.model->window(6)), std::vector<std::int64_t>{5});
    middle.list->clear();
    EXPECT_EQ(middle.model->current(), std::nullopt);
    EXPECT_TRUE(middle.model->window(6).empty());
}

TEST(PhotoViewerModel, PositionCountsTheWholeList) {
    Viewer viewer(24, 3);
    *viewer.total = 120;
    // Positions count from 1, and the known total wins over the 24 loaded photos.
    EXPECT_EQ(viewer.model->position(), (std::pair<std::int64_t, std::int64_t>{3, 120}));
    viewer.total->reset();
    EXPECT_EQ(viewer.model->position(), (std::pair<std::int64_t, std::int64_t>{3, 24}));
    Viewer one(1, 1);
    *one.total = 1;
    // "1 of 1" tells nothing, so there is no position.
    EXPECT_EQ(one.model->position(), std::nullopt);
    *one.total = 5;
    EXPECT_EQ(one.model->position(), (std::pair<std::int64_t, std::int64_t>{1, 5}));
}

TEST(PhotoViewerModel, WindowsKeepTheirSizeNearTheEnds) {
    Viewer first(100, 1);
    // A window has up to 2 * 6 + 1 = 13 photos. At an end it shifts instead of shrinking, so the
    // last one starts at 100 - 13 = 87.
    EXPECT_EQ(first.model->window(6),
              std::vector<PhotoSummary>(first.list->begin(), first.list->begin() + 13));
    Viewer last(100, 100);
    EXPECT_EQ(last.model->window(6), std::vector<PhotoSummary>(last.list->begin() + 87, last.list->end()));
    Viewer small(5, 3);
    EXPECT_EQ(small.model->window(6).size(), 5u);
    Viewer middle(100, 50);
    EXPECT_EQ(ids(middle.model->window(2)), (std::vector<std::int64_t>{48, 49, 50, 51, 52}));
}

TEST(PhotoViewerModel, OnePhotoViewer) {
    PhotoSummary photo;
    photo.id = 42;
    PhotoViewerModel viewer(photo);
    EXPECT_EQ(viewer.currentID(), 42);
    EXPECT_EQ(viewer.standalone(), photo);
    EXPECT_FALSE(viewer.hasNext());
    EXPECT_EQ(viewer.position(), std::nullopt);
    EXPECT_EQ(viewer.window(6), std::vector<PhotoSummary>{photo});
    // There is nothing to step to, so the photo stays.
    viewer.step(1);
    EXPECT_EQ(viewer.currentID(), 42);
}

TEST(PhotoViewerModel, ResolvesPhotoRoutes) {
    const auto loaded = photosNumbered(3, 41);
    const auto resolve = [&](std::string id) {
        return PhotoViewerModel::resolvePhotoRoute(ScreenRoute::photo(std::move(id)), loaded);
    };
    EXPECT_EQ(resolve(" 42 "), PhotoRouteMatch::inLibrary(42));
    EXPECT_EQ(resolve("42"), PhotoRouteMatch::inLibrary(42));
    EXPECT_EQ(resolve("+42"), PhotoRouteMatch::inLibrary(42));
    // A valid number outside the loaded photos 41 to 43 is reported as not loaded, not as invalid.
    EXPECT_EQ(resolve("7"), PhotoRouteMatch::notLoaded(7));
    // Spaces around the number are accepted but a newline is not, and the number has to be
    // positive. The run of twenty nines does not fit in 64 bits.
    for (const char* bad :
         {"0", "-3", "abc", "", "   ", "4 2", "42abc", "+-4", "99999999999999999999", "\n42"}) {
        EXPECT_EQ(resolve(bad), PhotoRouteMatch::invalid()) << bad;
    }
    // Another kind of route gives no match at all, even with a valid number.
    EXPECT_EQ(PhotoViewerModel::resolvePhotoRoute(ScreenRoute::journey("42"), loaded), std::nullopt);
    EXPECT_EQ(PhotoViewerModel::resolvePhotoRoute(std::nullopt, loaded), std::nullopt);
}

} // namespace
