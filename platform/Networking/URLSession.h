#pragma once

#include "Networking/HTTPClient.h"
#include "Networking/HTTPHeaders.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

class URLCache;

// Anonymous GET requests on a connection pool of their own, answered from a URL cache whenever it
// holds the URL (whatever the answer's age) and from the network only on a miss; successful
// answers from the network are kept in the cache.
class URLSession {
public:
    struct Configuration {
        std::shared_ptr<URLCache> cache;
        // The fields every request carries, and nothing else of the program's.
        HTTPHeaders additionalHeaders;
        // A transfer that sends and receives nothing for this long fails.
        std::chrono::milliseconds timeout = std::chrono::seconds(60);
        long maxConnectionsPerHost = 6;
        // The longest answer taken; past it the load fails with URLError::answerTooLarge.
        std::uint64_t maximumBodySize = HTTPRequest::defaultMaximumBodySize;
        TransportSettings transport{};
        // Off for loads whose address was checked before (a redirect would lead elsewhere).
        bool followRedirects = true;
    };

    explicit URLSession(Configuration configuration);
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    // The answer, whatever its status; throws URLError for transport failures and
    // CancellationError when the awaiting task is cancelled (the transfer is then aborted).
    Async<HTTPData> data(std::string url);

    // What one load may ask beyond the session's own settings.
    struct Load {
        // The longest answer taken; none for the session's `maximumBodySize`.
        std::optional<std::uint64_t> maximumBodySize{};
        // Off: an answer from the network is handed back without being kept in the cache; its
        // caller keeps it (`cache()->store`) once it has judged it worth keeping.
        bool keepInCache = true;
    };
    struct Loaded {
        HTTPData answer;
        bool fromCache = false;
    };
    Async<Loaded> load(std::string url, Load load);

    const std::shared_ptr<URLCache>& cache() const noexcept { return configuration_.cache; }

private:
    Configuration configuration_;
    std::shared_ptr<CurlEngine> engine_;
    HTTPClient client_;
};

} // namespace korvane
