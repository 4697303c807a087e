/*
 * Generates test photos and drives the program against a local service, measuring from two
 * sources: the service's journal, polled until a condition holds, and the program's own log.
 * ProgramRun sets up folder, session, service and stored credentials when constructed; start must
 * then run before send, which hands over a folder, waits for the review, starts the batch and
 * waits for the landings. The journal lengths that send saves serve as bounds for requestsBetween
 * and as starting points for photoLandings and landedIdentical. Times from the log and from
 * polling are both wall-clock times, so they can be subtracted from each other.
 */
#include "ProgramRun.h"

#include "Concurrency/GuiThread.h"
#include "Concurrency/TestLoop.h"
#include "KorvaneHome/credentials/CredentialsStore.h"
#include "testing/FileContents.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace korvane::bench {

using korvane::testing::LocalService;
using korvane::testing::LocalServiceEntry;
using korvane::testing::ProgramSession;
using korvane::testing::runCommand;
using Kind = LocalServiceEntry::Kind;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Keeps fractions of a second and goes negative when `to` lies before `from`.
double seconds(Wall::time_point from, Wall::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

namespace {

// The capture time every generated photo starts with; each copy gets its own one of the same
// length in its place, so that thousands of photos need no EXIF tool run per file.
constexpr std::string_view templateTime = "2000:01:01 00:00:00";

// Counts one second per index from 2024:01:01 00:00:00, with 28-day months so that each date
// exists without a calendar. Index 3725 gives 2024:01:01 01:02:05, and index 86400 × 28 gives
// 2024:02:01 00:00:00. Twelve such months hold 29,030,400 indexes; within them the text is unique
// and as long as templateTime.
std::string captureTime(int index) {
    const int day = index / 86400, second = index % 86400;
    char text[32];
    std::snprintf(text, sizeof text, "2024:%02d:%02d %02d:%02d:%02d", 1 + day / 28, 1 + day % 28,
                  second / 3600, second / 60 % 60, second % 60);
    return text;
}

// Parses "2026-01-02T03:04:05.678Z".
std::optional<Wall::time_point> parseTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // Seven conversions must succeed, so a time without a fraction is refused. The fraction is
    // read as a whole number of milliseconds, which is right for exactly three digits: .678 gives
    // 678.
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &y, &mo, &d, &h, &mi, &s, &ms) != 7) {
        return std::nullopt;
    }
    // sys_days counts in UTC, as does the system clock, so the result compares directly with
    // Wall::now().
    const auto day = std::chrono::sys_days(std::chrono::year(y) / mo / d);
    return Wall::time_point(day + std::chrono::hours(h) + std::chrono::minutes(mi) + std::chrono::seconds(s) +
                            std::chrono::milliseconds(ms));
}

// Turns a missing member and one that is not a string into the same empty text, so callers need a
// single check.
std::string text(const OrderedJSON* value) {
    return value && value->stringValue() ? *value->stringValue() : std::string();
}

// Works on its own copy so that it can be used inside ProgramRun's initializer list, where the
// folder's path first becomes known.
LocalService::Options inFolder(LocalService::Options options, std::string folder) {
    options.folder = std::move(folder);
    return options;
}

} // namespace

