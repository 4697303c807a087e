#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Uploads/LegacySFTPCredentialFile.h"
#include "KorvaneHome/config/ConfigStore.h"
#include "KorvaneTransfer/dependencies/UploadAccount.h"
#include "KorvaneTransfer/dependencies/UploadCredential.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korvane {

class NetworkService;

// Makes sure the signed-in account has a usable SFTP credential in the shared config.yml that
// the command-line tool reads too: the stored one when it fits the account, else the former
// application's credential file migrated once, else a new credential from the service. The
// password is a secret: it is never logged and goes only into the config file and the answer.
// Each call reads everything anew and keeps nothing.
struct SFTPCredentialProvisioner {
    ConfigStore configStore;
    std::string environmentName;
    std::string endpoint; // the run's effective SFTP endpoint, always the one answered
    std::shared_ptr<NetworkService> network;
    LegacySFTPCredentialFile legacy;
    std::function<std::string()> deviceName; // the computer's name for a new credential

    struct CreatedCredential {
        std::int64_t id = 0;
        std::string password;
    };

    Async<UploadCredential> ensureCredential(UploadAccount account) const;
    // The answer when the upload host refused `refusedPassword`, the one stored: a new credential
    // from the service, stored in place of the refused one for the command-line tool as well. A
    // password stored meanwhile by another writer is answered as `ensureCredential` answers it.
    Async<UploadCredential> renewCredential(UploadAccount account, std::string refusedPassword) const;
    // A new credential named "Korvane Desktop · <device name>".
    Async<CreatedCredential> createCredential() const;
    // Fails with "Korvane did not confirm SFTP credential revocation" when the service says no.
    Async<void> revokeCredential(std::int64_t id) const;

private:
    // Creates a credential for `slug`, stores it and answers it (its host key as given).
    Async<UploadCredential> provision(std::string slug, std::optional<std::string> fingerprint) const;
    // Stores the credential in the config, then requires the written file to be private and the
    // user's own; fails otherwise, so that no credential is answered from a file others can read.
    void store(std::string_view username, std::string_view password,
               const std::optional<std::string>& hostFingerprint) const;
};

} // namespace korvane
