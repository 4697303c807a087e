/*
 * Turns the stored cause text into a fresh chain link with no cause itself, so the chain ends
 * there.
 */
#include "KorvaneTransfer/errors/UploadConnectionError.h"

#include "KorvaneTransfer/errors/NodeStyleError.h"

namespace korvane {

std::exception_ptr UploadConnectionError::chainCause() const {
    if (!cause_) {
        return nullptr;
    }
    return std::make_exception_ptr(NodeStyleError("Error", *cause_));
}

} // namespace korvane
