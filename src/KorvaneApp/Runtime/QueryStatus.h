#pragma once

namespace korvane {

// Where a query stands: no answer yet (or reset), the last attempt failed, or it succeeded.
enum class QueryStatus { pending, error, success };

} // namespace korvane
