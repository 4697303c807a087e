/*
 * Checks the version and build number the application reports, and which links it accepts as its
 * own web pages. The links come from a table whose rows pair a URL with the configured web origin
 * and the expected answer, and one loop puts them through isTrustedWebURL.
 */
#include "KorvaneApp/Runtime/AppInformation.h"

#include <gtest/gtest.h>
#include <string>

using namespace korvane;

namespace {

TEST(AppInformation, VersionAndBuildNumberComeFromTheBuild) {
    EXPECT_EQ(appVersion(), KORVANE_TEST_PROJECT_VERSION);
    EXPECT_FALSE(appBuildNumber().empty());
}

TEST(AppInformation, OnlyHTTPSLinksToTheWebOriginOrTheServiceDomainAreTrusted) {
    if (std::string(KORVANE_TEST_WEB_DOMAIN) != "korvane.com") {
        GTEST_SKIP() << "the cases are written for the default web domain";
    }
    struct Case {
        const char* url;
        const char* origin;
        bool trusted;
    };
    // A missing port means 443, so korvane.com:443 matches korvane.com, while 8443 on one side
    // alone does not. Plain http fails even when the origin is the same http address. Hosts under
    // the service domain pass whatever the origin is, but evilkorvane.com merely ends alike. Text
    // before an @ is user information, so that row's host is evil.net.
    const Case cases[] = {
        {"https://korvane.com/spots/12", "https://korvane.com", true},
        {"HTTPS://Korvane.COM/spots/12", "https://korvane.com", true},
        {"https://korvane.com:443/spots", "https://korvane.com", true},
        {"https://staging.example.org:8443/spots", "https://staging.example.org:8443", true},
        {"https://staging.example.org/spots", "https://staging.example.org:8443", false},
        {"https://staging.example.org:8443/spots", "https://staging.example.org", false},
        {"http://korvane.com/spots", "https://korvane.com", false},
        {"http://staging.example.org", "http://staging.example.org", false},
        {"https://www.korvane.com/about", "https://staging.example.org", true},
        {"https://a.b.korvane.com/", "https://staging.example.org", true},
        {"https://evilkorvane.com/", "https://staging.example.org", false},
        {"https://korvane.com.evil.net/", "https://korvane.com", false},
        {"https://korvane.com@evil.net/", "https://korvane.com", false},
        {"https://[::1]:8443/spots", "https://[::1]:8443", true},
        {"https:///nohost", "https://korvane.com", false},
        {"not a url", "https://korvane.com", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isTrustedWebURL(c.url, c.origin), c.trusted) << c.url << " against " << c.origin;
    }
}

} // namespace
