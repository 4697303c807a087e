/*
 * Turns a failed save into a logger warning. The returned handler owns the file name but holds the
 * logger by reference.
 */
#include "KorvaneTransfer/history/UploadStoreFailureLog.h"

#include "Base/FindError.h"
#include "KorvaneTransfer/errors/ErrorDescription.h"

namespace korvane {

JSONFileWriter::ErrorHandler uploadStoreFailureLog(const KorvaneLogger& logger, std::string file) {
    return [&logger, file = std::move(file)](std::exception_ptr error) {
        // Stays when no std::exception is found in the error. Otherwise the localized text is
        // used, or the textual one when that is empty.
        std::string description = "unknown error";
        if (const auto* e = findError<std::exception>(error)) {
            description = detail::localizedDescription(*e);
            if (description.empty()) {
                description = detail::textualDescription(*e);
            }
        }
        logger.warn("could not save",
                    {{"event", "upload.store.write_failed"}, {"file", file}, {"err", description}});
    };
}

} // namespace korvane
