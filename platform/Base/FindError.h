#pragma once

#include <exception>

namespace korvane {

// The error held by `error` when it is an E (or derives from one), else null. The pointer is
// into the object `error` holds, so it lives as long as that error does; a temporary pointer
// would leave it dangling, hence no overload for one.
template <class E> const E* findError(const std::exception_ptr& error) noexcept {
    if (!error) {
        return nullptr;
    }
    try {
        std::rethrow_exception(error);
    } catch (const E& found) {
        return &found;
    } catch (...) {
        // Any other error simply is not an E: that is the answer, not a failure.
        return nullptr;
    }
}
template <class E> const E* findError(std::exception_ptr&&) = delete;

} // namespace korvane
