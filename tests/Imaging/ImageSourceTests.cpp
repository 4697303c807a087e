#include "Imaging/ImageSource.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace korvane;
namespace fixtures = korvane::testing;

namespace {

std::optional<std::string> gpsTimeStamp(const std::string& path) {
    const std::optional<ImageProperty> properties = ImageSource::properties(path);
    const ImageProperty* gps = properties ? properties->member("{GPS}") : nullptr;
    const ImageProperty* stamp = gps ? gps->member("TimeStamp") : nullptr;
    return stamp ? std::optional(stamp->text) : std::nullopt;
}

} // namespace

// A GPS time stamp is a time of day: one outside a day (a damaged or made-up tag) is left out
// rather than written from numbers that fit no integer.
TEST(ImageSource, AGPSTimeStampIsATimeOfDayOrNone) {
    fixtures::TemporaryDirectory folder;
    const struct {
        const char* stamp;
        std::optional<std::string> shown;
    } cases[] = {
        {"10/1 20/1 3050/100", "10:20:30.50"},  {"0/1 4294967295/1 0/1", std::nullopt},
        {"4294967295/1 0/1 0/1", std::nullopt}, {"24/1 0/1 0/1", std::nullopt},
        {"1/0 0/1 0/1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        const std::string path = fixtures::makeFlatPicture(folder.path(), "stamped.jpg", 64, 48, 3);
        fixtures::setExifTags(path, {{"Exif.GPSInfo.GPSTimeStamp", "Rational", c.stamp}});
        EXPECT_EQ(gpsTimeStamp(path), c.shown);
    }
}
