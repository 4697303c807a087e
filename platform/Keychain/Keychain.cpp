#include "Keychain/Keychain.h"

#include "Concurrency/CancellationCallback.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"

#include <libsecret/secret.h>
#include <memory>

namespace korvane::Keychain {

namespace {

// Matched on the two attributes alone, whichever program stored the item and under which schema.
const SecretSchema* genericPasswordSchema() {
    static const SecretSchema schema = {
        "app.korvane.GenericPassword",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &schema;
}

struct ObjectUnref {
    void operator()(GCancellable* object) const { g_object_unref(object); }
};

struct Outcome {
    std::optional<std::string> password;
    bool cancelled = false;
};

Outcome lookUp(const std::string& service, const std::string& account, GCancellable* cancellable) {
    GError* error = nullptr;
    SecretValue* value =
        secret_password_lookup_binary_sync(genericPasswordSchema(), cancellable, &error, "service",
                                           service.c_str(), "account", account.c_str(), nullptr);
    if (error) {
        const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        KeychainError failure(error->code, g_quark_to_string(error->domain),
                              error->message ? error->message : "");
        g_error_free(error);
        if (value) {
            secret_value_unref(value);
        }
        if (cancelled) {
            return {std::nullopt, true};
        }
        throw failure;
    }
    if (!value) {
        return {};
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string password(bytes ? bytes : "", bytes ? length : 0);
    secret_value_unref(value);
    return {std::move(password), false};
}

} // namespace

KeychainError::KeychainError(int code, std::string domain, std::string message)
    : Error(message.empty() ? "The Secret Service refused the query." : std::move(message))
    , code_(code)
    , domain_(std::move(domain)) {}

Async<std::optional<std::string>> genericPassword(std::string service, std::string account) {
    checkCancellation();
    std::shared_ptr<GCancellable> cancellable(g_cancellable_new(), ObjectUnref());
    // g_cancellable_cancel may be called from any thread; the blocked query then ends at once.
    CancellationCallback abandon(currentTask(), [cancellable] { g_cancellable_cancel(cancellable.get()); });
    Outcome outcome = co_await WorkerPool::shared().run(
        [service, account, cancellable] { return lookUp(service, account, cancellable.get()); });
    if (outcome.cancelled) {
        throw CancellationError();
    }
    checkCancellation();
    co_return std::move(outcome.password);
}

} // namespace korvane::Keychain
