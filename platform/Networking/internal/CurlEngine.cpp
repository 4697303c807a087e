#include "Networking/internal/CurlEngine.h"

#include "Crypto/Crypto.h"
#include "Networking/URLError.h"
#include "Text/Text.h"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace korvane {

namespace asio = boost::asio;

namespace {

// The engines let go of by their own thread, which then ends detached: its last steps free the
// engine's connections, TLS ones included, and the thread's own crypto state, so the process waits
// for them at exit before OpenSSL cleans up.
struct EndingThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

EndingThreads& endingThreads() {
    // Never destroyed: it is read at exit.
    static auto* threads = new EndingThreads();
    return *threads;
}

void awaitEndingThreads() {
    EndingThreads& threads = endingThreads();
    std::unique_lock lock(threads.mutex);
    // A bound, not a promise: a thread that does not end must not keep the process from ending.
    (void)threads.ended.wait_for(lock, std::chrono::seconds(5), [&] { return threads.running == 0; });
}

// curl follows every 3xx answer that names a Location, whatever the code.
bool isRedirectStatus(long status) {
    return status >= 300 && status < 400;
}

constexpr long maximumRedirects = 16;

// curl reads the socket this much at a time, and the reads follow one another while the socket
// has more, their bytes gathered into a batch of at most two of them; the reader gets the batch
// when the socket runs dry or the batch is full, so that a fast transfer wakes its reader once
// per batch rather than once per read. Each byte is copied once, from curl's buffer into the
// batch the reader will own (a reader of pieces is handed curl's buffer itself, and wakes only at
// the end); beyond that copy, a gigabyte costs per read (the system call, the acknowledgement it
// sends, curl's round) and per batch (a wake-up of the reader's thread).
// Measured on the network thread against a server sending a file at the socket's pace: 100 KiB
// reads in 400 KiB batches took about 480 ms of CPU per gigabyte, ten thousand reads and 3,500
// futex calls; 512 KiB reads in 1 MiB batches about 330 ms, 2,100 reads and 1,500 futex calls.
// One hand-over per 512 KiB read, or batches of 2 MiB, did no better.
constexpr long receiveBufferSize = 512 * 1024;
constexpr std::size_t batchLimit = 2 * receiveBufferSize;

// A download to a file reads less at a time. Timed as whole processes from nginx on loopback
// (8 GiB to /dev/null), 512 KiB reads cost 0.59 s of processor per GiB, 2.3 times the curl tool's
// 100 KiB reads, nearly all of it the kernel's copy into curl's buffer; at 100 KiB the download
// took 0.18 s. From 128 KiB on it is the slow case again: the buffer is then above the C library's
// mmap threshold (128 KiB until the process frees a larger block) and becomes a mapping of its
// own, and the copies into it cost three times as much (with the threshold raised, 512 KiB reads
// took 0.18 s too). Streamed answers keep their larger reads, which did better timed inside a
// process that had raised it.
constexpr long fileReceiveBufferSize = 100 * 1024;
// curl hands the body to its write callback at most 16 KiB at a time, whatever it read: a
// download written to its file call by call cost a system call per 16 KiB (65,000 a gigabyte).
// The pieces are gathered and written this much at a time.
constexpr std::size_t fileWriteSize = 256 * 1024;

// Writes all of `size` bytes; false with errno set when the file refuses them.
bool writeAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t w = ::write(fd, data + done, size - done);
        if (w < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    return true;
}

// True unless the head's Content-Length fields give two different values. A length repeated, in
// further fields or as a comma list ("5, 5"), is one length (RFC 9110, section 8.6); two lengths
// leave the end of the body in doubt, and curl would go by one of them: such an answer is
// malformed (RFC 9112, section 6.3) and none of it is to be believed.
bool lengthsAgree(const HTTPHeaders& headers) {
    std::optional<std::string_view> length;
    for (const auto& [name, value] : headers.fields()) {
        if (!HTTPHeaders::namesEqual(name, "Content-Length")) {
            continue;
        }
        std::string_view rest = value;
        for (;;) {
            const std::size_t comma = rest.find(',');
            const std::string_view element = Text::trimmingSpacesAndTabs(rest.substr(0, comma));
            if (!length) {
                length = element;
            } else if (*length != element) {
                return false;
            }
            if (comma == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(comma + 1);
        }
    }
    return true;
}

URLError::Code mapCurlCode(CURLcode code, long osErrno) {
    switch (code) {
    case CURLE_URL_MALFORMAT:
        return URLError::Code::badURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return URLError::Code::unsupportedURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return URLError::Code::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        if (osErrno == ENETUNREACH || osErrno == ENETDOWN) {
            return URLError::Code::notConnectedToInternet;
        }
        return URLError::Code::cannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return URLError::Code::timedOut;
    case CURLE_TOO_MANY_REDIRECTS:
        return URLError::Code::httpTooManyRedirects;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return URLError::Code::networkConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
        return URLError::Code::badServerResponse;
    case CURLE_BAD_CONTENT_ENCODING:
        return URLError::Code::cannotDecodeContentData;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return URLError::Code::serverCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return URLError::Code::secureConnectionFailed;
    case CURLE_WRITE_ERROR:
        return URLError::Code::cannotWriteToFile;
    case CURLE_READ_ERROR:
        return URLError::Code::cannotOpenFile;
    case CURLE_ABORTED_BY_CALLBACK:
        return URLError::Code::cancelled;
    // Besides a failed allocation, curl gives this for a header line longer than it will hold.
    case CURLE_OUT_OF_MEMORY:
        return URLError::Code::dataLengthExceedsMaximum;
    default:
        return URLError::Code::unknown;
    }
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

} // namespace

struct Transfer;

struct SocketEntry {
    explicit SocketEntry(asio::io_context& io, int fd, bool owned)
        : descriptor(io, fd)
        , fd(fd)
        , owned(owned) {}
    asio::posix::stream_descriptor descriptor;
    int fd;
    bool owned;   // made by our open callback, closed by our close callback
    int want = 0; // CURL_POLL_IN / OUT bits
    bool reading = false;
    bool writing = false;
    bool gone = false;
};

struct CurlEngine::Impl {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    asio::steady_timer timer{io};
    CURLM* multi = nullptr;
    std::map<int, std::shared_ptr<SocketEntry>> sockets;
    std::map<CURL*, std::shared_ptr<Transfer>> transfers;
    std::thread thread;
    // Set when the engine was let go of on its own thread: the thread ends the state itself once
    // its loop has returned.
    std::shared_ptr<Impl> ownedByThread;

    explicit Impl(Limits limits);
    ~Impl();

    void socketAction(curl_socket_t fd, int mask);
    void collectDone();
    void arm(const std::shared_ptr<SocketEntry>& entry);
    void finishTransfer(const std::shared_ptr<Transfer>& transfer, std::exception_ptr error);
    void handOverBatches();
    void abortTransfer(const std::shared_ptr<Transfer>& transfer, std::exception_ptr error);
    void adoptReader(const std::shared_ptr<Transfer>& transfer);
    void unpause(const std::shared_ptr<Transfer>& transfer);
    bool isRunning(const std::shared_ptr<Transfer>& transfer) const;
    void begin(std::shared_ptr<Transfer> transfer);
    void scheduleIdleCheck(const std::shared_ptr<Transfer>& transfer,
                           std::chrono::steady_clock::duration after);

    static int onSocket(CURL* easy, curl_socket_t fd, int what, void* userp, void* socketp);
    static int onTimer(CURLM* multi, long timeoutMs, void* userp);
    static curl_socket_t onOpenSocket(void* clientp, curlsocktype purpose, curl_sockaddr* address);
    static int onCloseSocket(void* clientp, curl_socket_t fd);
};

struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::shared_ptr<TransferState> state;
    HTTPRequest request;
    std::string pin;
    std::function<bool(std::string_view)> peerCertificateCheck;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // Request body.
    std::uint64_t bodySize = 0;
    std::uint64_t bodyOffset = 0;
    int bodyFile = -1;
    const std::string* bodyBytes = nullptr; // the request's own or shared bytes

    // Answer.
    int downloadFile = -1;
    std::uint64_t downloaded = 0; // bytes taken for the file
    std::string fileBuffer;       // of those, the ones not written yet
    bool fileTooLarge = false;    // the download went past the request's `maximumFileSize`
    long status = 0;
    HTTPHeaders headers;
    // Where the head of the answer now coming stands; it is delivered as it ends. Interim answers
    // and followed redirects start it over: another head has to follow.
    enum class HeadPhase { awaited, reading, ended };
    HeadPhase headPhase = HeadPhase::awaited;
    bool headDelivered = false;
    std::string batch; // body bytes read since the last hand-over to the reader
    // Why the transfer was failed from inside one of curl's callbacks, when curl's own code
    // would not say it, and in what words when curl's would not either.
    std::optional<URLError::Code> callbackFailure;
    std::string callbackDetail;
    // The sends of the request so far, whether anything of an answer was heard since the last,
    // and whether a send again as it is was stopped (`resendAsIsOnClosedConnection` off).
    int sends = 0;
    bool heardSinceSend = false;
    bool resendWithheld = false;
    bool paused = false;
    std::uint64_t lastUp = 0, lastDown = 0;
    // A reader of pieces, once taken from the state: the body goes to it as curl hands it over.
    // It stopped the transfer by answering false, or by throwing what the transfer fails with.
    TransferState::PieceReader reader;
    bool readerStopped = false;
    std::exception_ptr readerFailure;

    // Idle watch: activity only stamps the time; the timer checks it when it fires.
    std::optional<asio::steady_timer> idleTimer;
    std::chrono::steady_clock::time_point lastActivity;

    ~Transfer() {
        if (easy) {
            curl_easy_cleanup(easy);
        }
        if (headerList) {
            curl_slist_free_all(headerList);
        }
        if (bodyFile >= 0) {
            ::close(bodyFile);
        }
        if (downloadFile >= 0) {
            ::close(downloadFile);
        }
    }

    void touch() { lastActivity = std::chrono::steady_clock::now(); }

    // False with errno set when the file refuses what was gathered for it.
    bool writeFileBuffer() {
        const bool written = writeAll(downloadFile, fileBuffer.data(), fileBuffer.size());
        fileBuffer.clear();
        return written;
    }

    // False once the reader has stopped the transfer.
    bool feed(std::string_view piece) {
        try {
            if (reader(piece)) {
                return true;
            }
            readerStopped = true;
        } catch (...) {
            // Kept, not thrown through curl's C frames: the transfer throws it again once curl returns.
            readerFailure = std::current_exception();
        }
        reader = nullptr;
        return false;
    }

    void handOverBatch() {
        if (!batch.empty() && !state->deliverChunk(batch)) {
            paused = true; // the reader has fallen behind: the next write waits for it
        }
    }

    void deliverHead() {
        if (headDelivered) {
            return;
        }
        headDelivered = true;
        HTTPResponseHead head;
        head.status = static_cast<int>(status);
        if (head.status == 0) {
            long code = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
            head.status = static_cast<int>(code);
        }
        head.headers = headers;
        char* effective = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
        head.url = effective ? effective : request.url;
        state->deliverHead(std::move(head));
    }

    // The TLS context of a connection made for a transfer with a peer check. The context keeps
    // its own copy of the check (freed with it), since the connection may outlive the transfer.
    static CURLcode onSSLContext(CURL*, void* sslContext, void* userp) {
        auto* context = static_cast<SSL_CTX*>(sslContext);
        auto* check = new PeerCheck(static_cast<Transfer*>(userp)->peerCertificateCheck);
        if (SSL_CTX_set_ex_data(context, peerCheckIndex(), check) != 1) {
            delete check;
            return CURLE_SSL_CERTPROBLEM;
        }
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_cert_verify_callback(context, &Transfer::onVerifyPeer, check);
        return CURLE_OK;
    }
    static int onVerifyPeer(X509_STORE_CTX* store, void* argument) {
        X509* certificate = X509_STORE_CTX_get0_cert(store);
        unsigned char* der = nullptr;
        int length = certificate ? i2d_X509(certificate, &der) : 0;
        if (length <= 0) {
            return 0;
        }
        bool accepted = false;
        try {
            accepted = (*static_cast<PeerCheck*>(argument))(
                std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length)));
        } catch (...) {
            // Nothing may be thrown through curl's C frames: a check that fails refuses the peer.
            accepted = false;
        }
        OPENSSL_free(der);
        if (!accepted) {
            X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
        }
        return accepted ? 1 : 0;
    }
    using PeerCheck = std::function<bool(std::string_view)>;
    static int peerCheckIndex() {
        static const int index = SSL_CTX_get_ex_new_index(
            0, nullptr, nullptr, nullptr, [](void*, void* check, CRYPTO_EX_DATA*, int, long, void*) {
                delete static_cast<PeerCheck*>(check);
            });
        return index;
    }

    // Called before each send of the request on a connection. A send after one that heard nothing
    // is curl's own: a kept-alive connection closed under the request, which now goes out again,
    // byte for byte, on a new one.
    static int onPrerequest(void* userp, char*, char*, int, int) {
        auto* t = static_cast<Transfer*>(userp);
        const bool again = t->sends > 0 && !t->heardSinceSend;
        ++t->sends;
        t->heardSinceSend = false;
        if (again && !t->request.resendAsIsOnClosedConnection) {
            t->resendWithheld = true;
            return CURL_PREREQFUNC_ABORT;
        }
        return CURL_PREREQFUNC_OK;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* userp) {
        auto* t = static_cast<Transfer*>(userp);
        std::string_view line(data, size * count);
        t->touch();
        t->heardSinceSend = true;
        if (line.starts_with("HTTP/")) {
            t->headPhase = HeadPhase::reading;
            t->headers = {};
            auto space = line.find(' ');
            t->status =
                space == std::string_view::npos ? 0 : std::strtol(line.data() + space + 1, nullptr, 10);
            return line.size();
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            if (!lengthsAgree(t->headers)) {
                t->callbackFailure = URLError::Code::cannotParseResponse;
                t->callbackDetail = "the answer gives two different lengths (Content-Length)";
                return 0; // curl fails the transfer and closes its connection
            }
            // End of one head. Interim answers and redirects that curl will follow are not the answer.
            // Past the redirect limit curl fails the transfer instead, so that head is no answer
            // either: the failure is.
            bool interim = t->status >= 100 && t->status < 200;
            bool followed = t->request.followRedirects && isRedirectStatus(t->status) &&
                            !t->headers.value("Location").value_or("").empty();
            if (interim || followed) {
                t->headPhase = HeadPhase::awaited;
            } else {
                t->headPhase = HeadPhase::ended;
                t->deliverHead();
            }
            return size * count;
        }
        auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string_view name = line.substr(0, colon);
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
                value.remove_prefix(1);
            }
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
                value.remove_suffix(1);
            }
            t->headers.add(name, value);
        }
        return size * count;
    }

    static size_t onWrite(char* data, size_t size, size_t count, void* userp) {
        auto* t = static_cast<Transfer*>(userp);
        size_t n = size * count;
        t->touch();
        t->heardSinceSend = true;
        if (t->headPhase != HeadPhase::ended) {
            // Body bytes without a status line before them (curl passes them on as HTTP/0.9).
            t->callbackFailure = URLError::Code::cannotParseResponse;
            return 0;
        }
        if (t->downloadFile >= 0) {
            if (t->request.maximumFileSize && n > *t->request.maximumFileSize - t->downloaded) {
                t->fileTooLarge = true;
                return 0; // curl fails the transfer and closes its connection
            }
            t->downloaded += n;
            // A failed write returns 0: curl fails the transfer with a write error.
            if (t->fileBuffer.size() + n > fileWriteSize && !t->writeFileBuffer()) {
                return 0;
            }
            if (n >= fileWriteSize) {
                return writeAll(t->downloadFile, data, n) ? n : 0;
            }
            if (t->fileBuffer.capacity() < fileWriteSize) {
                t->fileBuffer.reserve(fileWriteSize);
            }
            t->fileBuffer.append(data, n);
            return n;
        }
        if (t->reader) {
            return t->feed(std::string_view(data, n)) ? n : 0; // curl ends the transfer at 0
        }
        if (t->paused) {
            return CURL_WRITEFUNC_PAUSE;
        }
        if (!t->batch.empty() && t->batch.size() + n > batchLimit) {
            t->handOverBatch(); // this write is still taken, even when the reader is behind
        }
        // A fresh batch has room for a few reads like this one (a spare that came back smaller,
        // such as an empty answer's, is made as large first).
        if (t->batch.empty()) {
            t->batch.reserve(std::min(batchLimit, 4 * n));
        }
        t->batch.append(data, n);
        return n;
    }

    static size_t onRead(char* buffer, size_t size, size_t count, void* userp) {
        auto* t = static_cast<Transfer*>(userp);
        size_t want = size * count;
        t->touch();
        std::uint64_t left = t->bodySize - std::min(t->bodyOffset, t->bodySize);
        size_t n = static_cast<size_t>(std::min<std::uint64_t>(left, want));
        if (n == 0) {
            return 0;
        }
        if (t->bodyFile >= 0) {
            ssize_t r;
            do {
                r = ::pread(t->bodyFile, buffer, n, static_cast<off_t>(t->bodyOffset));
            } while (r < 0 && errno == EINTR);
            if (r <= 0) {
                return CURL_READFUNC_ABORT;
            }
            n = static_cast<size_t>(r);
        } else {
            std::memcpy(buffer, t->bodyBytes->data() + t->bodyOffset, n);
        }
        t->bodyOffset += n;
        return n;
    }

    static int onSeek(void* userp, curl_off_t offset, int origin) {
        auto* t = static_cast<Transfer*>(userp);
        if (origin != SEEK_SET || offset < 0 || static_cast<std::uint64_t>(offset) > t->bodySize) {
            return CURL_SEEKFUNC_CANTSEEK;
        }
        t->bodyOffset = static_cast<std::uint64_t>(offset);
        return CURL_SEEKFUNC_OK;
    }

    static int onProgress(void* userp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                          curl_off_t ulnow) {
        auto* t = static_cast<Transfer*>(userp);
        auto up = static_cast<std::uint64_t>(ulnow);
        auto down = static_cast<std::uint64_t>(dlnow);
        if (up != t->lastUp) {
            t->lastUp = up;
            if (t->request.uploadProgress) {
                t->request.uploadProgress(up, static_cast<std::uint64_t>(ultotal));
            }
        }
        if (down != t->lastDown) {
            t->lastDown = down;
            if (t->request.downloadProgress) {
                t->request.downloadProgress(down, dltotal > 0 ? std::optional<std::uint64_t>(dltotal)
                                                              : std::nullopt);
            }
        }
        return 0;
    }
};

