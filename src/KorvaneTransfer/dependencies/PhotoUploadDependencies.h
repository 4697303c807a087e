#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "KorvaneSFTP/SFTPConnectionOptions.h"
#include "KorvaneSFTP/connection/UploadTransport.h"
#include "KorvaneTransfer/dependencies/UploadAccount.h"
#include "KorvaneTransfer/dependencies/UploadConfirmCandidate.h"
#include "KorvaneTransfer/dependencies/UploadCredential.h"
#include "KorvaneTransfer/dependencies/UploadIdentityExtractor.h"
#include "KorvaneTransfer/dependencies/UploadPreflight.h"
#include "KorvaneTransfer/model/UploadNote.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class UploadLedger;
class UnconfirmedPhotosStore;

// The ledger of what this computer already uploaded, with the API host its scopes are made of.
struct UploadLedgerBinding {
    std::shared_ptr<UploadLedger> store;
    std::function<std::string()> apiHost; // read whenever a ledger scope is needed
};

// Everything the photo upload manager needs of the outside world, handed to it once when it is
// made. Every operation may be called from any task, concurrently, and returns to its caller.
struct PhotoUploadDependencies {
    using Progress = std::function<void(int completed, int total)>;

    // The signed-in account; absent when nobody is signed in.
    std::function<Async<std::optional<UploadAccount>>()> account;
    // The SFTP credential of the signed-in account.
    std::function<Async<UploadCredential>()> credential;
    // The service's answer for a batch about to go; absent: no server check.
    std::function<Async<UploadPreflightResult>(UploadAccount, std::vector<UploadPreflightCandidate>,
                                               Progress)>
        preflight;
    std::shared_ptr<UploadIdentityExtractor> identities;
    // A new transport, not connected yet, for the options; a distinct one on every call.
    std::function<std::shared_ptr<UploadTransport>(SFTPConnectionOptions)> transport;
    // Waits for the duration; returns early and without an error when the caller is cancelled.
    std::function<Async<void>(Clock::Duration)> sleep;
    // Which uploaded photos the service now holds (candidate id to image id); absent: no
    // confirmation.
    std::function<Async<std::map<std::string, std::int64_t>>(UploadAccount,
                                                             std::vector<UploadConfirmCandidate>)>
        confirm;
    std::optional<UploadLedgerBinding> ledger;
    std::shared_ptr<UnconfirmedPhotosStore> unconfirmed;
    // A credential in place of `refused`, whose password the upload host no longer takes (revoked
    // on the web, replaced elsewhere). Asked at most once per connect; absent: a refused password
    // ends the connect.
    std::function<Async<UploadCredential>(UploadCredential refused)> renewCredential;
    // The words of what the photo half tells of its files, batches and failures; the application
    // hands in the upload wording, whose words the queue file keeps.
    UploadWording words;

    PhotoUploadDependencies(decltype(account) account, decltype(credential) credential,
                            decltype(preflight) preflight,
                            std::shared_ptr<UploadIdentityExtractor> identities,
                            decltype(transport) transport, decltype(sleep) sleep, decltype(confirm) confirm,
                            std::optional<UploadLedgerBinding> ledger,
                            std::shared_ptr<UnconfirmedPhotosStore> unconfirmed, UploadWording words);
};

// The application's transport factory: a new SFTPConnection for the options.
std::function<std::shared_ptr<UploadTransport>(SFTPConnectionOptions)> sftpTransportFactory();

// The application's sleep: on the given clock (the continuous clock in the application), ending
// quietly when the caller is cancelled. The clock must outlive the function.
std::function<Async<void>(Clock::Duration)> clockSleep(Clock& clock);

// The credential step the application builds: asks `account` first and fails with the note that
// one must sign in to upload, worded by `words`, when nobody is signed in, else hands the account
// to `provisioned`.
std::function<Async<UploadCredential>()>
signedInCredential(std::function<Async<std::optional<UploadAccount>>()> account,
                   std::function<Async<UploadCredential>(UploadAccount)> provisioned, UploadWording words);
// The same for the renewal of a refused credential.
std::function<Async<UploadCredential>(UploadCredential)>
signedInRenewal(std::function<Async<std::optional<UploadAccount>>()> account,
                std::function<Async<UploadCredential>(UploadAccount, UploadCredential)> renewed,
                UploadWording words);

} // namespace korvane
