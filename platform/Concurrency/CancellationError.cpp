#include "Concurrency/CancellationError.h"

#include "Base/FindError.h"

namespace korvane {

bool isCancellation(const std::exception_ptr& error) noexcept {
    return findError<CancellationError>(error) != nullptr;
}

} // namespace korvane
