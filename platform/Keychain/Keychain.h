#pragma once

#include "Base/Error.h"
#include "Concurrency/Async.h"

#include <optional>
#include <string>

// The user's secret store: the Secret Service of the desktop session (GNOME Keyring, KWallet),
// where a generic password is an item with the attributes "service" and "account".
namespace korvane::Keychain {

// A refused or failed query. `code` is the Secret Service's error code within its `domain`.
class KeychainError : public Error {
public:
    KeychainError(int code, std::string domain, std::string message);
    int code() const noexcept { return code_; }
    const std::string& domain() const noexcept { return domain_; }

private:
    int code_;
    std::string domain_;
};

// The secret of the generic password with these attributes, byte for byte; none when no item has
// them. The query blocks until the service answers, so it runs on the worker pool; cancelling the
// awaiting task abandons the query and throws CancellationError (a query that is connecting to the
// session bus first waits for the bus to take the connection). Throws KeychainError.
Async<std::optional<std::string>> genericPassword(std::string service, std::string account);

} // namespace korvane::Keychain
