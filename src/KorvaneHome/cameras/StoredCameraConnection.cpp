/*
 * Wraps one JSON object and reads each property from it on demand, so raw is the only state and
 * there are no parsed fields to keep in step. The constructor fills the object for a new
 * connection, isValid decides which stored objects count as connections, and the accessors
 * tolerate missing optional keys.
 */
#include "KorvaneHome/cameras/StoredCameraConnection.h"

#include "KorvaneHome/text/ISO8601Timestamp.h"

#include <cmath>

namespace korvane {

StoredCameraConnection::StoredCameraConnection(const std::string& host, std::int64_t port, bool useTLS,
                                               std::optional<std::string> username,
                                               std::optional<std::string> password,
                                               std::optional<std::string> model,
                                               std::chrono::system_clock::time_point lastUsed) {
    raw.setValue("id", OrderedJSON(makeID(host, port)));
    raw.setValue("host", OrderedJSON(host));
    raw.setValue("port", OrderedJSON(port));
    raw.setValue("useTLS", OrderedJSON(useTLS));
    // An absent value leaves its key out instead of writing a null, so that merging onto a stored
    // connection keeps the old value. An empty string counts as given and is written.
    if (username) {
        raw.setValue("username", OrderedJSON(*username));
    }
    if (password) {
        raw.setValue("password", OrderedJSON(*password));
    }
    if (model) {
        raw.setValue("model", OrderedJSON(*model));
    }
    raw.setValue("lastUsedAt", OrderedJSON(ISO8601Timestamp::string(lastUsed)));
}

// Host "cam.local" with port 554 gives "cam.local:554". The username is not part of it, so another
// login on the same host and port updates the same entry. The host is taken as spelled, without
// changing case.
std::string StoredCameraConnection::makeID(const std::string& host, std::int64_t port) {
    return host + ":" + std::to_string(port);
}

bool StoredCameraConnection::isValid(const OrderedJSON& value) {
    const auto* object = value.objectValue();
    if (!object) {
        return false;
    }
    const auto* id = object->value("id");
    const auto* host = object->value("host");
    const auto* port = object->value("port");
    const auto* useTLS = object->value("useTLS");
    // Tests that the values are present with the right type, not what they are: "useTLS": false
    // passes, and so does a port of -1.
    return id && id->stringValue() && host && host->stringValue() && port && port->numberValue() && useTLS &&
           useTLS->boolValue();
}

// Returns the stored text and does not rebuild it from host and port, so an edited "id" is the one
// that lookups match.
std::string StoredCameraConnection::id() const {
    return raw.stringOrEmpty("id");
}

std::string StoredCameraConnection::host() const {
    return raw.stringOrEmpty("host");
}

std::int64_t StoredCameraConnection::port() const {
    const auto* value = raw.value("port");
    const auto number = value ? value->numberValue() : std::nullopt;
    if (!number) {
        return 0;
    }
    // 554.9 becomes 554. The upper bound below is exclusive because 2^63 is one past the largest
    // int64, while -2^63 fits exactly; casting a double outside that range is undefined behaviour.
    const double whole = std::trunc(*number);
    // A hand-edited file may hold anything; what no port can be reads as none.
    if (!std::isfinite(whole) || whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) {
        return 0;
    }
    return static_cast<std::int64_t>(whole);
}

namespace {

// A missing key or a value that is not a Boolean reads as false, which matters for "insecure"
// since isValid does not ask for it.
bool boolOf(const OrderedJSON::Object& object, std::string_view key) {
    const auto* value = object.value(key);
    return value && value->boolValue().value_or(false);
}

} // namespace

bool StoredCameraConnection::useTLS() const {
    return boolOf(raw, "useTLS");
}

bool StoredCameraConnection::insecure() const {
    return boolOf(raw, "insecure");
}

std::optional<std::string> StoredCameraConnection::name() const {
    return raw.string("name");
}

std::optional<std::string> StoredCameraConnection::username() const {
    return raw.string("username");
}

std::optional<std::string> StoredCameraConnection::password() const {
    return raw.string("password");
}

std::optional<std::string> StoredCameraConnection::model() const {
    return raw.string("model");
}

std::optional<std::string> StoredCameraConnection::lastUsedAt() const {
    return raw.string("lastUsedAt");
}

} // namespace korvane
