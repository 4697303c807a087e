#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/rest/AuthenticatedRESTClient.h"
#include "KorvaneClients/uploads/EditedImageUploadResponse.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvane {

// An edited picture on disk to send for a photo of the library.
struct EditedUploadRequest {
    std::string assetID; // the caller's own name for the edit; carried, never sent
    std::int64_t imageID = 0;
    std::string filePath;
    std::string filename;
    std::string mimeType;

    bool operator==(const EditedUploadRequest&) const = default;
};

// How an edited upload ended, in a form a caller can show as it is.
class EditedUploadOutcome {
public:
    enum class Kind { uploaded, rejected, failed, alreadyExists, imageMissing, quotaExceeded };

    static EditedUploadOutcome uploaded(std::optional<std::int64_t> editedImageID) {
        return {Kind::uploaded, {}, editedImageID};
    }
    static EditedUploadOutcome rejected(std::string message) {
        return {Kind::rejected, std::move(message), {}};
    }
    static EditedUploadOutcome failed(std::string message) { return {Kind::failed, std::move(message), {}}; }
    static EditedUploadOutcome alreadyExists() { return {Kind::alreadyExists, {}, {}}; }
    static EditedUploadOutcome imageMissing() { return {Kind::imageMissing, {}, {}}; }
    static EditedUploadOutcome quotaExceeded() { return {Kind::quotaExceeded, {}, {}}; }

    Kind kind() const noexcept { return kind_; }
    // The text of `rejected` and `failed`.
    const std::string& message() const noexcept { return message_; }
    // The stored edit's identifier, when `uploaded` and the service named it.
    const std::optional<std::int64_t>& editedImageID() const noexcept { return editedImageID_; }

    bool operator==(const EditedUploadOutcome&) const = default;

private:
    EditedUploadOutcome(Kind kind, std::string message, std::optional<std::int64_t> editedImageID)
        : kind_(kind)
        , message_(std::move(message))
        , editedImageID_(editedImageID) {}

    Kind kind_;
    std::string message_;
    std::optional<std::int64_t> editedImageID_;
};

// Sends an edited picture from a file through the shared REST client's multipart upload and
// reports every answer and failure as an outcome; it never fails.
class EditedUploadService {
public:
    explicit EditedUploadService(AuthenticatedRESTClient client = AuthenticatedRESTClient::shared());

    static EditedUploadService& shared();

    // The progress callback sees the fraction of the body sent, from the network thread.
    Async<EditedUploadOutcome> upload(EditedUploadRequest request,
                                      AuthenticatedRESTClient::ProgressHandler progress = {}) const;

    // "/api/v1/upload/images/<id>/edited"; AuthenticatedRESTError invalidURL for an identifier
    // below 1.
    static std::string editedImagePath(std::int64_t imageID);

private:
    AuthenticatedRESTClient client_;
};

} // namespace korvane
