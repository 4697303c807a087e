#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Async.h"
#include "KorvaneCCAPI/models/CCAPIBinaryResponse.h"
#include "KorvaneCCAPI/models/CCAPIConnectionSnapshot.h"
#include "KorvaneCCAPI/models/CCAPIHTTPMethod.h"
#include "KorvaneCCAPI/models/CCAPIStorageList.h"
#include "KorvaneCCAPI/transport/CCAPIDigest.h"
#include "KorvaneCCAPI/transport/CCAPIRequestRules.h"
#include "KorvaneCCAPI/transport/CCAPITrust.h"
#include "KorvaneCCAPI/transport/CCAPIVersionResolver.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Networking/HTTPClient.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

struct CCAPIClientOptions {
    std::string host;
    int port = 0;
    bool useTLS = false;
    // Absent: the client never answers a Digest challenge.
    std::optional<CCAPICredentials> credentials;
    std::optional<CCAPIEndpointListing> listing;
    // The SHA-256 of the certificate this camera showed before (TLS only); none accepts the first
    // one it shows, which `trustRecord()` then hands back for keeping.
    std::optional<std::string> certificateSHA256;
};

// A whole answer, whatever its status.
struct CCAPIAnswer {
    HTTPResponseHead head;
    std::string body;
};

// An answer whose body is read as it comes, whatever its status.
struct CCAPIStreamedAnswer {
    HTTPResponseHead head;
    std::unique_ptr<HTTPResponse> body;
};

// First and last byte offset, both included.
using CCAPIByteRange = std::pair<std::int64_t, std::int64_t>;

// The HTTP client of one camera speaking the camera control API: its base URL, its connection
// (the camera's certificate trusted on first use), the Digest state and the endpoint table. An
// actor: every operation runs on its strand, and requests in flight run side by side. Every
// failure is a CCAPIError (a download also passes the file system's errors on).
class CCAPIClient final : public Actor, public std::enable_shared_from_this<CCAPIClient> {
public:
    // `base` runs the strand's jobs (a TestLoop in tests).
    static std::shared_ptr<CCAPIClient> make(CCAPIClientOptions options,
                                             Executor& base = ThreadPool::shared());

    // "http" or "https", "://", the host (in brackets when it holds ":"), ":" and the port.
    const std::string& baseURLString() const noexcept { return baseURLString_; }
    // The camera's certificate as accepted on first use, for keeping.
    CCAPITrustRecord trustRecord() const { return trust_->record(); }
    // The certificate last refused for not being the pinned one, if a handshake met one.
    std::optional<std::string> refusedCertificateSHA256() const { return trust_->refusedCertificateSHA256(); }
    // Called on the network thread each time a handshake refuses the camera's certificate for
    // not being the one trusted; it must not block.
    void onCertificateRefused(std::function<void()> handler) {
        trust_->setRefusalHandler(std::move(handler));
    }

    // The endpoint table, read and replaced on the strand.
    Async<CCAPIVersionResolver> versions();
    Async<void> setVersions(CCAPIVersionResolver versions);
    // A further listing added to the table in one step on the strand.
    Async<void> addVersions(CCAPIEndpointListing listing);

    // A JSON GET: the body of a successful answer.
    Async<std::string> getData(std::string path, std::vector<CCAPIQueryItem> query = {});
    // The whole answer of a request with an optional JSON body (encoded once, the same on every
    // send), after the Digest retries and the status check.
    Async<CCAPIAnswer> sendJSON(CCAPIHTTPMethod method, std::string path,
                                std::vector<CCAPIQueryItem> query = {},
                                std::optional<OrderedJSON> body = std::nullopt);
    // Any method with an optional JSON body; a successful answer's body is dropped.
    Async<void> sendCommand(CCAPIHTTPMethod method, std::string path, std::vector<CCAPIQueryItem> query = {},
                            std::optional<OrderedJSON> body = std::nullopt);
    // Raw bytes, optionally a range; a 200 with everything is a success as well as a 206.
    Async<CCAPIBinaryResponse> getBytes(std::string path, std::vector<CCAPIQueryItem> query = {},
                                        std::optional<CCAPIByteRange> range = std::nullopt);
    // The body written into the file in 65,536-byte pieces, once the status is a success. Only a
    // regular file at the destination is replaced; "." and ".." are refused, and a link at the
    // destination is never followed. A body announced as longer than `maximumSize`, or that runs
    // past it, is cut off with answerTooLarge (nothing beyond it written).
    Async<void> download(std::string path, std::vector<CCAPIQueryItem> query,
                         std::filesystem::path destination,
                         std::optional<std::uint64_t> maximumSize = std::nullopt);

