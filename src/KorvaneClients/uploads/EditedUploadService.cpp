/*
 * Reads an edited picture from disk, posts it as a multipart form and turns the result into an
 * EditedUploadOutcome. A decoded answer is judged by its success flag, while exceptions are caught
 * and translated, REST errors by outcomeOf and other standard exceptions by their text. Both
 * routes ask namesDuplicate, so a duplicate is recognised whether it arrives in an answer or as an
 * error.
 */
#include "KorvaneClients/uploads/EditedUploadService.h"

#include "Concurrency/WorkerPool.h"
#include "KorvaneCore/client/MultipartFormDataBuilder.h"
#include "KorvaneHome/files/POSIX.h"
#include "Text/Text.h"

namespace korvane {

namespace {

// Goes by the wording, whatever its case: "Duplicate edited image found" matches. The phrase here
// must stay in lower case, since it is compared with lowercased text.
bool namesDuplicate(std::string_view message) {
    return Text::lowercased(message).find("duplicate edited image") != std::string::npos;
}

EditedUploadOutcome outcomeOf(const AuthenticatedRESTError& error) {
    if (error.kind() != AuthenticatedRESTError::Kind::server) {
        return EditedUploadOutcome::failed(error.what());
    }
    // The service's bare message: the trace identifier belongs to logs, not to these texts.
    const std::string& message = error.serverMessage();
    // Tested before the status, so a 400 whose message names a duplicate becomes alreadyExists and
    // not rejected.
    if (namesDuplicate(message)) {
        return EditedUploadOutcome::alreadyExists();
    }
    switch (error.statusCode()) {
    case 400:
        return EditedUploadOutcome::rejected(message);
    case 402:
        return EditedUploadOutcome::quotaExceeded();
    case 404:
        return EditedUploadOutcome::imageMissing();
    default:
        return EditedUploadOutcome::failed(message);
    }
}

} // namespace

EditedUploadService::EditedUploadService(AuthenticatedRESTClient client)
    : client_(std::move(client)) {}

EditedUploadService& EditedUploadService::shared() {
    static EditedUploadService service;
    return service;
}

std::string EditedUploadService::editedImagePath(std::int64_t imageID) {
    if (imageID < 1) {
        throw AuthenticatedRESTError::invalidURL();
    }
    return "/api/v1/upload/images/" + std::to_string(imageID) + "/edited";
}

Async<EditedUploadOutcome>
EditedUploadService::upload(EditedUploadRequest request,
                            AuthenticatedRESTClient::ProgressHandler progress) const {
    try {
        std::string path = request.filePath;
        // The blocking read runs on the worker pool, and the lambda owns its copy of the path.
        POSIX::Bytes file = co_await WorkerPool::shared().run([path] { return POSIX::readFile(path); });
        const std::string boundary = MultipartFormDataBuilder::newBoundary();
        std::string body = MultipartFormDataBuilder::build(
            {{"file", request.filename, request.mimeType, std::string(file.begin(), file.end())}}, boundary);
        // An identifier below 1 throws from editedImagePath only here, after the file has been
        // read, and is caught below like a failed request.
        EditedUploadResponse answer = co_await client_.uploadMultipart<EditedUploadResponse>(
            editedImagePath(request.imageID), std::move(body),
            MultipartFormDataBuilder::contentType(boundary), std::move(progress));
        if (answer.success) {
            co_return EditedUploadOutcome::uploaded(answer.editedImageId);
        }
        // An answer without an error text gives failed with an empty message.
        std::string message = answer.error.value_or("");
        if (namesDuplicate(message)) {
            co_return EditedUploadOutcome::alreadyExists();
        }
        co_return EditedUploadOutcome::failed(std::move(message));
    } catch (const AuthenticatedRESTError& error) {
        co_return outcomeOf(error);
    } catch (const std::exception& error) {
        co_return EditedUploadOutcome::failed(error.what());
    }
}

} // namespace korvane
