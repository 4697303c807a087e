#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Clock.h"
#include "KorvaneApp/Camera/CameraAlbumTypes.h"
#include "KorvaneApp/Camera/CameraClient.h"
#include "KorvaneApp/Camera/CameraContentPaths.h"
#include "KorvaneApp/Camera/CameraContentsQueue.h"
#include "KorvaneApp/Camera/CameraServiceDependencies.h"
#include "KorvaneHome/logging/KorvaneLogger.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class CameraPublisher;
class CameraSession;

// What is on the connected camera's cards: browsing, previews, edits of files and downloads into
// a folder the user picks. An actor; every request waits its turn in the contents queue and asks
// the session for its client at each attempt. The session tells it when the session ends and
// when the camera's cards changed under it.
class CameraCardContents final : public Actor, public std::enable_shared_from_this<CameraCardContents> {
public:
    static std::shared_ptr<CameraCardContents> make(std::shared_ptr<KorvaneLogger> logger,
                                                    CameraServiceDependencies dependencies,
                                                    std::shared_ptr<CameraPublisher> publisher,
                                                    Executor& base);
    // The session whose client every request takes; given once, before the first request.
    void attach(std::weak_ptr<CameraSession> session);

    // The session's queue of card requests.
    const std::shared_ptr<CameraContentsQueue>& contents() const noexcept { return contents_; }

    // What is on the cards. Each request waits its turn in `contents()` and takes the connected
    // client at each attempt; thumbnails go in the background lane, everything else in the
    // interactive one.
    // The card names, in the camera's order.
    Async<std::vector<std::string>> listStorages();
    Async<std::vector<CameraAlbumDirectory>> listDirectories(std::string storage);
    // Page 1 holds the last files the camera lists, last first.
    Async<CameraAlbumPage> listContents(std::string storage, std::string directoryId, int page,
                                        CameraAlbumFilter filter);
    Async<CameraContentDetail> contentDetail(std::string contentId);
    // A preview's encoded bytes, kept for the grid while the card's contents stay as they were.
    Async<std::string> picture(std::string contentId, CameraPictureKind kind);
    // A preview's encoded bytes fresh from the camera.
    Async<std::string> fetchPicture(std::string contentId, CameraPictureKind kind);

    // Edits of files on the cards, each a camera write that fails at once while another runs and
    // sends its requests in the contents queue's interactive lane. Rotating and deleting move the
    // content revision on.
    Async<void> setRating(std::string contentId, std::string rating);
    Async<void> setProtected(std::string contentId, bool on);
    Async<void> setArchived(std::string contentId, bool on);
    Async<void> rotateContent(std::string contentId, int degrees);
    // Writes the position, dated with the file's modification date (now when unknown).
    Async<void> setLocation(std::string contentId, double latitude, double longitude,
                            std::optional<double> altitude);
    Async<void> setDescription(std::string contentId, std::string description);
    Async<void> deleteContent(std::string contentId);
    // True when the camera deleted only part of the folder, which counts as done.
    Async<bool> deleteDirectory(std::string storage, std::string directoryId);
    // The counter of changes to what is on the cards.
    Async<std::int64_t> contentRevision();

    // Saves the files to a folder the user picks (`chooseDirectory` answers its path), one after
    // another under their camera names, and returns how many were saved. Progress goes to the
    // `transfer` output. It fails only before anything starts: for 0 or more than 200 files, an
    // identifier of the wrong length, no camera, or a download already running; a file that fails
    // is counted and the next one goes on. A cancelled folder question saves nothing (0).
    Async<int> downloadContents(std::vector<std::string> ids);
    // Stops a running download: the file being received is dropped and no further one starts.
    Async<void> cancelDownload();

    // The session ended: a running download stops and the content revision moves on.
    Async<void> sessionEnded();
    // The camera deleted files or formatted a card: the content revision moves on.
    Async<void> cardsChanged();
    // Waits for what the downloads started until it has let go of its requests.
    Async<void> shutdown();

private:
    struct Private {};

public:
    CameraCardContents(Private, std::shared_ptr<KorvaneLogger> logger, CameraServiceDependencies dependencies,
                       std::shared_ptr<CameraPublisher> publisher, Executor& base);

private:
    using Lane = CameraContentsQueue::Lane;

    // The attached session; "No camera is connected." once it is gone.
    std::shared_ptr<CameraSession> session() const;
    // Runs `body` in the contents queue's `lane` with the client of each attempt, each attempt
    // held to the card read idle limit.
    template <class T>
    Async<T> inContents(Lane lane, std::function<Async<T>(std::shared_ptr<CameraClient>)> body);
    // Runs `read`; when it brings nothing back within the timing's `cardReadIdle`, it is given up
    // and this fails with "The camera stopped answering.".
    Async<void> withinCardReadIdle(std::function<Async<void>()> read);
    Async<std::string> pictureOnStrand(std::string contentId, CameraPictureKind kind);
    // Runs `request` as a camera write without waiting for the gate, inside the contents queue.
    Async<void> editContent(std::function<Async<void>(std::shared_ptr<CameraClient>)> request,
                            bool movesRevision);
    Async<void> moveRevisionOnStrand();
    void sessionEndedOnStrand();
    Async<void> shutdownOnStrand();

    // The open folder a download writes into.
    struct DownloadFolder;
    Async<int> downloadContentsOnStrand(std::vector<std::string> ids);
    void cancelDownloadOnStrand();
    // One file of a download, inside the contents queue; the run's counts are for its progress.
    Async<void> downloadFile(CameraContentLocation locator, std::shared_ptr<CameraClient> client,
                             std::shared_ptr<const DownloadFolder> folder, int total, int completed,
                             int failed);
    // Keeps the state and sends it, unless not forced and sent less than `progressInterval` ago.
    void publishTransfer(CameraTransferState state, bool force);

    std::shared_ptr<KorvaneLogger> logger_;
    CameraServiceDependencies dependencies_;
    std::shared_ptr<CameraPublisher> publisher_;
    std::weak_ptr<CameraSession> session_;
    std::shared_ptr<CameraContentsQueue> contents_;
    std::int64_t contentRevision_ = 0;
    CameraTransferState transfer_;
    bool transferRunning_ = false;
    bool transferCancelled_ = false;
    std::optional<Task<void>> transferFile_; // receiving the current file of a download
    std::optional<Clock::Instant> progressAt_;
    // Previews by "<kind>:<content identifier>", valid for `pictureRevision_` only.
    std::map<std::string, std::string> pictures_;
    std::deque<std::string> pictureOrder_; // oldest first
    std::int64_t pictureRevision_ = 0;
};

} // namespace korvane
