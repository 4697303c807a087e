/*
 * Checks that each sidebar screen converts to a raw string and back, and that near misses in
 * spelling give no screen.
 */
#include "KorvaneApp/Runtime/SidebarItem.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace korvane;

namespace {

TEST(SidebarItem, EveryScreenRoundTripsThroughItsOwnRawValue) {
    // A set drops duplicates, so equal sizes at the end prove that no two screens share a raw
    // value.
    std::set<std::string_view> raws;
    for (auto item : sidebarItemAllCases) {
        SCOPED_TRACE(std::string(rawValue(item)));
        EXPECT_EQ(sidebarItemFromRawValue(rawValue(item)), item);
        raws.insert(rawValue(item));
    }
    EXPECT_EQ(raws.size(), sidebarItemAllCases.size());
    EXPECT_EQ(sidebarItemFromRawValue("local-photos"), SidebarItem::localPhotos);
}

TEST(SidebarItem, OnlyTheExactSpellingNamesAScreen) {
    for (std::string_view raw : {"local_photos", "localPhotos", "Upload", "upload ", ""}) {
        SCOPED_TRACE(std::string(raw));
        EXPECT_EQ(sidebarItemFromRawValue(raw), std::nullopt);
    }
}

} // namespace
