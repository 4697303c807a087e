#pragma once

#include "Base/Error.h"
#include "KorvaneClients/video/VideoAPIService.h"
#include "KorvaneTransfer/video/DesktopVideoAPI.h"
#include "KorvaneTransfer/video/DesktopVideoInit.h"
#include "Text/ASCIICase.h"
#include "testing/HTTPTestServer.h"

#include <exception>
#include <gtest/gtest.h>
#include <string>

namespace korvane::testing {

// The application's two video operations as they reach the network: the video upload service's
// raw POST and PUT (the account check of the application's own wrapping is not part of these).
inline DesktopVideoAPI rawVideoAPI() {
    DesktopVideoAPI api;
    api.post = [](std::string path, std::string body,
                  std::optional<VideoAccount>) -> Async<DesktopVideoAPIResponse> {
        VideoAPIRawResponse answer =
            co_await VideoAPIService::shared().postRaw(std::move(path), std::move(body));
        co_return DesktopVideoAPIResponse{answer.status, std::move(answer.body), std::move(answer.url)};
    };
    api.put = [](std::string url, std::shared_ptr<const std::string> body,
                 std::optional<std::string> contentType) -> Async<DesktopVideoStorageResponse> {
        VideoAPIStorageAnswer answer = co_await VideoAPIService::shared().putRaw(
            std::move(url), std::move(body), std::move(contentType));
        co_return DesktopVideoStorageResponse{answer.status, std::move(answer.etag)};
    };
    return api;
}

// A fully measured 64 × 32 MP4 of that many bytes.
inline DesktopVideoInit measuredInit(std::int64_t size) {
    DesktopVideoInit init;
    init.filename = "clip.mp4";
    init.mimeType = "video/mp4";
    init.sizeBytes = size;
    init.metadata.containerFormat = "mp4";
    init.metadata.durationSeconds = 2.5;
    init.metadata.height = 32;
    init.metadata.videoCodec = "avc1";
    init.metadata.width = 64;
    return init;
}

// The text of a failure, or a note that there was none.
inline std::string messageOf(const std::exception_ptr& failure) {
    if (!failure) {
        return "(no failure)";
    }
    try {
        std::rethrow_exception(failure);
    } catch (const Error& error) {
        return error.message();
    } catch (const std::exception& error) {
        return std::string("(not an Error) ") + error.what();
    }
}

// Storage gets the bytes and nothing of the user: no token, no identity or trace header.
inline void expectNothingOfTheUserReachedStorage(const HTTPTestServer& server) {
    int seen = 0;
    for (const RecordedRequest& request : server.requests()) {
        if (!request.path().starts_with("/storage/")) {
            continue;
        }
        ++seen;
        for (const auto& [name, value] : request.headers) {
            const std::string lower = Text::asciiLowercased(name);
            EXPECT_NE(lower, "authorization") << request.target;
            EXPECT_FALSE(lower.starts_with("x-korvane")) << request.target << " " << name;
            EXPECT_NE(lower, "x-trace-id") << request.target;
            EXPECT_EQ(value.find("korvane-desktop"), std::string::npos) << request.target << " " << name;
        }
    }
    EXPECT_GT(seen, 0) << "no storage request to look at";
}

} // namespace korvane::testing
