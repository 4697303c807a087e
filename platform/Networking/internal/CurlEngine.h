#pragma once

#include "Networking/HTTPRequest.h"
#include "Networking/TransportSettings.h"
#include "Networking/internal/TransferState.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// libcurl's multi interface driven by one Asio event loop on its own thread: every transfer of
// the process runs there, without a thread per request. Its public operations may be called from
// any thread; they post to the loop.
class CurlEngine {
public:
    // Limits of the engine's connection pool; zero leaves curl's own.
    struct Limits {
        long maxHostConnections = 0;
    };

    CurlEngine();
    explicit CurlEngine(Limits limits);
    ~CurlEngine();
    CurlEngine(const CurlEngine&) = delete;
    CurlEngine& operator=(const CurlEngine&) = delete;

    static std::shared_ptr<CurlEngine> shared();

    // Starts the request; its head, body and end arrive in the returned state. With a download
    // destination the body goes into that file instead (created or truncated).
    std::shared_ptr<TransferState> start(HTTPRequest request, const TransportSettings& settings,
                                         std::optional<std::filesystem::path> downloadTo = std::nullopt);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// "sha256//<base64>" of the certificate's public key, as curl's pinning wants it.
std::string publicKeyPin(const std::string& certificatePEM);

} // namespace korvane
