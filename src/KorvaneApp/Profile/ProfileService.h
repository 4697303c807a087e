#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Library/PhotoSummary.h"
#include "KorvaneApp/Profile/ProfileImaging.h"
#include "KorvaneApp/Runtime/PageResult.h"
#include "KorvaneApp/SignIn/SignedInUser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class AuthenticatedRESTClient;
class HTTPClient;
class SignInService;
class NetworkService;

// The sign-in service as the profile sees it: who is signed in, the session's generation (it
// changes with every new session) and the adoption of a reloaded user.
struct ProfileAccount {
    std::function<std::optional<SignedInUser>()> user;
    std::function<std::int64_t()> generation;
    std::function<void(SignedInUser, std::int64_t)> updateUser;

    static ProfileAccount of(std::shared_ptr<SignInService> auth);
};

struct ProfileBanner {
    std::int64_t id = 0;
    std::optional<std::string> bannerUrl;
    std::optional<std::string> bannerImageUrl;

    bool operator==(const ProfileBanner&) const = default;
};

struct ProfileSourcePhoto {
    struct Edit {
        std::string url;
        double createdAt = 0; // larger is newer

        bool operator==(const Edit&) const = default;
    };
    std::int64_t id = 0;
    std::string url;
    int rotation = 0;
    std::vector<Edit> editedImages;

    bool operator==(const ProfileSourcePhoto&) const = default;
};

// A cloud photo to crop: its bytes, one of the three accepted media types, and the clockwise
// turn (degrees) it still needs.
struct ProfileSource {
    std::string bytes;
    std::string mimeType;
    int rotation = 0;
};

struct ProfileDownload {
    std::string data;
    std::optional<std::string> contentType;
};

// The service's answer to an image upload.
struct ProfileImageUploadResponse {
    std::optional<std::string> avatarUrl;
    std::optional<std::string> bannerUrl;

    bool operator==(const ProfileImageUploadResponse&) const = default;
};

// The server operations of the profile.
struct ProfileAPI {
    std::function<Async<SignedInUser>()> currentUser;
    std::function<Async<std::optional<ProfileBanner>>(std::string)> banner;
    std::function<Async<PageResult<PhotoSummary>>(std::int64_t page, std::int64_t pageSize,
                                                  std::optional<std::string> search)>
        library;
    std::function<Async<std::optional<ProfileSourcePhoto>>(std::int64_t)> image;
    std::function<Async<ProfileDownload>(std::string url)> download;
    std::function<Async<std::optional<std::string>>(ProfileImageKind, std::string jpeg)> upload;

    // The operations over the service: the four queries through the network service, the photo's
    // download as a plain GET without cookies, credentials or cache, and the upload through the
    // authenticated REST client. Absent clients: the process-wide ones.
    static ProfileAPI live(std::shared_ptr<NetworkService> network,
                           std::shared_ptr<const AuthenticatedRESTClient> rest = nullptr,
                           std::shared_ptr<HTTPClient> http = nullptr);
};

// The one door of the profile to the service, on the main executor. Every operation is pinned to
// the account signed in when it began: an answer arriving after a sign-out or an account switch is
// refused, and only the newest load or upload hands its user to the sign-in service.
class ProfileService : public std::enable_shared_from_this<ProfileService> {
public:
    // The largest photo taken as a crop source, and the largest JPEG uploaded.
    static constexpr std::uint64_t maximumSourceSize = 104'857'600;
    static constexpr std::uint64_t maximumUploadSize = 20'971'520;

    static std::shared_ptr<ProfileService> make(ProfileAccount account, ProfileAPI api, Executor& main);

    Async<SignedInUser> loadProfile();
    Async<PageResult<PhotoSummary>> library(std::int64_t page, std::int64_t pageSize,
                                            std::optional<std::string> search);
    Async<ProfileSource> source(std::int64_t photoID);
    Async<SignedInUser> upload(ProfileImageKind kind, std::string accountID, std::string jpeg);

    // The runtime's shut-down: from now on every operation is refused.
    void dispose() { disposed_ = true; }

    std::int64_t revision() const { return revision_; }
    bool uploading() const { return uploading_; }
    bool disposed() const { return disposed_; }

private:
    struct Pinned {
        SignedInUser user;
        std::int64_t generation = 0;
    };

    ProfileService(ProfileAccount account, ProfileAPI api, Executor& main);

    Pinned pin() const;
    void verify(const Pinned& pinned) const;

    ProfileAccount account_;
    ProfileAPI api_;
    Executor& main_;
    std::int64_t revision_ = 0;
    bool uploading_ = false;
    bool disposed_ = false;
    // The refresh of the profile after an upload; it holds the service while it runs.
    Task<void> refresh_;
};

} // namespace korvane
