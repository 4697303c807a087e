// The local service at the size of a real library: 20,000 made-up photos beside the seeded ones
// and 2,000 received photos whose EXIF names where they were taken, a library page (24 photos, as the
// application pages it) asked for at the start, the middle and the end of the library, and the user's photo
// map of the whole world, each through the application's HTTP client; beside the same client fetching the
// same answer's bytes from a server that only hands them out (what the request costs apart from the service's
// own work). Prints the median and the 90th percentile of each in milliseconds.
//
//   LocalServiceScaleBench [PHOTOS [ROUNDS [RECEIVED]]]   (20000, 25 and 2000 unless given)

#include "BenchFigures.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneGraphQL/operations/queries/LibraryScreenQuery.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Networking/HTTPClient.h"
#include "testing/HTTPTestServer.h"
#include "testing/LocalService/LocalService.h"
#include "testing/MediaFixtures.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// Both figures are in milliseconds, since they are filled from the times that post returns.
struct Figures {
    double median = 0;
    double p90 = 0;
};

// Takes the times by value, so sorting them leaves the caller's list in the order it was measured.
// The 90th percentile is the element at index size * 9 / 10, with no interpolation: of 25 times
// that is index 22, the third slowest; of 10 or fewer it is simply the slowest. An empty list
// gives 0 for it instead of reading out of range.
Figures figuresOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return {bench::medianOf(times),
            times.empty() ? 0 : times[std::min(times.size() - 1, times.size() * 9 / 10)]};
}

// Pages count from 1. The page size of 24 also decides the totalPages that main reads back, and
// the heading main prints repeats it, so the three have to change together.
std::string libraryBody(std::int64_t page) {
    const OrderedJSON::Object body{
        {"operationName", "MacLibrary"},
        {"query", std::string(KorvaneAPI::LibraryScreenQuery::operationDocument().definition)},
        {"variables",
         OrderedJSON::Object{{"pagination", OrderedJSON::Object{{"page", page}, {"pageSize", 24}}}}}};
    return OrderedJSON::text(body, 0);
}

// The bounds span every longitude but stop at 85 degrees north and south, about where Web Mercator
// maps end.
std::string photoMapBody() {
    const OrderedJSON::Object bounds{{"north", 85.0}, {"south", -85.0}, {"east", 180.0}, {"west", -180.0}};
    const OrderedJSON::Object body{{"operationName", "DesktopPhotoMap"},
                                   {"query", "query DesktopPhotoMap"},
                                   {"variables", OrderedJSON::Object{{"bounds", bounds}, {"zoom", 3}}}};
    return OrderedJSON::text(body, 0);
}

} // namespace

