// The route table: every request the service's HTTP server takes, handed to the area that answers
// its path (or to a hostile row that stands in for it), and journalled with its answer.

#include "testing/FileContents.h"
#include "testing/HostileAnswers.h"
#include "testing/LocalService/LocalServiceHTTP.h"
#include "testing/LocalService/LocalServiceHostile.h"
#include "testing/LocalService/LocalServiceState.h"
#include "testing/LocalService/LocalServiceTiles.h"

#include <filesystem>

namespace korvane::testing {

using namespace localservice;
namespace fs = std::filesystem;

namespace {

// The variables of a GraphQL request as the sender wrote them, member order and nulls kept; none
// when the request sent none.
std::optional<std::string> variablesAsSent(const std::string& body) {
    // The member pointer found next points into this parsed body, so parsed has to live until the
    // text is made.
    auto parsed = parseBody(body);
    const OrderedJSON* variables = parsed ? parsed->member("variables") : nullptr;
    if (!variables) {
        return std::nullopt;
    }
    try {
        return OrderedJSON::text(*variables, 0);
    } catch (const std::exception&) {
        // A journal line is never worth failing the request it records.
        return std::nullopt;
    }
}

} // namespace

// Tries the hostile rows first, then one chain of path tests in which the first match decides. An
// empty result means that no branch took the path, or that the area behind it had nothing to give;
// answer turns both into a 404. The operation goes back by reference, so the journal has its name
// even when something here throws.
std::optional<ScriptedResponse> LocalService::State::dispatch(const RecordedRequest& request,
                                                              const std::string& path,
                                                              const std::vector<std::string>& segments,
                                                              std::string& operation) {
    std::optional<ScriptedResponse> response;
    // A hostile answer's client leaving before its end is journaled, under the row's name.
    const auto journalLeaving = [&](std::optional<ScriptedResponse> hostile) {
        // Needs a filled answer and has to be called after the row has written its name into
        // operation. The hook takes copies of the name, path, method and connection, because it
        // runs later, when the request may be gone.
        hostile->clientLeft = [this, operation, method = request.method, path,
                               connection = request.connectionID] {
            record({.kind = LocalServiceEntry::Kind::disconnect,
                    .method = method,
                    .path = path,
                    .operation = operation,
                    .connectionID = connection});
        };
        return hostile;
    };
    // Only an authorized turn can meet a hostile row. One without a valid token goes on to the
    // ordinary branch below, which is told that it is not authorized.
    if (options.hostileReplies && path == localservice::assistantTurnPath && authorized(request)) {
        if (auto hostile = localservice::hostileTurn(request, operation)) {
            return journalLeaving(std::move(hostile));
        }
    }
    std::string hostileStartRow, hostileDownloadRow;
    {
        // Both names are copied under one lock and used after it is released, so the checks below
        // see a matching pair and no answer is built while the lock is held.
        std::lock_guard lock(mutex);
        hostileStartRow = hostileStart;
        hostileDownloadRow = hostilePictureDownload;
    }
    // The row replaces one operation of the GraphQL path and leaves its other operations alone. If
    // hostileRow returns nothing for the name, the request falls through to its ordinary answer.
    if (!hostileStartRow.empty() && path == graphQLPath && request.method == "POST") {
        if (auto body = parseBody(request.body);
            body && textMember(&*body, "operationName") == "DesktopCurrentUser") {
            if (auto hostile = localservice::hostileRow(hostileStartAnswers(), hostileStartRow, operation)) {
                return journalLeaving(std::move(hostile));
            }
        }
    }
    if (!hostileDownloadRow.empty() && request.method == "GET" &&
        path.starts_with(std::string(localservice::mediaBase) + "assistant/pictures/")) {
        if (auto hostile =
                localservice::hostileRow(hostilePictureDownloads(), hostileDownloadRow, operation)) {
            return journalLeaving(std::move(hostile));
        }
    }
    // The endless picture wins when both options are set. These answers return without
    // journalLeaving, so no entry for a client that leaves is arranged here.
    if ((!options.hostilePicture.empty() || options.hostilePictureEndless) && request.method == "GET" &&
        localservice::asksForPicture(path)) {
        operation = "hostile picture";
        return options.hostilePictureEndless
                   ? localservice::endlessPicture(options.hostilePictureType)
                   : localservice::hostilePicture(options.hostilePicture, options.hostilePictureType);
    }
    if (path == graphQLPath) {
        // Has to run before the lookup below, since it fills in the operation that heldOperations
        // is searched by. The lock is taken only once it has returned.
        response = graphQL(request, operation);
        std::lock_guard lock(mutex);
        if (const auto held = heldOperations.find(operation); held != heldOperations.end()) {
            // The gate goes onto a finished answer, so whatever graphQL did to the state has
            // already happened while the answer is held.
            response->gate = held->second;
        }
    } else if (path == "/api/v1/app/version" && request.method == "GET") {
        response = ok(OrderedJSON::Object{{"version", "0.0.0-local"},
                                          {"commit", "local"},
                                          {"buildTime", "2026-01-01T00:00:00Z"},
                                          {"goVersion", "none"}});
    } else if (path.starts_with(std::string(authBase) + "/device/sessions") && request.method == "POST" &&
               (segments.size() == 5 || (segments.size() == 7 && segments[6] == "token"))) {
        // Five segments (api, v1, auth, device, sessions) open a session; seven, with the id and
        // token added, poll it. This test has to stand before the authBase one, whose prefix
        // covers these paths too and would leave them without an answer.
        response = device(request, segments);
    } else if (path.starts_with(authBase)) {
        // The rest of the path must equal one of the four steps exactly. The list matters to
        // signIn, which treats every step other than the three logins as a refresh.
        const std::string step = path.substr(std::string(authBase).size());
        if (step == "/login" || step == "/login/2fa" || step == "/login/methods" || step == "/refresh") {
            response = signIn(request, step);
        }
    } else if (path.starts_with(devicePage) && segments.size() == 3) {
        response = devicePageAnswer(request, segments[2]);
    } else if (localservice::isProfileUpload(path)) {
        if (!authorized(request)) {
            response = ScriptedResponse::json(401, R"({"code":401,"msg":"Unauthorized"})");
        } else {
            // The lock covers the whole upload, because profileUpload works on the shared profile.
            std::lock_guard lock(mutex);
            response = localservice::profileUpload(request, segments[3], profile, receivedFolder + "/profile",
                                                   baseURL);
        }
    } else if (path == cameraVoicePath) {
        response = cameraVoice(request);
    } else if (path.starts_with(videosBase)) {
        response = videoExchange(request, segments);
    } else if (path.starts_with(storageBase)) {
        response = storagePut(request, segments);
    } else if (path == localservice::assistantTurnPath) {
        response = assistant->turn(request, authorized(request), operation);
    } else if (path == localservice::assistantAttachmentsPath) {
        response = assistant->attachment(request, authorized(request));
    } else if (path.starts_with(localservice::mediaBase) && request.method == "GET") {
        // Four sources share the media prefix and are asked in turn; the first to answer wins, and
        // a file that none of them has ends as a 404.
        response = assistant->file(segments);
        if (!response) {
            // The inner block gives the lock back before the next two lookups, which are handed
            // the mutex to use themselves.
            std::lock_guard lock(mutex);
            response = localservice::profilePicture(profile, segments);
        }
        if (!response) {
            response = localservice::journeyPictureFile(mutex, media, segments);
        }
        if (!response) {
            response = localservice::mediaFile(mutex, media, request, segments, receivedFolder + "/derived");
        }
    } else if (path.starts_with(localTilesPath) && request.method == "GET") {
        if (auto png = localTilePNG(path)) {
            response = ScriptedResponse{
                .headers = {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=86400"}},
                .body = std::move(*png)};
        }
    } else if (path.starts_with(spotsMediaPath) && request.method == "GET") {
        // Pictures are drawn only for the photo numbers that the spots operations give out; any
        // other name leaves the response empty.
        if (auto jpeg = spotMediaJPEG(path)) {
            response = ScriptedResponse{
                .headers = {{"Content-Type", "image/jpeg"}, {"Cache-Control", "max-age=86400"}},
                .body = std::move(*jpeg)};
        }
    }
    return response;
}

// A picture upload's multipart body as it arrived, kept byte for byte beside the journal.
std::string LocalService::State::keptBody(const RecordedRequest& request, const std::string& path) {
    // Other paths get an empty string, which the journal takes as the stored path. Uploads are
    // kept whether or not they were authorized.
    if (!localservice::isProfileUpload(path)) {
        return {};
    }
    const std::string folder = receivedFolder + "/profile/requests";
    fs::create_directories(folder);
    std::string stored;
    {
        // Only the number is taken under the lock, and the file is written outside it. Counting up
        // first names the first file 1.multipart and keeps two uploads at the same time from
        // sharing a name.
        std::lock_guard lock(mutex);
        stored = folder + "/" + std::to_string(++keptBodies) + ".multipart";
    }
    writeText(stored, request.body);
    return stored;
}

// Turns one request into one answer and one journal entry. The entry is recorded before the answer
// is returned, so a client that has its answer can count on the entry being there.
ScriptedResponse LocalService::State::answer(const RecordedRequest& request) {
    const std::string path = request.path();
    const std::vector<std::string> segments = pathSegments(path);
    std::string operation;
    std::optional<ScriptedResponse> response;
    // Stays false when dispatch throws, so a failed request is journalled as unexpected along with
    // its 500.
    bool known = false;
    try {
        response = dispatch(request, path, segments, operation);
        // A GraphQL 404 is an answer in form only, so it counts as unexpected just like a path
        // that nobody took.
        known = response && !(path == graphQLPath && response->status == 404);
    } catch (const std::exception& error) {
        // A request the service cannot take is answered and journalled, never left hanging.
        operation += std::string(" failed: ") + error.what();
        response = ScriptedResponse::text(500, std::string(error.what()) + "\n");
    }
    if (!response) {
        response = ScriptedResponse::text(404, "Not found\n");
    }
    // Bodies are journalled for assistant turns, camera voice and profile uploads alone, and
    // connection numbers for the two assistant paths, with 0 elsewhere. The bearer flag tells only
    // that the header had that form, not that its token was accepted.
    record({.kind = known ? LocalServiceEntry::Kind::request : LocalServiceEntry::Kind::unexpected,
            .method = request.method,
            .path = path,
            .operation = operation,
            .status = response->status,
            .storedPath = keptBody(request, path),
            .variables = path == graphQLPath ? variablesAsSent(request.body) : std::nullopt,
            .body = path == localservice::assistantTurnPath || path == cameraVoicePath ||
                            localservice::isProfileUpload(path)
                        ? std::optional(request.body)
                        : std::nullopt,
            .connectionID =
                path == localservice::assistantTurnPath || path == localservice::assistantAttachmentsPath
                    ? request.connectionID
                    : 0,
            .bearer = request.header("Authorization").value_or("").starts_with("Bearer ")});
    return *response;
}

} // namespace korvane::testing
