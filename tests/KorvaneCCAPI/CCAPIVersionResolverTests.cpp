/*
 * Checks how CCAPIVersionResolver turns endpoints listed under version keys into one path per
 * suffix, and how versionNumber reads those keys. One test puts good and ignorable entries into a
 * single listing and queries it by suffix, with failureOf turning a thrown error into a value to
 * compare. The other runs a table of keys.
 */
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/transport/CCAPIVersionResolver.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

CCAPIRootEndpoint at(std::string path) {
    return CCAPIRootEndpoint{.path = std::move(path)};
}
CCAPIRootEndpoint byURL(std::string url) {
    return CCAPIRootEndpoint{.url = std::move(url)};
}

// An empty result means f returned normally, which never equals an expected error. Exceptions of
// other types pass through and fail the test.
template <class F> std::optional<CCAPIError> failureOf(F f) {
    try {
        f();
    } catch (const CCAPIError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(CCAPIVersionResolver, TheGreatestListingVersionServesEachSuffix) {
    // The numbers are chosen so that text order would go wrong: as strings, "ver20" sorts after
    // "ver110". The bare "/ccapi/ver100/" has nothing after its version, and the ver999 paths sit
    // under keys that are not versions.
    const CCAPIEndpointListing listing{
        {"ver110",
         {at("/ccapi/ver110/shooting/settings"), at("/ccapi/ver100/devicestatus/battery"),
          at("/ccapi/ver110/shooting/settings")}},
        {"ver100",
         {at("/ccapi/ver100/deviceinformation"), at("/ccapi/ver100/shooting/settings"),
          at("/ccapi/ver100/shooting/liveview/"), at("/ccapi/ver100/"),
          byURL("http://192.168.1.2:8080/ccapi/ver100/event/polling"), CCAPIRootEndpoint{},
          at("/other/path")}},
        {"ver20", {at("/ccapi/ver20/shooting/settings")}},
        {"version", {at("/ccapi/ver999/functions")}},
        {"message", {at("/ccapi/ver999/functions")}},
        {"verX1", {at("/ccapi/ver999/functions")}},
    };
    const CCAPIVersionResolver resolver(listing);
    EXPECT_EQ(resolver.path("shooting/settings"), "ccapi/ver110/shooting/settings");
    // The order is ascending by number, and ver110 appears once although its list names the
    // endpoint twice.
    EXPECT_EQ(resolver.allVersions("shooting/settings"),
              (std::vector<std::string>{"ver20", "ver100", "ver110"}));
    EXPECT_EQ(resolver.path("deviceinformation"), "ccapi/ver100/deviceinformation");
    EXPECT_EQ(resolver.allVersions("deviceinformation"), std::vector<std::string>{"ver100"});
    // The listed path ends in a slash; both the suffix and the path given back lack it.
    EXPECT_EQ(resolver.path("shooting/liveview"), "ccapi/ver100/shooting/liveview");
    EXPECT_EQ(resolver.path("event/polling"), "ccapi/ver100/event/polling");
    // Listed under ver110 while its path names ver100: it counts for ver110.
    EXPECT_EQ(resolver.version("devicestatus/battery"), "ver110");
    EXPECT_EQ(resolver.bySuffix.size(), resolver.allBySuffix.size());
    EXPECT_FALSE(resolver.bySuffix.contains("functions"));
    EXPECT_FALSE(resolver.bySuffix.contains(""));

    EXPECT_EQ(failureOf([&] { resolver.path("devicestatus/lens"); }),
              CCAPIError::notActivated("This camera does not advertise the \"devicestatus/lens\" endpoint."));
    EXPECT_EQ(failureOf([&] { resolver.allVersions("devicestatus/lens"); }),
              CCAPIError::notActivated("This camera does not advertise the \"devicestatus/lens\" endpoint."));
    // A resolver built without a listing fails differently from one whose camera lacks the
    // endpoint.
    EXPECT_EQ(failureOf([] { CCAPIVersionResolver().path("deviceinformation"); }),
              CCAPIError::notDiscovered());
}

TEST(CCAPIVersionResolver, VersionKeysAreVerAndAWholeNumber) {
    // A sign and leading zeros are accepted, so "ver0100" equals 100. One past INT64_MAX gives no
    // number instead of wrapping, and a trailing space or a capital V rules the key out.
    const std::pair<std::string_view, std::optional<std::int64_t>> keys[] = {
        {"ver100", 100},
        {"ver20", 20},
        {"ver+7", 7},
        {"ver-3", -3},
        {"ver0100", 100},
        {"ver9223372036854775807", INT64_MAX},
        {"ver9223372036854775808", std::nullopt},
        {"ver", std::nullopt},
        {"version", std::nullopt},
        {"verX1", std::nullopt},
        {"Ver100", std::nullopt},
        {"ver1 ", std::nullopt},
        {"ver+", std::nullopt},
        {"message", std::nullopt},
    };
    for (const auto& [key, number] : keys) {
        EXPECT_EQ(versionNumber(key), number) << key;
    }
}

} // namespace
} // namespace korvane
