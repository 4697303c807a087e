#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include "Base/FindError.h"
#include "Concurrency/CancellationError.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"
#include "KorvaneHome/files/POSIXFailure.h"
#include "Networking/URLError.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

using Category = CCAPILogCategory;

std::string baseURLOf(const CCAPIClientOptions& options) {
    // An IPv6 literal only makes a URL in brackets.
    const bool bracket = options.host.find(':') != std::string::npos && !options.host.starts_with('[');
    return std::string(options.useTLS ? "https" : "http") + "://" + (bracket ? "[" : "") + options.host +
           (bracket ? "]" : "") + ":" + std::to_string(options.port);
}

TransportSettings transportFor(const CCAPIClientOptions& options, const std::shared_ptr<CCAPITrust>& trust) {
    TransportSettings settings;
    if (options.useTLS) {
        settings.peerCertificateCheck = [trust](std::string_view der) { return trust->accepts(der); };
    }
    return settings;
}

// A send that a kept-alive connection's closing cut off before anything of an answer came: the
// camera may have heard the request (a held poll it gave up) but did not answer it. The request
// goes out again on a new connection, signed anew, since the camera takes each nonce count once;
// at most this many sends in all, as many as the transport itself would make.
constexpr int maximumSends = 6;

bool cutBeforeAnswer(const std::exception_ptr& failure) {
    const auto* error = findError<URLError>(failure);
    return error && error->isClosedBeforeAnswer();
}

bool isSuccess(int status) {
    return status == 200 || status == 202 || status == 206;
}

// The answer could not be read as HTTP at all.
bool isNonHTTP(const URLError& error) {
    return error.code() == URLError::Code::badServerResponse ||
           error.code() == URLError::Code::cannotParseResponse;
}

// An answer longer than is read whole, or a head longer than the transport reads: the camera
// answered, but with too much to take.
bool isTooLarge(const URLError& error) {
    return error.code() == URLError::Code::dataLengthExceedsMaximum;
}

// How a failed transfer is reported: the FAILED line (or the non-HTTP line), then notReachable,
// or answerTooLarge for an answer that came but was more than is taken. A cancellation is no
// failure and passes as it came.
[[noreturn]] void failTransport(std::exception_ptr failure, std::string_view word, std::string_view method,
                                std::string_view url) {
    bool tooLarge = false;
    if (findError<CCAPIError>(failure)) {
        std::rethrow_exception(failure);
    } else if (const auto* error = findError<URLError>(failure)) {
        tooLarge = isTooLarge(*error);
        if (isNonHTTP(*error)) {
            CCAPILog::error(Category::transport, [&] {
                return word == "bytes" ? CCAPILogText::streamingNonHTTPAnswer(method, url)
                                       : CCAPILogText::nonHTTPAnswer(method, url);
            });
        } else {
            CCAPILog::error(Category::transport, [&] {
                return word == "bytes" ? CCAPILogText::streamingFailed(method, url, "URLError",
                                                                       error->rawValue(), error->what())
                                       : CCAPILogText::sendFailed(method, url, "URLError", error->rawValue(),
                                                                  error->what());
            });
        }
    } else if (findError<CancellationError>(failure)) {
        // The caller called the request off; the camera was not lost, so nothing failed: the
        // cancellation goes on as it came, unlogged like every other cancelled request.
        std::rethrow_exception(failure);
    } else if (const auto* error = findError<std::exception>(failure)) {
        CCAPILog::error(Category::transport, [&] {
            return word == "bytes" ? CCAPILogText::streamingFailed(method, url, "error", 0, error->what())
                                   : CCAPILogText::sendFailed(method, url, "error", 0, error->what());
        });
    }
    if (tooLarge) {
        throw CCAPIError::answerTooLarge();
    }
    throw CCAPIError::notReachable();
}

// Sends until the camera answers: again, signed anew, only after a send cut before its answer
// (a kept connection the camera had closed), at most maximumSends times. Any other failure, or
// the last, is reported by failTransport.
template <class Send>
auto sendUntilAnswered(Send send, std::string_view word, std::string_view method, const std::string& url)
    -> decltype(send()) {
    for (int sends = 1;; ++sends) {
        std::exception_ptr failure;
        try {
            co_return co_await send();
        } catch (...) {
            // Kept, not handled here (a handler cannot wait for the resend); failTransport passes
            // cancellation on as it came.
            failure = std::current_exception();
        }
        if (sends >= maximumSends || !cutBeforeAnswer(failure)) {
            failTransport(failure, word, method, url);
        }
    }
}

