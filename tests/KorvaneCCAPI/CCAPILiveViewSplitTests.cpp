#include "KorvaneCCAPI/streams/CCAPILiveViewUnits.h"
#include "ParserFeeds.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::bytes;

std::string unit(int type, std::string_view payload) {
    const auto size = static_cast<std::uint32_t>(payload.size());
    return bytes({0xFF, 0x00, type, int(size >> 24), int((size >> 16) & 0xFF), int((size >> 8) & 0xFF),
                  int(size & 0xFF)}) +
           std::string(payload) + bytes({0xFF, 0xFF});
}

TEST(CCAPILiveViewSplit, AWholeAnswerGivesItsCompleteUnitsInOrder) {
    using Unit = CCAPILiveViewUnit;
    const std::string third = unit(0, "late picture");
    // A unit whose end marker is wrong costs only its start marker.
    std::string damaged = unit(0, "ab");
    damaged[damaged.size() - 1] = 0x00;
    const struct {
        std::string name;
        std::string buffer;
        std::vector<Unit> units;
    } cases[] = {
        {"empty", "", {}},
        {"two and half a third",
         unit(0, "picture") + unit(1, "{}") + third.substr(0, 10),
         {Unit::image("picture"), Unit::info("{}")}},
        {"empty image, event, highest type",
         unit(0, "") + unit(2, "{}") + unit(255, "z"),
         {Unit::image(""), Unit::other(2, "{}"), Unit::other(255, "z")}},
        {"noise and a damaged unit skipped",
         "noise" + damaged + "\xFF" + unit(1, "{\"a\":1}"),
         {Unit::info("{\"a\":1}")}},
        {"only noise", "no units here", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCCAPILiveViewUnits(c.buffer), c.units) << c.name;
}

} // namespace
} // namespace korvane
