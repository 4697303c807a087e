#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

// What the engine has to tell of an item, a batch, a refusal or a failure: the fact and its
// figures, never its words. The words are the upload wording's (`KorvaneUploadText`), handed to
// the halves and the hub as an `UploadWording`; they are the ones the queue files have always held,
// so what the command-line tool reads back there reads as before.
enum class UploadNoteKind {
    // Accounts and commands.
    signInToUpload, // no account when an upload starts
    signInToManage, // no account for a command on the queue
    signInToUploadVideos,
    itemNotFound,
    finishCurrentBatch, // a retry of an older batch while one is running
    cancelFirst,        // a removal of an item still being sent
    preflightUnresolved,
    preflightWrongAccount,
    selectionTooLarge, // more paths at once than one add takes
    leaseHeld,         // name: the lease's scope

    // The hub's titles and refusals.
    couldNotStart,
    couldNotRequeue,
    couldNotResume,
    storageRefused,
    libraryCheckFailed,
    uploadStopped, // a stop whose error says nothing
    fileGone,      // name: the file's name (a retry or a reveal of a file no longer there)

    // Paths and files as they are added.
    pathMissing,
    symbolicLink,
    hiddenFolder, // a chosen file in a hidden folder, or itself hidden
    notFileOrFolder,
    folderUnreadable,
    fileUnreadable,
    unsupportedFormat,
    notAFile,
    localFileUnavailable,
    unableToPrepare,

    // Photos already here.
    fileQueued,
    photoQueued, // same filename and capture time
    fileInLibrary,
    photoInLibrary, // same filename and capture time
    photoSentFromHere,
    batchStorage, // count: bytes needed, total: bytes that remain

    // Photo batches as they end.
    batchAttention,   // count: files needing attention
    batchUnconfirmed, // count: photos the service did not confirm
    batchUnrecorded,  // count: sent photos the ledger did not take yet
    duplicateCheckUnavailable,
    metadataUnreadable,

    // The photo connection and sending.
    invalidEndpoint,   // name: the endpoint
    hostKeyChanged,    // name: the host, detail: the key it had, otherDetail: the key it sent
    unableToConnectTo, // name: the host key
    unableToConnect,
    connectionInterrupted,
    connectionDropped,
    waitingForServer,       // a file waits for an upload server that took its requests and said nothing
    uploadInterrupted,      // a file stopped as the queue stopped
    uploadInterruptedVideo, // the same, for the video being sent
    restartsFile,           // a file found mid-send when the queue is read back
    uploadFailed,
    cancelled, // a photo the user cancelled
    signedOut,

    // Videos as they are added.
    videoMissing,
    videoQueued,     // same filename and size
    videoQueuedHere, // by this computer's index of queued videos
    videoInLibrary,  // same filename and size
    videoSentFromHere,
    videoDetailsUnreadable,
    videoTooLarge,     // count: the limit in bytes
    videoBatchStorage, // count: bytes needed, total: bytes that remain
    videoFormatUnsupported,
    videoSessionChanged,
    // A request made for one account while another is signed in.
    videoAccountChanged,
    interruptedAtClose, // a video found mid-send when the queue is read back

    // The video upload and its service.
    unsupportedVideoType, // name: the extension or path
    unmeasuredDuration,   // name: the video's name, whose duration could not be read
    unmeasuredDimensions, // the same, for its width and height
    unmeasuredContainer,  // the same, for its container format
    unmeasuredCodec,      // the same, for its video codec
    videoEndedEarly,      // name: the video's name; it was shorter when read than when measured
    videoNotAFile,        // name: the path, which is no regular file
    noData,
    unexpectedPlan,
    planMismatch,       // name: parts planned, detail: parts needed (as numbers print)
    expectedJSON,       // name: the address asked, or empty
    requestStatus,      // count: the HTTP status
    videoOverLimit,     // count: the limit in bytes
    thumbnailStatus,    // count: the HTTP status
    audioChunkUnsigned, // count: the chunk's index
    audioChunkStatus,   // count: the chunk's index, total: the HTTP status
    partUnsigned,       // count: the part's number
    partStatus,         // count: the part's number, total: the HTTP status
    partWithoutTag,     // count: the part's number
    partsIncomplete,    // count: parts sent, total: parts planned
};

struct UploadNote {
    UploadNoteKind kind;
    std::int64_t count = 0;
    std::int64_t total = 0;
    std::string name;
    std::string detail;
    // A second detail, for the few notes that have two.
    std::string otherDetail;

    bool operator==(const UploadNote&) const = default;
};

// The words of a note, as the upload wording gives them.
using UploadWording = std::function<std::string(const UploadNote&)>;

} // namespace korvane