namespace {

// What a transfer that curl ended with `code` ends with: none for a whole answer, or for one whose
// reader stopped it by answering false (curl's code is then the write error the stop gave it).
std::exception_ptr endingOf(Transfer& transfer, CURLcode code) {
    if (transfer.readerStopped || transfer.readerFailure) {
        return transfer.readerFailure;
    }
    if (code != CURLE_OK) {
        long osErrno = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &osErrno);
        std::string detail = !transfer.callbackDetail.empty() ? transfer.callbackDetail
                             : transfer.errorBuffer[0]        ? transfer.errorBuffer
                                                              : curl_easy_strerror(code);
        URLError::Code mapped = transfer.callbackFailure.value_or(mapCurlCode(code, osErrno));
        if (transfer.resendWithheld) {
            return std::make_exception_ptr(URLError::closedBeforeAnswer());
        }
        if (transfer.request.maximumFileSize && (transfer.fileTooLarge || code == CURLE_FILESIZE_EXCEEDED)) {
            return std::make_exception_ptr(URLError::answerTooLarge(*transfer.request.maximumFileSize));
        }
        return std::make_exception_ptr(URLError(mapped, detail));
    }
    if (transfer.headPhase != Transfer::HeadPhase::ended) {
        // curl counts a connection closed inside the head as a complete answer without headers.
        return std::make_exception_ptr(URLError(URLError::Code::networkConnectionLost,
                                                "the connection closed before the answer's head ended"));
    }
    return nullptr;
}

} // namespace

