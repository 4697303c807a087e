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
    void operator()(gpointer object) const { g_object_unref(object); }
};

struct Outcome {
    std::optional<std::string> password;
    bool cancelled = false;
};

[[noreturn]] void fail(GError* error) {
    KeychainError failure(error->code, g_quark_to_string(error->domain),
                          error->message ? error->message : "");
    g_error_free(error);
    throw failure;
}

// GLib shares one session bus connection within the process, and a connection whose set-up
// failed keeps that failure. Set up under the cancellable of a query that is then cancelled, it
// fails as cancelled every other query waiting for it, and those made in the moment before GLib
// lets it go; their callers take that for a cancellation of their own and read no secret. So the
// connection is made here without the caller's cancellable, and held while libsecret, which asks
// GLib for the same connection, runs the query.
std::unique_ptr<GDBusConnection, ObjectUnref> sessionBus() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        fail(error);
    }
    return std::unique_ptr<GDBusConnection, ObjectUnref>(bus);
}

Outcome lookUp(const std::string& service, const std::string& account, GCancellable* cancellable) {
    if (g_cancellable_is_cancelled(cancellable)) {
        return {std::nullopt, true};
    }
    const auto bus = sessionBus();
    GError* error = nullptr;
    SecretValue* value =
        secret_password_lookup_binary_sync(genericPasswordSchema(), cancellable, &error, "service",
                                           service.c_str(), "account", account.c_str(), nullptr);
    if (error) {
        if (value) {
            secret_value_unref(value);
        }
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            g_error_free(error);
            return {std::nullopt, true};
        }
        fail(error);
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
