/*
 * Keeps the cause judged for a failure under its row's id, and gives it back only while the row
 * still shows the text recorded with it.
 */
#include "KorvaneTransfer/errors/UploadFailureCauses.h"

#include "KorvaneTransfer/errors/UploadFailureClassifier.h"
#include "KorvaneTransfer/errors/UploadFailureText.h"

#include <utility>

namespace korvane {

std::string UploadFailureCauses::record(const std::string& id, std::string text,
                                        const std::exception_ptr& failure) {
    return record(id, std::move(text), classifyFailure(failure));
}

std::string UploadFailureCauses::record(const std::string& id, std::string text, UploadFailureCause cause) {
    // Replaces any earlier record of the id; `text` is copied because it is returned below.
    recorded_.insert_or_assign(id, Recorded{text, cause});
    return text;
}

std::optional<UploadFailureCause>
UploadFailureCauses::causeOf(const std::string& id, const std::optional<std::string>& error) const {
    if (!error || error->empty()) {
        return std::nullopt;
    }
    // An entry whose text differs is passed over, not erased, so the same text coming back finds
    // its cause again.
    if (auto found = recorded_.find(id); found != recorded_.end() && found->second.text == *error) {
        return found->second.cause;
    }
    return UploadFailureText::classify(*error);
}

} // namespace korvane