// Only `frames` pictures are encoded and tagged; the `count` files are copies of them in memory
// with the time patched. The working files sit in a sibling folder, so `folder` receives nothing
// but the finished photos. Photos need at least one frame, as each picks its template by
// remainder.
std::vector<std::string> makePhotos(const std::string& folder, const std::string& prefix, int count,
                                    int width, int height, int frames, bool exifThumbnail) {
    const std::string bases = folder + "-bases";
    fs::create_directories(folder);
    fs::create_directories(bases);
    const auto made = runCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height) +
                                      ":r=25,noise=alls=24:allf=t+u",
                                  "-frames:v", std::to_string(frames), "-q:v", "4", bases + "/%d.jpg"});
    if (made.exitCode != 0) {
        fail("ffmpeg failed", made.output);
    }
    std::vector<std::string> templates;
    for (int i = 1; i <= frames; ++i) {
        const std::string base = bases + "/" + std::to_string(i) + ".jpg";
        const auto tagged = runCommand(
            {"exiv2", "-M", "set Exif.Photo.DateTimeOriginal Ascii " + std::string(templateTime), base});
        if (tagged.exitCode != 0) {
            fail("exiv2 failed", tagged.output);
        }
        if (exifThumbnail) {
            // exiv2 inserts the thumbnail it finds beside the photo, named after it.
            const std::string thumbnail = bases + "/" + std::to_string(i) + "-thumb.jpg";
            const auto shrunk =
                runCommand({"ffmpeg", "-v", "error", "-y", "-i", base, "-vf",
                            "scale=160:120:force_original_aspect_ratio=decrease", "-q:v", "5", thumbnail});
            if (shrunk.exitCode != 0) {
                fail("ffmpeg failed", shrunk.output);
            }
            const auto inserted = runCommand({"exiv2", "-it", base});
            if (inserted.exitCode != 0) {
                fail("exiv2 failed", inserted.output);
            }
        }
        templates.push_back(korvane::testing::readText(base));
        // Without the placeholder as plain bytes, the patching below would find nothing and every
        // copy of this frame would keep the same capture time.
        if (templates.back().find(templateTime) == std::string::npos) {
            fail("the capture time is not in " + base);
        }
    }
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // With 3 frames, photo 4 is made from template 1, the second frame.
        std::string bytes = templates[std::size_t(i) % templates.size()];
        const std::string time = captureTime(i);
        // The replacement has the same length, so the JPEG segment sizes and EXIF offsets stay
        // valid. The search resumes at the same position and still moves on, because the year just
        // written no longer matches the template's.
        for (auto at = bytes.find(templateTime); at != std::string::npos; at = bytes.find(templateTime, at)) {
            bytes.replace(at, templateTime.size(), time);
        }
        char name[64];
        // Five padded digits keep the order by name equal to the order by index up to 99999.
        std::snprintf(name, sizeof name, "%s_%05d.jpg", prefix.c_str(), i);
        paths.push_back(folder + "/" + name);
        korvane::testing::writeText(paths.back(), bytes);
    }
    fs::remove_all(bases);
    return paths;
}

// Matching the key with its colon keeps a longer key with the same beginning from being taken.
// atol skips the blanks before the number and stops at the unit. A process that is gone has no
// status file, so the loop reads nothing and the answer is -1.
long statusKB(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key + ":")) {
            return std::atol(line.c_str() + key.size() + 1);
        }
    }
    return -1;
}

// Gives -1 when no reading could be had, so check for it before subtracting two readings.
double processCPUSeconds(pid_t pid) {
    const auto time = testing::processorTime(pid);
    return time ? std::chrono::duration<double>(*time).count() : -1;
}

// Events are keyed by name, and each name's times keep the order of the log's lines. Records
// without a text event or a readable time are left out.
std::map<std::string, std::vector<Wall::time_point>> logEvents(const std::string& log) {
    std::map<std::string, std::vector<Wall::time_point>> events;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // A cheap text test that spares parsing the lines that cannot be events.
        if (line.find("\"event\"") == std::string::npos) {
            continue;
        }
        try {
            const OrderedJSON record = OrderedJSON::parse(line);
            const OrderedJSON* event = record.member("event");
            const OrderedJSON* time = record.member("time");
            if (event && time && event->stringValue() && time->stringValue()) {
                if (auto at = parseTime(*time->stringValue())) {
                    events[*event->stringValue()].push_back(*at);
                }
            }
        } catch (...) {
            // A line cut off by a write in progress is read again on the next look.
        }
    }
    return events;
}

// An insertion the set refuses is a repeated landing: complete photos a, b, a give {2, 1}.
// Incomplete transfers count in neither figure, and a `from` past the end gives {0, 0}.
std::pair<std::size_t, std::size_t> photoLandings(const std::vector<LocalServiceEntry>& journal,
                                                  std::size_t from) {
    std::set<std::string> names;
    std::size_t again = 0;
    for (std::size_t i = from; i < journal.size(); ++i) {
        if (journal[i].kind == Kind::photo && journal[i].complete && !names.insert(journal[i].name).second) {
            ++again;
        }
    }
    return {names.size(), again};
}

// True also when no photo landed at all, so it says something only beside a count from
// photoLandings.
bool landedIdentical(const std::vector<LocalServiceEntry>& journal, const std::string& folder,
                     std::size_t from) {
    for (std::size_t i = from; i < journal.size(); ++i) {
        const LocalServiceEntry& entry = journal[i];
        if (entry.kind != Kind::photo || !entry.complete) {
            continue;
        }
        std::error_code error;
        const std::string original = folder + "/" + entry.name;
        // Sizes are compared first so that a mismatch is found without reading either file. An
        // original that is missing sets `error` and counts as a difference.
        if (fs::file_size(original, error) != entry.size || error ||
            korvane::testing::readText(entry.storedPath) != korvane::testing::readText(original)) {
            return false;
        }
    }
    return true;
}

