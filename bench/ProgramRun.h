#pragma once

// What the benches that drive the built program against the local service share: photo folders
// made at run time, the program signed in against a service of its own, the service's journal
// watched as files land, and a credential for other SFTP clients to the same host.
#include "BenchFigures.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "testing/ChildProcess.h"
#include "testing/LocalService/LocalService.h"
#include "testing/ProgramSession.h"
#include "testing/TemporaryDirectory.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace korvane::bench {

using Wall = std::chrono::system_clock;

double seconds(Wall::time_point from, Wall::time_point to);

// `count` JPEGs of `width`×`height` into `folder` (made when missing), named `<prefix>_00000.jpg`
// on, from `frames` distinct frames of a noisy test picture (noise keeps them as large as camera
// photos of the same size), each with a capture time of its own in its EXIF and, with
// `exifThumbnail`, the 160 × 120 thumbnail a camera writes into the EXIF of every photo.
std::vector<std::string> makePhotos(const std::string& folder, const std::string& prefix, int count,
                                    int width, int height, int frames, bool exifThumbnail = false);

// A figure of /proc/<pid>/status in kB ("VmRSS", "VmHWM"), or -1.
long statusKB(pid_t pid, const std::string& key);

// The user and system CPU seconds a running process has spent so far, all its threads together.
double processCPUSeconds(pid_t pid);

// When the program's log names each event, in order.
std::map<std::string, std::vector<Wall::time_point>> logEvents(const std::string& log);

// Distinct names landed whole as photos from `from` on in the journal, and how many landings
// repeated a name.
std::pair<std::size_t, std::size_t>
photoLandings(const std::vector<korvane::testing::LocalServiceEntry>& journal, std::size_t from = 0);

// Whether every photo landed whole from `from` on holds the bytes of its namesake in `folder`.
bool landedIdentical(const std::vector<korvane::testing::LocalServiceEntry>& journal,
                     const std::string& folder, std::size_t from = 0);

// Takes the journal's new entries' times into `seen` (by index) until `done` holds or `limit`
// passes; `between` runs at every look (to notice a sender that ended). Looked at every few
// milliseconds rather than on every entry: a copy of a journal of thousands of entries per entry
// would take the sender's processor time.
bool watchJournal(const korvane::testing::LocalService& service, std::vector<Wall::time_point>& seen,
                  const std::function<bool(const std::vector<korvane::testing::LocalServiceEntry>&)>& done,
                  std::chrono::milliseconds limit, const std::function<void()>& between = {});

// An SFTP login of the account to the service's host, made as the web makes one for other clients.
struct SFTPLogin {
    std::string user;
    std::string password;
    int port = 0;
};

// Runs what it is given where the service is to live (inside a network namespace of its own, for
// a bench across an emulated link) and waits for it.
using ServicePlace = std::function<void(const std::function<void()>&)>;

// The local service in a folder of its own, its account signed in once.
struct ServiceAccount {
    std::unique_ptr<korvane::testing::LocalService> service;
    std::string accessToken;
    std::string refreshToken;

    // Started inside `place` when given, so that its hosts listen there.
    explicit ServiceAccount(korvane::testing::LocalService::Options options, const ServicePlace& place = {});

    OrderedJSON graphQL(const std::string& operation, const std::string& variables) const;
    // A new credential named `name`.
    SFTPLogin sftpLogin(const std::string& name) const;
};

// The program run against a service of its own, signed in as the command-line tool signs in.
struct ProgramRun {
    korvane::testing::TemporaryDirectory folder;
    korvane::testing::ProgramSession session;
    ServiceAccount account;
    korvane::testing::LocalService* service = nullptr;
    pid_t pid = -1;
    korvane::testing::ChildProcess* program = nullptr;
    // When the bench saw each journal entry, by its index.
    std::vector<Wall::time_point> seen;
    // The journal's length at the last hand-over, when the batch started after it and when its last
    // photo landed: the requests between the first two are the review's.
    std::size_t journalAtHandOver = 0;
    std::size_t journalAtStart = 0;
    std::size_t journalAtLanded = 0;

    explicit ProgramRun(korvane::testing::LocalService::Options options = {},
                        const ServicePlace& servicePlace = {});

    std::map<std::string, std::vector<Wall::time_point>> events() const;
    bool hasEvent(const std::string& name) const;

    // Started, signed in, on its first screen.
    void start();

    // `watchJournal` while the program runs.
    bool watch(const std::function<bool(const std::vector<korvane::testing::LocalServiceEntry>&)>& done,
               std::chrono::milliseconds limit);

    // The folder handed over, Ctrl+U pressed once the review ended, until every photo landed and the
    // batch is done; the hand-over's time. `sending` is told how many photos have landed at every
    // look while they are sent.
    Wall::time_point send(const std::string& photos, std::size_t count, std::chrono::seconds limit,
                          const std::function<void(std::size_t)>& sending = {});

    OrderedJSON graphQL(const std::string& operation, const std::string& variables) const {
        return account.graphQL(operation, variables);
    }

    // The requests the service took between journal entries `from` and `to`.
    std::size_t requestsBetween(std::size_t from, std::size_t to) const;
};

} // namespace korvane::bench
