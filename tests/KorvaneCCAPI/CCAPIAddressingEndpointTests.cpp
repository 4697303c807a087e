/*
 * Runs the listing and increment reads against an emulated camera and checks the path that is
 * asked for, the decoded answer and the errors. Paths are not fixed in the calls: a listing that
 * succeeds fills a table of endpoints and versions, and later calls look up their path there. The
 * first test sends each operation through a shared runner, one row apiece. The second follows the
 * table while it is empty, filled, replaced, and kept after a listing fails.
 */
#include "CCAPIEndpointTesting.h"
#include "KorvaneCCAPI/endpoints/CCAPIAddressingEndpoints.h"

#include <functional>
#include <gtest/gtest.h>
#include <variant>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CameraEmulator;
using Endpoint = CameraEmulator::Endpoint;

using namespace testing_ccapi;

// Flattens a setting into one string to compare, such as "1/3: 1/3 1/2". A missing list of allowed
// values and an empty one look alike, both ending at the colon.
std::string shown(const CCAPISettingValue<std::string>& setting) {
    std::string out = setting.value + ":";
    for (const auto& allowed : setting.ability.value_or(std::vector<std::string>{})) {
        out += " " + allowed;
    }
    return out;
}

// Gives the number of endpoints for each version, such as "ver100=6,ver110=6", which is enough to
// see that the whole listing was decoded.
std::string versionsOf(const CCAPIEndpointListing& listing) {
    std::string out;
    for (const auto& [version, endpoints] : listing) {
        out += (out.empty() ? "" : ",") + version + "=" + std::to_string(endpoints.size());
    }
    return out;
}

using CCAPIAddressingEndpointTest = CCAPIEndpointTest;

struct Row {
    std::string operation;
    Call call;
    std::string target; // as sent: versioned path and query
    std::string answer; // none: the camera's own
    std::string result;
};

// The operations of this group that send a request (the item path and the contents query send
// nothing and are checked on their own).
constexpr std::size_t addressingRequests = 7;

TEST_F(CCAPIAddressingEndpointTest, EveryReadGoesToItsEndpointUnderTheListedVersion) {
    const std::string increments = R"({"value":"1/3","ability":["1/3","1/2"]})";
    // Turns a function that reads a setting into a call that returns text. The captured function
    // lives in the closure, not in the coroutine, so the closure has to outlive the call. The rows
    // hold it until the end of the test.
    const auto reading = [](auto operation) -> Call {
        return [operation](Client c) -> Async<std::string> { co_return shown(co_await operation(c)); };
    };
    const std::vector<Row> rows = {
        {"fetchRootListing",
         [](Client c) -> Async<std::string> { co_return versionsOf(co_await fetchRootListing(c)); },
         "/ccapi/", "", "ver100=6,ver110=6"},
        {"fetchTopURLListing",
         [](Client c) -> Async<std::string> {
             // Asked of one version, yet the listing names both, so the result is the same as for
             // the root.
             co_return versionsOf(co_await fetchTopURLListing(c, "ver110"));
         },
         "/ccapi/ver110/topurlfordev", "", "ver100=6,ver110=6"},
        {"avExposureIncrements", reading(avExposureIncrements),
         "/ccapi/ver110/customfunction/exposureincrements/av", increments, "1/3: 1/3 1/2"},
        {"tvExposureIncrements", reading(tvExposureIncrements),
         "/ccapi/ver100/customfunction/exposureincrements/tv", increments, "1/3: 1/3 1/2"},
        {"exposureCompensationIncrements", reading(exposureCompensationIncrements),
         "/ccapi/ver100/customfunction/exposureincrements/exposure", R"({"value":"1/2"})", "1/2:"},
        {"flashExposureIncrements", reading(flashExposureIncrements),
         "/ccapi/ver100/customfunction/exposureincrements/flashexposure", increments, "1/3: 1/3 1/2"},
        {"isoIncrements", reading(isoIncrements), "/ccapi/ver100/customfunction/isoincrements",
         R"({"value":"1","ability":[]})", "1:"},
    };
    // Ties the table to the declared number of requests, so an operation cannot be added to one
    // and forgotten in the other.
    ASSERT_EQ(rows.size(), addressingRequests);

    // av under both versions (ver110 chosen), the others under ver100 only.
    std::vector<Endpoint> endpoints = {{"ver100", "deviceinformation"},
                                       {"ver110", "deviceinformation"},
                                       {"ver110", "customfunction/exposureincrements/av"}};
    for (const char* suffix :
         {"customfunction/exposureincrements/av", "customfunction/exposureincrements/tv",
          "customfunction/exposureincrements/exposure", "customfunction/exposureincrements/flashexposure",
          "customfunction/isoincrements"}) {
        endpoints.push_back({"ver100", suffix});
    }
    // These only fill up the count: ver110 has two endpoints so far and reaches six, and ver100
    // has the device information and the five suffixes, also six. The listing rows expect exactly
    // these numbers.
    for (int i = 0; i < 4; ++i) {
        endpoints.push_back({"ver110", "functions/item" + std::to_string(i)});
    }
    camera.setEndpoints(endpoints);

    auto cam = client();
    std::vector<EndpointRow> table;
    for (const auto& row : rows) {
        // An empty answer becomes no answer at all, which leaves the reply to the emulated camera.
        // Passed on as an empty string, it would count as a body to send.
        table.push_back({row.operation, row.call, "GET", row.target, "",
                         row.answer.empty() ? std::nullopt : std::optional(row.answer), row.result});
    }
    runTable(cam, table, {.keepAnswer = true});
}