CurlEngine::Impl::Impl(Limits limits) {
    static CurlGlobal global;
    multi = curl_multi_init();
    if (limits.maxHostConnections > 0) {
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, limits.maxHostConnections);
    }
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Impl::onSocket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Impl::onTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    thread = std::thread([this] {
        io.run();
        // After the loop, never inside it: the state and its loop go here.
        std::shared_ptr<Impl> last = std::move(ownedByThread);
        if (!last) {
            return;
        }
        last.reset();
        Crypto::releaseThreadState();
        EndingThreads& threads = endingThreads();
        std::lock_guard lock(threads.mutex);
        --threads.running;
        threads.ended.notify_all();
    });
}

CurlEngine::Impl::~Impl() {
    // Runs on the caller's thread once the loop has stopped (see ~CurlEngine).
    for (auto& [easy, transfer] : transfers) {
        curl_multi_remove_handle(multi, easy);
        transfer->state->finish(std::make_exception_ptr(URLError(URLError::Code::cancelled)));
    }
    transfers.clear();
    curl_multi_cleanup(multi);
    for (auto& [fd, entry] : sockets) {
        entry->gone = true;
        entry->descriptor.release();
        if (entry->owned) {
            ::close(fd);
        }
    }
    sockets.clear();
}

void CurlEngine::Impl::socketAction(curl_socket_t fd, int mask) {
    int running = 0;
    curl_multi_socket_action(multi, fd, mask, &running);
    // While the socket has more to read, the next round follows at once and the batches wait for
    // it (up to their limit); once it runs dry, what was read goes to the readers.
    bool moreToRead = false;
    if (mask & CURL_CSELECT_IN) {
        auto it = sockets.find(fd);
        if (it != sockets.end() && !it->second->gone && (it->second->want & CURL_POLL_IN)) {
            pollfd p{fd, POLLIN, 0};
            moreToRead = ::poll(&p, 1, 0) > 0;
        }
    }
    if (!moreToRead) {
        handOverBatches();
    }
    collectDone();
}