void logAnswer(const HTTPResponseHead& head, std::string_view method, std::string_view url,
               const std::string* body) {
    CCAPILog::debug(Category::transport, [&] {
        return body ? CCAPILogText::answerReceived(head.status, method, url)
                    : CCAPILogText::streamingAnswerReceived(head.status, method, url);
    });
    if (!body) {
        return;
    }
    CCAPILog::trace(Category::transport, [&] {
        const auto server = head.headers.value("Server");
        const auto type = head.headers.value("Content-Type");
        return CCAPILogText::answerHeaders(server ? std::optional<std::string_view>(*server) : std::nullopt,
                                           type ? std::optional<std::string_view>(*type) : std::nullopt,
                                           head.headers.contains("WWW-Authenticate"), body->size());
    });
    CCAPILog::trace(Category::transport, [&] { return CCAPILogText::answerBody(*body); });
}

int openDestination(const std::filesystem::path& destination) {
    const std::string path = destination.string();
    const std::string name = destination.filename().string();
    if (name.empty() || name == "." || name == "..") {
        throw POSIXFailure("open", path, EISDIR);
    }
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) && ::unlink(path.c_str()) != 0) {
        throw POSIXFailure("unlink", path, errno);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw POSIXFailure("open", path, errno);
    }
    return fd;
}

void writeAll(int fd, const std::string& bytes, const std::filesystem::path& destination) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw POSIXFailure("write", destination.string(), errno);
        }
        written += static_cast<std::size_t>(n);
    }
}

} // namespace

std::shared_ptr<CCAPIClient> CCAPIClient::make(CCAPIClientOptions options, Executor& base) {
    return std::make_shared<CCAPIClient>(std::move(options), base);
}

CCAPIClient::CCAPIClient(CCAPIClientOptions options, Executor& base)
    : Actor(base)
    , baseURLString_(baseURLOf(options))
    , trust_(std::make_shared<CCAPITrust>(CCAPITrustRecord{
          .host = options.host, .port = options.port, .certificateSHA256 = options.certificateSHA256}))
    , http_(transportFor(options, trust_))
    , digest_(std::move(options.credentials))
    , versions_(options.listing ? CCAPIVersionResolver(*options.listing) : CCAPIVersionResolver()) {}

Async<CCAPIVersionResolver> CCAPIClient::versions() {
    return isolated(&CCAPIClient::versionsOnStrand);
}

Async<void> CCAPIClient::setVersions(CCAPIVersionResolver versions) {
    return isolated(&CCAPIClient::setVersionsOnStrand, std::move(versions));
}

CCAPIVersionResolver CCAPIClient::versionsOnStrand() const {
    return versions_;
}

void CCAPIClient::setVersionsOnStrand(CCAPIVersionResolver versions) {
    versions_ = std::move(versions);
}

Async<void> CCAPIClient::addVersions(CCAPIEndpointListing listing) {
    return isolated(&CCAPIClient::addVersionsOnStrand, std::move(listing));
}

void CCAPIClient::addVersionsOnStrand(CCAPIEndpointListing listing) {
    versions_.add(listing);
}

CCAPIClient::Built CCAPIClient::build(CCAPIHTTPMethod method, const std::string& path,
                                      const std::vector<CCAPIQueryItem>& query,
                                      std::optional<std::chrono::milliseconds> timeout,
                                      bool streaming) const {
    auto url = makeCCAPIURL(baseURLString_, path, query);
    if (!url) {
        CCAPILog::error(Category::transport, [&] {
            return streaming ? CCAPILogText::streamingInvalidURL(path, baseURLString_)
                             : CCAPILogText::invalidURL(path, baseURLString_);
        });
        throw CCAPIError::invalidRequest();
    }
    HTTPRequest request;
    request.method = std::string(rawValue(method));
    request.url = std::move(*url);
    // The camera's paths go out as written, with no header of the transport's own, and a
    // redirect is an answer like any other.
    request.followRedirects = false;
    request.pathAsIs = true;
    request.onlyNamedHeaders = true;
    request.http1Only = true;
    // Sent again, when it must be, signed anew by the senders below.
    request.resendAsIsOnClosedConnection = false;
    const std::chrono::milliseconds interval = timeout.value_or(defaultInterval);
    request.connectTimeout = interval;
    request.idleTimeout = interval;
    request.totalTimeout = longestExchange;
    return {std::move(request), method};
}