TEST_F(CCAPIAddressingEndpointTest, PathsComeFromTheTableAtTheMomentOfTheCall) {
    auto cam = client();
    // This call sends a request once its path is found, while the next one only builds a path.
    // Together they show that the lookup fails in the same way for both, before anything is sent.
    const Call iso = [](Client c) -> Async<std::string> { co_return shown(co_await isoIncrements(c)); };
    const Call item = [](Client c) {
        return functionsItemPath(c, "networksetting/connectionsetting", "LAN 1");
    };
    // Before a listing: nothing resolves and nothing is sent.
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, iso)), CCAPIError::notDiscovered());
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, item)), CCAPIError::notDiscovered());
    EXPECT_TRUE(camera.requests().empty());

    camera.setEndpoints(
        {{"ver100", "deviceinformation"}, {"ver110", "functions/networksetting/connectionsetting"}});
    // The listing fills the client's table. Setting the emulator's endpoints alone changes nothing
    // for the client.
    loop.run([&] { return fetchRootListing(cam); }, 20s);
    // Taken after the listing, which sent a request of its own, so that the comparison below
    // counts only what the two calls add.
    const std::size_t before = camera.requests().size();
    // The error differs from the one before the listing: now there is a table, but it lacks this
    // endpoint, and the message names the one that is missing.
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, iso)),
              CCAPIError::notActivated(
                  "This camera does not advertise the \"customfunction/isoincrements\" endpoint."));
    // The key goes on as given.
    EXPECT_EQ(std::get<std::string>(outcome(cam, item)),
              "ccapi/ver110/functions/networksetting/connectionsetting/LAN 1");
    EXPECT_EQ(camera.requests().size(), before);

    // A listing replaces the table: what only the former listed is gone.
    camera.setEndpoints({{"ver100", "deviceinformation"}, {"ver100", "customfunction/isoincrements"}});
    // A listing asked of one version replaces the whole table just as the root listing does.
    // Nothing is merged, so the connection setting found a moment ago is gone.
    loop.run([&] { return fetchTopURLListing(cam, "ver100"); }, 20s);
    EXPECT_EQ(resolved(cam, "customfunction/isoincrements"), "ccapi/ver100/customfunction/isoincrements");
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, item)).kind(), CCAPIError::Kind::notActivated);

    // A listing that fails, to be sent or to decode, leaves the table as it was.
    camera.override("/ccapi/", {.status = 200, .body = R"({"ver100":7})"});
    // The request itself succeeds with status 200, but a number stands where the endpoints of a
    // version belong, so the failure comes from decoding.
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam,
                                           [](Client c) -> Async<std::string> {
                                               co_return versionsOf(co_await fetchRootListing(c));
                                           }))
                  .kind(),
              CCAPIError::Kind::decoding);
    // Here the request is refused with status 503. The error is the one that asks for pairing, and
    // it carries the message from the body.
    camera.override("/ccapi/ver100/topurlfordev", {.status = 503, .body = R"({"message":"Busy"})"});
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam,
                                           [](Client c) -> Async<std::string> {
                                               co_return versionsOf(co_await fetchTopURLListing(c, "ver100"));
                                           })),
              CCAPIError::pairingRequired("Busy"));
    // Still the path from the last listing that worked, so neither failure cleared the table or
    // replaced part of it.
    EXPECT_EQ(resolved(cam, "customfunction/isoincrements"), "ccapi/ver100/customfunction/isoincrements");
}

} // namespace
} // namespace korvane
