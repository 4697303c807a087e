/*
 * Carries the profile's reads and image uploads to the server and hands the resulting user to the
 * sign-in side. The operations share one pattern: pin() records the user and session generation,
 * the API is awaited, and verify() compares that record with the account as it is now, because a
 * sign-out or switch can happen during a co_await. Loads and uploads also raise the shared
 * revision_, so a load that was overtaken does not publish its user. A finished upload publishes
 * the new image at once and then starts loadProfile() in the background.
 */
#include "KorvaneApp/Profile/ProfileService.h"

#include "Concurrency/CancellationError.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/SignIn/SignInService.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "Networking/URLComponents.h"

namespace korvane {

namespace {

// Being noreturn lets callers use a value straight after its check: pin() dereferences the user
// with no return in between.
[[noreturn]] void fail(const char* message) {
    throw UploadErrorText(message);
}

constexpr const char* accountChanged = "The account changed. Please reopen Profile.";

// The first edit with the greatest creation time.
const ProfileSourcePhoto::Edit* newestEdit(const std::vector<ProfileSourcePhoto::Edit>& edits) {
    // The result points into the vector passed in, so it is valid only while the photo owning that
    // vector lives. An empty list gives null.
    const ProfileSourcePhoto::Edit* newest = nullptr;
    for (const auto& edit : edits) {
        if (!newest || edit.createdAt > newest->createdAt) {
            newest = &edit;
        }
    }
    return newest;
}

// Passes text that parses as an http or https address without a user name or password. A relative
// address has no scheme and is refused before the comparison.
bool isAcceptedSource(const std::string& text) {
    auto url = URLComponents::parse(text);
    if (!url || url->scheme.empty()) {
        return false;
    }
    if (url->scheme != "https" && url->scheme != "http") {
        return false;
    }
    return url->user.empty() && url->password.empty();
}

} // namespace

// Every closure holds its own shared_ptr, so the sign-in service lives at least as long as the
// account made here.
ProfileAccount ProfileAccount::of(std::shared_ptr<SignInService> auth) {
    return ProfileAccount{
        .user = [auth] { return auth->user(); },
        .generation = [auth] { return auth->generation(); },
        .updateUser = [auth](SignedInUser user,
                             std::int64_t generation) { auth->updateUser(std::move(user), generation); },
    };
}

ProfileService::ProfileService(ProfileAccount account, ProfileAPI api, Executor& main)
    : account_(std::move(account))
    , api_(std::move(api))
    , main_(main) {}

// The operations call shared_from_this(), which needs a shared_ptr owner. The private constructor
// makes this the way to get one, and also rules out std::make_shared.
std::shared_ptr<ProfileService> ProfileService::make(ProfileAccount account, ProfileAPI api, Executor& main) {
    return std::shared_ptr<ProfileService>(new ProfileService(std::move(account), std::move(api), main));
}

ProfileService::Pinned ProfileService::pin() const {
    auto user = disposed_ ? std::nullopt : account_.user();
    if (!user) {
        fail("Sign in to edit your profile");
    }
    return Pinned{std::move(*user), account_.generation()};
}

// Both comparisons count: the generation catches a new session of the same user, the id a
// different user under the same generation.
void ProfileService::verify(const Pinned& pinned) const {
    if (disposed_ || account_.generation() != pinned.generation) {
        fail(accountChanged);
    }
    const auto user = account_.user();
    if (!user || user->id != pinned.user.id) {
        fail(accountChanged);
    }
}

Async<SignedInUser> ProfileService::loadProfile() {
    auto keep = shared_from_this();
    // Taken before the first co_await so that overlapping loads are ordered by their start. If
    // this load gets 4 and another then gets 5, this one finds 5 on its return and publishes
    // nothing.
    const std::int64_t revision = ++revision_;
    const Pinned pinned = pin();
    SignedInUser fetched = co_await api_.currentUser();
    const auto banner = co_await api_.banner(fetched.slug ? *fetched.slug : fetched.id);
    if (banner) {
        // The banner may have been looked up by slug, so its owner is checked by id, compared as
        // decimal text: 42 matches "42". A banner URL already in the fetched user is replaced or
        // cleared by the branches below.
        if (std::to_string(banner->id) != fetched.id) {
            fail("The profile does not match this account");
        }
        if (banner->bannerUrl && !banner->bannerUrl->empty()) {
            fetched.banner = banner->bannerUrl;
        } else if (banner->bannerImageUrl && !banner->bannerImageUrl->empty()) {
            fetched.banner = banner->bannerImageUrl;
        } else {
            fetched.banner.reset();
        }
    } else {
        fetched.banner.reset();
    }
    verify(pinned);
    if (revision_ == revision) {
        account_.updateUser(fetched, pinned.generation);
        co_return fetched;
    }
    // A later load or an upload began meanwhile: its user is the newer one.
    if (auto current = account_.user()) {
        co_return std::move(*current);
    }
    co_return fetched;
}

Async<PageResult<PhotoSummary>> ProfileService::library(std::int64_t page, std::int64_t pageSize,
                                                        std::optional<std::string> search) {
    auto keep = shared_from_this();
    const Pinned pinned = pin();
    auto result = co_await api_.library(page, pageSize, std::move(search));
    verify(pinned);
    co_return result;
}

Async<ProfileSource> ProfileService::source(std::int64_t photoID) {
    auto keep = shared_from_this();
    const Pinned pinned = pin();
    const auto photo = co_await api_.image(photoID);
    if (!photo) {
        fail("This photo is unavailable");
    }
    // Checked before the download as well as after it, so no photo is fetched for an account that
    // has already gone.
    verify(pinned);
    const auto* edit = newestEdit(photo->editedImages);
    const std::string& address = edit && !edit->url.empty() ? edit->url : photo->url;
    if (!isAcceptedSource(address)) {
        fail("Unsupported photo source");
    }
    ProfileDownload download = co_await api_.download(address);
    const std::string contentType = download.contentType.value_or("");
    // Cuts parameters off: "image/png; q=1" becomes "image/png". Without a semicolon find() gives
    // npos and the whole text is kept. An absent type is empty and fails the check below.
    std::string mimeType = contentType.substr(0, contentType.find(';'));
    if (mimeType != "image/jpeg" && mimeType != "image/png" && mimeType != "image/webp") {
        fail("Choose a JPEG, PNG, or WebP photo");
    }
    verify(pinned);
    if (download.data.empty() || download.data.size() > maximumSourceSize) {
        fail("The source photo must be smaller than 100 MB");
    }
    co_return ProfileSource{std::move(download.data), std::move(mimeType), edit ? 0 : photo->rotation};
}

Async<SignedInUser> ProfileService::upload(ProfileImageKind kind, std::string accountID, std::string jpeg) {
    auto keep = shared_from_this();
    if (jpeg.empty() || jpeg.size() > maximumUploadSize) {
        fail("The image must be smaller than 20 MB");
    }
    const Pinned pinned = pin();
    // pin() proves only that someone is signed in; this ties the image to the account the caller
    // made it for.
    if (accountID != pinned.user.id) {
        fail(accountChanged);
    }
    if (uploading_) {
        fail("A profile image is already uploading");
    }
    // Runs before uploading_ is set, so an exception from here leaves the service ready for
    // another upload.
    ProfileImaging::validateExport(jpeg, kind);
    uploading_ = true;
    // Makes a load already in flight outdated; its user was fetched without the new image and
    // would put the old one back.
    ++revision_;
    std::optional<std::string> url;
    std::exception_ptr failure;
    try {
        verify(pinned);
        url = co_await api_.upload(kind, std::move(jpeg));
        if (!url || url->empty()) {
            fail("The server returned an invalid profile image");
        }
        verify(pinned);
    } catch (...) {
        // Every failure, cancellation included, passes through here so that uploading_ is cleared
        // before the rethrow. Left set, it would refuse all later uploads.
        failure = std::current_exception();
    }
    if (failure) {
        uploading_ = false;
        std::rethrow_exception(failure);
    }
    // Starts from the user as it is now, not as pinned, so changes adopted during the upload
    // survive and only the one image is replaced.
    SignedInUser user = account_.user().value_or(pinned.user);
    (kind == ProfileImageKind::avatar ? user.avatar : user.banner) = *url;
    account_.updateUser(user, pinned.generation);
    // The rest of the profile as the server has it now, without holding the service or the
    // upload's answer back.
    refresh_ = spawn(main_, [weak = weak_from_this()]() -> Async<void> {
        if (auto service = weak.lock()) {
            try {
                co_await service->loadProfile();
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
                // The profile shown stays as the upload left it; the next load asks again.
            }
        }
    });
    // Another upload may start while the refresh still runs. It raises revision_, so that refresh
    // cannot overwrite the newer image.
    uploading_ = false;
    co_return user;
}

} // namespace korvane
