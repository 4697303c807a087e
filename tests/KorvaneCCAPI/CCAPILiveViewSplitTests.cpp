/*
 * Feeds whole buffers to splitCCAPILiveViewUnits and compares the units it gives, in order. Noise,
 * damaged units and an incomplete tail yield nothing and do not disturb the complete units around
 * them.
 */
#include "KorvaneCCAPI/streams/CCAPILiveViewUnits.h"
#include "ParserFeeds.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using testing::framedUnit;

TEST(CCAPILiveViewSplit, AWholeAnswerGivesItsCompleteUnitsInOrder) {
    using Unit = CCAPILiveViewUnit;
    // The payload alone has 12 bytes, so a cut after 10 leaves this unit incomplete and it must
    // not appear.
    const std::string third = framedUnit(0, "late picture");
    // A unit whose end marker is wrong costs only its start marker.
    std::string damaged = framedUnit(0, "ab");
    damaged[damaged.size() - 1] = 0x00;
    const struct {
        std::string name;
        std::string buffer;
        std::vector<Unit> units;
    } cases[] = {
        {"empty", "", {}},
        {"two and half a third",
         framedUnit(0, "picture") + framedUnit(1, "{}") + third.substr(0, 10),
         {Unit::image("picture"), Unit::info("{}")}},
        {"empty image, event, highest type",
         framedUnit(0, "") + framedUnit(2, "{}") + framedUnit(255, "z"),
         {Unit::image(""), Unit::other(2, "{}"), Unit::other(255, "z")}},
        {"noise and a damaged unit skipped",
         "noise" + damaged + "\xFF" + framedUnit(1, "{\"a\":1}"),
         {Unit::info("{\"a\":1}")}},
        {"only noise", "no units here", {}},
    };
    for (const auto& c : cases) {
        // Compares whole vectors, so an extra unit fails as surely as a missing one; the name
        // tells which case it was.
        EXPECT_EQ(splitCCAPILiveViewUnits(c.buffer), c.units) << c.name;
    }
}

} // namespace
} // namespace korvane
