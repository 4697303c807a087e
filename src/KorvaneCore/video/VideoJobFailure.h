#pragma once

#include <optional>
#include <string>

namespace korvane {

// The category of a job's failure, by its error code.
enum class VideoJobFailure { ourSide, budgetExhausted, storageFull, contentRejected, generic };
VideoJobFailure videoJobFailure(const std::optional<std::string>& errorCode) noexcept;

} // namespace korvane
