/*
 * Answers the profile queries and takes in, stores and serves the account's avatar and banner. An
 * upload passes through profileUpload, which extracts and checks the JPEG, to storeProfilePicture,
 * which writes it to disk and records its name and address in ProfilePictures. profilePicture
 * later serves the file by looking that name up, and the banner query reads the recorded address.
 * Nothing here takes a lock, so the caller must hold the service's own around any use of the
 * shared ProfilePictures and store.
 */
#include "testing/LocalService/LocalServiceProfile.h"

#include "Text/ASCIICase.h"
#include "testing/FileContents.h"
#include "testing/LocalService/LocalServiceHTTP.h"

#include <algorithm>
#include <filesystem>

namespace korvane::testing::localservice {

namespace {

namespace fs = std::filesystem;

// Applied to both the photo's name and the search text, which makes the match ignore case for
// ASCII letters: "img" finds "IMG_1.JPG", while "é" does not find "É".
std::string folded(std::string text) {
    return Text::asciiLowercased(text);
}

std::optional<std::string> searchOf(const OrderedJSON* variables) {
    const OrderedJSON* filter = variables ? variables->member("filter") : nullptr;
    const OrderedJSON* search = filter ? filter->member("search") : nullptr;
    if (!search || !search->stringValue()) {
        return std::nullopt;
    }
    return *search->stringValue();
}

OrderedJSON optionalURL(const std::optional<std::string>& url) {
    return url ? OrderedJSON(*url) : OrderedJSON(nullptr);
}

// The bytes of the one file part of a multipart/form-data body, or none when it is not one.
std::optional<std::string> filePart(const RecordedRequest& request) {
    const std::string type = request.header("Content-Type").value_or("");
    const std::string marker = "multipart/form-data; boundary=";
    if (!type.starts_with(marker)) {
        return std::nullopt;
    }
    // Everything after the marker is taken as the boundary, exactly as it stands, so the header
    // must end with it.
    const std::string boundary = type.substr(marker.size());
    const std::string opening = "--" + boundary + "\r\n";
    const std::string closing = "\r\n--" + boundary + "--\r\n";
    const std::string& body = request.body;
    if (!body.starts_with(opening) || !body.ends_with(closing)) {
        return std::nullopt;
    }
    const std::size_t headersEnd = body.find("\r\n\r\n", opening.size());
    // The blank line must end before the closing boundary begins. Otherwise the length computed at
    // the end would go below zero and wrap to a huge count. The subtraction here cannot wrap,
    // because the body is already known to end with `closing`.
    if (headersEnd == std::string::npos || headersEnd + 4 > body.size() - closing.size()) {
        return std::nullopt;
    }
    // The field name is looked for in the part's headers only, so the same text inside the
    // picture's bytes does not count.
    const std::string headers = body.substr(opening.size(), headersEnd - opening.size());
    if (headers.find("name=\"file\"") == std::string::npos) {
        return std::nullopt;
    }
    // The 4 is the blank line itself. With headersEnd at 60, a body of 1000 bytes and a closing of
    // 16, the file starts at 64 and is 920 bytes long.
    return body.substr(headersEnd + 4, body.size() - closing.size() - headersEnd - 4);
}

} // namespace

bool isProfileUpload(const std::string& path) {
    return path == std::string(profileUploadBase) + "avatar" ||
           path == std::string(profileUploadBase) + "banner";
}

std::optional<ScriptedResponse> profileOperation(GraphQLCall& call, const ProfilePictures& pictures,
                                                 const std::string& slug) {
    if (call.operation == "DesktopProfileBanner") {
        const OrderedJSON* asked = call.variables ? call.variables->member("slug") : nullptr;
        const std::string name = asked && asked->stringValue() ? *asked->stringValue() : "";
        OrderedJSON profile = nullptr;
        // The account can be asked for by its slug or by its id written as text. Any other name
        // gets a null userProfile, not an error.
        if (name == slug || name == std::to_string(call.accountID)) {
            profile = OrderedJSON::Object{{"__typename", "UserProfile"},
                                          {"id", call.accountID},
                                          {"bannerUrl", optionalURL(pictures.bannerUrl)},
                                          {"bannerImage", nullptr}};
        }
        return selectedData(OrderedJSON::Object{{"userProfile", std::move(profile)}}, call.document);
    }
    if (call.operation == "DesktopProfileLibrary") {
        const Page page = pageOf(call.variables);
        if (page.error) {
            return operationError(*page.error);
        }
        measureMedia(call.store);
        const auto search = searchOf(call.variables);
        // These point into call.store.photos, which must not change until the edges are built.
        std::vector<const StoredPhoto*> matching;
        for (const StoredPhoto& photo : call.store.photos) {
            // Archived photos are dropped before the slice, so they take no place on a page and
            // are not counted in its info.
            if (!photo.archivedAt &&
                (!search || folded(photo.name).find(folded(*search)) != std::string::npos)) {
                matching.push_back(&photo);
            }
        }
        const PageSlice part = slice(page, matching.size());
        OrderedJSON::Array edges;
        for (std::size_t i = part.begin; i < part.end; ++i) {
            edges.push_back(photoNode(call, *matching[i]));
        }
        return selectedData(
            OrderedJSON::Object{{"images", connection("ImageConnection", std::move(edges), part.info)}},
            call.document);
    }
    if (call.operation == "DesktopProfileSource") {
        measureMedia(call.store);
        const auto id = integerVariable(call.variables, "id");
        // A missing or unknown id answers with a null image instead of an error.
        const StoredPhoto* photo = id ? findPhoto(call.store, *id) : nullptr;
        return selectedData(
            OrderedJSON::Object{{"image", photo ? photoNode(call, *photo) : OrderedJSON(nullptr)}},
            call.document);
    }
    return std::nullopt;
}

std::string storeProfilePicture(const std::string& kind, const std::string& jpeg, ProfilePictures& pictures,
                                const std::string& folder, const std::string& baseURL) {
    // One counter serves both kinds, so an avatar followed by a banner gives avatar-1.jpg and
    // banner-2.jpg. Each upload gets a new address, and a client that caches by address fetches
    // the new picture. Earlier pictures stay in `files` and are still served.
    const std::string name = kind + "-" + std::to_string(++pictures.uploads) + ".jpg";
    const std::string stored = folder + "/" + name;
    fs::create_directories(folder);
    writeText(stored, jpeg);
    pictures.files[name] = stored;
    const std::string url = baseURL + "/media/profile/" + name;
    (kind == "avatar" ? pictures.avatarUrl : pictures.bannerUrl) = url;
    return url;
}

ScriptedResponse profileUpload(const RecordedRequest& request, const std::string& kind,
                               ProfilePictures& pictures, const std::string& folder,
                               const std::string& baseURL) {
    if (request.method != "POST") {
        return refused(400, "Method not allowed");
    }
    auto jpeg = filePart(request);
    if (!jpeg) {
        return refused(400, "Expected a multipart form with a file");
    }
    // The size is tested first because the next two tests read bytes 0 and 1. The casts are needed
    // where char is signed: there the byte 0xFF reads as -1 and would never equal 0xFF.
    if (jpeg->size() < 2 || static_cast<unsigned char>((*jpeg)[0]) != 0xFF ||
        static_cast<unsigned char>((*jpeg)[1]) != 0xD8) {
        return refused(400, "Only JPEG images are accepted");
    }
    const std::string url = storeProfilePicture(kind, *jpeg, pictures, folder, baseURL);
    const std::string key = kind == "avatar" ? "avatarUrl" : "bannerUrl";
    return ScriptedResponse::json(
        200,
        OrderedJSON::text(
            OrderedJSON::Object{{"code", 200}, {"msg", "ok"}, {"data", OrderedJSON::Object{{key, url}}}}, 0));
}

std::optional<ScriptedResponse> profilePicture(const ProfilePictures& pictures,
                                               const std::vector<std::string>& segments) {
    if (segments.size() != 3 || segments[0] != "media" || segments[1] != "profile") {
        return std::nullopt;
    }
    // The name from the path is only a key into `files`; the path on disk comes from the map. Only
    // pictures recorded by storeProfilePicture can be served, whatever else lies in the folder.
    const auto found = pictures.files.find(segments[2]);
    if (found == pictures.files.end()) {
        return std::nullopt;
    }
    return ScriptedResponse{.headers = {{"Content-Type", "image/jpeg"}}, .body = readText(found->second)};
}

} // namespace korvane::testing::localservice
