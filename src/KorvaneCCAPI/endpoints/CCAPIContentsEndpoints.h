#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Channel.h"
#include "KorvaneCCAPI/models/CCAPIBinaryResponse.h"
#include "KorvaneCCAPI/models/CCAPIContentInfo.h"
#include "KorvaneCCAPI/models/CCAPIContentType.h"
#include "KorvaneCCAPI/models/CCAPIContentsNumber.h"
#include "KorvaneCCAPI/models/CCAPIGPS.h"
#include "KorvaneCCAPI/models/CCAPIGPSInfo.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The card's contents under "ccapi/<version>/contents", the version looked up for "contents" at
// every call. A file is named by its storage, its directory, its name and an optional folder
// between storage and directory, written into the path unchanged. Every operation fails with the
// client's CCAPIError: the version lookup's (nothing sent), the sender's, or `decoding` for an
// answer that does not decode (a change answered with an empty body included).
//
// The client is taken by value: the operations are lazy coroutines and keep it while they run.

// The query items of a listing, in the order type, kind (not for `list`), order (only with
// `chunked`), page.
std::vector<CCAPIQueryItem> contentsQueryItems(std::optional<CCAPIContentType> type, CCAPIContentsKind kind,
                                               std::optional<CCAPIContentsOrder> order,
                                               std::optional<std::int64_t> page);

// The paths of the storages, and of one storage's directories.
Async<std::vector<std::string>> contentStorages(std::shared_ptr<CCAPIClient> client);
Async<std::vector<std::string>> contentDirectories(std::shared_ptr<CCAPIClient> client, std::string storage);
// The paths of one page of a directory (without a page: the camera's first).
Async<std::vector<std::string>> contentList(std::shared_ptr<CCAPIClient> client, std::string storage,
                                            std::string directory, std::optional<std::string> folder = {},
                                            std::optional<CCAPIContentType> type = {},
                                            std::optional<std::int64_t> page = {});
// How many files a directory holds, and on how many pages.
Async<CCAPIContentsNumber> contentsNumber(std::shared_ptr<CCAPIClient> client, std::string storage,
                                          std::string directory, std::optional<std::string> folder = {},
                                          std::optional<CCAPIContentType> type = {});
// The whole directory as a chunked listing: one list of paths per object, as they arrive. Waits
// for the version lookup only (and throws its error); the request goes out at once.
Async<ThrowingStream<std::vector<std::string>>>
contentListChunks(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                  std::optional<std::string> folder = {}, std::optional<CCAPIContentType> type = {},
                  std::optional<CCAPIContentsOrder> order = {});

Async<CCAPIContentInfo> contentInfo(std::shared_ptr<CCAPIClient> client, std::string storage,
                                    std::string directory, std::string file,
                                    std::optional<std::string> folder = {});
// A file's bytes (`main`) or one of its previews, optionally a byte range of them.
Async<CCAPIBinaryResponse> contentData(std::shared_ptr<CCAPIClient> client, std::string storage,
                                       std::string directory, std::string file,
                                       std::optional<std::string> folder = {},
                                       CCAPIContentDataKind kind = CCAPIContentDataKind::main,
                                       std::optional<CCAPIByteRange> range = {});
// The file's bytes into the destination, at most `maximumSize` of them (see CCAPIClient::download).
Async<void> downloadContent(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                            std::string file, std::optional<std::string> folder,
                            std::filesystem::path destination,
                            std::optional<std::uint64_t> maximumSize = std::nullopt);

// Changes of one file.
Async<void> rotateContent(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                          std::string file, std::optional<std::string> folder, std::int64_t rotation);
Async<void> protectContent(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                           std::string file, std::optional<std::string> folder, bool on);
Async<void> archiveContent(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                           std::string file, std::optional<std::string> folder, bool on);
// The rating text goes out unchanged.
Async<void> rateContent(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                        std::string file, std::optional<std::string> folder, std::string rating);
Async<void> setContentXMPDescription(std::shared_ptr<CCAPIClient> client, std::string storage,
                                     std::string directory, std::string file,
                                     std::optional<std::string> folder, std::string description);
Async<void> setContentGPS(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                          std::string file, std::optional<std::string> folder, CCAPIGPS position);
// The flat form converted first; invalidRequest, before anything else, when it does not convert.
Async<void> setContentGPSInfo(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                              std::string file, std::optional<std::string> folder, CCAPIGPSInfo position);

// Deletes a file, and a whole directory; the answer's body is not read.
Async<void> deleteContent(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                          std::string file, std::optional<std::string> folder = {});
Async<void> deleteDirectory(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                            std::optional<std::string> folder = {});

} // namespace korvane
