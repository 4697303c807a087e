#include "KorvaneTransfer/history/UploadStoreFailureLog.h"

#include "KorvaneTransfer/errors/ErrorDescription.h"

namespace korvane {

JSONFileWriter::ErrorHandler uploadStoreFailureLog(const KorvaneLogger& logger, std::string file) {
    return [&logger, file = std::move(file)](std::exception_ptr error) {
        std::string description = "unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            description = detail::localizedDescription(e);
            if (description.empty())
                description = detail::textualDescription(e);
        } catch (...) {
        }
        logger.warn("could not save",
                    {{"event", "upload.store.write_failed"}, {"file", file}, {"err", description}});
    };
}

} // namespace korvane
