#pragma once

// The local service's profile: the account's avatar and banner pictures, the profile operations
// over the library it holds, and the picture uploads. Inside the service only; the service's
// lock guards it.

#include "testing/LocalService/LocalServiceStore.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::testing::localservice {

struct ProfilePictures {
    std::optional<std::string> avatarUrl;
    std::optional<std::string> bannerUrl;
    // The stored JPEG of each picture served, by its file name under /media/profile/.
    std::map<std::string, std::string> files;
    int uploads = 0;
};

constexpr const char* profileUploadBase = "/api/v1/upload/";
// POST /api/v1/upload/avatar and /api/v1/upload/banner.
bool isProfileUpload(const std::string& path);

// The answer to DesktopProfileBanner, DesktopProfileLibrary or DesktopProfileSource, or none for
// another operation. `slug` is the account's own.
std::optional<ScriptedResponse> profileOperation(GraphQLCall& call, const ProfilePictures& pictures,
                                                 const std::string& slug);
// Keeps `jpeg` as the account's new avatar or banner (`kind`), served under /media/profile/;
// answers its address.
std::string storeProfilePicture(const std::string& kind, const std::string& jpeg, ProfilePictures& pictures,
                                const std::string& folder, const std::string& baseURL);
// Takes the one "file" part of a multipart upload as the new picture and answers the envelope with
// its address; a body that is not such a form is refused with 400.
ScriptedResponse profileUpload(const RecordedRequest& request, const std::string& kind,
                               ProfilePictures& pictures, const std::string& folder,
                               const std::string& baseURL);
// GET /media/profile/<name>: a picture uploaded; none for another path.
std::optional<ScriptedResponse> profilePicture(const ProfilePictures& pictures,
                                               const std::vector<std::string>& segments);

} // namespace korvane::testing::localservice