void CCAPIClient::sign(HTTPRequest& request, CCAPIHTTPMethod method) {
    if (auto authorization = digest_.authorizationHeader(rawValue(method), request.url)) {
        request.headers.set("Authorization", *authorization);
    }
}

bool CCAPIClient::adoptChallenge(const HTTPResponseHead& head, int attempt) {
    const bool adopted = digest_.adoptChallenge(head.headers.value("WWW-Authenticate"));
    CCAPILog::debug(Category::auth, [&] {
        return CCAPILogText::digestAnswer(attempt, digest_.credentials().has_value(), adopted);
    });
    return adopted;
}

Async<CCAPIAnswer> CCAPIClient::perform(HTTPRequest request, CCAPIHTTPMethod method) {
    return isolated(&CCAPIClient::performOnStrand, std::move(request), method);
}

Async<CCAPIAnswer> CCAPIClient::performOnStrand(HTTPRequest request, CCAPIHTTPMethod method) {
    const std::string_view methodName = rawValue(method);
    const std::string url = request.url;
    CCAPIAnswer answer = co_await sendUntilAnswered(
        [&]() -> Async<CCAPIAnswer> {
            HTTPRequest send = request;
            sign(send, method);
            CCAPILog::debug(Category::transport, [&] {
                return CCAPILogText::requestSent(methodName, url, send.headers.contains("Authorization"));
            });
            HTTPData data = co_await http_.data(std::move(send));
            co_return CCAPIAnswer{std::move(data.head), std::move(data.body)};
        },
        "send", methodName, url);
    logAnswer(answer.head, methodName, url, &answer.body);
    co_return answer;
}

Async<CCAPIAnswer> CCAPIClient::exchangeChecked(Built built) {
    CCAPIAnswer answer = co_await performOnStrand(built.request, built.method);
    for (int attempt = 1; attempt <= 2 && answer.head.status == 401; ++attempt) {
        if (!adoptChallenge(answer.head, attempt)) {
            break;
        }
        answer = co_await performOnStrand(built.request, built.method);
    }
    ensureCCAPISuccess(answer.head.status, answer.body);
    co_return answer;
}

Async<std::string> CCAPIClient::getData(std::string path, std::vector<CCAPIQueryItem> query) {
    return isolated(&CCAPIClient::getDataOnStrand, std::move(path), std::move(query));
}

Async<std::string> CCAPIClient::getDataOnStrand(std::string path, std::vector<CCAPIQueryItem> query) {
    co_return (co_await getJSONOnStrand(std::move(path), std::move(query), std::nullopt)).body;
}

Async<CCAPIAnswer> CCAPIClient::getJSON(std::string path, std::vector<CCAPIQueryItem> query,
                                        std::optional<std::chrono::milliseconds> timeout) {
    return isolated(&CCAPIClient::getJSONOnStrand, std::move(path), std::move(query), timeout);
}

Async<CCAPIAnswer> CCAPIClient::getJSONOnStrand(std::string path, std::vector<CCAPIQueryItem> query,
                                                std::optional<std::chrono::milliseconds> timeout) {
    Built built = build(CCAPIHTTPMethod::get, path, query, timeout, false);
    built.request.headers.set("Accept", "application/json");
    co_return co_await exchangeChecked(std::move(built));
}

Async<void> CCAPIClient::sendCommand(CCAPIHTTPMethod method, std::string path,
                                     std::vector<CCAPIQueryItem> query, std::optional<OrderedJSON> body) {
    return isolated(&CCAPIClient::sendCommandOnStrand, method, std::move(path), std::move(query),
                    std::move(body));
}

Async<void> CCAPIClient::sendCommandOnStrand(CCAPIHTTPMethod method, std::string path,
                                             std::vector<CCAPIQueryItem> query,
                                             std::optional<OrderedJSON> body) {
    co_await sendJSONOnStrand(method, std::move(path), std::move(query), std::move(body));
}

