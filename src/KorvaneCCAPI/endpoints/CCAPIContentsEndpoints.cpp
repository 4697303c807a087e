#include "KorvaneCCAPI/endpoints/CCAPIContentsEndpoints.h"

#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/models/CCAPIEmptyResponse.h"
#include "KorvaneCCAPI/models/CCAPIModifyContentGPSBody.h"
#include "KorvaneCCAPI/models/CCAPIModifyContentValueRequest.h"
#include "KorvaneCCAPI/models/CCAPIPathList.h"
#include "KorvaneCCAPI/streams/CCAPIStreamReaders.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"

#include <utility>

namespace korvane {
namespace {

constexpr const char* contentsSuffix = "contents";

// The path of a directory: storage, the folder when given, then the directory.
std::string directoryPath(const std::string& base, const std::string& storage,
                          const std::optional<std::string>& folder, const std::string& directory) {
    std::string path = base + "/" + storage;
    if (folder) {
        path += "/" + *folder;
    }
    return path + "/" + directory;
}

Async<std::string> directoryPath(std::shared_ptr<CCAPIClient> client, std::string storage,
                                 std::optional<std::string> folder, std::string directory) {
    const std::string base = co_await ccapiEndpointPath(std::move(client), contentsSuffix);
    co_return directoryPath(base, storage, folder, directory);
}

Async<std::string> filePath(std::shared_ptr<CCAPIClient> client, std::string storage,
                            std::optional<std::string> folder, std::string directory, std::string file) {
    const std::string base = co_await ccapiEndpointPath(std::move(client), contentsSuffix);
    co_return directoryPath(base, storage, folder, directory) + "/" + file;
}

// A change of a file: a PUT whose answer must be a JSON object, then dropped.
Async<void> modify(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                   std::string file, std::optional<std::string> folder, OrderedJSON body) {
    const std::string path = co_await filePath(client, std::move(storage), std::move(folder),
                                               std::move(directory), std::move(file));
    co_await client->sendDecoded<CCAPIEmptyResponse>(CCAPIHTTPMethod::put, path, {}, std::move(body));
}

Async<void> modifyValue(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                        std::string file, std::optional<std::string> folder, std::string action,
                        std::string value) {
    const CCAPIModifyContentValueRequest body{std::move(action), std::move(value)};
    co_await modify(std::move(client), std::move(storage), std::move(directory), std::move(file),
                    std::move(folder), body.encodeJSON());
}

} // namespace

std::vector<CCAPIQueryItem> contentsQueryItems(std::optional<CCAPIContentType> type, CCAPIContentsKind kind,
                                               std::optional<CCAPIContentsOrder> order,
                                               std::optional<std::int64_t> page) {
    std::vector<CCAPIQueryItem> items;
    if (type) {
        items.push_back({"type", rawValue(*type)});
    }
    if (kind != CCAPIContentsKind::list) {
        items.push_back({"kind", rawValue(kind)});
    }
    if (order && kind == CCAPIContentsKind::chunked) {
        items.push_back({"order", rawValue(*order)});
    }
    if (page) {
        items.push_back({"page", std::to_string(*page)});
    }
    return items;
}

Async<std::vector<std::string>> contentStorages(std::shared_ptr<CCAPIClient> client) {
    const std::string path = co_await ccapiEndpointPath(client, contentsSuffix);
    co_return (co_await client->getDecoded<CCAPIPathList>(path)).paths;
}

Async<std::vector<std::string>> contentDirectories(std::shared_ptr<CCAPIClient> client, std::string storage) {
    const std::string path = co_await ccapiEndpointPath(client, contentsSuffix) + "/" + storage;
    co_return (co_await client->getDecoded<CCAPIPathList>(path)).paths;
}

Async<std::vector<std::string>> contentList(std::shared_ptr<CCAPIClient> client, std::string storage,
                                            std::string directory, std::optional<std::string> folder,
                                            std::optional<CCAPIContentType> type,
                                            std::optional<std::int64_t> page) {
    const std::string path =
        co_await directoryPath(client, std::move(storage), std::move(folder), std::move(directory));
    auto query = contentsQueryItems(type, CCAPIContentsKind::list, std::nullopt, page);
    co_return (co_await client->getDecoded<CCAPIPathList>(path, std::move(query))).paths;
}

Async<CCAPIContentsNumber> contentsNumber(std::shared_ptr<CCAPIClient> client, std::string storage,
                                          std::string directory, std::optional<std::string> folder,
                                          std::optional<CCAPIContentType> type) {
    const std::string path =
        co_await directoryPath(client, std::move(storage), std::move(folder), std::move(directory));
    std::vector<CCAPIQueryItem> query;
    if (type) {
        query.push_back({"type", rawValue(*type)});
    }
    query.push_back({"kind", rawValue(CCAPIContentsKind::number)});
    co_return co_await client->getDecoded<CCAPIContentsNumber>(path, std::move(query));
}

Async<ThrowingStream<std::vector<std::string>>> contentListChunks(std::shared_ptr<CCAPIClient> client,
                                                                  std::string storage, std::string directory,
                                                                  std::optional<std::string> folder,
                                                                  std::optional<CCAPIContentType> type,
                                                                  std::optional<CCAPIContentsOrder> order) {
    auto query = contentsQueryItems(type, CCAPIContentsKind::chunked, order, std::nullopt);
    std::string path =
        co_await directoryPath(client, std::move(storage), std::move(folder), std::move(directory));
    co_return streamChunkedList(std::move(client), std::move(path), std::move(query));
}

Async<CCAPIContentInfo> contentInfo(std::shared_ptr<CCAPIClient> client, std::string storage,
                                    std::string directory, std::string file,
                                    std::optional<std::string> folder) {
    const std::string path = co_await filePath(client, std::move(storage), std::move(folder),
                                               std::move(directory), std::move(file));
    co_return co_await client->getDecoded<CCAPIContentInfo>(path, {{"kind", "info"}});
}

Async<CCAPIBinaryResponse> contentData(std::shared_ptr<CCAPIClient> client, std::string storage,
                                       std::string directory, std::string file,
                                       std::optional<std::string> folder, CCAPIContentDataKind kind,
                                       std::optional<CCAPIByteRange> range) {
    const std::string path = co_await filePath(client, std::move(storage), std::move(folder),
                                               std::move(directory), std::move(file));
    std::vector<CCAPIQueryItem> query;
    if (kind != CCAPIContentDataKind::main) {
        query.push_back({"kind", rawValue(kind)});
    }
    co_return co_await client->getBytes(path, std::move(query), range);
}

Async<void> downloadContent(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                            std::string file, std::optional<std::string> folder,
                            std::filesystem::path destination, std::optional<std::uint64_t> maximumSize) {
    const std::string path = co_await filePath(client, std::move(storage), std::move(folder),
                                               std::move(directory), std::move(file));
    co_await client->download(path, {}, std::move(destination), maximumSize);
}

Async<void> rotateContent(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                          std::string file, std::optional<std::string> folder, std::int64_t rotation) {
    return modifyValue(std::move(client), std::move(storage), std::move(directory), std::move(file),
                       std::move(folder), "rotate", std::to_string(rotation));
}

Async<void> protectContent(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                           std::string file, std::optional<std::string> folder, bool on) {
    return modifyValue(std::move(client), std::move(storage), std::move(directory), std::move(file),
                       std::move(folder), "protect", on ? "enable" : "disable");
}

Async<void> archiveContent(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                           std::string file, std::optional<std::string> folder, bool on) {
    return modifyValue(std::move(client), std::move(storage), std::move(directory), std::move(file),
                       std::move(folder), "archive", on ? "enable" : "disable");
}

Async<void> rateContent(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                        std::string file, std::optional<std::string> folder, std::string rating) {
    return modifyValue(std::move(client), std::move(storage), std::move(directory), std::move(file),
                       std::move(folder), "rating", std::move(rating));
}

Async<void> setContentXMPDescription(std::shared_ptr<CCAPIClient> client, std::string storage,
                                     std::string directory, std::string file,
                                     std::optional<std::string> folder, std::string description) {
    return modifyValue(std::move(client), std::move(storage), std::move(directory), std::move(file),
                       std::move(folder), "xmp_description", std::move(description));
}

Async<void> setContentGPS(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                          std::string file, std::optional<std::string> folder, CCAPIGPS position) {
    return modify(std::move(client), std::move(storage), std::move(directory), std::move(file),
                  std::move(folder), CCAPIModifyContentGPSBody(std::move(position)).encodeJSON());
}

Async<void> setContentGPSInfo(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                              std::string file, std::optional<std::string> folder, CCAPIGPSInfo position) {
    std::optional<CCAPIGPS> converted = position.toGPS();
    if (!converted) {
        throw CCAPIError::invalidRequest();
    }
    co_await setContentGPS(std::move(client), std::move(storage), std::move(directory), std::move(file),
                           std::move(folder), std::move(*converted));
}

Async<void> deleteContent(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                          std::string file, std::optional<std::string> folder) {
    const std::string path = co_await filePath(client, std::move(storage), std::move(folder),
                                               std::move(directory), std::move(file));
    co_await client->sendCommand(CCAPIHTTPMethod::delete_, path);
}

Async<void> deleteDirectory(std::shared_ptr<CCAPIClient> client, std::string storage, std::string directory,
                            std::optional<std::string> folder) {
    const std::string path =
        co_await directoryPath(client, std::move(storage), std::move(folder), std::move(directory));
    co_await client->sendCommand(CCAPIHTTPMethod::delete_, path);
}

} // namespace korvane
