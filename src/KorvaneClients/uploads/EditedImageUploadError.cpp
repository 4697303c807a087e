/*
 * Builds the errors of an edited picture's upload by joining each case to its text. Only server
 * takes a message and a status from its caller; the other four have fixed texts and leave the
 * status at the constructor's default of 0.
 */
#include "KorvaneClients/uploads/EditedImageUploadError.h"

namespace korvane {

EditedImageUploadError EditedImageUploadError::server(std::int64_t statusCode, std::string message) {
    return EditedImageUploadError(Case::server, std::move(message), statusCode);
}
EditedImageUploadError EditedImageUploadError::invalidImageID() {
    return EditedImageUploadError(Case::invalidImageID, "This photo can’t be found in your library");
}
EditedImageUploadError EditedImageUploadError::invalidURL() {
    return EditedImageUploadError(Case::invalidURL, "Invalid server URL");
}
EditedImageUploadError EditedImageUploadError::invalidResponse() {
    return EditedImageUploadError(Case::invalidResponse, "Invalid server response");
}
EditedImageUploadError EditedImageUploadError::noData() {
    return EditedImageUploadError(Case::noData, "No data returned");
}

} // namespace korvane