Async<CCAPIAnswer> CCAPIClient::sendJSON(CCAPIHTTPMethod method, std::string path,
                                         std::vector<CCAPIQueryItem> query, std::optional<OrderedJSON> body) {
    return isolated(&CCAPIClient::sendJSONOnStrand, method, std::move(path), std::move(query),
                    std::move(body));
}

Async<CCAPIAnswer> CCAPIClient::sendJSONOnStrand(CCAPIHTTPMethod method, std::string path,
                                                 std::vector<CCAPIQueryItem> query,
                                                 std::optional<OrderedJSON> body) {
    // Encoded once, before the URL: every send of this call carries the same bytes.
    std::optional<std::string> encoded;
    if (body) {
        encoded = OrderedJSON::text(*body, 0);
    }
    Built built = build(method, path, query, std::nullopt, false);
    built.request.headers.set("Accept", "application/json");
    if (encoded) {
        built.request.headers.set("Content-Type", "application/json");
        built.request.body = std::make_shared<const std::string>(std::move(*encoded));
    }
    co_return co_await exchangeChecked(std::move(built));
}

Async<CCAPIBinaryResponse> CCAPIClient::getBytes(std::string path, std::vector<CCAPIQueryItem> query,
                                                 std::optional<CCAPIByteRange> range) {
    return isolated(&CCAPIClient::getBytesOnStrand, std::move(path), std::move(query), range);
}

Async<CCAPIBinaryResponse> CCAPIClient::getBytesOnStrand(std::string path, std::vector<CCAPIQueryItem> query,
                                                         std::optional<CCAPIByteRange> range) {
    Built built = build(CCAPIHTTPMethod::get, path, query, std::nullopt, false);
    if (range) {
        built.request.headers.set("Range", "bytes=" + std::to_string(range->first) + "-" +
                                               std::to_string(range->second));
    }
    // A card file is read whole by design, whatever its size.
    built.request.maximumBodySize = std::numeric_limits<std::uint64_t>::max();
    CCAPIAnswer answer = co_await exchangeChecked(std::move(built));
    co_return CCAPIBinaryResponse{.data = std::move(answer.body),
                                  .contentType = answer.head.headers.value("Content-Type"),
                                  .contentRange = answer.head.headers.value("Content-Range"),
                                  .acceptRanges = answer.head.headers.value("Accept-Ranges")};
}

Async<CCAPIStreamedAnswer> CCAPIClient::performStreaming(CCAPIHTTPMethod method, std::string path,
                                                         std::vector<CCAPIQueryItem> query,
                                                         std::optional<std::string> accept,
                                                         std::optional<CCAPIByteRange> range,
                                                         std::optional<std::chrono::milliseconds> timeout) {
    return isolated(&CCAPIClient::performStreamingOnStrand, method, std::move(path), std::move(query),
                    std::move(accept), range, timeout);
}

Async<CCAPIStreamedAnswer>
CCAPIClient::performStreamingOnStrand(CCAPIHTTPMethod method, std::string path,
                                      std::vector<CCAPIQueryItem> query, std::optional<std::string> accept,
                                      std::optional<CCAPIByteRange> range,
                                      std::optional<std::chrono::milliseconds> timeout) {
    Built built = build(method, path, query, timeout, true);
    if (accept) {
        built.request.headers.set("Accept", *accept);
    }
    if (range) {
        built.request.headers.set("Range", "bytes=" + std::to_string(range->first) + "-" +
                                               std::to_string(range->second));
    }
    CCAPIStreamedAnswer answer = co_await streamOnStrand(built);
    for (int attempt = 1; attempt <= 2 && answer.head.status == 401; ++attempt) {
        if (!adoptChallenge(answer.head, attempt)) {
            break;
        }
        answer.body->abandon();
        answer = co_await streamOnStrand(built);
    }
    co_return answer;
}

Async<CCAPIStreamedAnswer> CCAPIClient::streamOnStrand(Built built) {
    const std::string_view methodName = rawValue(built.method);
    const std::string url = built.request.url;
    std::unique_ptr<HTTPResponse> response = co_await sendUntilAnswered(
        [&]() -> Async<std::unique_ptr<HTTPResponse>> {
            HTTPRequest send = built.request;
            sign(send, built.method);
            CCAPILog::debug(Category::transport, [&] {
                return CCAPILogText::streamingRequestSent(methodName, url,
                                                          send.headers.contains("Authorization"));
            });
            co_return std::make_unique<HTTPResponse>(co_await http_.send(std::move(send)));
        },
        "bytes", methodName, url);
    logAnswer(response->head(), methodName, url, nullptr);
    HTTPResponseHead head = response->head();
    co_return CCAPIStreamedAnswer{std::move(head), std::move(response)};
}