void CurlEngine::Impl::handOverBatches() {
    for (auto& [easy, transfer] : transfers) {
        transfer->handOverBatch();
    }
}

void CurlEngine::Impl::collectDone() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        auto it = transfers.find(message->easy_handle);
        if (it == transfers.end()) {
            continue;
        }
        auto transfer = it->second;
        finishTransfer(transfer, endingOf(*transfer, message->data.result));
    }
}

void CurlEngine::Impl::finishTransfer(const std::shared_ptr<Transfer>& transfer, std::exception_ptr error) {
    if (!error) {
        transfer->handOverBatch();
    }
    curl_multi_remove_handle(multi, transfer->easy);
    transfers.erase(transfer->easy);
    if (transfer->idleTimer) {
        transfer->idleTimer->cancel();
    }
    if (transfer->downloadFile >= 0) {
        // What was gathered goes out first. A destination that is not a regular file (a pipe,
        // /dev/null) keeps nothing to sync, and refuses to.
        const int fd = transfer->downloadFile;
        struct stat info {};
        const bool syncable = ::fstat(fd, &info) != 0 || S_ISREG(info.st_mode);
        if (!error && (!transfer->writeFileBuffer() || (syncable && ::fsync(fd) != 0))) {
            error =
                std::make_exception_ptr(URLError(URLError::Code::cannotWriteToFile, std::strerror(errno)));
        }
        ::close(transfer->downloadFile);
        transfer->downloadFile = -1;
    }
    transfer->state->finish(std::move(error));
}

