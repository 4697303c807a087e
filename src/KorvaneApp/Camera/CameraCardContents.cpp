/*
 * Reads and edits what is on the camera's cards and caches fetched pictures. A read enters the
 * contents queue first and borrows the session's client inside it, under an idle limit; an edit
 * goes through the session's write first and enters the queue from there. A revision number links
 * the two: a rotation, a deletion, a changed card or an ended session raises it, and the next
 * picture request then empties the cache. Cache and revision are reached through isolated calls,
 * and a session has to be attached before the first request.
 */
#include "KorvaneApp/Camera/CameraCardContents.h"

#include "Concurrency/Race.h"
#include "KorvaneApp/Camera/CameraContentPaths.h"
#include "KorvaneApp/Camera/CameraDateConversions.h"
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraRequestValidation.h"
#include "KorvaneApp/Camera/CameraSession.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "Text/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <exception>
#include <utility>

namespace korvane {

// The object has to live in a shared_ptr, because queued reads and isolated calls take
// shared_from_this() to keep it alive while they are suspended.
std::shared_ptr<CameraCardContents> CameraCardContents::make(std::shared_ptr<KorvaneLogger> logger,
                                                             CameraServiceDependencies dependencies,
                                                             std::shared_ptr<CameraPublisher> publisher,
                                                             Executor& base) {
    return std::make_shared<CameraCardContents>(Private{}, std::move(logger), std::move(dependencies),
                                                std::move(publisher), base);
}

// The queue is built from the member dependencies_, since the parameter has already been moved
// from; dependencies_ therefore has to be initialised before contents_. The clock is dereferenced
// here, so it must not be null.
CameraCardContents::CameraCardContents(Private, std::shared_ptr<KorvaneLogger> logger,
                                       CameraServiceDependencies dependencies,
                                       std::shared_ptr<CameraPublisher> publisher, Executor& base)
    : Actor(base)
    , logger_(std::move(logger))
    , dependencies_(std::move(dependencies))
    , publisher_(std::move(publisher))
    , contents_(CameraContentsQueue::make(*dependencies_.clock, dependencies_.timing.busyRetryDelays, base)) {
}

// Only a weak reference is kept, so this object does not prolong the session's life. Until this is
// called, requests that need the camera fail in session() with the no-camera error.
void CameraCardContents::attach(std::weak_ptr<CameraSession> session) {
    session_ = std::move(session);
}

// Turns the weak reference into a strong one that holds the session for as long as the caller
// keeps the result. A session that was never attached and one that is already gone give the same
// error.
std::shared_ptr<CameraSession> CameraCardContents::session() const {
    std::shared_ptr<CameraSession> session = session_.lock();
    if (!session) {
        throw CameraServiceError::invalidRequest(cameraMessages::noCamera);
    }
    return session;
}

// Runs one read in a queue lane. The session is looked up when the queue starts the work, not when
// the read is requested, so a session that goes away in between yields the no-camera error. The
// idle limit also starts there, so time spent waiting for a turn does not count against it.
template <class T>
Async<T> CameraCardContents::inContents(Lane lane,
                                        std::function<Async<T>(std::shared_ptr<CameraClient>)> body) {
    return contents_->run(lane, [self = shared_from_this(), body = std::move(body)]() -> Async<T> {
        // The raced work returns nothing, so the answer travels through this optional, which also
        // spares T a default constructor. It is dereferenced only after withinCardReadIdle returns
        // normally, which means the read finished first and filled it.
        std::optional<T> read;
        co_await self->withinCardReadIdle(
            [&]() -> Async<void> { read.emplace(co_await self->session()->withClient<T>(body)); });
        co_return std::move(*read);
    });
}

// Raising the number drops no pictures by itself: pictureOnStrand compares revisions on its next
// call and clears the cache then. A fetch still under way sees the new number as well and does not
// store its result.
Async<void> CameraCardContents::moveRevisionOnStrand() {
    ++contentRevision_;
    co_return;
}

Async<void> CameraCardContents::sessionEnded() {
    return isolated(&CameraCardContents::sessionEndedOnStrand);
}

// Besides stopping a running download, this outdates the cached pictures, so bytes from the ended
// session are not served for an equal path in the next one.
void CameraCardContents::sessionEndedOnStrand() {
    cancelDownloadOnStrand();
    ++contentRevision_;
}

Async<void> CameraCardContents::cardsChanged() {
    return isolated(&CameraCardContents::moveRevisionOnStrand);
}

Async<void> CameraCardContents::shutdown() {
    return isolated(&CameraCardContents::shutdownOnStrand);
}

Async<void> CameraCardContents::shutdownOnStrand() {
    co_await detachedWork().shutdown();
}

namespace {

using Lane = CameraContentsQueue::Lane;

// Counts graphemes, not bytes, with both bounds included: a letter followed by a combining accent
// is one character here although it takes several bytes.
bool charactersWithin(const std::string& text, std::size_t least, std::size_t most) {
    const std::size_t count = Text::graphemeCount(text);
    return count >= least && count <= most;
}

// The length check comes before parsing, so an empty or overlong identifier is answered with the
// file-not-on-camera message and does not reach the parser.
CameraContentLocation fileOnCamera(const std::string& contentId) {
    if (!charactersWithin(contentId, 1, 1024)) {
        throw CameraServiceError::invalidRequest(cameraMessages::fileNotOnCamera);
    }
    return CameraContentLocator::parse(contentId);
}

// The camera's rotation text as degrees: 0, 90, 180 or 270 with an optional sign.
std::optional<int> rotationDegrees(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    // The sign is taken off by hand because std::from_chars does not accept a leading plus. "+90"
    // thus becomes 90, while "-90" is read as 90 with the negative flag set and is rejected below.
    if (!text.empty() && (text.front() == '+' || negative)) {
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be consumed: "90x" parses as 90 but stops before the x, so it counts
    // as no rotation, as do an empty text and a number too large for int.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // Below zero only "-0" names an accepted value.
    if ((negative && value != 0) || (value != 0 && value != 90 && value != 180 && value != 270)) {
        return std::nullopt;
    }
    return value;
}

// The first kind whose data will do: any data for a thumbnail, a displayable image for a display
// preview. A kind the camera does not offer for the file (400) moves on to the next.
Async<std::string> previewImage(std::shared_ptr<CameraClient> client, std::vector<CCAPIContentDataKind> kinds,
                                CameraContentLocation location, CameraPictureKind pictureKind) {
    if (kinds.empty()) {
        throw CameraServiceError::invalidRequest("No preview kind to request.");
    }
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Marks the final attempt, after which there is nothing to fall back to. With two kinds, a
        // 400 on the first leads to the second, while a 400 on the second reaches the caller.
        const bool last = i + 1 == kinds.size();
        std::optional<CCAPIBinaryResponse> answer;
        try {
            answer = co_await client->contentData(location, kinds[i]);
        } catch (const CCAPIError& error) {
            // Only a 400 says something about this kind of preview. Any other failure, the busy
            // answer included, leaves at once without trying the remaining kinds.
            if (error.kind() != CCAPIError::Kind::badRequest || last) {
                throw;
            }
            continue;
        }
        // Bytes that do not form a displayable image are refused for every picture kind but the
        // thumbnail. Unless this was the last kind, the loop then goes on to the next one, just as
        // after a 400.
        if (pictureKind == CameraPictureKind::thumbnail || isDisplayableImage(answer->data)) {
            co_return std::move(answer->data);
        }
        if (last) {
            throw CameraServiceError::invalidRequest("The camera's " + rawValue(kinds[i]) +
                                                     " preview is not a displayable image.");
        }
    }
    throw CameraServiceError::invalidRequest("No preview kind to request.");
}

} // namespace

// Races the read against a sleep of cardReadIdle on the injected clock. Index 1 is the sleep, so
// its finishing first is reported as a camera that stopped answering; an error of the read itself
// is not turned into that message. One limit spans the whole read, so the two requests of
// listContents share it.
Async<void> CameraCardContents::withinCardReadIdle(std::function<Async<void>()> read) {
    const std::shared_ptr<Clock> clock = dependencies_.clock;
    const Clock::Duration limit = dependencies_.timing.cardReadIdle;
    const auto ended =
        co_await race(std::move(read), [clock, limit]() -> Async<void> { co_await clock->sleep(limit); });
    if (ended.index() == 1) {
        throw CameraServiceError::notReachable(cameraMessages::stoppedAnswering);
    }
}

Async<std::vector<std::string>> CameraCardContents::listStorages() {
    auto answer = co_await inContents<CCAPIPathList>(
        Lane::interactive, [](std::shared_ptr<CameraClient> client) { return client->storages(); });
    std::vector<std::string> names;
    for (const auto& path : answer.paths) {
        names.push_back(contentName(path));
    }
    co_return names;
}

Async<std::vector<CameraAlbumDirectory>> CameraCardContents::listDirectories(std::string storage) {
    if (!charactersWithin(storage, 1, 64)) {
        throw CameraServiceError::invalidRequest("That card is not on the camera.");
    }
    auto answer = co_await inContents<CCAPIPathList>(
        Lane::interactive,
        [storage](std::shared_ptr<CameraClient> client) { return client->directories(storage); });
    std::vector<CameraAlbumDirectory> directories;
    for (const auto& path : answer.paths) {
        // A path that albumDirectory does not recognise as an album folder is left out silently,
        // so the result can be shorter than the camera's answer.
        if (auto directory = albumDirectory(path)) {
            directories.push_back(std::move(*directory));
        }
    }
    co_return directories;
}

Async<CameraAlbumPage> CameraCardContents::listContents(std::string storage, std::string directoryId,
                                                        int page, CameraAlbumFilter filter) {
    // All arguments are checked before anything is queued, so a bad folder or a page below 1 costs
    // no request. A page that is too high is not an error; it is lowered once the page count is
    // known.
    if (!charactersWithin(storage, 1, 64) || !isValidDirectoryId(directoryId) || page < 1) {
        throw CameraServiceError::invalidRequest(cameraMessages::folderNotOnCamera);
    }
    auto [folder, directory] = splitDirectoryId(directoryId);
    const CameraDirectoryLocation location{.storage = storage, .folder = folder, .directory = directory};
    co_return co_await inContents<CameraAlbumPage>(
        Lane::interactive,
        [location, page, filter](std::shared_ptr<CameraClient> client) -> Async<CameraAlbumPage> {
            // Asked without a type, as is the page itself, so page numbers mean the same under
            // each filter; filtering happens here after the page has arrived.
            const CCAPIContentsNumber count = co_await client->contentCount(location, std::nullopt);
            CameraAlbumPage result;
            // At least one page is reported even when the camera counts none, which keeps the
            // upper bound for the page number valid. An empty folder therefore comes back as page
            // 1 of 1 with no items.
            result.totalPages = static_cast<int>(std::clamp<std::int64_t>(count.pageNumber, 1, INT_MAX));
            result.page = std::min(page, result.totalPages);
            if (count.contentsNumber == 0) {
                co_return result;
            }
            // The album's numbering runs opposite to the camera's. With 5 pages, album page 1 is
            // camera page 5 and album page 5 is camera page 1; a request for page 9 is first
            // lowered to 5 and so also reads camera page 1. The loop below reverses the order
            // within the page to match.
            const CCAPIPathList listed =
                co_await client->contentPage(location, std::nullopt, result.totalPages - result.page + 1);
            for (auto path = listed.paths.rbegin(); path != listed.paths.rend(); ++path) {
                const std::string name = contentName(*path);
                const std::string type = contentFileType(name);
                const bool movie = isMovieFileType(type);
                const bool kept = filter == CameraAlbumFilter::photos   ? isPhotoFileType(type)
                                  : filter == CameraAlbumFilter::movies ? movie
                                                                        : movie || isPhotoFileType(type);
                if (kept) {
                    result.items.push_back({.contentId = contentIdentifier(*path),
                                            .name = name,
                                            .kind = movie ? CameraMediaKind::movie : CameraMediaKind::photo});
                }
            }
            result.hasNextPage = result.page < result.totalPages;
            // Counts everything left out, including files that are neither photo nor movie: 10
            // listed paths with 7 kept give 3. A page can thus have no items and still have a next
            // page.
            result.hiddenCount = static_cast<int>(listed.paths.size() - result.items.size());
            co_return result;
        });
}

Async<CameraContentDetail> CameraCardContents::contentDetail(std::string contentId) {
    const CameraContentLocation location = fileOnCamera(contentId);
    const CCAPIContentInfo info = co_await inContents<CCAPIContentInfo>(
        Lane::interactive,
        [location](std::shared_ptr<CameraClient> client) { return client->contentInfo(location); });
    const bool movie = mediaKind(location.file) == CameraMediaKind::movie;
    // The version is read from the identifier itself, and one that cannot be found counts as 0,
    // which switches both edit flags off. A photo at 120 offers GPS but not XMP, one at 130 offers
    // both, and a movie offers neither.
    const int version = contentAPIVersion(contentId).value_or(0);
    co_return CameraContentDetail{
        .contentId = contentId,
        .name = location.file,
        .kind = movie ? CameraMediaKind::movie : CameraMediaKind::photo,
        .sizeBytes = info.fileSize,
        .capturedAt = info.lastModifiedDate,
        .rating = info.rating,
        .isProtected = info.protect == "enable",
        .archived = info.archive == "enable",
        .rotation = rotationDegrees(info.rotate),
        .durationSeconds =
            info.playTime ? std::optional<int>(static_cast<int>(*info.playTime)) : std::nullopt,
        .hdr = info.hdr && !info.hdr->empty() ? info.hdr : std::nullopt,
        .canSetGps = !movie && version >= 120,
        .canSetXmp = !movie && version >= 130,
    };
}

Async<std::string> CameraCardContents::fetchPicture(std::string contentId, CameraPictureKind kind) {
    const CameraContentLocation location = fileOnCamera(contentId);
    auto kinds = kind == CameraPictureKind::display ? previewKinds(location.file)
                                                    : std::vector{CCAPIContentDataKind::thumbnail};
    // Thumbnails take the background lane, while a picture of another kind shares the interactive
    // lane with listings and edits.
    const Lane lane = kind == CameraPictureKind::thumbnail ? Lane::background : Lane::interactive;
    co_return co_await inContents<std::string>(
        lane, [kinds, location, kind](std::shared_ptr<CameraClient> client) {
            return previewImage(std::move(client), kinds, location, kind);
        });
}

Async<std::string> CameraCardContents::picture(std::string contentId, CameraPictureKind kind) {
    return isolated(&CameraCardContents::pictureOnStrand, std::move(contentId), kind);
}

Async<std::string> CameraCardContents::pictureOnStrand(std::string contentId, CameraPictureKind kind) {
    constexpr std::size_t capacity = 100;
    // The cache holds pictures of a single revision. When the number has moved, the map and its
    // order list are cleared together, because eviction relies on both holding the same keys.
    if (pictureRevision_ != contentRevision_) {
        pictures_.clear();
        pictureOrder_.clear();
        pictureRevision_ = contentRevision_;
    }
    // The kind is part of the key, so a file's thumbnail and its display preview are cached as
    // separate entries.
    const std::string key = std::string(pictureKindWord(kind)) + ":" + contentId;
    if (auto cached = pictures_.find(key); cached != pictures_.end()) {
        co_return cached->second;
    }
    // Remembered before the wait, since other calls can run on this actor while the fetch is
    // suspended. If the revision goes from 4 to 5 meanwhile, the comparison below fails and the
    // picture is not stored.
    const std::int64_t revision = contentRevision_;
    std::string bytes;
    std::exception_ptr failure;
    try {
        bytes = co_await fetchPicture(contentId, kind);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A cancelled request is no camera failure and is not logged, but the exception still goes
        // on to the caller. Failed fetches are not cached, so the next request tries again.
        if (!isCancelled() && !isCancellation(failure)) {
            logger_->warn("Camera content unavailable", {{"event", "camera.content_failed"},
                                                         {"kind", std::string(pictureKindWord(kind))},
                                                         {"detail", describe(failure)}});
        }
        std::rethrow_exception(failure);
    }
    // A fetch that raced with a change of the card, or with another fetch of the same key, is
    // handed out but not kept.
    if (contentRevision_ == revision && pictureRevision_ == revision && !pictures_.contains(key)) {
        // Eviction follows insertion order; a cache hit does not move an entry back. Storing the
        // 101st picture removes the oldest one, and its key must be used for the map before it is
        // popped from the list.
        if (pictureOrder_.size() >= capacity) {
            pictures_.erase(pictureOrder_.front());
            pictureOrder_.pop_front();
        }
        pictures_.emplace(key, bytes);
        pictureOrder_.push_back(key);
    }
    co_return bytes;
}

// Common path of the edits. The request runs in the interactive lane from within the session's
// write, without the idle limit that reads have. The revision moves only after success, because an
// exception leaves before that step; a caller whose failed edit still changed the card has to move
// it itself.
Async<void> CameraCardContents::editContent(std::function<Async<void>(std::shared_ptr<CameraClient>)> request,
                                            bool movesRevision) {
    const std::shared_ptr<CameraContentsQueue> contents = contents_;
    co_await session()->write<void>(
        false, [contents, request](std::shared_ptr<CameraClient> client) -> Async<void> {
            co_await contents->run(Lane::interactive, [client, request] { return request(client); });
        });
    if (movesRevision) {
        co_await isolated(&CameraCardContents::moveRevisionOnStrand);
    }
}

Async<void> CameraCardContents::setRating(std::string contentId, std::string rating) {
    // The camera takes ratings as text, so the match is exact: "3" passes, while "0" and "03" are
    // refused before any request is made.
    static constexpr std::array<std::string_view, 6> accepted{"off", "1", "2", "3", "4", "5"};
    if (std::find(accepted.begin(), accepted.end(), rating) == accepted.end()) {
        throw CameraServiceError::invalidRequest("That rating is not one the camera takes.");
    }
    const CameraContentLocation location = CameraContentLocator::parse(contentId);
    co_await editContent(
        [location, rating](std::shared_ptr<CameraClient> client) {
            return client->setRating(location, rating);
        },
        false);
}

Async<void> CameraCardContents::setProtected(std::string contentId, bool on) {
    const CameraContentLocation location = CameraContentLocator::parse(contentId);
    co_await editContent(
        [location, on](std::shared_ptr<CameraClient> client) { return client->setProtected(location, on); },
        false);
}

Async<void> CameraCardContents::setArchived(std::string contentId, bool on) {
    const CameraContentLocation location = CameraContentLocator::parse(contentId);
    co_await editContent(
        [location, on](std::shared_ptr<CameraClient> client) { return client->setArchived(location, on); },
        false);
}

// Moves the revision because cached pictures of the file would otherwise still show the old
// orientation.
Async<void> CameraCardContents::rotateContent(std::string contentId, int degrees) {
    validateRotation(degrees);
    const CameraContentLocation location = CameraContentLocator::parse(contentId);
    co_await editContent(
        [location, degrees](std::shared_ptr<CameraClient> client) {
            return client->rotate(location, degrees);
        },
        true);
}

Async<void> CameraCardContents::setLocation(std::string contentId, double latitude, double longitude,
                                            std::optional<double> altitude) {
    // The validated altitude replaces the argument, so the request below must use this result and
    // not the value passed in.
    altitude = validateLocation(altitude, latitude, longitude);
    const CameraContentLocation location = CameraContentLocator::parse(contentId);
    auto now = dependencies_.now;
    // Reading the file's date and writing the position form one queue entry, so the date is looked
    // up only once the edit has its turn.
    co_await editContent(
        [location, latitude, longitude, altitude, now](std::shared_ptr<CameraClient> client) -> Async<void> {
            std::optional<CameraInstant> taken;
            try {
                const CCAPIContentInfo info = co_await client->contentInfo(location);
                taken = parseCameraDate(info.lastModifiedDate);
            } catch (const CancellationError&) {
                throw;
            } catch (...) {
                // Without the file's date the position is dated now.
            }
            co_await client->setGPS(location,
                                    makeGPSRecord(latitude, longitude, altitude, taken.value_or(now())));
        },
        false);
}

Async<void> CameraCardContents::setDescription(std::string contentId, std::string description) {
    validateDescription(description);
    const CameraContentLocation location = CameraContentLocator::parse(contentId);
    co_await editContent(
        [location, description](std::shared_ptr<CameraClient> client) {
            return client->setDescription(location, description);
        },
        false);
}

Async<void> CameraCardContents::deleteContent(std::string contentId) {
    const CameraContentLocation location = fileOnCamera(contentId);
    co_await editContent(
        [location](std::shared_ptr<CameraClient> client) { return client->deleteContent(location); }, true);
}

// Returns false when the whole folder was deleted and true when the camera kept part of it; any
// other failure is thrown.
Async<bool> CameraCardContents::deleteDirectory(std::string storage, std::string directoryId) {
    if (!charactersWithin(storage, 1, 64) || !isValidDirectoryId(directoryId)) {
        throw CameraServiceError::invalidRequest(cameraMessages::folderNotOnCamera);
    }
    auto [folder, directory] = splitDirectoryId(directoryId);
    const CameraDirectoryLocation location{.storage = storage, .folder = folder, .directory = directory};
    std::exception_ptr failure;
    try {
        co_await editContent(
            [location](std::shared_ptr<CameraClient> client) { return client->deleteDirectory(location); },
            true);
    } catch (...) {
        // The exception is stored and examined after the handler because co_await is not allowed
        // inside a catch block, and the partial case has to await the revision change.
        failure = std::current_exception();
    }
    if (!failure) {
        co_return false;
    }
    if (!isPartialConflict(failure)) {
        std::rethrow_exception(failure);
    }
    // The camera kept what it could not delete (a protected file): the folder changed all the same.
    co_await isolated(&CameraCardContents::moveRevisionOnStrand);
    co_return true;
}

// Read through the actor, so the value does not race with a change made on the strand. It may
// already be outdated when the caller receives it, so it serves for comparing with an earlier
// value.
Async<std::int64_t> CameraCardContents::contentRevision() {
    return isolated(
        [self = shared_from_this()]() -> Async<std::int64_t> { co_return self->contentRevision_; });
}

} // namespace korvane
