/*
 * Stores the collaborators of a photo upload and builds the functions that fill some of them: a
 * transport factory, a sleep and two credential sources. Both credential functions first await the
 * account through signedInAccount, then pass it to the function they wrap, so without an account
 * the wrapped function is not called.
 */
#include "KorvaneTransfer/dependencies/PhotoUploadDependencies.h"

#include "KorvaneSFTP/connection/SFTPConnection.h"
#include "KorvaneTransfer/errors/UploadFailure.h"

namespace korvane {

// Each decltype names the member's type, since the parameter of that name is not declared yet;
// inside the initialisers' parentheses the same name means the parameter.
PhotoUploadDependencies::PhotoUploadDependencies(
    decltype(account) account, decltype(credential) credential, decltype(preflight) preflight,
    std::shared_ptr<UploadIdentityExtractor> identities, decltype(transport) transport, decltype(sleep) sleep,
    decltype(confirm) confirm, std::optional<UploadLedgerBinding> ledger,
    std::shared_ptr<UnconfirmedPhotosStore> unconfirmed, UploadWording words)
    : account(std::move(account))
    , credential(std::move(credential))
    , preflight(std::move(preflight))
    , identities(std::move(identities))
    , transport(std::move(transport))
    , sleep(std::move(sleep))
    , confirm(std::move(confirm))
    , ledger(std::move(ledger))
    , unconfirmed(std::move(unconfirmed))
    , words(std::move(words)) {}

std::function<std::shared_ptr<UploadTransport>(SFTPConnectionOptions)> sftpTransportFactory() {
    return [](SFTPConnectionOptions options) -> std::shared_ptr<UploadTransport> {
        return SFTPConnection::make(std::move(options));
    };
}

// The clock is captured by reference, so it must outlive the returned function and its sleeps.
std::function<Async<void>(Clock::Duration)> clockSleep(Clock& clock) {
    return [&clock](Clock::Duration duration) -> Async<void> { co_await clock.sleepReporting(duration); };
}

namespace {

// A missing account ends in an UploadFailure with the cause other, which ConnectionWatch does not
// count towards a lost connection.
Async<UploadAccount> signedInAccount(const std::function<Async<std::optional<UploadAccount>>()>& account,
                                     const UploadWording& words) {
    auto signedIn = co_await account();
    if (!signedIn) {
        throw UploadFailure(words(UploadNote{.kind = UploadNoteKind::signInToUpload}),
                            UploadFailureCause::other);
    }
    co_return std::move(*signedIn);
}

} // namespace

std::function<Async<UploadCredential>()>
signedInCredential(std::function<Async<std::optional<UploadAccount>>()> account,
                   std::function<Async<UploadCredential>(UploadAccount)> provisioned, UploadWording words) {
    // The account is asked for on every call, so a sign-in or sign-out between calls takes effect.
    // The captures live in the returned function, which must therefore outlast the coroutine it
    // started.
    return [account = std::move(account), provisioned = std::move(provisioned),
            words = std::move(words)]() -> Async<UploadCredential> {
        co_return co_await provisioned(co_await signedInAccount(account, words));
    };
}

std::function<Async<UploadCredential>(UploadCredential)>
signedInRenewal(std::function<Async<std::optional<UploadAccount>>()> account,
                std::function<Async<UploadCredential>(UploadAccount, UploadCredential)> renewed,
                UploadWording words) {
    return [account = std::move(account), renewed = std::move(renewed),
            words = std::move(words)](UploadCredential refused) -> Async<UploadCredential> {
        co_return co_await renewed(co_await signedInAccount(account, words), std::move(refused));
    };
}

} // namespace korvane
