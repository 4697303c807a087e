#pragma once

#include "KorvaneTransfer/errors/NodeStyleError.h"

#include <exception>
#include <optional>

namespace korvane {

// A transport failure (the service could not be reached or the connection broke, as the URL
// error itself or anywhere down its chain of underlying errors) in the shape the upload engine
// classifies: a "TypeError" reading "fetch failed" whose cause names the POSIX-style code
// ("ECONNREFUSED", "ETIMEDOUT", …). None for any other failure; the caller keeps the error it had.
std::optional<NodeStyleError> fetchFailureError(const std::exception_ptr& error);

// The error a service call for the upload engine throws: the translated transport failure, else
// the failure unchanged.
[[noreturn]] void rethrowAsFetchFailure(const std::exception_ptr& error);

} // namespace korvane
