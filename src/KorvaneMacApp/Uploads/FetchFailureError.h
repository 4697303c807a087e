#pragma once

#include "KorvaneTransfer/errors/NodeStyleError.h"
#include "Networking/URLError.h"

#include <exception>
#include <optional>

namespace korvane {

// The URL error inside a failure (itself, or down its chain of underlying errors) when it is one
// of the transport failures: the service could not be reached or the connection broke.
std::optional<URLError> transportURLError(const std::exception_ptr& error);

// A transport failure in the shape the upload engine classifies: a "TypeError" reading "fetch
// failed" whose cause names the POSIX-style code ("ECONNREFUSED", "ETIMEDOUT", …). None for any
// other failure; the caller then keeps the error it had.
std::optional<NodeStyleError> fetchFailureError(const std::exception_ptr& error);

// The error a service call for the upload engine throws: the translated transport failure, else
// the failure unchanged.
[[noreturn]] void rethrowAsFetchFailure(const std::exception_ptr& error);

} // namespace korvane
