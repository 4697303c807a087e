#pragma once

#include "KorvaneApp/Library/VideosModel.h"
#include "KorvaneApp/Runtime/AppControlling.h"
#include "KorvaneApp/Runtime/ErrorReporter.h"
#include "KorvaneClients/service/NetworkService.h"
#include "testing/client/GraphQLRequests.h"
#include "testing/client/SignedInServiceTest.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing {

// The application controller as the videos screen sees it: the sidebar's choice, and an error
// centre that drops what it is told.
struct FakeApp : AppControlling, ErrorReporter {
    SidebarItem current = SidebarItem::videos;
    int selectionWrites = 0;
    ErrorReporter& errors() override { return *this; }
    SidebarItem selection() const override { return current; }
    void setSelection(SidebarItem item) override {
        ++selectionWrites;
        current = item;
    }
    void report(std::exception_ptr, std::string, ErrorCenterScope) override {}
};

// A loopback service of videos for the player: the list (one page, or two when `pageSize` is
// smaller than the list), each video's detail with the file address and status set per video, and
// whatever files a test routes. Answers are read under the lock, so a test may change them while
// the player runs.
struct VideoPlayerServiceTest : SignedInServiceTest {
    struct Video {
        std::optional<std::string> url; // none: the service has no file yet
        std::string status = "completed";
        std::optional<std::string> thumbnailUrl;
        std::optional<double> durationSeconds = 2;
        std::optional<std::string> title; // none: "Clip <id>"
    };

    std::shared_ptr<NetworkService> network;
    std::shared_ptr<VideosModel> videos;
    std::mutex lock;
    std::vector<std::int64_t> listed;
    std::map<std::int64_t, Video> catalogue;
    std::size_t pageSize = 24;
    // The service's word on a deletion: none deletes (the video leaves the list), a text fails
    // with that message. A deletion's answer waits for the gate when one is named.
    std::optional<std::string> deleteFailure;
    std::string deleteGate;
    // The list answers with a server error while set.
    bool listFails = false;

    void SetUp() override {
        SignedInServiceTest::SetUp();
        network = std::make_shared<NetworkService>(NetworkService::CacheLocation::memory());
        videos = VideosModel::make(network, nullptr);
        server.route("/api/v2/graphql", [this](const RecordedRequest& request) {
            std::lock_guard guard(lock);
            if (isOperation(request, "DeleteVideoMutation")) {
                ScriptedResponse answer =
                    deleteFailure ? ScriptedResponse::json(200, R"({"data":null,"errors":[{"message":")" +
                                                                    *deleteFailure + R"("}]})")
                                  : ScriptedResponse::json(200, R"({"data":{"deleteVideo":true}})");
                if (!deleteFailure) {
                    const auto at = request.body.find("\"id\":");
                    std::string id = request.body.substr(at + 5);
                    if (!id.empty() && id.front() == '"') {
                        id.erase(0, 1);
                    }
                    std::erase(listed, std::stoll(id));
                }
                answer.gate = deleteGate;
                return answer;
            }
            if (isOperation(request, "VideoQuery")) {
                const auto at = request.body.find("\"id\":");
                const std::int64_t id = std::stoll(request.body.substr(at + 5));
                const auto found = catalogue.find(id);
                if (found == catalogue.end()) {
                    return ScriptedResponse::json(200, R"({"data":{"video":null}})");
                }
                return ScriptedResponse::json(200,
                                              R"({"data":{"video":)" + node(id, found->second, true) + "}}");
            }
            if (listFails) {
                return ScriptedResponse::json(500, R"({"errors":[{"message":"down"}]})");
            }
            const auto at = request.body.find("\"page\":");
            const std::size_t page = at == std::string::npos ? 1 : std::stoul(request.body.substr(at + 7));
            const std::size_t begin = std::min(listed.size(), (page - 1) * pageSize);
            const std::size_t end = std::min(listed.size(), begin + pageSize);
            std::string edges;
            for (std::size_t i = begin; i < end; ++i) {
                edges += (edges.empty() ? "" : ",") + node(listed[i], catalogue[listed[i]], false);
            }
            const bool more = end < listed.size();
            return ScriptedResponse::json(
                200, R"({"data":{"videos":{"__typename":"VideoConnection","edges":[)" + edges +
                         R"(],"pageInfo":{"__typename":"PageInfo","page":)" + std::to_string(page) +
                         R"(,"pageSize":24,"totalCount":)" + std::to_string(listed.size()) +
                         R"(,"totalPages":2,"hasNextPage":)" + (more ? "true" : "false") +
                         R"(,"hasPreviousPage":false}}}})");
        });
    }

    void setVideo(std::int64_t id, Video video) {
        std::lock_guard guard(lock);
        catalogue[id] = std::move(video);
    }
    void failList(bool fails) {
        std::lock_guard guard(lock);
        listFails = fails;
    }
    void list(std::vector<std::int64_t> ids) {
        std::lock_guard guard(lock);
        listed = std::move(ids);
    }
    std::size_t detailRequests(std::int64_t id) const {
        std::size_t count = 0;
        for (const auto& request : server.requests("/api/v2/graphql")) {
            if (isOperation(request, "VideoQuery") &&
                request.body.find("\"id\":" + std::to_string(id) + "}") != std::string::npos) {
                ++count;
            }
        }
        return count;
    }

    static std::string text(const std::optional<std::string>& value) {
        return value ? "\"" + *value + "\"" : "null";
    }
    static std::string node(std::int64_t id, const Video& video, bool full) {
        std::string json =
            R"({"__typename":"Video","id":)" + std::to_string(id) + R"(,"title":")" +
            (video.title ? *video.title : "Clip " + std::to_string(id)) +
            R"(","titleZh":null,"description":null,"descriptionZh":null,"hashtags":[],"links":[],
            "subtitles":[],"audioTracks":[],"filename":"clip.mp4","sizeBytes":12712,"mimeType":"video/mp4",
            "durationSeconds":)" +
            (video.durationSeconds ? std::to_string(*video.durationSeconds) : "null") +
            R"(,"width":320,"height":240,"status":")" + video.status + R"(","thumbnailUrl":)" +
            text(video.thumbnailUrl) +
            R"(,"blurhash":null,"createdAt":1718900000,"updatedAt":1718900000,"containerFormat":"mp4",
            "videoCodec":"h264","audioCodec":null,"hasAudio":false,"audioLanguage":null)";
        if (full) {
            json += R"(,"url":)" + text(video.url) +
                    R"(,"recordedAt":null,"journeys":[],"bitrateBps":null,"frameRate":25,"transcript":null)";
        }
        return json + "}";
    }
};

} // namespace korvane::testing
