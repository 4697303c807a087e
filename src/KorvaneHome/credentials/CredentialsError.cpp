/*
 * Builds a credentials error that also hands any system failure to its base.
 */
#include "KorvaneHome/credentials/CredentialsError.h"

namespace korvane {

// The base initializer runs first, copying `underlying` before the last member moves from it.
CredentialsError::CredentialsError(std::string message, std::string path,
                                   std::optional<POSIXFailure> underlying)
    : Error(std::move(message), underlying ? std::make_exception_ptr(*underlying) : nullptr)
    , path_(std::move(path))
    , underlyingFailure_(std::move(underlying)) {}

} // namespace korvane