bool CurlEngine::Impl::isRunning(const std::shared_ptr<Transfer>& transfer) const {
    // By identity, not by handle: an ended transfer's handle address may already belong to
    // another one.
    auto it = transfers.find(transfer->easy);
    return it != transfers.end() && it->second == transfer;
}

void CurlEngine::Impl::abortTransfer(const std::shared_ptr<Transfer>& transfer, std::exception_ptr error) {
    if (!isRunning(transfer)) {
        return;
    }
    // Removing a transfer that has not finished makes curl close its connection rather than
    // keep it for reuse: the server sees the client leave at once.
    finishTransfer(transfer, std::move(error));
}

void CurlEngine::Impl::adoptReader(const std::shared_ptr<Transfer>& transfer) {
    std::optional<TransferState::WaitingReader> waiting = transfer->state->takeReader();
    if (!waiting) {
        return;
    }
    transfer->reader = std::move(waiting->reader);
    // What was delivered came first, then what the network thread gathered since.
    std::string gathered = std::move(transfer->batch);
    transfer->batch.clear();
    bool going = true;
    for (const std::string& chunk : waiting->delivered) {
        if (going) {
            going = transfer->feed(chunk);
        }
    }
    if (going && !gathered.empty()) {
        going = transfer->feed(gathered);
    }
    if (!going) {
        abortTransfer(transfer, transfer->readerFailure);
        return;
    }
    if (transfer->paused) {
        // What curl held back goes to the reader now.
        unpause(transfer);
    }
    collectDone();
}

void CurlEngine::Impl::unpause(const std::shared_ptr<Transfer>& transfer) {
    transfer->paused = false;
    // curl writes what it held back from inside this call. When that write fails (the reader
    // stopped: a compressed body inflated past its limit, say) curl only returns the failure and
    // leaves the transfer paused as it was, its socket no longer watched, to wait for ever: it
    // ends here, as it would have had the write failed on the socket's round.
    const CURLcode code = curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
    if (!isRunning(transfer)) {
        return;
    }
    if (code != CURLE_OK) {
        abortTransfer(transfer, endingOf(*transfer, code));
        return;
    }
    // curl marks the transfer to run at once, but asks for its timer only when the soonest
    // deadline it knows has changed: a transfer whose every byte was read before it paused could
    // wait for a socket that says nothing more. One round now runs it.
    asio::post(io, [this] { socketAction(CURL_SOCKET_TIMEOUT, 0); });
}

void CurlEngine::Impl::arm(const std::shared_ptr<SocketEntry>& entry) {
    if (entry->gone) {
        return;
    }
    auto* self = this;
    auto waitFor = [&](int bit, bool& pending, asio::posix::stream_descriptor::wait_type type,
                       short pollEvent, int selectMask) {
        if (!(entry->want & bit) || pending) {
            return;
        }
        pending = true;
        // The reactor reports edges; check the level first so that bytes curl left unread are
        // not forgotten until the next packet.
        pollfd p{entry->fd, pollEvent, 0};
        if (::poll(&p, 1, 0) > 0) {
            asio::post(io, [self, entry, &pending, selectMask] {
                pending = false;
                if (entry->gone ||
                    !(entry->want & (selectMask == CURL_CSELECT_IN ? CURL_POLL_IN : CURL_POLL_OUT))) {
                    return;
                }
                self->socketAction(entry->fd, selectMask);
                self->arm(entry);
            });
            return;
        }
        entry->descriptor.async_wait(type, [self, entry, &pending, selectMask](boost::system::error_code ec) {
            pending = false;
            if (ec || entry->gone) {
                return;
            }
            self->socketAction(entry->fd, selectMask);
            self->arm(entry);
        });
    };
    waitFor(CURL_POLL_IN, entry->reading, asio::posix::stream_descriptor::wait_read,
            POLLIN | POLLHUP | POLLERR, CURL_CSELECT_IN);
    waitFor(CURL_POLL_OUT, entry->writing, asio::posix::stream_descriptor::wait_write,
            POLLOUT | POLLHUP | POLLERR, CURL_CSELECT_OUT);
}

