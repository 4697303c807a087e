/*
 * Finds or makes the SFTP credential that uploads sign in with, and keeps the config file in step
 * with it. A stored password is tried first, then the legacy file, and last a new credential from
 * the service; a refused password skips straight to a new one unless the config already holds a
 * different one. Paths that write a password go through one store step, which also verifies the
 * file, and the legacy file is removed only after the checks and any write have succeeded or when
 * it does not fit the account.
 */
#include "KorvaneApp/Uploads/SFTPCredentialProvisioner.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/Uploads/FetchFailureError.h"
#include "KorvaneClients/service/NetworkError.h"
#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/mutations/DesktopCreateSftpCredentialMutation.h"
#include "KorvaneGraphQL/operations/mutations/DesktopDeleteSftpCredentialMutation.h"
#include "KorvaneGraphQL/operations/queries/DesktopSftpCredentialsQuery.h"
#include "KorvaneHome/config/ConfigError.h"
#include "KorvaneHome/files/POSIX.h"

#include <unistd.h>
#include <vector>

namespace korvane {

namespace {

struct ListedCredential {
    std::int64_t id = 0;
    bool enabled = false;
};

// Built once; throwing it copies it, so the shared object is never changed by a handler.
const NodeStyleError& emailConfirmationError() {
    static const NodeStyleError error("Error", "Confirm your email address before uploading",
                                      std::string("email_verification_required"));
    return error;
}

Async<std::vector<ListedCredential>> listCredentials(const std::shared_ptr<NetworkService>& network) {
    std::vector<ListedCredential> listed;
    try {
        // Asks the service rather than the cache, because the enabled flags decide whether a
        // password kept on this computer may still be used.
        const auto data = co_await network->fetch(KorvaneAPI::DesktopSftpCredentialsQuery(),
                                                  GraphQLCachePolicy::networkOnly, false);
        for (const auto& credential : data.sftpCredentials()) {
            listed.push_back({credential.id(), credential.enabled()});
        }
    } catch (const CancellationError&) {
        // Cancellation leaves unchanged, so that callers can still tell it from a failed fetch.
        throw;
    } catch (...) {
        rethrowAsFetchFailure(std::current_exception());
    }
    co_return listed;
}

// The account's SFTP user name: its slug, which it must have.
std::string slugOf(const UploadAccount& account) {
    if (!account.slug || account.slug->empty()) {
        throw UploadErrorText("Your Korvane account has no SFTP username");
    }
    return *account.slug;
}

// Guards against using one account's password for another. Only a user name that is present and
// different fails; a config without one passes, and the slug is filled in when the credential is
// stored.
void requireSameUser(const std::optional<SftpSettings>& sftp, const std::string& slug) {
    if (sftp && sftp->username && *sftp->username != slug) {
        throw UploadErrorText("Shared config sftp.username is " + *sftp->username +
                              ", but the signed-in account username is " + slug);
    }
}

bool isEmailUnconfirmed(const std::exception_ptr& error) {
    const auto* networkError = findError<NetworkError>(error);
    return networkError && networkError->kind() == NetworkError::Case::emailVerificationRequired;
}

} // namespace

// Writes first and verifies afterwards, so a throw from here can mean that the password is already
// in the file. Callers treat either kind of failure as not stored.
void SFTPCredentialProvisioner::store(std::string_view username, std::string_view password,
                                      const std::optional<std::string>& hostFingerprint) const {
    configStore.saveSftpCredentials(
        endpoint, username, password,
        hostFingerprint ? std::optional<std::string_view>(*hostFingerprint) : std::nullopt, environmentName);
    // The write replaces the file as 0600 in a 0700 folder; check what is there now, since a
    // password in a file that others can read or that another user owns is not ours to use.
    configStore.checkPrivatePermissions();
    // Starts as false so that a status that cannot be read counts as a file of someone else, and
    // the check fails closed.
    bool ownFile = false;
    try {
        ownFile = POSIX::fileStatus(configStore.path, true).owner == static_cast<std::uint32_t>(::geteuid());
    } catch (const Error&) {
    }
    if (!ownFile) {
        throw ConfigError("Config " + configStore.path +
                              " contains an SFTP password and must belong to the current user",
                          configStore.path);
    }
}

// The slug and the configured user name are checked before the service is asked, so a mismatch
// costs no request and changes nothing.
Async<UploadCredential> SFTPCredentialProvisioner::ensureCredential(UploadAccount account) const {
    const std::string slug = slugOf(account);
    const std::optional<SftpSettings> sftp = configStore.resolvedEnvironment(environmentName).sftp;
    requireSameUser(sftp, slug);

    const std::vector<ListedCredential> listed = co_await listCredentials(network);
    // Without an id any enabled credential will do; with one, that very credential must be
    // enabled. For a list of 7 (disabled) and 9 (enabled), no id gives true, 7 gives false and 9
    // gives true.
    const auto hasEnabled = [&](std::optional<std::int64_t> id) {
        for (const ListedCredential& credential : listed) {
            if (credential.enabled && (!id || credential.id == *id)) {
                return true;
            }
        }
        return false;
    };

    // An empty password counts as none and falls through to the legacy file and then to a new
    // credential.
    if (sftp && sftp->password && !sftp->password->empty()) {
        // No id is compared here, so this shows only that the account has some enabled credential.
        // With none, the call fails instead of quietly replacing the stored password.
        if (!hasEnabled(std::nullopt)) {
            throw UploadErrorText("The authenticated account has no enabled SFTP credential");
        }
        configStore.checkPrivatePermissions();
        // Completes an entry that holds a password but lacks its endpoint or user name. A complete
        // entry is not rewritten, even if its endpoint differs from this run's, which is the one
        // answered.
        if (!sftp->endpoint || !sftp->username) {
            store(slug, *sftp->password, sftp->hostFingerprint);
        }
        legacy.remove();
        co_return UploadCredential{endpoint, slug, *sftp->password, sftp->hostFingerprint};
    }

    // A host fingerprint is kept even when the config has no password, so that a migrated or new
    // credential still carries the host key already configured.
    const std::optional<std::string> fingerprint = sftp ? sftp->hostFingerprint : std::nullopt;
    if (const auto migrated = legacy.read()) {
        // All three must hold: the same account, the same user name, and a credential the service
        // still lists as enabled.
        if (migrated->accountId == account.id && migrated->username == slug &&
            hasEnabled(migrated->credentialId)) {
            // The former application's own endpoint is not used: this run's endpoint holds.
            store(slug, migrated->password, fingerprint);
            // Removed only after the store succeeded; if that throws, the legacy file is still
            // there for the next call.
            legacy.remove();
            co_return UploadCredential{endpoint, slug, migrated->password, fingerprint};
        }
        // A file that does not fit is dropped as well, so later calls do not weigh it again.
        legacy.remove();
    }

    co_return co_await provision(slug, fingerprint);
}

// Compares the stored password with the refused one. If "a" was refused and the config now holds
// "b", `ensureCredential` answers with "b"; if it still holds "a", or nothing, a new credential is
// made.
Async<UploadCredential> SFTPCredentialProvisioner::renewCredential(UploadAccount account,
                                                                   std::string refusedPassword) const {
    const std::string slug = slugOf(account);
    const std::optional<SftpSettings> sftp = configStore.resolvedEnvironment(environmentName).sftp;
    // Another writer (the command-line tool, or the user) may have stored a new password since
    // the refused one was read: that one is used the usual way rather than replaced.
    if (sftp && sftp->password && !sftp->password->empty() && *sftp->password != refusedPassword) {
        co_return co_await ensureCredential(std::move(account));
    }
    requireSameUser(sftp, slug);
    co_return co_await provision(slug, sftp ? sftp->hostFingerprint : std::nullopt);
}

Async<UploadCredential> SFTPCredentialProvisioner::provision(std::string slug,
                                                             std::optional<std::string> fingerprint) const {
    // The failure comes back as a value, so it can be sorted in order: cancellation passes
    // through, an unconfirmed address gets its own message, and the rest becomes a fetch failure.
    auto made = co_await attempt(createCredential());
    if (!made.ok()) {
        const std::exception_ptr failure = made.error();
        if (isCancellation(failure)) {
            std::rethrow_exception(failure);
        }
        if (isEmailUnconfirmed(failure)) {
            throw emailConfirmationError();
        }
        rethrowAsFetchFailure(failure);
    }
    CreatedCredential created = std::move(made).value();
    // Zero is the id's default and could not be used to revoke the credential later, so an
    // incomplete answer is refused before anything is written.
    if (created.id == 0 || created.password.empty()) {
        throw UploadErrorText("Korvane did not return the new SFTP credential");
    }

    // C++ does not allow `co_await` inside a catch handler, so the failure is carried out of it
    // here and the revocation runs afterwards.
    std::exception_ptr storeFailure;
    try {
        store(slug, created.password, fingerprint);
    } catch (...) {
        storeFailure = std::current_exception();
    }
    if (storeFailure) {
        // The service must not keep a credential the config lacks; whatever the revocation
        // says, the write's failure is the one reported.
        try {
            co_await revokeCredential(created.id);
        } catch (const CancellationError&) {
            // Cancellation is the one outcome that replaces the write's failure.
            throw;
        } catch (...) {
            // The write's failure is the one reported; a failed revocation cannot change it.
        }
        std::rethrow_exception(storeFailure);
    }
    legacy.remove();
    co_return UploadCredential{endpoint, slug, created.password, fingerprint};
}

Async<SFTPCredentialProvisioner::CreatedCredential> SFTPCredentialProvisioner::createCredential() const {
    // The `deviceName` member hides the free function of the same name, hence the qualified call
    // used when the member is empty.
    const std::string name = "Korvane Desktop \u00b7 " + (deviceName ? deviceName() : korvane::deviceName());
    const auto data = co_await network->perform(KorvaneAPI::DesktopCreateSftpCredentialMutation(name));
    const auto created = data.createSFTPCredential();
    co_return CreatedCredential{created.id(), created.password()};
}

Async<void> SFTPCredentialProvisioner::revokeCredential(std::int64_t id) const {
    const auto data = co_await network->perform(
        KorvaneAPI::DesktopDeleteSftpCredentialMutation(static_cast<std::int32_t>(id)));
    // A reply that arrives but says no is an error too, so a normal return means the service
    // confirmed the deletion.
    if (!data.deleteSFTPCredential()) {
        throw UploadErrorText("Korvane did not confirm SFTP credential revocation");
    }
}

} // namespace korvane
