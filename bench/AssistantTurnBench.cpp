// The local service's 2 MiB benchmark turn of small text deltas (a reply as long as the application
// reads whole), read by the application's own turn service (transport, server-sent event parser,
// reducer and paced emitter, every event consumed), side by side with `curl -sN` draining the same
// turn from the same server in the same run, with the same request body and bearer. Prints the
// least and the median seconds of each over several runs, and their ratio.
//
//     AssistantTurnBench [runs]
#include "BenchFigures.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneClients/assistant/AssistantAPIService.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalService.h"
#include "testing/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono_literals;
using korvane::testing::LocalService;

namespace {

// Seconds, taken over the measured runs of one side.
struct Figures {
    double least;
    double median;
};

// Sorts its own copy, so the caller's list keeps the order of the runs. The median of an even
// count is the upper of the two middle values: of four runs it is index 2, the third smallest. The
// list must not be empty, which main ensures by making at least one run.
Figures figures(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return {seconds.front(), seconds[seconds.size() / 2]};
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Being noreturn, it lets the code after a failed check rely on what was checked, as the use of
// `finished` does below.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

// Both sides send this one request: the service streams it as an object, and curl posts its
// jsonBody() from a file.
AssistantTurnRequest benchmarkTurn() {
    return AssistantTurnRequest(
        "model-a", std::string(AssistantTurnRequest::defaultPath), std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        AssistantUIMessage{"u1",
                           AssistantUIMessage::Role::user,
                           {AssistantMessagePart(AssistantTextPart{"A turn for the benchmark, please"})},
                           std::nullopt});
}

// Snapshots are counted among the events too, so `snapshots` is at most `events`.
struct TurnCount {
    std::size_t events = 0;
    std::size_t snapshots = 0;
    std::size_t textBytes = 0; // of the finished message
};

} // namespace

int main(int argc, char** argv) {
    // Without an argument there are 5 runs. atoi reads "abc" as 0, and max raises that, or a
    // negative number, to 1, so figures() has a value to work on.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (auto reason = LocalService::unavailableReason()) {
        fail(*reason);
    }
    // Declared before the service, whose folder lies inside it, so that it is destroyed after the
    // service.
    korvane::testing::TemporaryDirectory folder;
    LocalService service({.folder = folder.path() + "/service", .aiFeaturesEnabled = true});
    const std::string bearer = service.issueSignIn().first;

    KorvaneClientConfiguration configuration;
    configuration.source = "desktop";
    configuration.version = "1.0.0";
    configuration.endpoints = KorvaneEndpoints(service.apiURL(), service.webURL());
    // Must come before the endpoints are read back on the next line, since that URL is built from
    // them.
    KorvaneClient::configure(configuration);
    const std::string endpoint = KorvaneClient::endpoints().assistantURL();

    auto assistant = AssistantAPIService::make({
        .tokenProvider = [bearer](const std::string&) { return std::optional<std::string>(bearer); },
        .tokenRefresher = [](const std::string&) -> Async<std::string> {
            throw std::runtime_error("the bench's bearer is not refreshed");
            // Never reached, but the co_return makes this lambda a coroutine. Without it the
            // exception would be thrown straight at the caller instead of through the Async.
            co_return std::string();
        },
    });
    const AssistantTurnRequest request = benchmarkTurn();
    const std::string bodyPath = folder.path() + "/turn.json";
    // Written once, ahead of the timing; curl reads it again in each of its runs.
    korvane::testing::writeText(bodyPath, request.jsonBody());

    TestLoop loop;
    auto ours = [&] {
        return loop.run(
            [&]() -> Async<TurnCount> {
                TurnCount count;
                AssistantTurnStream stream = assistant->streamTurn(request);
                std::optional<AssistantTurnEvent> last;
                // Draining to the empty optional is what makes the time that of a whole turn. The
                // event is inspected before it is moved into `last`, and only the newest one is
                // kept.
                while (auto event = co_await stream.next()) {
                    ++count.events;
                    if (std::holds_alternative<AssistantTurnEvent::Snapshot>(event->value)) {
                        ++count.snapshots;
                    }
                    last = std::move(event);
                }
                const auto* finished =
                    last ? std::get_if<AssistantTurnEvent::Finished>(&last->value) : nullptr;
                // A turn that ends on any other event, or with none at all, stops the bench, so a
                // turn cut short is never timed as a full one.
                if (!finished) {
                    fail("the benchmark turn did not finish");
                }
                count.textBytes = finished->message.text().size();
                co_return count;
            },
            600s);
    };
    // The time of a call includes starting the curl process. --fail turns an HTTP error status
    // into a non-zero exit code, and since the body goes to /dev/null, the byte count written by
    // -w is what remains to be parsed as a number.
    auto theirs = [&] {
        const auto answer = korvane::testing::runCommand(
            {"curl", "-sSN", "--fail", "-o", "/dev/null", "-w", "%{size_download}", "-X", "POST", "-H",
             "Authorization: Bearer " + bearer, "-H", "Content-Type: application/json", "-H",
             "Accept: text/event-stream", "--data-binary", "@" + bodyPath, endpoint},
            {}, 600s);
        if (answer.exitCode != 0) {
            fail("curl failed: " + answer.output);
        }
        return std::stoull(answer.output);
    };

    // One of each first, unmeasured: the service reads its script and both sides warm up.
    const TurnCount count = ours();
    // The size of the raw event stream, used only in the report; the later curl runs drop theirs.
    const unsigned long long streamBytes = theirs();

    std::vector<double> ourSeconds, curlSeconds;
    // The two sides take turns within each round, so a change in the machine's load falls on both
    // rather than on one.
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        const TurnCount again = ours();
        ourSeconds.push_back(since(start));
        // Compares lengths, not contents, and sits outside the timed stretch.
        if (again.textBytes != count.textBytes) {
            fail("the turn's text differed between runs");
        }
        start = std::chrono::steady_clock::now();
        theirs();
        curlSeconds.push_back(since(start));
    }
    const Figures mine = figures(ourSeconds);
    const Figures floor = figures(curlSeconds);

    std::printf(
        "assistant turn \"benchmark\": %.1f MiB of events, %.1f MiB of text, %zu events (%zu snapshots), "
        "%d runs, load %s\n",
        double(streamBytes) / (1 << 20), double(count.textBytes) / (1 << 20), count.events, count.snapshots,
        runs, bench::loadAverages().c_str());
    std::printf("%-52s least %7.3f s  median %7.3f s\n",
                "AssistantAPIService (transport, parser, reducer, emitter)", mine.least, mine.median);
    std::printf("%-52s least %7.3f s  median %7.3f s\n", "curl -sN to /dev/null", floor.least, floor.median);
    // Divides the two leasts and the two medians, not run by run: medians of 0.30 s and 0.20 s
    // print 1.50x, and above 1 the service is the slower.
    std::printf("ratio (ours / curl): least %.2fx  median %.2fx\n", mine.least / floor.least,
                mine.median / floor.median);
    // Run while the loop still exists: it was declared after `assistant`, so it is destroyed first
    // when main returns.
    loop.run(assistant->dispose(), 20s);
    return 0;
}