// The condition is tested before the deadline, so even a limit of zero takes one full look. The
// deadline runs on the steady clock, which adjustments of the wall clock do not move.
bool watchJournal(const LocalService& service, std::vector<Wall::time_point>& seen,
                  const std::function<bool(const std::vector<LocalServiceEntry>&)>& done,
                  std::chrono::milliseconds limit, const std::function<void()>& between) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto journal = service.journal();
        // `seen` grows to the journal's length, so it must be the same vector on every call for
        // one service. An entry's time is that of the look that found it, not of its landing, and
        // may be late by a pause of 20 ms or more.
        while (seen.size() < journal.size()) {
            seen.push_back(Wall::now());
        }
        if (done(journal)) {
            return true;
        }
        if (between) {
            between();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
}

ServiceAccount::ServiceAccount(LocalService::Options options, const ServicePlace& place) {
    // The options are moved out when this runs, so `place` must call it exactly once and before
    // returning: the sign-in below needs the service.
    const auto make = [&] { service = std::make_unique<LocalService>(std::move(options)); };
    if (place) {
        place(make);
    } else {
        make();
    }
    std::tie(accessToken, refreshToken) = service->issueSignIn();
}

// `variables` is inserted as it stands and must already be JSON text; the operation name is not
// escaped either.
OrderedJSON ServiceAccount::graphQL(const std::string& operation, const std::string& variables) const {
    const std::string body =
        "{\"operationName\":\"" + operation + "\",\"query\":\"\",\"variables\":" + variables + "}";
    const auto answer = runCommand({"curl", "-sS", "-H", "Authorization: Bearer " + accessToken, "-H",
                                    "Content-Type: application/json", "--data-binary", body,
                                    service->apiURL() + "/api/v2/graphql"});
    // Without its fail option curl exits with 0 on an HTTP error status too, so this catches only
    // a missing answer. Callers have to look into the JSON for a refusal.
    if (answer.exitCode != 0) {
        fail("the service did not answer " + operation, answer.output);
    }
    return OrderedJSON::parse(answer.output);
}

// Takes two calls: the account's slug becomes the user name, and the new credential brings the
// password. The name goes through writeString because it may hold quotes or backslashes.
SFTPLogin ServiceAccount::sftpLogin(const std::string& name) const {
    const OrderedJSON me = graphQL("DesktopCurrentUser", "{}");
    const OrderedJSON* data = me.member("data");
    const std::string user = text(data && data->member("me") ? data->member("me")->member("slug") : nullptr);
    std::string variables = "{\"name\":";
    OrderedJSON::writeString(name, variables);
    variables += "}";
    const OrderedJSON created = graphQL("DesktopCreateSftpCredential", variables);
    const OrderedJSON* credential =
        created.member("data") ? created.member("data")->member("createSFTPCredential") : nullptr;
    const std::string password = text(credential ? credential->member("password") : nullptr);
    // Any member missing on the way to either value ends up as an empty text, so this one check
    // covers every form of failed answer.
    if (user.empty() || password.empty()) {
        fail("no SFTP credential from the service");
    }
    return {user, password, service->sftpPort()};
}

// The members are built in the order the struct declares them, and that order matters: the session
// and the service both live in `folder`, and `service` only borrows the pointer that `account`
// owns. Moving a declaration can break this.
ProgramRun::ProgramRun(LocalService::Options options, const ServicePlace& servicePlace)
    : session(folder.path(), KORVANE_PROGRAM)
    , account(inFolder(std::move(options), folder / "service"), servicePlace)
    , service(account.service.get()) {
    if (auto failed = session.startDisplay()) {
        fail(*failed);
    }
    // A user's run logs at the program's own level, not at the tests' debug level.
    session.environment().set("KORVANE_LOG_LEVEL", "info");
    // Set after the log level, so a variable the service gives under the same name wins. The
    // program is launched only later, in start.
    for (const auto& [name, value] : service->environment()) {
        session.environment().set(name, value);
    }
    // Saving the credentials needs a main executor, which the test loop provides for this scope.
    // The run finishes the save before the constructor returns, so the program finds itself signed
    // in at launch.
    TestLoop loop;
    ScopedMainExecutor main(loop);
    loop.run(CredentialsStore(folder / ".korvane/credentials.json", "default")
                 .save({account.accessToken, account.refreshToken}));
}