int CurlEngine::Impl::onSocket(CURL*, curl_socket_t fd, int what, void* userp, void*) {
    auto* self = static_cast<Impl*>(userp);
    auto it = self->sockets.find(fd);
    if (what == CURL_POLL_REMOVE) {
        if (it != self->sockets.end()) {
            it->second->want = 0;
            if (!it->second->owned) {
                // A descriptor curl made itself (its resolver's wake-up pipe): let it go now.
                it->second->gone = true;
                it->second->descriptor.cancel();
                it->second->descriptor.release();
                self->sockets.erase(it);
            }
        }
        return 0;
    }
    std::shared_ptr<SocketEntry> entry;
    if (it == self->sockets.end()) {
        entry = std::make_shared<SocketEntry>(self->io, fd, false);
        self->sockets.emplace(fd, entry);
    } else {
        entry = it->second;
    }
    entry->want = what;
    // Arm after curl's call returns: the handlers must not re-enter curl from inside it.
    asio::post(self->io, [self, entry] { self->arm(entry); });
    return 0;
}

int CurlEngine::Impl::onTimer(CURLM*, long timeoutMs, void* userp) {
    auto* self = static_cast<Impl*>(userp);
    self->timer.cancel();
    if (timeoutMs < 0) {
        return 0;
    }
    self->timer.expires_after(std::chrono::milliseconds(timeoutMs));
    self->timer.async_wait([self](boost::system::error_code ec) {
        if (!ec) {
            self->socketAction(CURL_SOCKET_TIMEOUT, 0);
        }
    });
    return 0;
}

curl_socket_t CurlEngine::Impl::onOpenSocket(void* clientp, curlsocktype, curl_sockaddr* address) {
    auto* self = static_cast<Impl*>(clientp);
    int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0) {
        return CURL_SOCKET_BAD;
    }
    // The system hands out the number of a closed descriptor again. An entry still held under it
    // belongs to a socket closed without going through our close callback; dropping it as it is
    // would close the descriptor it holds, which is now the socket just made, and curl would find
    // its new connection closed under it ("Could not connect to the server"). It lets go of the
    // number instead.
    if (auto stale = self->sockets.find(fd); stale != self->sockets.end()) {
        stale->second->gone = true;
        boost::system::error_code ignored;
        stale->second->descriptor.cancel(ignored);
        stale->second->descriptor.release();
        self->sockets.erase(stale);
    }
    self->sockets[fd] = std::make_shared<SocketEntry>(self->io, fd, true);
    return fd;
}

int CurlEngine::Impl::onCloseSocket(void* clientp, curl_socket_t fd) {
    auto* self = static_cast<Impl*>(clientp);
    auto it = self->sockets.find(fd);
    if (it != self->sockets.end()) {
        it->second->gone = true;
        it->second->descriptor.cancel();
        it->second->descriptor.release();
        self->sockets.erase(it);
    }
    return ::close(fd);
}

void CurlEngine::Impl::scheduleIdleCheck(const std::shared_ptr<Transfer>& transfer,
                                         std::chrono::steady_clock::duration after) {
    transfer->idleTimer->expires_after(after);
    transfer->idleTimer->async_wait([this, weak = std::weak_ptr(transfer)](boost::system::error_code ec) {
        auto t = weak.lock();
        if (ec || !t || !isRunning(t)) {
            return;
        }
        auto idle = *t->request.idleTimeout;
        auto quietFor = std::chrono::steady_clock::now() - t->lastActivity;
        if (quietFor >= idle) {
            abortTransfer(t, std::make_exception_ptr(URLError(URLError::Code::timedOut, "idle")));
            return;
        }
        scheduleIdleCheck(t, idle - quietFor);
    });
}

void CurlEngine::Impl::begin(std::shared_ptr<Transfer> transfer) {
    CURL* easy = transfer->easy;
    transfers[easy] = transfer;
    if (auto idle = transfer->request.idleTimeout) {
        transfer->touch();
        transfer->idleTimer.emplace(io);
        scheduleIdleCheck(transfer, *idle);
    }
    CURLMcode added = curl_multi_add_handle(multi, easy);
    if (added != CURLM_OK) {
        transfers.erase(easy);
        transfer->state->finish(
            std::make_exception_ptr(URLError(URLError::Code::unknown, curl_multi_strerror(added))));
    }
}

CurlEngine::CurlEngine()
    : CurlEngine(Limits{}) {}

CurlEngine::CurlEngine(Limits limits)
    : impl_(std::make_shared<Impl>(limits)) {}

