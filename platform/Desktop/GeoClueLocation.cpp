/*
 * Obtains one position from the GeoClue service through a series of blocking D-Bus calls on a
 * private connection. It gets a client object from the manager, identifies the application on it,
 * starts it, then polls its location property until a fix appears, the time runs out or the caller
 * cancels. Once started, the client is stopped on each way out. Access errors during setup become
 * a denied answer; other failures become unavailable, and none are thrown.
 */
#include "Desktop/GeoClueLocation.h"

#include <QAtomicInteger>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QString>
#include <thread>

namespace korvane::Desktop {

namespace {

const QString service = QStringLiteral("org.freedesktop.GeoClue2");
const QString managerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString managerInterface = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString clientInterface = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString locationInterface = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
// Applies to each call separately. The caller's limit covers only the polling, so setup calls add
// their own time to it.
constexpr int callTimeoutMs = 2000;
// GeoClue's accuracy level "exact": what "near me" needs.
constexpr uint exactAccuracy = 8;
constexpr auto pollInterval = std::chrono::milliseconds(100);

// A default-constructed answer already has the unavailable case.
LocationAnswer unavailable() {
    return {};
}

LocationAnswer denied() {
    LocationAnswer answer;
    answer.answer = LocationAnswer::Case::denied;
    return answer;
}

// Just these two error names count as a refusal. A timeout or an unknown method has another name
// and ends as unavailable, and a normal reply has no error name.
bool isRefusal(const QDBusMessage& answer) {
    const QString name = answer.errorName();
    return name == QStringLiteral("org.freedesktop.DBus.Error.AccessDenied") ||
           name == QStringLiteral("org.freedesktop.DBus.Error.AuthFailed");
}

QDBusMessage call(QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                  const QList<QVariant>& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, callTimeoutMs);
}

QVariant property(QDBusConnection& bus, const QString& path, const QString& interface, const QString& name,
                  bool& ok) {
    const QDBusMessage answer = call(bus, path, properties, QStringLiteral("Get"), {interface, name});
    ok = answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty();
    return ok ? answer.arguments().constFirst().value<QDBusVariant>().variant() : QVariant();
}

// Latitude and longitude are required, and failing to read either makes the whole answer
// unavailable. Accuracy and time stamp are extras whose absence leaves the position usable.
LocationAnswer readLocation(QDBusConnection& bus, const QString& path) {
    bool ok = false;
    const double latitude = property(bus, path, locationInterface, QStringLiteral("Latitude"), ok).toDouble();
    if (!ok) {
        return unavailable();
    }
    const double longitude =
        property(bus, path, locationInterface, QStringLiteral("Longitude"), ok).toDouble();
    if (!ok) {
        return unavailable();
    }
    // The current time stands in for the fix time until a usable stamp replaces it below.
    LocationAnswer answer{LocationAnswer::Case::located, latitude, longitude, std::nullopt,
                          std::chrono::system_clock::now()};
    const double accuracy = property(bus, path, locationInterface, QStringLiteral("Accuracy"), ok).toDouble();
    // A negative accuracy is treated as none given.
    if (ok && accuracy >= 0) {
        answer.accuracy = accuracy;
    }
    // The time stamp is a (seconds, microseconds) pair since 1970.
    const QVariant stamp = property(bus, path, locationInterface, QStringLiteral("Timestamp"), ok);
    // QtDBus hands over a structure it has no registered type for as a QDBusArgument, whose fields
    // must be read in order between beginStructure and endStructure.
    if (ok && stamp.canConvert<QDBusArgument>()) {
        quint64 seconds = 0;
        quint64 microseconds = 0;
        const QDBusArgument argument = stamp.value<QDBusArgument>();
        argument.beginStructure();
        argument >> seconds >> microseconds;
        argument.endStructure();
        // Zero seconds counts as no stamp and keeps the current time. A pair of (1700000000,
        // 500000) becomes 1700000000.5 seconds after the epoch.
        if (seconds > 0) {
            answer.at = std::chrono::system_clock::time_point(std::chrono::seconds(seconds) +
                                                              std::chrono::microseconds(microseconds));
        }
    }
    return answer;
}

LocationAnswer locate(QDBusConnection& bus, const std::string& desktopId, std::chrono::milliseconds limit,
                      const std::function<bool()>& cancelled) {
    if (!bus.isConnected() || !bus.interface()) {
        return unavailable();
    }
    // Asking a service that is neither running nor activatable would only wait for an error.
    if (!bus.interface()->isServiceRegistered(service).value() &&
        !bus.interface()->activatableServiceNames().value().contains(service)) {
        return unavailable();
    }

    const QDBusMessage client = call(bus, managerPath, managerInterface, QStringLiteral("GetClient"));
    if (isRefusal(client)) {
        return denied();
    }
    if (client.type() != QDBusMessage::ReplyMessage || client.arguments().isEmpty()) {
        return unavailable();
    }
    const QString clientPath = client.arguments().constFirst().value<QDBusObjectPath>().path();

    // Set expects a variant as its third argument, hence the QDBusVariant wrapper; a bare value
    // would be sent as its own type and not match the signature.
    const auto set = [&](const QString& name, const QVariant& value) {
        return call(bus, clientPath, properties, QStringLiteral("Set"),
                    {clientInterface, name, QVariant::fromValue(QDBusVariant(value))});
    };
    // The service needs the desktop id before Start, to know which application is asking. Only a
    // refusal ends the attempt here; another error is left to show up in the Start call.
    if (isRefusal(set(QStringLiteral("DesktopId"), QString::fromStdString(desktopId)))) {
        return denied();
    }
    set(QStringLiteral("RequestedAccuracyLevel"), exactAccuracy);

    const QDBusMessage started = call(bus, clientPath, clientInterface, QStringLiteral("Start"));
    // Tested before the general failure check, which would otherwise report a refusal as
    // unavailable.
    if (isRefusal(started)) {
        return denied();
    }
    if (started.type() != QDBusMessage::ReplyMessage) {
        return unavailable();
    }

    // The client's Location property names the newest fix once there is one ("/" before).
    LocationAnswer answer = unavailable();
    // The steady clock keeps the wait independent of changes to the system time. With a limit of
    // zero the loop body never runs, and the client is still stopped.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // An empty cancelled function means no cancelling. It is asked once a round, so it takes
    // effect after the current property read and pause.
    while (std::chrono::steady_clock::now() < deadline && !(cancelled && cancelled())) {
        bool ok = false;
        const QString location = property(bus, clientPath, clientInterface, QStringLiteral("Location"), ok)
                                     .value<QDBusObjectPath>()
                                     .path();
        if (!ok) {
            // Leaves the loop instead of returning, so that Stop is still sent.
            break;
        }
        if (!location.isEmpty() && location != QStringLiteral("/")) {
            // The first fix settles the result: if reading it fails, the answer is unavailable and
            // no other fix is awaited.
            answer = readLocation(bus, location);
            break;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    call(bus, clientPath, clientInterface, QStringLiteral("Stop"));
    return answer;
}

} // namespace

LocationAnswer locateWithGeoClue(const std::string& desktopId, std::chrono::milliseconds limit,
                                 const std::function<bool()>& cancelled,
                                 const std::optional<std::string>& busAddress) {
    // A connection of this call's own, so that a blocking wait on a worker thread shares nothing
    // with the application's connections.
    static QAtomicInteger<quint64> serial;
    // connectToBus returns the existing connection when a name is already in use, so each call
    // needs its own. Relaxed ordering is enough, as the counter only has to give distinct numbers.
    const QString name = QStringLiteral("korvane-geoclue-%1").arg(serial.fetchAndAddRelaxed(1));
    LocationAnswer answer;
    {
        // The inner scope releases this handle before disconnectFromBus; a QDBusConnection still
        // alive would keep the connection open.
        QDBusConnection bus = busAddress
                                  ? QDBusConnection::connectToBus(QString::fromStdString(*busAddress), name)
                                  : QDBusConnection::connectToBus(QDBusConnection::SystemBus, name);
        answer = locate(bus, desktopId, limit, cancelled);
    }
    QDBusConnection::disconnectFromBus(name);
    return answer;
}

} // namespace korvane::Desktop
