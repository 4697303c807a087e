#pragma once

#include "testing/HTTPTestServer.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::testing {

// The video upload endpoints and their presigned storage, played on a loopback server: a plan
// for the announced size, part URLs pointing at the server's own storage paths, PUTs kept and
// answered with a quoted ETag, a completion that reassembles the kept parts by number, and the
// poster's and the sound's targets. Tests script refusals per path or per part.
class VideoServiceFake {
public:
    struct Options {
        std::int64_t videoId = 7;
        std::int64_t partSizeBytes = 10;
        // The plan's count; by default the count the announced size needs.
        std::optional<double> partCount{};
        // Storage paths exist for parts 1 to this and audio chunks 0 to this.
        int maxParts = 64;
        // The completion's "id"; none leaves the key out.
        std::optional<std::int64_t> completedId = 7;
        // Audio chunk indexes the audio presign answers targets for; all announced by default.
        std::optional<std::vector<int>> audioTargets{};
    };

    explicit VideoServiceFake(HTTPTestServer& server);
    VideoServiceFake(HTTPTestServer& server, Options options);

    // Statuses the PUTs of a part get, in order, before they are stored (200 and a quoted ETag).
    void failPart(std::int64_t part, std::vector<int> statuses);
    // Every PUT of the part is answered with this status.
    void alwaysFailPart(std::int64_t part, int status);
    // The part's stored PUTs answer this ETag header value (empty: present but empty).
    void etagForPart(std::int64_t part, std::string etag);
    // Every PUT of the part is read and left unanswered, its connection held open. While parts are
    // held, the refusals of `alwaysFailPart` are answered only once every held part has arrived.
    void holdPart(std::int64_t part);

    std::string storageURL(std::string_view path) const;

    // What arrived.
    std::string initBody() const;
    std::string completionBody() const;
    // The stored parts joined in part-number order, as the completion names them.
    std::string reassembled() const;
    std::vector<std::int64_t> partsPut() const; // every PUT's part number, in arrival order
    struct Stored {
        std::string body;
        std::optional<std::string> contentType;
    };
    std::optional<Stored> thumbnail() const;
    std::map<int, Stored> audioChunks() const;

private:
    void install();

    HTTPTestServer& server_;
    Options options_;
    mutable std::mutex mutex_;
    std::string init_;
    std::string completion_;
    std::string reassembled_;
    std::map<std::int64_t, std::string> parts_;
    std::map<std::int64_t, std::deque<int>> partFailures_;
    std::map<std::int64_t, int> partAlwaysFails_;
    std::map<std::int64_t, std::string> etags_;
    std::set<std::int64_t> held_;
    std::set<std::int64_t> heldArrived_;
    std::vector<std::int64_t> partsPut_;
    std::optional<Stored> thumbnail_;
    std::map<int, Stored> audio_;
};

} // namespace korvane::testing
