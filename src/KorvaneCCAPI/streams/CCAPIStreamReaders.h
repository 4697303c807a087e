#pragma once

#include "Concurrency/Channel.h"
#include "KorvaneCCAPI/streams/CCAPIBinaryUnitParser.h"
#include "KorvaneCCAPI/streams/CCAPIJPEGFrameParser.h"
#include "KorvaneCCAPI/streams/CCAPIMultipartParser.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The camera's long and endless answers read as streams of what they carry. Each call sends a
// new GET of the path (relative to the client's base URL) and returns at once; one reading task
// on the client's strand feeds every network chunk of the answer to a parser of its own and
// hands the elements over in order, buffered without bound until the consumer takes them, unless
// the caller gives a rule by which a newer element supersedes one still waiting (a live view's
// pictures: one that waits is worth nothing once a newer one has come). The task lets the
// client's other work run between two chunks, however fast the camera sends.
//
// The stream ends when the camera ends the answer (a half element still in the parser is
// dropped) and fails with:
//   - the CCAPIError of sending (invalidRequest, notReachable, unauthorized, ...);
//   - the CCAPIError of an unsuccessful status, read from at most 4,096 bytes of its body;
//   - the error of the body itself when it breaks off or times out (URLError).
// A consumer that lets go of the stream, or whose task is cancelled while it waits, cancels the
// reading task, which aborts the request and closes its connection.

// The entries of each object of a chunked listing. An object carrying the camera's message
// fails the stream with CCAPIError::serverError of it, one that does not decode with
// CCAPIError::decoding.
ThrowingStream<std::vector<std::string>> streamChunkedList(std::shared_ptr<CCAPIClient> client,
                                                           std::string path,
                                                           std::vector<CCAPIQueryItem> query = {});

// The body of each part of a "multipart/x-mixed-replace" answer.
ThrowingStream<CCAPIMultipartParser::Body>
streamMultipart(std::shared_ptr<CCAPIClient> client, std::string path, std::vector<CCAPIQueryItem> query = {},
                ThrowingStream<CCAPIMultipartParser::Body>::Supersedes supersedes = nullptr);

// The binary units of the answer. `timeout`, when given, replaces the interval of silence after
// which the request gives up.
ThrowingStream<CCAPIBinaryUnitParser::Unit>
streamBinaryUnits(std::shared_ptr<CCAPIClient> client, std::string path,
                  std::vector<CCAPIQueryItem> query = {},
                  std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                  ThrowingStream<CCAPIBinaryUnitParser::Unit>::Supersedes supersedes = nullptr);

// Each whole JPEG image (FF D8 through FF D9) of a plain byte stream; no Accept header is sent.
ThrowingStream<CCAPIJPEGFrameParser::Image>
streamJPEGFrames(std::shared_ptr<CCAPIClient> client, std::string path,
                 std::vector<CCAPIQueryItem> query = {},
                 ThrowingStream<CCAPIJPEGFrameParser::Image>::Supersedes supersedes = nullptr);

} // namespace korvane
