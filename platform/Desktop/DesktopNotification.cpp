#include "Desktop/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace korvane::Desktop {

void postNotification(const DesktopNotification& notification) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
    QVariantMap hints;
    // Each value of the a{sv} map is already the variant: wrapping it in QDBusVariant would send a
    // variant inside a variant, which servers do not read as a text.
    hints.insert("category", QString::fromStdString(notification.category));
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout); the
    // actions list pairs an identifier with its label, and -1 leaves the timeout to the server.
    call << QString("Korvane") << quint32(0) << QString() << QString::fromStdString(notification.title)
         << QString::fromStdString(notification.body) << QStringList{"default", "Show"} << hints
         << qint32(-1);
    // Sent without waiting: the answer (the notification's id, or an error when no server is
    // there) is dropped by the bus connection.
    bus.send(call);
}

} // namespace korvane::Desktop