CurlEngine::~CurlEngine() {
    impl_->work.reset();
    asio::post(impl_->io, [impl = impl_.get()] { impl->io.stop(); });
    if (!impl_->thread.joinable()) {
        return;
    }
    if (impl_->thread.get_id() == std::this_thread::get_id()) {
        // Let go of by what its own thread ran (the last task holding a session ended there): a
        // thread cannot wait for itself, so it ends once this returns, taking the state along.
        Impl* impl = impl_.get();
        impl->thread.detach();
        impl->ownedByThread = std::move(impl_);
        static std::once_flag registered;
        std::call_once(registered, [] { Crypto::atExitBeforeCleanUp(&awaitEndingThreads); });
        std::lock_guard lock(endingThreads().mutex);
        ++endingThreads().running;
        return;
    }
    impl_->thread.join();
}

std::shared_ptr<CurlEngine> CurlEngine::shared() {
    // Lives until exit; transfers still running then are abandoned with the process.
    static auto* engine = new std::shared_ptr<CurlEngine>(std::make_shared<CurlEngine>());
    return *engine;
}

namespace {

// Opens the request's body file and the download's destination here, on the caller's side, so
// that a missing file fails before any byte is sent.
std::optional<URLError> openBodyAndDestination(Transfer& t,
                                               const std::optional<std::filesystem::path>& downloadTo) {
    if (auto* path = std::get_if<std::filesystem::path>(&t.request.body)) {
        t.bodyFile = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (t.bodyFile < 0 || ::fstat(t.bodyFile, &info) != 0) {
            return URLError(URLError::Code::cannotOpenFile, path->string() + ": " + std::strerror(errno));
        }
        t.bodySize = static_cast<std::uint64_t>(info.st_size);
    } else if (auto* bytes = std::get_if<std::string>(&t.request.body)) {
        t.bodyBytes = bytes;
        t.bodySize = bytes->size();
    } else if (auto* shared = std::get_if<std::shared_ptr<const std::string>>(&t.request.body)) {
        if (!*shared) {
            *shared = std::make_shared<const std::string>();
        }
        t.bodyBytes = shared->get();
        t.bodySize = (*shared)->size();
    }
    if (downloadTo) {
        t.downloadFile = ::open(downloadTo->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (t.downloadFile < 0) {
            return URLError(URLError::Code::cannotCreateFile,
                            downloadTo->string() + ": " + std::strerror(errno));
        }
    }
    return std::nullopt;
}

// The address, redirects, encodings, buffers, proxy and limits of the request.
void setConnectionOptions(CURL* easy, Transfer& t, const TransportSettings& settings, bool toFile) {
    const HTTPRequest& r = t.request;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Lets an answer without a status line reach the write callback, which fails it as unparsable
    // (curl's own refusal shares its code with a URL of a scheme it does not speak).
    curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 1L);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, maximumRedirects);
    // Credentials stay with the origin they were meant for: curl drops a set Authorization header
    // when a redirect leaves the host, port or scheme of the request.
    curl_easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
    if (!r.onlyNamedHeaders) {
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    }
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, r.pathAsIs ? 1L : 0L);
    if (r.http1Only) {
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    }
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, toFile ? fileReceiveBufferSize : receiveBufferSize);
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, 2L * 1024L * 1024L);
    // No proxy unless the client names one: curl would otherwise read http_proxy and friends.
    curl_easy_setopt(easy, CURLOPT_PROXY, settings.proxy ? settings.proxy->c_str() : "");
}

// Who decides that the peer is trusted: the client's check, a pinned key, or curl's verification.
std::optional<URLError> setTrustOptions(CURL* easy, Transfer& t, const TransportSettings& settings) {
    if (settings.peerCertificateCheck) {
        // The check is the trust decision, made in the handshake: curl's own verification is off
        // and OpenSSL asks our callback for the peer's certificate.
        t.peerCertificateCheck = settings.peerCertificateCheck;
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Transfer::onSSLContext);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &t);
        // A session resumed from an earlier handshake would skip the check.
        curl_easy_setopt(easy, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    } else if (settings.pinnedCertificatePEM) {
        t.pin = publicKeyPin(*settings.pinnedCertificatePEM);
        if (t.pin.empty()) {
            return URLError(URLError::Code::secureConnectionFailed, "the pinned certificate cannot be read");
        }
        // The pin is the trust decision: the device's own key, whatever its name or issuer.
        curl_easy_setopt(easy, CURLOPT_PINNEDPUBLICKEY, t.pin.c_str());
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    } else {
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    }
    return std::nullopt;
}

void setTimeoutOptions(CURL* easy, const HTTPRequest& r, bool toFile) {
    if (r.connectTimeout) {
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connectTimeout->count()));
    }
    if (r.totalTimeout) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.totalTimeout->count()));
    }
    // An announced length beyond the limit is refused before the body; a body that grows past it
    // is stopped by the write callback.
    if (toFile && r.maximumFileSize) {
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(std::min<std::uint64_t>(
                             *r.maximumFileSize, std::numeric_limits<curl_off_t>::max())));
    }
}

// The engine's sockets and the transfer's own callbacks.
void setCallbackOptions(CURL* easy, Transfer& t, CurlEngine::Impl* engine) {
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlEngine::Impl::onOpenSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, engine);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlEngine::Impl::onCloseSocket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, engine);
    if (!t.request.resendAsIsOnClosedConnection) {
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::onPrerequest);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, &t);
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