Async<std::string> CCAPIClient::errorBody(CCAPIStreamedAnswer& answer) {
    std::string read;
    if (isSuccess(answer.head.status)) {
        co_return read;
    }
    std::exception_ptr failure;
    try {
        while (read.size() < errorBodyLimit) {
            auto chunk = co_await answer.body->nextChunk();
            if (!chunk) {
                break;
            }
            read.append(*chunk, 0, std::min(chunk->size(), errorBodyLimit - read.size()));
        }
    } catch (...) {
        // What was read before a failure still says why the camera refused; a cancelled read
        // ends the caller's work instead.
        failure = std::current_exception();
    }
    if (failure && isCancellation(failure)) {
        std::rethrow_exception(failure);
    }
    if (failure) {
        CCAPILog::debug(Category::transport, [&] {
            const auto* error = findError<std::exception>(failure);
            return CCAPILogText::errorBodyReadFailed(answer.head.status,
                                                     error ? error->what() : "unknown error");
        });
    }
    co_return read;
}

Async<void> CCAPIClient::download(std::string path, std::vector<CCAPIQueryItem> query,
                                  std::filesystem::path destination,
                                  std::optional<std::uint64_t> maximumSize) {
    CCAPIStreamedAnswer answer =
        co_await performStreaming(CCAPIHTTPMethod::get, std::move(path), std::move(query));
    const std::string failed = co_await errorBody(answer);
    ensureCCAPISuccess(answer.head.status, failed);
    // A length beyond the file's is refused before a byte is written.
    if (maximumSize) {
        const std::optional<std::string> length = answer.head.headers.value("Content-Length");
        std::uint64_t announced = 0;
        if (length &&
            std::from_chars(length->data(), length->data() + length->size(), announced).ec == std::errc{} &&
            announced > *maximumSize) {
            answer.body->abandon();
            throw CCAPIError::answerTooLarge();
        }
    }
    const int fd = openDestination(destination);
    std::exception_ptr failure;
    try {
        std::string piece;
        piece.reserve(downloadPieceSize);
        std::uint64_t received = 0;
        while (auto chunk = co_await answer.body->nextChunk()) {
            // A body without a length, or beyond the one it gave, ends at the file's size.
            received += chunk->size();
            if (maximumSize && received > *maximumSize) {
                answer.body->abandon();
                throw CCAPIError::answerTooLarge();
            }
            std::string_view rest = *chunk;
            while (!rest.empty()) {
                const std::size_t take = std::min(rest.size(), downloadPieceSize - piece.size());
                piece.append(rest.substr(0, take));
                rest.remove_prefix(take);
                if (piece.size() == downloadPieceSize) {
                    writeAll(fd, piece, destination);
                    piece.clear();
                }
            }
        }
        writeAll(fd, piece, destination);
    } catch (...) {
        // Only to close the file before any failure, cancellation included, goes on as it came.
        failure = std::current_exception();
    }
    ::close(fd);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

Async<CCAPIConnectionSnapshot> CCAPIClient::connect() {
    return isolated(&CCAPIClient::connectOnStrand);
}

Async<CCAPIEndpointListing> CCAPIClient::loadEndpointListing() {
    return isolated(&CCAPIClient::loadEndpointListingOnStrand);
}

Async<std::string> CCAPIClient::discoverVersions() {
    return isolated(&CCAPIClient::discoverVersionsOnStrand);
}

Async<CCAPIDeviceInformation> CCAPIClient::deviceInformation() {
    const std::string path = (co_await versions()).path("deviceinformation");
    co_return co_await getDecoded<CCAPIDeviceInformation>(path);
}

Async<CCAPIStorageList> CCAPIClient::storage() {
    const std::string path = (co_await versions()).path("devicestatus/storage");
    co_return co_await getDecoded<CCAPIStorageList>(path);
}

Async<CCAPILens> CCAPIClient::lens() {
    const std::string path = (co_await versions()).path("devicestatus/lens");
    co_return co_await getDecoded<CCAPILens>(path);
}

Async<bool> CCAPIClient::hasEndpoint(std::string suffix) {
    return isolated(&CCAPIClient::hasEndpointOnStrand, std::move(suffix));
}

Async<std::vector<std::string>> CCAPIClient::paths(std::string suffix) {
    return isolated(&CCAPIClient::pathsOnStrand, std::move(suffix));
}

bool CCAPIClient::hasEndpointOnStrand(std::string suffix) const {
    return versions_.bySuffix.contains(suffix);
}

std::vector<std::string> CCAPIClient::pathsOnStrand(std::string suffix) const {
    std::vector<std::string> paths;
    for (const std::string& version : versions_.allVersions(suffix)) {
        paths.push_back("ccapi/" + version + "/" + suffix);
    }
    return paths;
}

Async<CCAPIEndpointListing> CCAPIClient::loadEndpointListingOnStrand() {
    std::optional<CCAPIEndpointListing> listing;
    try {
        listing = co_await getDecodedOnStrand<CCAPIEndpointListing>("ccapi/ver100/topurlfordev");
    } catch (const CCAPIError& error) {
        using Kind = CCAPIError::Kind;
        if (error.kind() != Kind::notActivated && error.kind() != Kind::badRequest &&
            error.kind() != Kind::methodNotAllowed) {
            throw;
        }
    }
    if (!listing) {
        listing = co_await getDecodedOnStrand<CCAPIEndpointListing>("ccapi/");
    }
    versions_ = CCAPIVersionResolver(*listing);
    co_return std::move(*listing);
}

Async<std::string> CCAPIClient::discoverVersionsOnStrand() {
    const CCAPIEndpointListing listing = co_await loadEndpointListingOnStrand();
    std::optional<std::pair<std::int64_t, std::string>> greatest;
    std::vector<std::string> keys;
    for (const auto& [key, entries] : listing) {
        keys.push_back(key);
        if (auto number = versionNumber(key); number && (!greatest || *number > greatest->first)) {
            greatest = std::pair{*number, key};
        }
    }
    if (!greatest) {
        CCAPILog::warning(Category::lifecycle, [&] { return CCAPILogText::noVersionKeys(keys); });
        throw CCAPIError::noVersions();
    }
    co_return greatest->second;
}

Async<CCAPIConnectionSnapshot> CCAPIClient::connectOnStrand() {
    CCAPILog::info(Category::lifecycle, [&] { return CCAPILogText::connectStarted(baseURLString_); });
    CCAPIConnectionSnapshot snapshot;
    snapshot.apiVersion = co_await discoverVersionsOnStrand();
    CCAPILog::info(Category::lifecycle, [&] { return CCAPILogText::discoveredVersion(snapshot.apiVersion); });
    snapshot.device =
        co_await getDecodedOnStrand<CCAPIDeviceInformation>(versions_.path("deviceinformation"));
    if (versions_.bySuffix.contains("devicestatus/storage")) {
        try {
            snapshot.storage =
                (co_await getDecodedOnStrand<CCAPIStorageList>(versions_.path("devicestatus/storage")))
                    .storageList;
        } catch (const CCAPIError&) {
            snapshot.storage.clear();
        }
    }
    if (versions_.bySuffix.contains("devicestatus/lens")) {
        try {
            snapshot.lens = co_await getDecodedOnStrand<CCAPILens>(versions_.path("devicestatus/lens"));
        } catch (const CCAPIError&) {
            snapshot.lens.reset();
        }
    }
    CCAPILog::info(Category::lifecycle, [&] {
        return CCAPILogText::connected(snapshot.device.productName, snapshot.storage.size(),
                                       snapshot.lens.has_value());
    });
    co_return snapshot;
}

Async<std::optional<std::string>> CCAPIClient::authorizationHeader(CCAPIHTTPMethod method, std::string url) {
    return isolated(&CCAPIClient::authorizationOnStrand, method, std::move(url));
}

std::optional<std::string> CCAPIClient::authorizationOnStrand(CCAPIHTTPMethod method, std::string url) {
    return digest_.authorizationHeader(rawValue(method), url);
}

Async<void> CCAPIClient::resetChallenge() {
    return isolated(&CCAPIClient::resetOnStrand);
}

void CCAPIClient::resetOnStrand() {
    digest_.resetChallenge();
}

} // namespace korvane