std::map<std::string, std::vector<Wall::time_point>> ProgramRun::events() const {
    return logEvents(session.programLog());
}

// Looks for the quoted name anywhere in the log without parsing it, which keeps it cheap enough
// for the polling in send.
bool ProgramRun::hasEvent(const std::string& name) const {
    return session.programLog().find("\"" + name + "\"") != std::string::npos;
}

void ProgramRun::start() {
    program = &session.launch();
    pid = program->pid();
    if (!session.waitForStart(30s)) {
        fail("the program did not start", session.launchLog(0));
    }
    // Having started is not enough: the window titles tell when a main screen is up, which gets a
    // further 60 seconds.
    const bool main = korvane::testing::waitUntil(
        [&] {
            for (const std::string& title : session.windowTitles()) {
                if (title.starts_with("Tobrin") || title.starts_with("Upload")) {
                    return true;
                }
            }
            return false;
        },
        60s);
    if (!main) {
        fail("the program never showed its main screens", session.programLog());
    }
}

// The condition is tested before the check for an exit, so a program that ends just after
// fulfilling it does not fail the look. Before start there is no program, and the check is
// skipped.
bool ProgramRun::watch(const std::function<bool(const std::vector<LocalServiceEntry>&)>& done,
                       std::chrono::milliseconds limit) {
    return watchJournal(*service, seen, done, limit, [&] {
        // A program that died leaves nothing to wait for: say so at once, with its log.
        if (program && program->exited()) {
            fail("the program ended during the run", session.programLog());
        }
    });
}

// `limit` applies separately to the review and to the landings, and the other waits have fixed
// limits of their own, so the whole call can last more than twice as long.
Wall::time_point ProgramRun::send(const std::string& photos, std::size_t count, std::chrono::seconds limit,
                                  const std::function<void(std::size_t)>& sending) {
    // Taken before the launch so that the review's first request falls after this mark.
    journalAtHandOver = service->journal().size();
    const Wall::time_point handedOver = Wall::now();
    auto& second = session.launch({"--upload", photos});
    if (ProgramSession::waitForExit(second, 30s) != 0) {
        fail("the hand-over launch failed", session.launchLog(session.launchCount() - 1));
    }
    if (!korvane::testing::waitUntil([&] { return hasEvent("upload.batch.prepared"); }, limit)) {
        fail("the review never ended", session.programLog());
    }
    // The key is taken once the window shows the review's end; pressed again until it is.
    const bool started = korvane::testing::waitUntil(
        [&] {
            session.focus("Upload");
            session.press("ctrl+u");
            // Doubles as the pause between key presses: up to 200 ms for the batch to start,
            // during which new journal entries still get their times.
            return watch([&](const auto&) { return hasEvent("upload.batch.start"); }, 200ms);
        },
        30s);
    if (!started) {
        fail("Ctrl+U never started the batch", session.programLog());
    }
    journalAtStart = service->journal().size();
    const bool landed = watch(
        [&](const auto& journal) {
            // Counts from the journal's beginning, not from the hand-over, so `count` is the total
            // of distinct names so far. After 500 photos, another 500 with new names need 1000
            // here.
            const std::size_t names = photoLandings(journal).first;
            if (sending) {
                sending(names);
            }
            return names >= count;
        },
        limit);
    if (!landed) {
        fail("not every photo landed", session.programLog());
    }
    journalAtLanded = service->journal().size();
    if (!korvane::testing::waitUntil([&] { return hasEvent("upload.batch.done"); }, 60s)) {
        fail("the batch never finished", session.programLog());
    }
    // One last look with a condition that never holds, so that entries added since the final
    // landing get their times in `seen` too.
    watch([](const auto&) { return false; }, 0s);
    return handedOver;
}

// The range includes `from` and excludes `to`, cut to the journal's present length: marks 10 and
// 25 cover entries 10 to 24. Unexpected requests count as well, photo landings do not.
std::size_t ProgramRun::requestsBetween(std::size_t from, std::size_t to) const {
    const auto journal = service->journal();
    std::size_t requests = 0;
    for (std::size_t i = from; i < to && i < journal.size(); ++i) {
        if (journal[i].kind == Kind::request || journal[i].kind == Kind::unexpected) {
            ++requests;
        }
    }
    return requests;
}

} // namespace korvane::bench
