#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "KorvaneClients/uploads/ProfileUploadError.h"
#include "KorvaneClients/uploads/UploadExchange.h"
#include "KorvaneCore/json/JSONValue.h"

#include <string>

namespace korvane {

struct AvatarUploadResponse {
    std::string avatarUrl;

    bool operator==(const AvatarUploadResponse&) const = default;
};

struct BannerUploadResponse {
    std::string bannerUrl;

    bool operator==(const BannerUploadResponse&) const = default;
};

template <> struct JSONCoder<AvatarUploadResponse> {
    static JSONValue encode(const AvatarUploadResponse& value);
    static AvatarUploadResponse decode(const JSONValue& value);
};
template <> struct JSONCoder<BannerUploadResponse> {
    static JSONValue encode(const BannerUploadResponse& value);
    static BannerUploadResponse decode(const JSONValue& value);
};

// Replaces the signed-in user's avatar or banner with a JPEG, sent as a multipart form with one
// file part, and answers the new picture's URL. Keeps no state between uploads.
class ProfileUploadService {
public:
    struct Options {
        UploadExchange::Loader session{};
    };

    ProfileUploadService();
    explicit ProfileUploadService(Options options);

    static ProfileUploadService& shared();

    Async<std::string> uploadAvatar(std::string jpeg) const;
    Async<std::string> uploadBanner(std::string jpeg) const;

private:
    template <class Answer> Async<Answer> upload(std::string path, std::string jpeg) const;

    Options options_;
    AuthorizedSend authorized_;
};

} // namespace korvane
