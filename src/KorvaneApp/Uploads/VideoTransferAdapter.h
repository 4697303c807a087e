#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/video/DesktopVideoAPI.h"
#include "KorvaneTransfer/video/DesktopVideoTools.h"
#include "KorvaneTransfer/video/VideoQueueDependencies.h"
#include "KorvaneTransfer/video/VideoTransferHooks.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

class SignInService;
class VideoAPIService;

// What the video queue and its uploader are given of the application: the media work over the
// video service's probe, frames, audio export and BlurHash, and its two HTTP operations with the
// account check and the translation of transport failures into the engine's shape.
namespace VideoTransferAdapter {

// Containers the probe cannot read at all are refused as unsupported, not as damaged.
inline constexpr std::array<std::string_view, 6> unsupportedExtensions{"mkv", "avi",  "webm",
                                                                       "ts",  "mpeg", "mpg"};

// The signed-in account with its generation, read on the GUI thread; none when signed out.
using SignedInAccount = std::function<std::optional<VideoAccount>()>;

Async<VideoMetadata> probeFile(std::string path);
// Built once.
const DesktopVideoTools& tools();

// Fails without sending anything when a pinned account is given and the signed-in one is not it.
Async<DesktopVideoAPIResponse> post(std::string path, std::string body, std::optional<VideoAccount> pinned,
                                    SignedInAccount signedIn, const VideoAPIService& service);
Async<DesktopVideoStorageResponse> put(std::string url, std::shared_ptr<const std::string> body,
                                       std::optional<std::string> contentType,
                                       const VideoAPIService& service);
// The two operations over the shared video service, checking against the sign-in service.
DesktopVideoAPI api(std::weak_ptr<SignInService> auth);
// The sign-in service's account as the check and the video queue read it.
SignedInAccount signedInAccount(std::weak_ptr<SignInService> auth);

} // namespace VideoTransferAdapter

} // namespace korvane
