#include "testing/LocalService/LocalServiceHostile.h"

#include "testing/HostileAnswers.h"
#include "testing/LocalService/LocalServiceSpots.h"
#include "testing/LocalService/LocalServiceStore.h"
#include "testing/LocalService/LocalServiceTiles.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace korvane::testing::localservice {

std::optional<ScriptedResponse> hostileTurn(const RecordedRequest& request, std::string& operation) {
    if (request.method != "POST") {
        return std::nullopt;
    }
    // The rows' names are words no ordinary message holds, so the body is looked at as sent; the
    // last named is the newest message's (the earlier ones come along as the chat's history).
    std::optional<HostileAnswer> named;
    std::size_t namedAt = 0;
    for (HostileAnswer& row : hostileAssistantReplies()) {
        if (const std::size_t at = request.body.rfind(row.name);
            at != std::string::npos && (!named || at > namedAt)) {
            namedAt = at;
            named = std::move(row);
        }
    }
    if (named) {
        operation = "hostile " + named->name;
        ScriptedResponse answer = named->answer();
        // Each turn's reply is a message of its own, as the service names them: the rows share one id.
        static std::atomic<int> turns{0};
        const std::string shared = R"("messageId":"hostile")";
        if (!answer.stream.empty()) {
            if (const auto at = answer.stream.front().data.find(shared); at != std::string::npos) {
                answer.stream.front().data.replace(
                    at, shared.size(), R"("messageId":"hostile-)" + std::to_string(++turns) + "\"");
            }
        }
        return answer;
    }
    return std::nullopt;
}

std::optional<ScriptedResponse> hostileRow(const std::vector<HostileAnswer>& table, const std::string& name,
                                           std::string& operation) {
    for (const HostileAnswer& row : table) {
        if (row.name == name) {
            operation = "hostile " + row.name;
            return row.answer();
        }
    }
    return std::nullopt;
}

bool asksForPicture(const std::string& path) {
    return path.starts_with(mediaBase) || path.starts_with(localTilesPath) ||
           path.starts_with(spotsMediaPath);
}

ScriptedResponse hostilePicture(const std::string& bytes, const std::string& contentType) {
    return ScriptedResponse{.headers = {{"Content-Type", contentType}, {"Cache-Control", "max-age=86400"}},
                            .body = bytes};
}

ScriptedResponse endlessPicture(const std::string& contentType) {
    return ScriptedResponse{.headers = {{"Content-Type", contentType}},
                            .generatedBodySize = std::numeric_limits<std::uint64_t>::max(),
                            .generatedChunked = true};
}

} // namespace korvane::testing::localservice
