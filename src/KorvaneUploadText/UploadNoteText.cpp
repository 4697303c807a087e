/*
 * Turns a note, which is a kind with a few loose values, into the English sentence shown for it.
 * The kinds are split over six functions by subject, each giving none for a kind it does not word.
 * uploadNoteText asks them in turn and takes the first answer, or an empty string when there is
 * none. What the note's name, details and numbers mean depends on its kind, so the code that makes
 * a note and the case that words it must agree. uploadWording hands the same function out as a
 * value.
 */
#include "KorvaneUploadText/UploadNoteText.h"

#include "KorvaneTransfer/support/UploadFormat.h"
#include "KorvaneUploadText/UploadRowStatus.h"

#include <optional>

namespace korvane {

namespace {

// Picks the singular for exactly one, so zero takes the plural. Callers include the leading space
// in both forms where one is needed, as nothing is added here.
std::string notePlural(std::int64_t count, const char* one, const char* many) {
    return count == 1 ? one : many;
}

// A video whose `measure` could not be read.
std::string unmeasuredText(const char* measure, const std::string& video) {
    // The measure comes with its article, as in "the duration", so that it fits the middle of the
    // sentence.
    return std::string("Korvane could not read ") + measure + " of " + video +
           ". The file may be truncated, still being written, or in a variant this build cannot measure.";
}

// Accounts, commands, and the hub's titles and refusals.
std::optional<std::string> accountNoteText(const UploadNote& note) {
    using K = UploadNoteKind;
    switch (note.kind) {
    case K::signInToUpload:
        return "Sign in before starting an upload";
    case K::signInToManage:
        return "Sign in before managing uploads";
    case K::signInToUploadVideos:
        return "Sign in to upload videos.";
    case K::itemNotFound:
        return "Upload item not found";
    case K::finishCurrentBatch:
        return "Finish the current batch before retrying an older upload";
    case K::cancelFirst:
        return "Cancel the upload first";
    case K::preflightUnresolved:
        return "Resolve the preflight issue first";
    case K::preflightWrongAccount:
        return "The upload preflight did not return the signed-in account";
    case K::selectionTooLarge:
        return "Drop the folder instead \u2014 up to 5,000 items can be added at a time.";
    case K::leaseHeld:
        // The name here is the lease's, not a file's.
        return "Another upload process holds the " + note.name + " lease";
    case K::couldNotStart:
        return "Couldn\u2019t start the upload";
    case K::couldNotRequeue:
        return "Couldn\u2019t put the files back in the queue";
    case K::couldNotResume:
        return "Couldn\u2019t resume the upload";
    case K::storageRefused:
        return "There isn\u2019t enough storage for this upload. Remove some files or free up space, then "
               "check "
               "again.";
    case K::libraryCheckFailed:
        return "Korvane couldn\u2019t check your library yet. Check again before uploading.";
    case K::uploadStopped:
        return "The upload stopped.";
    case K::fileGone:
        // This wording belongs to the presenter and is only borrowed, so a change to it is made
        // there and shows here as well.
        return UploadPresenter::missingFileMessage(note.name);
    // Not an error: none tells uploadNoteText to ask the next group. The default also keeps the
    // compiler from reporting a kind that no group words, so a new kind must be given its case by
    // hand.
    default:
        return std::nullopt;
    }
}

// Paths and files as they are added.
std::optional<std::string> addedPathNoteText(const UploadNote& note) {
    using K = UploadNoteKind;
    // These sentences are fixed and use nothing from the note but its kind, so they do not say
    // which path was meant.
    switch (note.kind) {
    case K::pathMissing:
        return "The selected path no longer exists";
    case K::symbolicLink:
        return "Symbolic links are not uploaded";
    case K::hiddenFolder:
        return "Files in hidden folders are not uploaded";
    case K::notFileOrFolder:
        return "This path is not a regular file or folder";
    case K::folderUnreadable:
        return "The folder could not be read";
    case K::fileUnreadable:
        return "The file could not be read";
    case K::unsupportedFormat:
        return "Unsupported file format";
    case K::notAFile:
        return "The local path is no longer a file";
    case K::localFileUnavailable:
        return "The local file is unavailable";
    case K::unableToPrepare:
        return "Unable to prepare this upload";
    default:
        return std::nullopt;
    }
}

// Photos already here, and photo batches as they end.
std::optional<std::string> photoBatchNoteText(const UploadNote& note) {
    // Plain digits without grouping, for the sentences that count files. The storage sentence
    // formats its own numbers, as byte counts run long.
    const std::string count = std::to_string(note.count);
    using K = UploadNoteKind;
    switch (note.kind) {
    case K::fileQueued:
        return "This file is already in the upload queue.";
    case K::photoQueued:
        // The brackets tell the user what was matched, which sets this apart from the plain file
        // case above it.
        return "This photo is already in the upload queue (same filename and capture time).";
    case K::fileInLibrary:
        return "This file already exists in Korvane.";
    case K::photoInLibrary:
        return "This photo already exists in Korvane (same filename and capture time).";
    case K::photoSentFromHere:
        return "This photo was already uploaded from this computer.";
    case K::batchStorage:
        // The count is what the batch needs and the total is what is left, both in bytes. Swapping
        // them would still read well but say the opposite.
        return "This batch needs " + formatGroupedNumber(note.count) + " bytes, but only " +
               formatGroupedNumber(note.total) + " bytes remain.";
    case K::batchAttention:
        // A count of 1 gives "Upload finished with 1 file needing attention."
        return "Upload finished with " + count + notePlural(note.count, " file", " files") +
               " needing attention.";
    case K::batchUnconfirmed:
        // Two words depend on the count, the noun and the pronoun, and must change together: "1
        // uploaded photo; it will be checked" but "2 uploaded photos; they will be checked".
        return "Korvane did not confirm " + count +
               notePlural(note.count, " uploaded photo", " uploaded photos") + "; " +
               notePlural(note.count, "it", "they") + " will be checked again next time.";
    case K::batchUnrecorded:
        // The whole ending is chosen at once because only the pronoun differs: 3 gives "could not
        // record 3 of them yet — they will not be sent again."
        return "Uploaded, but this computer could not record " + count +
               notePlural(note.count, " of them yet \u2014 it will not be sent again.",
                          " of them yet \u2014 they will not be sent again.");
    case K::duplicateCheckUnavailable:
        return "Photo duplicate checking was unavailable; files will upload normally.";
    case K::metadataUnreadable:
        return "Some photo metadata could not be read; those files will upload normally.";
    default:
        return std::nullopt;
    }
}

// The photo connection and sending.
std::optional<std::string> photoConnectionNoteText(const UploadNote& note) {
    using K = UploadNoteKind;
    switch (note.kind) {
    case K::invalidEndpoint:
        return "Invalid SFTP endpoint " + note.name;
    case K::hostKeyChanged:
        // The name is the server's, the detail is the key that was expected and the other detail
        // is the key received. The order matters, as a reader compares the two.
        return "SFTP host key changed for " + note.name + ": expected " + note.detail + ", received " +
               note.otherDetail;
    case K::unableToConnectTo:
        return "Unable to connect to " + note.name;
    case K::unableToConnect:
        return "Unable to connect to the SFTP server";
    case K::connectionInterrupted:
        return "Upload connection was interrupted";
    case K::connectionDropped:
        return "Connection dropped; reconnecting\u2026";
    case K::waitingForServer:
        return "Waiting for the upload server\u2026";
    case K::uploadInterrupted:
        return "Upload interrupted";
    // Differs from the kind before it by the full stop alone, so the two are not interchangeable
    // where the exact text matters.
    case K::uploadInterruptedVideo:
        return "Upload interrupted.";
    case K::restartsFile:
        return "Upload was interrupted and will restart this file.";
    case K::uploadFailed:
        return "Upload failed";
    case K::cancelled:
        return "Cancelled";
    case K::signedOut:
        return "Paused because this account signed out.";
    default:
        return std::nullopt;
    }
}

// Videos as they are added, and a request made for one account while another is signed in.
std::optional<std::string> videoAddedNoteText(const UploadNote& note) {
    using K = UploadNoteKind;
    switch (note.kind) {
    case K::videoMissing:
        return "The selected video no longer exists.";
    case K::videoQueued:
        // Videos are described as matched by filename and size, where the photo sentences speak of
        // filename and capture time.
        return "This video is already in the upload queue (same filename and size).";
    case K::videoQueuedHere:
        return "This video is already in the upload queue.";
    case K::videoInLibrary:
        return "This video already exists in Korvane (same filename and size).";
    case K::videoSentFromHere:
        return "This video was already uploaded from this computer.";
    case K::videoDetailsUnreadable:
        return "Korvane could not read this video's details. It may be truncated, still being written, or "
               "not a "
               "video.";
    case K::videoTooLarge:
        // The count is the limit and not the size of the video, which the sentence does not give.
        return "This video is larger than the " + formatUploadBytes(note.count) + " upload limit.";
    case K::videoBatchStorage:
        // Needed first, remaining second, as in the photo sentence, but worded by
        // formatUploadBytes and not as grouped byte counts.
        return "This batch needs " + formatUploadBytes(note.count) + ", but only " +
               formatUploadBytes(note.total) + " of storage remain.";
    case K::videoFormatUnsupported:
        return "The video format is not supported.";
    case K::videoSessionChanged:
        return "Video upload stopped because the session or environment changed.";
    case K::videoAccountChanged:
        return "The account changed. Please reopen Profile.";
    case K::interruptedAtClose:
        return "Interrupted when Korvane closed. Retry to upload it again.";
    default:
        return std::nullopt;
    }
}

// The video upload and its service.
std::optional<std::string> videoServiceNoteText(const UploadNote& note) {
    // Both numbers are turned into text up front, though many kinds use neither. Their meaning
    // changes from case to case: a status, a limit, or the number of a part or chunk.
    const std::string count = std::to_string(note.count);
    const std::string total = std::to_string(note.total);
    using K = UploadNoteKind;
    switch (note.kind) {
    case K::unsupportedVideoType:
        return "Unsupported video type: " + note.name;
    case K::unmeasuredDuration:
        return unmeasuredText("the duration", note.name);
    case K::unmeasuredDimensions:
        return unmeasuredText("the dimensions", note.name);
    case K::unmeasuredContainer:
        return unmeasuredText("the container format", note.name);
    case K::unmeasuredCodec:
        return unmeasuredText("the video codec", note.name);
    case K::videoEndedEarly:
        return note.name + " ended early; it changed while uploading";
    case K::videoNotAFile:
        return note.name + " is not a file";
    case K::noData:
        return "Korvane returned no data";
    case K::unexpectedPlan:
        return "Korvane returned an unexpected upload plan";
    case K::planMismatch:
        // Both part counts arrive as text, the planned one in the name and the needed one in the
        // detail, so neither number field is read.
        return "Server planned " + note.name + " parts but the file needs " + note.detail;
    case K::expectedJSON:
        // The name says where the answer came from; when it is empty the sentence ends in "from
        // request", so that it does not break off.
        return "Expected a JSON response from " + (note.name.empty() ? std::string("request") : note.name);
    case K::requestStatus:
        return "HTTP request failed with status " + count;
    // The count is the HTTP status itself, so 503 gives "HTTP request failed with status 503".
    case K::videoOverLimit:
        return "Video exceeds the " + count + " byte limit";
    case K::thumbnailStatus:
        return "Thumbnail upload failed with status " + count;
    case K::audioChunkUnsigned:
        return "No presigned URL returned for audio chunk " + count;
    case K::audioChunkStatus:
        // With two numbers to give, the count is the chunk and the total is the status: 2 and 500
        // read "Audio chunk 2 failed with status 500".
        return "Audio chunk " + count + " failed with status " + total;
    case K::partUnsigned:
        return "No presigned URL returned for part " + count;
    case K::partStatus:
        // Same use of the fields as for audio chunks: the part in the count, the status in the
        // total.
        return "Part " + count + " failed with status " + total;
    case K::partWithoutTag:
        return "Part " + count +
               " returned no ETag. If this is a browser, the bucket's CORS config must expose the ETag "
               "header.";
    case K::partsIncomplete:
        // Here the total is a true total: 7 and 9 read "Uploaded 7 of 9 parts".
        return "Uploaded " + count + " of " + total + " parts";
    default:
        return std::nullopt;
    }
}

} // namespace

// The order of the groups does not affect the result as long as no kind is worded in two of them;
// if one were, the earlier group would win. The functions must share one signature, because the
// list in the loop takes a single element type.
std::string uploadNoteText(const UploadNote& note) {
    // Each group words its own kinds and gives none for the others'.
    for (const auto group : {accountNoteText, addedPathNoteText, photoBatchNoteText, photoConnectionNoteText,
                             videoAddedNoteText, videoServiceNoteText}) {
        if (auto text = group(note)) {
            // The text sits inside the optional, so returning it without the move would copy the
            // string.
            return std::move(*text);
        }
    }
    // Reached when no group words the kind. A caller gets an empty string and not an error, so it
    // has to be ready to show nothing.
    return {};
}

// The lambda captures nothing, so the returned value depends on no object that could go away
// before it is called.
UploadWording uploadWording() {
    return [](const UploadNote& note) { return uploadNoteText(note); };
}

} // namespace korvane