// The method, and the body source read from where the request holds it.
void setMethodAndBodyOptions(CURL* easy, Transfer& t) {
    const HTTPRequest& r = t.request;
    if (r.method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (!std::holds_alternative<std::monostate>(r.body)) {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(t.bodySize));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Transfer::onRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, &t);
        curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &Transfer::onSeek);
        curl_easy_setopt(easy, CURLOPT_SEEKDATA, &t);
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    } else if (r.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    } else if (r.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
}

// The request's headers as curl sends them, and those curl would add by itself taken away.
std::optional<URLError> setHeaderOptions(CURL* easy, Transfer& t) {
    const HTTPRequest& r = t.request;
    bool hasAccept = false;
    for (const auto& [name, value] : r.headers.fields()) {
        if (name.find_first_of("\r\n:") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos) {
            return URLError(URLError::Code::badURL, "header " + name + " cannot be sent");
        }
        hasAccept = hasAccept || HTTPHeaders::namesEqual(name, "Accept");
        // "Name;" is curl's way of sending a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    // No 100-continue round trip before bodies; the servers answer at the end anyway.
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    // "Accept:" takes away the one curl would add by itself.
    if (!hasAccept) {
        t.headerList = curl_slist_append(t.headerList, r.onlyNamedHeaders ? "Accept:" : "Accept: */*");
    }
    if (!r.headers.contains("Content-Type") && r.method == "POST" && r.onlyNamedHeaders) {
        t.headerList = curl_slist_append(t.headerList, "Content-Type:");
    } else if (!r.headers.contains("Content-Type") && r.method == "POST") {
        // Without a body curl would announce a form ("application/x-www-form-urlencoded");
        // "Content-Type:" takes its own header away, so an empty POST says nothing it is not.
        const bool hasBody = !std::holds_alternative<std::monostate>(r.body);
        t.headerList = curl_slist_append(t.headerList, hasBody ? "Content-Type: application/octet-stream"
                                                               : "Content-Type:");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headerList);
    return std::nullopt;
}

// The state's cancel, resume and reader hand-over, posted to the engine's loop. The closures name
// the transfer itself: a cancel or resume that arrives after it ended finds nothing, whatever
// transfer runs now.
void wireTransferControls(TransferState& state, const std::shared_ptr<CurlEngine::Impl>& impl,
                          const std::shared_ptr<Transfer>& transfer) {
    std::weak_ptr<CurlEngine::Impl> weakEngine = impl;
    std::weak_ptr<Transfer> weakTransfer = transfer;
    state.abort = [weakEngine, weakTransfer](std::exception_ptr error) {
        if (auto engine = weakEngine.lock()) {
            asio::post(engine->io, [engine = engine.get(), weakTransfer, error] {
                if (auto transfer = weakTransfer.lock()) {
                    engine->abortTransfer(transfer, error);
                }
            });
        }
    };
    state.resume = [weakEngine, weakTransfer] {
        if (auto engine = weakEngine.lock()) {
            asio::post(engine->io, [engine = engine.get(), weakTransfer] {
                auto transfer = weakTransfer.lock();
                if (!transfer || !engine->isRunning(transfer) || !transfer->paused) {
                    return;
                }
                engine->unpause(transfer);
                if (engine->isRunning(transfer)) {
                    transfer->handOverBatch();
                }
                engine->collectDone();
            });
        }
    };
    state.handOverReader = [weakEngine, weakTransfer] {
        if (auto engine = weakEngine.lock()) {
            asio::post(engine->io, [engine = engine.get(), weakTransfer] {
                auto transfer = weakTransfer.lock();
                if (transfer && engine->isRunning(transfer)) {
                    engine->adoptReader(transfer);
                }
            });
        }
    };
}

} // namespace

std::shared_ptr<TransferState> CurlEngine::start(HTTPRequest request, const TransportSettings& settings,
                                                 std::optional<std::filesystem::path> downloadTo) {
    auto state = std::make_shared<TransferState>();
    auto transfer = std::make_shared<Transfer>();
    transfer->state = state;
    transfer->request = std::move(request);
    auto fail = [&](URLError error) {
        state->finish(std::make_exception_ptr(std::move(error)));
        return state;
    };
    if (auto failure = openBodyAndDestination(*transfer, downloadTo)) {
        return fail(std::move(*failure));
    }
    CURL* easy = curl_easy_init();
    transfer->easy = easy;
    setConnectionOptions(easy, *transfer, settings, downloadTo.has_value());
    if (auto failure = setTrustOptions(easy, *transfer, settings)) {
        return fail(std::move(*failure));
    }
    setTimeoutOptions(easy, transfer->request, downloadTo.has_value());
    setCallbackOptions(easy, *transfer, impl_.get());
    setMethodAndBodyOptions(easy, *transfer);
    if (auto failure = setHeaderOptions(easy, *transfer)) {
        return fail(std::move(*failure));
    }
    wireTransferControls(*state, impl_, transfer);
    asio::post(impl_->io, [engine = impl_.get(), transfer] { engine->begin(transfer); });
    return state;
}

std::string publicKeyPin(const std::string& certificatePEM) {
    BIO* bio = BIO_new_mem_buf(certificatePEM.data(), static_cast<int>(certificatePEM.size()));
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!certificate) {
        return {};
    }
    unsigned char* der = nullptr;
    int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
    X509_free(certificate);
    if (length <= 0) {
        return {};
    }
    Crypto::SHA256Digest digest =
        Crypto::sha256(std::span<const std::uint8_t>(der, static_cast<size_t>(length)));
    OPENSSL_free(der);
    return "sha256//" + Crypto::base64Encoded(digest);
}

} // namespace korvane
