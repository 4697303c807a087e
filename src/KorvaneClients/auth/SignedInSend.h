#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "Networking/HTTPClient.h"

#include <exception>

namespace korvane {

// Sends `request` through `authorized` as AuthorizedSend::send does, for a service that names a
// lost session in its own words: when the refresh after a 401 fails with an AuthError (the
// session is gone), `signedOut` is thrown in its place. Every other failure passes unchanged.
Async<HTTPData> sendSignedIn(const AuthorizedSend& authorized, HTTPRequest request,
                             AuthorizedSend::DataAttempt attempt, std::exception_ptr signedOut);

} // namespace korvane
