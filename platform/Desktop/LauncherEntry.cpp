/*
 * Broadcasts the progress and count shown on the application's icon as one D-Bus signal on the
 * session bus, carrying the full state in each call and expecting no reply.
 */
#include "Desktop/LauncherEntry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace korvane::Desktop {

void updateLauncherEntry(const LauncherEntryState& state) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage signal =
        QDBusMessage::createSignal(launcherEntryPath, "com.canonical.Unity.LauncherEntry", "Update");
    QVariantMap properties;
    // An absent value still sends its "-visible" key as false, which hides what an earlier signal
    // showed.
    properties.insert("progress", state.progress.value_or(0.0));
    properties.insert("progress-visible", state.progress.has_value());
    properties.insert("count", static_cast<qint64>(state.count.value_or(0)));
    properties.insert("count-visible", state.count.has_value());
    signal << QString::fromLatin1(launcherApplicationURI) << properties;
    bus.send(signal);
}

} // namespace korvane::Desktop