int main(int argc, char** argv) {
    // An argument that is not a number reads as 0. Rounds are then raised to 1, so each case has
    // at least one time to sort, while 0 received photos is a valid run.
    const std::size_t photos = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 25;
    const int received = argc > 3 ? std::max(0, std::atoi(argv[3])) : 2000;
    // A machine that cannot run the service ends with exit code 0: a skip, not a failure.
    if (auto reason = testing::LocalService::unavailableReason()) {
        std::printf("LocalServiceScaleBench: skipped: %s\n", reason->c_str());
        return 0;
    }
    testing::TemporaryDirectory folder;
    const auto madeAt = std::chrono::steady_clock::now();
    testing::LocalService service(
        testing::LocalService::Options{.folder = folder.path(), .seeded = true, .seedPhotos = photos});
    const double startMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - madeAt).count();
    const std::string token = service.issueSignIn().first;
    {
        testing::TemporaryDirectory media;
        const std::string photo = testing::makeNoiseJPEG(media.path(), "GPS.jpg", 64, "2024:03:09 10:11:12");
        // EXIF holds degrees, minutes and seconds as unsigned fractions, so the Ref tags carry the
        // sign. 2000/100 is 20 seconds, which makes 38° 42' 20" N, about 38.706, and 9° 8' 21" W,
        // about -9.139: inside the bounds photoMapBody asks for.
        testing::setExifTags(photo, {{"Exif.GPSInfo.GPSLatitude", "Rational", "38/1 42/1 2000/100"},
                                     {"Exif.GPSInfo.GPSLatitudeRef", "Ascii", "N"},
                                     {"Exif.GPSInfo.GPSLongitude", "Rational", "9/1 8/1 2100/100"},
                                     {"Exif.GPSInfo.GPSLongitudeRef", "Ascii", "W"}});
        // Every copy keeps the same bytes, and so the same place and capture time; only the names
        // differ, as copy_file throws if its target exists.
        for (int i = 0; i < received; ++i) {
            const std::string copy = media.path() + "/IMG_" + std::to_string(i) + ".JPG";
            std::filesystem::copy_file(photo, copy);
            service.addLibraryPhotoFile(copy);
        }
    }

    TestLoop loop;
    HTTPClient http;
    // Sends one request, waits for its whole answer and returns the milliseconds that took.
    // Building the request, checking the answer and copying it out stay outside the measured time.
    const auto post = [&](const std::string& url, const std::string& body, std::string* answer) {
        HTTPRequest request;
        request.method = "POST";
        request.url = url;
        request.headers.add("Authorization", "Bearer " + token);
        request.headers.add("Content-Type", "application/json");
        request.body = body;
        const auto began = std::chrono::steady_clock::now();
        const HTTPData data = loop.run(http.data(std::move(request)));
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        // GraphQL can report a failure in the body under status 200, so the status alone does not
        // show that the answer is a real one. A single bad answer ends the run, so no failed
        // request enters the figures.
        if (data.head.status != 200 || data.body.find("\"errors\"") != std::string::npos) {
            std::fprintf(stderr, "LocalServiceScaleBench: %d %s\n", data.head.status,
                         data.body.substr(0, 300).c_str());
            std::exit(1);
        }
        if (answer) {
            *answer = data.body;
        }
        return ms;
    };

    const std::string graphQL = service.apiURL() + "/api/v2/graphql";
    std::string first;
    // Untimed: this request only serves to learn how many pages there are.
    post(graphQL, libraryBody(1), &first);
    const auto total = OrderedJSON::parse(std::string_view(first));
    const OrderedJSON* count = total.member("data");
    // Walks down data.images.pageInfo.totalPages. Once a member is missing, count stays null and
    // the library is taken to have one page.
    for (const char* key : {"images", "pageInfo", "totalPages"}) {
        count = count ? count->member(key) : nullptr;
    }
    const std::int64_t pages =
        count && count->numberValue() ? static_cast<std::int64_t>(*count->numberValue()) : 1;

    struct Case {
        const char* name;
        std::string body;
    };
    // With 917 pages the middle is page 458. With a single page, half rounds down to 0 and is
    // raised to 1, so all three library cases ask for the same page.
    const std::vector<Case> cases{
        {"library page 1", libraryBody(1)},
        {"library page (middle)", libraryBody(std::max<std::int64_t>(1, pages / 2))},
        {"library page (last)", libraryBody(pages)},
        {"photo map, whole world", photoMapBody()}};
    std::printf("LocalServiceScaleBench: %zu made-up and %d received photos (%lld pages of 24), started in "
                "%.0f ms, %d rounds\n",
                photos, received, static_cast<long long>(pages), startMs, rounds);
    std::printf("%-26s %12s %12s %14s %14s\n", "request", "service med", "service p90", "reference med",
                "reference p90");
    testing::HTTPTestServer reference;
    for (const Case& c : cases) {
        std::string answer;
        // One untimed request before the rounds fetches the bytes the reference will hand out, and
        // keeps the first request for this body out of the figures.
        post(graphQL, c.body, &answer);
        std::vector<double> service, plain;
        for (int i = 0; i < rounds; ++i) {
            service.push_back(post(graphQL, c.body, nullptr));
        }
        // Each case reuses this path, so the route has to be set to the new answer before the
        // reference rounds begin.
        reference.route("/answer", testing::ScriptedResponse{
                                       .headers = {{"Content-Type", "application/json"}}, .body = answer});
        // The reference gets the same body and headers through the same client, so both columns
        // include the same client work.
        for (int i = 0; i < rounds; ++i) {
            plain.push_back(post(reference.url("/answer"), c.body, nullptr));
        }
        const Figures s = figuresOf(service), r = figuresOf(plain);
        std::printf("%-26s %9.2f ms %9.2f ms %11.2f ms %11.2f ms\n", c.name, s.median, s.p90, r.median,
                    r.p90);
    }
    return 0;
}