    // One exchange of a built request, signed when a challenge is known; no status check.
    Async<CCAPIAnswer> perform(HTTPRequest request, CCAPIHTTPMethod method);
    // A GET of JSON with the Digest retries and the status check: what the typed reads build on.
    Async<CCAPIAnswer> getJSON(std::string path, std::vector<CCAPIQueryItem> query = {},
                               std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // A request whose answer is read as a stream, with the Digest retries; no status check: the
    // caller reads `errorBody` and calls `ensureCCAPISuccess` before the stream.
    Async<CCAPIStreamedAnswer>
    performStreaming(CCAPIHTTPMethod method, std::string path, std::vector<CCAPIQueryItem> query = {},
                     std::optional<std::string> accept = std::nullopt,
                     std::optional<CCAPIByteRange> range = std::nullopt,
                     std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // Up to 4,096 bytes of an unsuccessful answer's body (nothing for a success, whose stream is
    // left untouched); what was read before a failure. Never throws.
    static Async<std::string> errorBody(CCAPIStreamedAnswer& answer);

    // A GET whose answer is decoded as T, and a request with an optional body whose answer is:
    // every failure a CCAPIError, a body that does not decode `decoding` after the decode-failure
    // lines. Defined in CCAPITypedRequests.h, which callers include.
    template <class T>
    Async<T> getDecoded(std::string path, std::vector<CCAPIQueryItem> query = {},
                        std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    template <class T>
    Async<T> sendDecoded(CCAPIHTTPMethod method, std::string path, std::vector<CCAPIQueryItem> query = {},
                         std::optional<OrderedJSON> body = std::nullopt);

    // Connecting: the endpoint listing (topurlfordev at ver100, else the root listing after a
    // 404, 400 or 405), the API version, then device information (required), storage and lens
    // (each dropped when missing or failing).
    Async<CCAPIConnectionSnapshot> connect();
    Async<CCAPIEndpointListing> loadEndpointListing();
    Async<std::string> discoverVersions();
    Async<CCAPIDeviceInformation> deviceInformation();
    Async<CCAPIStorageList> storage();
    Async<CCAPILens> lens();
    // Whether the table lists the suffix; false before a listing was read.
    Async<bool> hasEndpoint(std::string suffix);
    // The versioned path under every version listing the suffix, ascending.
    Async<std::vector<std::string>> paths(std::string suffix);

    // The Digest state (on the strand).
    Async<std::optional<std::string>> authorizationHeader(CCAPIHTTPMethod method, std::string url);
    Async<void> resetChallenge();

    static constexpr std::chrono::seconds defaultInterval{60};
    static constexpr std::chrono::seconds longestExchange{86'400};
    static constexpr std::size_t downloadPieceSize = 65'536;
    static constexpr std::size_t errorBodyLimit = 4'096;

    CCAPIClient(CCAPIClientOptions options, Executor& base);

private:
    struct Built {
        HTTPRequest request;
        CCAPIHTTPMethod method;
    };

    Built build(CCAPIHTTPMethod method, const std::string& path, const std::vector<CCAPIQueryItem>& query,
                std::optional<std::chrono::milliseconds> timeout, bool streaming) const;
    void sign(HTTPRequest& request, CCAPIHTTPMethod method);
    bool adoptChallenge(const HTTPResponseHead& head, int attempt);
    Async<CCAPIAnswer> exchangeChecked(Built built);
    Async<CCAPIAnswer> performOnStrand(HTTPRequest request, CCAPIHTTPMethod method);
    Async<CCAPIStreamedAnswer> streamOnStrand(Built built);
    Async<std::string> getDataOnStrand(std::string path, std::vector<CCAPIQueryItem> query);
    Async<void> sendCommandOnStrand(CCAPIHTTPMethod method, std::string path,
                                    std::vector<CCAPIQueryItem> query, std::optional<OrderedJSON> body);
    Async<CCAPIBinaryResponse> getBytesOnStrand(std::string path, std::vector<CCAPIQueryItem> query,
                                                std::optional<CCAPIByteRange> range);
    Async<CCAPIAnswer> getJSONOnStrand(std::string path, std::vector<CCAPIQueryItem> query,
                                       std::optional<std::chrono::milliseconds> timeout);
    Async<CCAPIStreamedAnswer> performStreamingOnStrand(CCAPIHTTPMethod method, std::string path,
                                                        std::vector<CCAPIQueryItem> query,
                                                        std::optional<std::string> accept,
                                                        std::optional<CCAPIByteRange> range,
                                                        std::optional<std::chrono::milliseconds> timeout);

    Async<CCAPIAnswer> sendJSONOnStrand(CCAPIHTTPMethod method, std::string path,
                                        std::vector<CCAPIQueryItem> query, std::optional<OrderedJSON> body);
    template <class T> Async<T> getDecodedOnStrand(std::string path);
    Async<CCAPIConnectionSnapshot> connectOnStrand();
    Async<CCAPIEndpointListing> loadEndpointListingOnStrand();
    Async<std::string> discoverVersionsOnStrand();
    bool hasEndpointOnStrand(std::string suffix) const;
    std::vector<std::string> pathsOnStrand(std::string suffix) const;
    CCAPIVersionResolver versionsOnStrand() const;
    void setVersionsOnStrand(CCAPIVersionResolver versions);
    void addVersionsOnStrand(CCAPIEndpointListing listing);
    std::optional<std::string> authorizationOnStrand(CCAPIHTTPMethod method, std::string url);
    void resetOnStrand();

    const std::string baseURLString_;
    const std::shared_ptr<CCAPITrust> trust_;
    HTTPClient http_;
    CCAPIDigestState digest_;
    CCAPIVersionResolver versions_;
};

} // namespace korvane
