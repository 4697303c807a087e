/*
 * Reads one setting from the desktop's settings portal over D-Bus and keeps a callback informed of
 * its changes. A watch object subscribes to the change signal, then sends an asynchronous read;
 * the reply delivers the first value and records who answered, and signals count only when they
 * come from that sender. Reply and signal values pass through the same unwrapping and number
 * mapping. The watch is a child of the caller's owner object and is deleted with it.
 */
#include "Desktop/DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>

namespace korvane::Desktop {

namespace {

const char* const service = "org.freedesktop.portal.Desktop";
const char* const path = "/org/freedesktop/portal/desktop";
const char* const interface = "org.freedesktop.portal.Settings";
const char* const appearanceNamespace = "org.freedesktop.appearance";
const char* const colorSchemeKey = "color-scheme";

// Read answers a variant holding the value's own variant; a signal's value is one level less.
// Either way the number is at the bottom.
ColorScheme schemeOf(QVariant value) {
    // A reply may hold variant(variant(1)) and a signal variant(1); unwrapping until no
    // QDBusVariant is left turns both into 1, which maps to dark.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    bool ok = false;
    const unsigned number = value.toUInt(&ok);
    return ok ? colorSchemeFromSetting(number) : ColorScheme::noPreference;
}

class ColorSchemeWatch : public QObject {
    Q_OBJECT

public:
    ColorSchemeWatch(QObject* owner, std::function<void(ColorScheme)> onScheme)
        : QObject(owner)
        , onScheme_(std::move(onScheme)) {}

    void start() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            // Without a bus the callback runs at once, before watchColorScheme returns; the other
            // answers arrive through the event loop.
            onScheme_(ColorScheme::noPreference);
            return;
        }
        // Listening before asking, so that no change after the answer is missed; changes count
        // only from the connection that answered as the portal.
        bus.connect(QString(), path, interface, "SettingChanged", this, SLOT(settingChanged(QDBusMessage)));
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Read");
        call << QString(appearanceNamespace) << QString(colorSchemeKey);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
            // Deleted later, not here, because the watcher is still emitting the signal that runs
            // this lambda.
            done->deleteLater();
            const QDBusMessage reply = done->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                onScheme_(ColorScheme::noPreference);
                return;
            }
            // Signals carry the sender's unique name rather than the well-known one, so the name
            // to compare with is taken from the reply. Until it is set, settingChanged drops what
            // it hears.
            portal_ = reply.service();
            onScheme_(schemeOf(reply.arguments().first()));
        });
    }

private slots:
    void settingChanged(const QDBusMessage& signal) {
        const QList<QVariant> arguments = signal.arguments();
        // The signal carries namespace, key and value; the size check keeps the indexing below in
        // bounds.
        if (portal_.isEmpty() || signal.service() != portal_ || arguments.size() < 3) {
            return;
        }
        if (arguments[0].toString() != appearanceNamespace || arguments[1].toString() != colorSchemeKey) {
            return;
        }
        onScheme_(schemeOf(arguments[2]));
    }

private:
    std::function<void(ColorScheme)> onScheme_;
    // The portal's unique name on the bus, once it answered.
    QString portal_;
};

} // namespace

ColorScheme colorSchemeFromSetting(unsigned value) {
    switch (value) {
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        return ColorScheme::noPreference;
    }
}

void watchColorScheme(QObject* owner, std::function<void(ColorScheme)> onScheme) {
    auto* watch = new ColorSchemeWatch(owner, std::move(onScheme));
    watch->start();
}

} // namespace korvane::Desktop

#include "DesktopColorScheme.moc"
