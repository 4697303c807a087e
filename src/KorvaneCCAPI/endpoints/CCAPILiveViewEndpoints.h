#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Channel.h"
#include "KorvaneCCAPI/models/CCAPIBinaryResponse.h"
#include "KorvaneCCAPI/models/CCAPILiveViewInfo.h"
#include "KorvaneCCAPI/models/CCAPILiveViewUnit.h"
#include "KorvaneCCAPI/models/CCAPIRTPStatus.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/streams/CCAPIJPEGFrameParser.h"
#include "KorvaneCCAPI/streams/CCAPIMultipartParser.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// The camera's live view: starting it, its pictures one at a time or as streams, its
// information, the RTP output and the actions on a point of the picture. The streams wait for
// the version lookup only (and throw its error); later failures end them with the error.

Async<void> startLiveView(std::shared_ptr<CCAPIClient> client, std::string liveViewSize,
                          std::string cameraDisplay);

// One picture, and one picture with its information ("kind" when given).
Async<CCAPIBinaryResponse> liveViewFlip(std::shared_ptr<CCAPIClient> client);
Async<CCAPIBinaryResponse> liveViewFlipDetail(std::shared_ptr<CCAPIClient> client,
                                              std::optional<std::string> kind = std::nullopt);

// Each part's body of the multipart stream, and each JPEG picture of the scroll stream: a picture
// not yet taken is dropped when a newer one comes, so a consumer that lags takes the newest.
Async<ThrowingStream<CCAPIMultipartParser::Body>>
liveViewMultipartStream(std::shared_ptr<CCAPIClient> client);
Async<void> stopLiveViewMultipart(std::shared_ptr<CCAPIClient> client);
Async<ThrowingStream<CCAPIJPEGFrameParser::Image>> liveViewScrollStream(std::shared_ptr<CCAPIClient> client);
Async<CCAPILiveViewInfo> liveViewScrollInfo(std::shared_ptr<CCAPIClient> client);
Async<void> stopLiveViewScroll(std::shared_ptr<CCAPIClient> client);

// The units of the detail stream (pictures, information and whatever else), in order; a unit not
// yet taken is dropped when a newer one of its type comes, so a consumer that lags takes the
// newest picture and the newest information.
Async<ThrowingStream<CCAPILiveViewUnit>>
liveViewScrollDetailStream(std::shared_ptr<CCAPIClient> client,
                           std::optional<std::string> kind = std::nullopt);
Async<CCAPILiveViewInfo> liveViewScrollDetailInfo(std::shared_ptr<CCAPIClient> client);
Async<void> stopLiveViewScrollDetail(std::shared_ptr<CCAPIClient> client);

// The RTP output: its setting, its state, and starting or stopping it ("stop" without an address
// sends an empty one).
Async<CCAPISettingValue<std::string>> rtpSetting(std::shared_ptr<CCAPIClient> client);
Async<CCAPIRTPStatus> rtpStatus(std::shared_ptr<CCAPIClient> client);
Async<void> controlRTP(std::shared_ptr<CCAPIClient> client, std::string action,
                       std::optional<std::string> ipAddress = std::nullopt);
Async<CCAPIBinaryResponse> rtpSessionDescription(std::shared_ptr<CCAPIClient> client);

// Actions on a point of the picture, in the camera's live-view coordinates.
Async<void> setAFFramePosition(std::shared_ptr<CCAPIClient> client, std::int64_t x, std::int64_t y);
Async<void> clickWhiteBalance(std::shared_ptr<CCAPIClient> client, std::int64_t x, std::int64_t y);
Async<void> angleInformation(std::shared_ptr<CCAPIClient> client, std::string action);

} // namespace korvane
